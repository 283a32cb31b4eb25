/*
 * Gives the collage suites picture files on disk and file dialogs whose answers are fixed in
 * advance. Pictures are written as PNG, and a failed write throws, so a test stops before it uses
 * a missing fixture. A ScopedSaveDialog registers a ScriptedSaveDialog with the ServiceLocator,
 * where code that looks up FileDialogs receives it, and its destructor resets the locator.
 */
#include "tests/collage_core/collage_test_support.h"

#include <QFile>
#include <filesystem>

#include "app/core/services/service_locator.h"

namespace collagetest {

QString writePicture(const QString& folder, const QString& name, const QImage& image) {
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  if (!image.save(path, "PNG")) throw std::runtime_error("cannot write fixture");
  return path;
}

QString writeSolid(const QString& folder, const QString& name, QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return writePicture(folder, name, image);
}

void keepForViewing(const QString& path, const QString& name) {
  const auto dir = testutil::binDir().parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  const QString target = QString::fromStdString((dir / (name.toStdString() + ".png")).string());
  // QFile::copy does not overwrite an existing file, so the picture of an earlier run is removed
  // first.
  QFile::remove(target);
  QFile::copy(path, target);
}

QCoro::Task<FileDialogAnswer> ScriptedSaveDialog::openFiles(QPointer<QWidget>, OpenFilesRequest) {
  if (!answer_) co_return FileDialogAnswer::cancelled();
  co_return FileDialogAnswer::chosenPaths({*answer_});
}

QCoro::Task<FileDialogAnswer> ScriptedSaveDialog::saveFile(QPointer<QWidget>, SaveFileRequest request) {
  // The request is stored before the answer is looked at, so a cancelled save can be inspected
  // too.
  if (seen_) *seen_ = request;
  if (!answer_) co_return FileDialogAnswer::cancelled();
  co_return FileDialogAnswer::chosenPaths({*answer_});
}

QCoro::Task<FileDialogAnswer> ScriptedSaveDialog::pickFolder(QPointer<QWidget>, PickFolderRequest) {
  co_return FileDialogAnswer::unavailable();
}

ScopedSaveDialog::ScopedSaveDialog(std::optional<QString> answer, SaveFileRequest* seen) {
  ServiceLocator::registerSingleton<FileDialogs>(std::make_unique<ScriptedSaveDialog>(std::move(answer), seen));
}

ScopedSaveDialog::~ScopedSaveDialog() { ServiceLocator::resetForTesting(); }

}  // namespace collagetest
