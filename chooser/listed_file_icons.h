// The icons and kinds of the files a file dialog lists, told from what the
// dialog's lister has already read of each file and from its name. Qt's own
// provider asks each listed file again for its kind of content, on the
// window's thread: a file on a share that stopped answering, or a link into
// one, would hold the window there. A folder's kind is told in the interface
// language, made as the provider is (it is asked on the lister's thread).
//
//   ListedFileIcons icons;  // outlives the dialog
//   dialog->setIconProvider(&icons);
#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

class ListedFileIcons : public QFileIconProvider {
 public:
  ListedFileIcons();
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;

 private:
  QMimeDatabase kinds_;
  const QString folderType_;
};
