/*
 * Builds the Hebrew-to-English lookup tables from the text compiled into the program. The first
 * call to instance() or singulars() parses the data once for both, and later calls return
 * references to the same static tables. parse() works line by line and drops a faulty row without
 * stopping, so one bad row costs only its own translation.
 */
#include "app/core/localization/translation_table.h"

#include <cstddef>

#include "app/core/services/app_console.h"

// Generated at build time from translations.tsv.
extern const char kTranslationTableData[];
extern const std::size_t kTranslationTableSize;

namespace {

struct Compiled {
  QHash<QString, QString> table;
  QHash<QString, QString> singulars;
};

const Compiled& compiled() {
  static const Compiled tables = [] {
    QStringList problems;
    Compiled out;
    out.table = TranslationTable::parse(
        QByteArrayView(kTranslationTableData, static_cast<qsizetype>(kTranslationTableSize)), &problems,
        &out.singulars);
    // Runs inside the static's initialisation, so each problem is printed once per process.
    for (const QString& p : problems) AppConsole::print(QStringLiteral("ERROR: TranslationTable - ") + p);
    return out;
  }();
  return tables;
}

}  // namespace

const QHash<QString, QString>& TranslationTable::instance() { return compiled().table; }

const QHash<QString, QString>& TranslationTable::singulars() { return compiled().singulars; }

QHash<QString, QString> TranslationTable::parse(QByteArrayView data, QStringList* problems,
                                                QHash<QString, QString>* singulars) {
  QHash<QString, QString> table;
  const QString text = QString::fromUtf8(data);
  const auto lines = QStringView(text).split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QStringView line = lines[i];
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    auto complain = [&](const QString& why) {
      // Skipped comments and blank lines count too, so the number matches the line in the file.
      if (problems) problems->append(QStringLiteral("line %1: %2").arg(i + 1).arg(why));
    };
    const auto fields = line.split(u'\t');
    if (fields.size() != 2 && fields.size() != 3) {
      complain(QStringLiteral("expected the Hebrew text, a tab, the English text and maybe a tab and its singular"));
      continue;
    }
    // Unescaping comes after the split, so an escaped tab inside a field does not start a new one.
    const QString key = unescape(fields[0]);
    const QString value = unescape(fields[1]);
    const bool hasSingular = fields.size() == 3;
    const QString singular = hasSingular ? unescape(fields[2]) : QString();
    if (key.isEmpty() || value.isEmpty() || (hasSingular && singular.isEmpty())) {
      complain(QStringLiteral("empty text"));
      continue;
    }
    // The first row for a key wins; the later one loses its singular as well.
    if (table.contains(key)) {
      complain(QStringLiteral("second row for \"%1\"").arg(key));
      continue;
    }
    table.insert(key, value);
    if (hasSingular && singulars) singulars->insert(key, singular);
  }
  return table;
}

QString TranslationTable::unescape(QStringView field) {
  QString out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    const QChar c = field[i];
    // A backslash at the very end has no partner and is kept. Each known escape skips its second
    // character, so two backslashes followed by n give one backslash and an n, not a line break.
    if (c == u'\\' && i + 1 < field.size()) {
      const QChar next = field[i + 1];
      if (next == u'n') { out += u'\n'; ++i; continue; }
      if (next == u't') { out += u'\t'; ++i; continue; }
      if (next == u'\\') { out += u'\\'; ++i; continue; }
    }
    out += c;
  }
  return out;
}
