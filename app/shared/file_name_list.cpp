#include "app/shared/file_name_list.h"

#include <QFileInfo>

#include "app/core/localization/tr.h"

QString fileNameList(const QStringList& paths) {
  constexpr int kNamed = 5;
  QStringList names;
  for (int i = 0; i < paths.size() && i < kNamed; ++i) names << QFileInfo(paths[i]).fileName();
  QString text = names.join(QStringLiteral(", "));
  if (paths.size() > kNamed) text += loc::tr(" ועוד {0}", {QString::number(paths.size() - kNamed)});
  return text;
}
