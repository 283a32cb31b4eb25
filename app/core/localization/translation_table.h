// The constant Hebrew-to-English table of the interface texts (translations.tsv).
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class TranslationTable {
 public:
  // The table compiled into the application, parsed once on first use and never
  // changed afterwards.
  static const QHash<QString, QString>& instance();

  // Parses the table's text form (see translations.tsv). Rows that do not
  // parse, and second rows for a key already seen, are left out and described
  // in *problems ("line N: ...") when given.
  static QHash<QString, QString> parse(QByteArrayView data, QStringList* problems = nullptr);

  // Undoes the escapes of one field: \n, \t and \\ (any other backslash stays).
  static QString unescape(QStringView field);
};
