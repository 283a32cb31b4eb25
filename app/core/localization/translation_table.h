// The constant Hebrew-to-English table of the interface texts (translations.tsv).
// A row may carry a third field: its English when the count in "{0}" is 1
// ("{0} photos" and "{0} photo"); Hebrew has no such form.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class TranslationTable {
 public:
  // The table compiled into the application, parsed once on first use and never
  // changed afterwards.
  static const QHash<QString, QString>& instance();
  // The rows' English for a count of one, by Hebrew text; only rows that have one.
  static const QHash<QString, QString>& singulars();

  // Parses the table's text form (see translations.tsv). Rows that do not
  // parse, and second rows for a key already seen, are left out and described
  // in *problems ("line N: ...") when given. The third fields go to *singulars.
  static QHash<QString, QString> parse(QByteArrayView data, QStringList* problems = nullptr,
                                       QHash<QString, QString>* singulars = nullptr);

  // Undoes the escapes of one field: \n, \t and \\ (any other backslash stays).
  static QString unescape(QStringView field);
};
