#include "app/shared/file_name_list.h"

#include <QFileInfo>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"

QString fileNameList(const QStringList& paths) {
  constexpr int kNamed = 5;
  QStringList names;
  // Each name keeps its own order inside the sentence: "2024-06-01 party.jpg"
  // in a Hebrew line would otherwise lose its digits to the line's direction.
  for (int i = 0; i < paths.size() && i < kNamed; ++i) names << loc::isolated(QFileInfo(paths[i]).fileName());
  QString text = names.join(QStringLiteral(", "));
  if (paths.size() > kNamed) text += loc::tr(" ועוד {0}", {QString::number(paths.size() - kNamed)});
  return text;
}
