// Shared set-up of the collage canvas suites: a registry with the picture
// services, a collage service over a project, pictures on disk, scripted file
// dialogs and synthetic pointer events in canvas units.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "app/core/services/decoded_picture_cache.h"
#include "app/features/collage/models/collage_project.h"
#include "app/shared/file_dialogs.h"
#include "tests/collage_core/collage_test_support.h"
#include "tests/core/core_test_util.h"

class CollageCanvas;
class CollageService;
class QWidget;

namespace canvastest {

using collagetest::await;

// An empty registry in Hebrew with the decoded-picture cache and the effects
// renderer, a temporary folder, and a collage service (registered) with a
// project of `rows` × `cols` on a 10 × 15 cm magnet.
class CanvasEnv {
 public:
  // `decodes` sets up the picture cache (a decoder that counts, a short file limit).
  explicit CanvasEnv(int rows = 2, int cols = 2, double widthCm = 10, double heightCm = 10,
                     DecodedPictureCache::Options decodes = {});
  ~CanvasEnv();

  CollageService& service() const { return *service_; }
  const CollageProject& project() const;
  QString solid(const QString& name, QSize size, QColor color = QColor(40, 120, 200)) const;
  QString path(const QString& name) const { return dir_.filePath(name); }
  // Places a picture into a cell and waits for it.
  void place(int row, int col, const QString& file);

 private:
  coretest::CleanState clean_;
  QTemporaryDir dir_;
  CollageService* service_;
};

// Answers open-file dialogs with `next`; while `hold` is set it waits, so that
// work can happen while the dialog is open.
class ScriptedOpenDialog : public FileDialogs {
 public:
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget>, OpenFilesRequest request) override;
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget>, SaveFileRequest) override;
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget>, PickFolderRequest) override;
  // Registers a new one and answers it.
  static ScriptedOpenDialog& install();

  FileDialogAnswer next = FileDialogAnswer::cancelled();
  bool hold = false;
  OpenFilesRequest seen;
};

// Mouse events at canvas-unit positions.
void press(CollageCanvas& canvas, QPointF at, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void move(CollageCanvas& canvas, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton);
void release(CollageCanvas& canvas, QPointF at, Qt::MouseButton button = Qt::LeftButton);
void click(CollageCanvas& canvas, QPointF at);
void doubleClick(CollageCanvas& canvas, QPointF at);
void wheel(CollageCanvas& canvas, QPointF at, QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace canvastest
