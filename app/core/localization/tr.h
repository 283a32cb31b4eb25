// The translation function of every interface text: loc::tr.
//
// Every text the operator sees is a Hebrew literal in the code, passed through
// loc::tr. In English mode (AppLocale::isEnglish) the text is swapped for its
// row of translations.tsv; a text without a row shows in Hebrew. In both
// languages the placeholders "{0}", "{1}", ... are then filled in order.
//
// How to call it (tests/core/translation_coverage_test.cpp scans app/ for this):
//  - Always qualified, `loc::tr("...")`: every QObject has a static tr of its
//    own that hides an unqualified call. Never Qt's translation system.
//  - The Hebrew text is one plain string literal (UTF-8), not glued from
//    pieces, and translations.tsv has a row for it, its English from the
//    gloss of the text. Every Hebrew literal under app/ needs a row, also one
//    kept in a constant and translated later (labels of enumerations).
//  - Arguments fill the placeholders: loc::tr(" ב-{0}", count). Texts pass
//    unchanged, numbers in their ordinary form (2 -> "2", 2.0 -> "2.0", 0.5 ->
//    "0.5"), flags as "true"/"false". Surplus arguments are ignored; a
//    placeholder without an argument stays. Never QString::arg on the result.
//  - A count belongs in "{0}": when it is 1, English takes the row's singular
//    form (its third field, "{0} photo" beside "{0} photos") where it has one.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>
#include <type_traits>

namespace loc {

// The text form of one argument.
QString argText(double value);
inline QString argText(const QString& value) { return value; }
inline QString argText(QStringView value) { return value.toString(); }
inline QString argText(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString argText(const std::string& utf8) { return QString::fromStdString(utf8); }
inline QString argText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
QString argText(T value) {
  return QString::number(value);
}
inline QString argText(float value) { return argText(static_cast<double>(value)); }

// The text to show for the Hebrew `text`.
QString tr(const QString& text);
inline QString tr(const char* text) { return tr(QString::fromUtf8(text)); }

// The same with its placeholders filled from `args`, in order: argument i
// replaces every "{i}" of the text as it is after argument i - 1.
QString tr(const QString& text, const QStringList& args);
inline QString tr(const char* text, const QStringList& args) { return tr(QString::fromUtf8(text), args); }

template <class First, class... Rest>
QString tr(const QString& text, const First& first, const Rest&... rest) {
  return tr(text, QStringList{argText(first), argText(rest)...});
}
template <class First, class... Rest>
QString tr(const char* text, const First& first, const Rest&... rest) {
  return tr(QString::fromUtf8(text), QStringList{argText(first), argText(rest)...});
}

}  // namespace loc
