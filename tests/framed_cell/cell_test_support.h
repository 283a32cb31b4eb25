// Shared set-up of the framed-cell suites: a registry with the services a cell
// reads, test pictures, an owner that stores what the cell reports, and
// screenshots.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/models/image_item.h"
#include "app/core/services/decoded_picture_cache.h"
#include "tests/core/core_test_util.h"
#include "tests/support/app_window.h"
#include "tests/support/test_util.h"

class InteractiveFramedImage;
class QWidget;
class ThemeService;
class VexiloProApp;

namespace celltest {

struct EnvOptions {
  // A decoder the test can hold back; PictureDecoder when empty.
  DecodedPictureCache::FileDecoder decodeFile;
  // The decoded-picture cache's workers (0: its own choice) and its file limit.
  int decodeThreads = 0;
  std::chrono::milliseconds decodeLimit = FileWorkPool::kDefaultLimit;
  bool printSources = false;  // register a PrintSourceProvider with a private cache
};

// An empty registry, Hebrew, XDG_CACHE_HOME in a folder of its own, then the
// preferences store, magnet sizes (7.5x10 current), frames, effects, the
// effects renderer and the decoded-picture cache.
class CellEnv {
 public:
  explicit CellEnv(EnvOptions options = {});
  ~CellEnv();
  QString file(const QString& name) const { return dir_.filePath(name); }

 private:
  coretest::CleanState clean_;
  QTemporaryDir dir_;
  std::unique_ptr<testutil::ScopedEnv> cacheHome_;
};

// A picture with a colour gradient and a diagonal, so that framing shows.
QImage testPicture(QSize size, QColor base = QColor(40, 120, 200));
QString writePicture(const QString& path, QSize size, QColor base = QColor(40, 120, 200));

// A photo of `dimensions` at `path`. The orientation is given separately so a
// landscape photo can sit in a portrait cell, as in the worked examples.
ImageItem photo(const QString& id, const QString& path, QSizeF dimensions,
                ImageOrientation orientation = ImageOrientation::Portrait);

// Stores every photo the cell reports and, when `feedBack`, hands it back the
// way a screen rebuilds the cell.
struct Owner {
  QList<ImageItem> updates;
  int taps = 0;
  bool feedBack = true;
  InteractiveFramedImage* cell = nullptr;

  std::function<void(const ImageItem&)> onUpdated();
  std::function<void()> onTap();
};

// A shown cell of `size` inside a plain window (light theme, left to right
// unless told otherwise).
struct CellWindow {
  CellWindow(const ImageItem& item, Owner& owner, QSize size = {300, 400}, std::optional<int> maxEdge = {});
  ~CellWindow();
  QWidget* window;
  InteractiveFramedImage* cell;
};

using testutil::AppWindow;

using testutil::pump;
using testutil::saveScreenshot;

}  // namespace celltest
