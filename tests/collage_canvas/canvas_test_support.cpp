/*
 * Builds the collage service and a project for canvas tests, and stands in for the user by sending
 * synthetic Qt events and scripted file-dialog answers. Pointer helpers take canvas coordinates,
 * and the canvas itself converts them to widget positions, so a test's points hold at any zoom.
 * Events go out synchronously: their handlers have run by the time a helper returns.
 */
#include "tests/collage_canvas/canvas_test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <qcoro/qcorotimer.h>

#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/service_locator.h"
#include "app/features/collage/presentation/collage_canvas.h"
#include "app/features/collage/services/collage_service.h"
#include "app/features/effects/rendering/effects_renderer.h"

namespace canvastest {

CanvasEnv::CanvasEnv(int rows, int cols, double widthCm, double heightCm, DecodedPictureCache::Options decodes) {
  ServiceLocator::registerSingleton(std::make_unique<DecodedPictureCache>(std::move(decodes)));
  ServiceLocator::registerSingleton(std::make_unique<EffectsRenderer>());
  auto service = std::make_unique<CollageService>();
  // Keeps a plain pointer before ownership moves to the locator, so it is valid only while the
  // service stays registered.
  service_ = service.get();
  ServiceLocator::registerSingleton(std::move(service));
  MagnetSizeModel size;
  size.widthCm = widthCm;
  size.heightCm = heightCm;
  service_->createNewProject(QStringLiteral("test"), size, rows, cols);
}

// Objects released with deleteLater are destroyed here, without an event loop, while the members,
// such as the directory holding the pictures, still exist.
CanvasEnv::~CanvasEnv() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

const CollageProject& CanvasEnv::project() const { return *service_->currentProject(); }

QString CanvasEnv::solid(const QString& name, QSize size, QColor color) const {
  return collagetest::writeSolid(dir_.path(), name, size, color);
}

// Waits for the photo to be added and throws on failure, so a test never continues with the cell
// unfilled.
void CanvasEnv::place(int row, int col, const QString& file) {
  if (!await(service_->addPhotoToCell(row, col, file))) throw std::runtime_error("photo not placed");
}

QCoro::Task<FileDialogAnswer> ScriptedOpenDialog::openFiles(QPointer<QWidget>, OpenFilesRequest request) {
  // Recorded before any waiting, so a test can inspect the request while the dialog is still held
  // open.
  seen = request;
  // Polls every 5 ms, which needs a running event loop. `next` is read only after `hold` clears,
  // so the answer can still be changed meanwhile.
  while (hold) {
    QCoro::Task<void> waiting = QCoro::sleepFor(std::chrono::milliseconds(5));
    co_await waiting;
  }
  co_return next;
}

ScriptedOpenDialog& ScriptedOpenDialog::install() {
  auto dialog = std::make_unique<ScriptedOpenDialog>();
  // Moving the unique_ptr leaves the object where it is, so this reference still reaches the
  // registered dialog.
  ScriptedOpenDialog& ref = *dialog;
  ServiceLocator::registerSingleton<FileDialogs>(std::move(dialog));
  return ref;
}

QCoro::Task<FileDialogAnswer> ScriptedOpenDialog::saveFile(QPointer<QWidget>, SaveFileRequest) {
  co_return FileDialogAnswer::unavailable();
}

QCoro::Task<FileDialogAnswer> ScriptedOpenDialog::pickFolder(QPointer<QWidget>, PickFolderRequest) {
  co_return FileDialogAnswer::unavailable();
}

namespace {

void sendMouse(CollageCanvas& canvas, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  const QPointF local = canvas.fromCanvas(at);
  QMouseEvent event(type, local, canvas.mapToGlobal(local), button, buttons, modifiers);
  QApplication::sendEvent(&canvas, &event);
}

}  // namespace

void press(CollageCanvas& canvas, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  sendMouse(canvas, QEvent::MouseButtonPress, at, button, button, modifiers);
}

void move(CollageCanvas& canvas, QPointF at, Qt::MouseButtons buttons) {
  // A move has no button of its own; the held ones travel in `buttons`, which is what makes it a
  // drag.
  sendMouse(canvas, QEvent::MouseMove, at, Qt::NoButton, buttons, Qt::NoModifier);
}

void release(CollageCanvas& canvas, QPointF at, Qt::MouseButton button) {
  sendMouse(canvas, QEvent::MouseButtonRelease, at, button, Qt::NoButton, Qt::NoModifier);
}

void click(CollageCanvas& canvas, QPointF at) {
  press(canvas, at);
  release(canvas, at);
}

// Sends press, release, double-click, release, as Qt does: the second press arrives as the
// double-click, so single-click handling runs first.
void doubleClick(CollageCanvas& canvas, QPointF at) {
  click(canvas, at);
  sendMouse(canvas, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  release(canvas, at);
}

void wheel(CollageCanvas& canvas, QPointF at, QPoint angleDelta, Qt::KeyboardModifiers modifiers) {
  const QPointF local = canvas.fromCanvas(at);
  // The pixel delta stays null, leaving only the angle delta, where 120 is one notch of an
  // ordinary wheel.
  QWheelEvent event(local, canvas.mapToGlobal(local), QPoint(), angleDelta, Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&canvas, &event);
}

}  // namespace canvastest
