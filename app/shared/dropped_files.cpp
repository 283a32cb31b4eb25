#include "app/shared/dropped_files.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "app/core/localization/tr.h"
#include "app/shared/file_name_list.h"

QStringList DroppedFiles::localPaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    QString path = url.toLocalFile();
    // A folder's URL may end in a slash: its name is what precedes it.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (!path.isEmpty()) paths.append(path);
  }
  return paths;
}

bool DroppedFiles::isAcceptedPicture(const QString& path) {
  static const QStringList accepted{"jpg", "jpeg", "png", "gif", "tiff", "tif", "bmp", "webp", "heic"};
  // The file name's last suffix: a dot in a folder name does not count.
  return accepted.contains(QFileInfo(path).suffix().toLower());
}

QStringList DroppedFiles::acceptedPictures(const QStringList& paths) {
  QStringList out;
  for (const QString& path : paths) {
    if (isAcceptedPicture(path)) out.append(path);
  }
  return out;
}

QStringList DroppedFiles::notTaken(const QStringList& paths) {
  QStringList out;
  for (const QString& path : paths) {
    if (!isAcceptedPicture(path)) out.append(path);
  }
  return out;
}

QString DroppedFiles::notTakenText(const QStringList& paths) {
  const QStringList rest = notTaken(paths);
  if (rest.isEmpty()) return {};
  return loc::tr("קבצים שאינם תמונות נתמכות, לא הועלו: {0}", {fileNameList(rest)});
}
