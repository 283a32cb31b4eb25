/*
 * Turns a text and its arguments into what is shown in the current language. The row is looked up
 * first and the placeholders filled afterwards, since the table's keys contain the unfilled "{0}".
 * The language is read on each call, so a string already returned does not follow a later switch.
 */
#include "app/core/localization/tr.h"

#include <charconv>
#include <cmath>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/translation_table.h"

namespace loc {

QString argText(double value) {
  // Whole numbers keep their ".0", so a real never reads as an integer.
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Below 1e21 a whole number has at most 21 digits and a sign, which fits buf. Larger ones take
  // the shortest form further down, without ".0".
  if (value == std::trunc(value) && std::fabs(value) < 1e21) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
    return QString::fromLatin1(buf, end - buf) + QStringLiteral(".0");
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return QString::fromLatin1(buf, end - buf);
}

QString tr(const QString& text) {
  if (!AppLocale::isEnglish()) return text;
  const auto& table = TranslationTable::instance();
  const auto it = table.constFind(text);
  return it == table.cend() ? text : it.value();
}

QString tr(const QString& text, const QStringList& args) {
  QString out = tr(text);
  // "1 photo", not "1 photos": the row's singular English when {0} is one.
  if (AppLocale::isEnglish() && !args.isEmpty() && args.front() == QLatin1String("1")) {
    // The key is the Hebrew text, not the translated out, which stays when the row has no
    // singular.
    out = TranslationTable::singulars().value(text, out);
  }
  for (qsizetype i = 0; i < args.size(); ++i) {
    out.replace(QLatin1Char('{') + QString::number(i) + QLatin1Char('}'), args[i]);
  }
  return out;
}

}  // namespace loc
