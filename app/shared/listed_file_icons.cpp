#include "app/shared/listed_file_icons.h"

#include <QFileInfo>
#include <QMimeType>

// A listed file's QFileInfo holds what the lister read: isDir() asks nothing more.
QIcon ListedFileIcons::icon(const QFileInfo& info) const {
  return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
}

QString ListedFileIcons::type(const QFileInfo& info) const {
  if (info.isDir()) return QFileIconProvider::type(info);
  const QMimeType kind = kinds_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  return kind.comment().isEmpty() ? kind.name() : kind.comment();
}
