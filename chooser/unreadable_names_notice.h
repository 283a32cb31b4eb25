// A line under the file list of Qt's file dialog naming the files of the
// shown folder that the list leaves out: Qt drops every file whose name is not
// UTF-8 text, and no path this program holds can name such a file, so the
// operator is told which files are missing and why.
//
//   if (auto* notice = UnreadableNamesNotice::addTo(dialog)) notice->startOver(filters, folder);
#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <memory>

class FileWorkPool;
class QFileDialog;

class UnreadableNamesNotice : public QLabel {
 public:
  // Adds a notice below the file list of `dialog`, following the folder the
  // dialog shows; nullptr for a dialog of the desktop's, which has its own
  // listing and no room for it.
  static UnreadableNamesNotice* addTo(QFileDialog* dialog);
  ~UnreadableNamesNotice() override;

  // For a new use of the dialog: the kinds of file it offers, as Qt name
  // filters ("Pictures (*.jpg *.png)" or "*.jpg *.png"; none: every file),
  // and the folder it opens at, read anew.
  void startOver(const QStringList& nameFilters, const QString& folder);
  // Reads `folder` on a worker (a slow stick or a share may take its time) and
  // shows what it found, unless another folder was asked for meanwhile.
  void scan(const QString& folder);

 private:
  explicit UnreadableNamesNotice(QFileDialog* dialog);
  void showNames(const QStringList& names);

  QStringList patterns_;
  QString folder_;
  quint64 scans_ = 0;  // the latest scan's number; older answers are dropped
  std::unique_ptr<FileWorkPool> reads_;
};
