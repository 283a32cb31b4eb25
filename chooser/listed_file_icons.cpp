#include "chooser/listed_file_icons.h"

#include <QFileInfo>
#include <QMimeType>

#include "app/core/localization/tr.h"

// A listed file's QFileInfo holds what the lister read: isDir() asks nothing more.
QIcon ListedFileIcons::icon(const QFileInfo& info) const {
  return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
}

ListedFileIcons::ListedFileIcons() : folderType_(loc::tr("תיקייה")) {}

QString ListedFileIcons::type(const QFileInfo& info) const {
  // Qt's own word for a folder has no Hebrew in its catalogue.
  if (info.isDir()) return folderType_;
  const QMimeType kind = kinds_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  return kind.comment().isEmpty() ? kind.name() : kind.comment();
}
