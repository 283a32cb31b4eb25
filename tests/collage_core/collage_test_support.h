// Helpers of the collage suites: awaiting tasks, picture fixtures, a scripted save dialog.
#pragma once

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

#include "app/shared/file_dialogs.h"
#include "tests/support/test_util.h"

namespace collagetest {

// Runs the event loop until `task` finishes and returns its value.
template <class T>
T await(QCoro::Task<T> task) {
  std::optional<T> out;
  auto runner = [&]() -> QCoro::Task<void> { out = co_await std::move(task); };
  auto started = runner();
  testutil::waitUntil([&] { return out.has_value(); });
  if (!out) throw std::runtime_error("task did not finish");
  return std::move(*out);
}

// Writes `image` as <folder>/<name>.png and returns the path.
QString writePicture(const QString& folder, const QString& name, const QImage& image);
QString writeSolid(const QString& folder, const QString& name, QSize size, QColor color);

// Copies an exported file to <build>/screenshots/<name>.png, where it can be looked at.
void keepForViewing(const QString& path, const QString& name);

// The save dialog, and the open dialog likewise: answers `answer` (a path is
// chosen) or cancels, and keeps the save request.
class ScriptedSaveDialog : public FileDialogs {
 public:
  explicit ScriptedSaveDialog(std::optional<QString> answer, SaveFileRequest* seen = nullptr)
      : answer_(std::move(answer)), seen_(seen) {}
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget>, OpenFilesRequest) override;
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget>, SaveFileRequest request) override;
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget>, PickFolderRequest) override;

 private:
  std::optional<QString> answer_;
  SaveFileRequest* seen_;
};

// Registers a ScriptedSaveDialog for the life of the object.
class ScopedSaveDialog {
 public:
  explicit ScopedSaveDialog(std::optional<QString> answer, SaveFileRequest* seen = nullptr);
  ~ScopedSaveDialog();
};

}  // namespace collagetest
