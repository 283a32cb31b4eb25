// Shared set-up of the effects-panel suites: a registry with the services the
// panel and the editor read, photos in the photo list, pictures on disk and
// screenshots.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/core/models/image_item.h"
#include "tests/core/core_test_util.h"
#include "tests/support/app_window.h"
#include "tests/support/test_util.h"

class EffectsManager;
class FrameManager;
class ImageManager;
class ThemeService;
class UserPresetsManager;
class VexiloProApp;
class QWidget;

namespace paneltest {

// An empty registry, Hebrew, XDG_CACHE_HOME in a folder of its own, then the
// preferences store, magnet sizes, frames, photos, effects, presets, the
// effects renderer and the decoded-picture cache.
class PanelEnv {
 public:
  PanelEnv();
  ~PanelEnv();
  QString file(const QString& name) const { return dir_.filePath(name); }

  ImageManager& images() const;
  EffectsManager& effects() const;
  FrameManager& frames() const;
  UserPresetsManager& presets() const;

  // Appends a photo of `size` (a picture written to disk) with a cell size
  // set, and answers it as stored.
  ImageItem addPhoto(const QString& name, QSize size, QColor base = QColor(40, 120, 200),
                     QSizeF viewport = QSizeF(300, 400));

 private:
  coretest::CleanState clean_;
  QTemporaryDir dir_;
  std::unique_ptr<testutil::ScopedEnv> cacheHome_;
};

// A picture with a gradient and a diagonal, so that framing and tone show.
QImage testPicture(QSize size, QColor base);

using testutil::AppWindow;

using testutil::pump;
using testutil::saveScreenshot;

}  // namespace paneltest
