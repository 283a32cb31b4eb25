/*
 * Sets up what one cell needs in a test and puts that cell on screen. A test makes a CellEnv
 * first, because its constructor fills the ServiceLocator, then an Owner, then a CellWindow, which
 * passes the owner's callbacks to a new cell and stores the cell's pointer back in the owner.
 * Reports from the cell collect in the owner's list and, with feedBack on, go straight back into
 * the cell.
 */
#include "tests/framed_cell/cell_test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>

#include "app/core/services/frame_manager.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/theme_service.h"
#include "app/features/effects/rendering/effects_renderer.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/startup/vexilo_pro_app.h"

namespace celltest {

CellEnv::CellEnv(EnvOptions options) {
  // Set before any service is made, so one that reads the variable on construction already gets
  // the private folder.
  cacheHome_ = std::make_unique<testutil::ScopedEnv>("XDG_CACHE_HOME", dir_.filePath("cache").toStdString());
  QApplication::setLayoutDirection(Qt::LeftToRight);
  ServiceLocator::registerSingleton(std::make_unique<PreferencesStore>(dir_.filePath("prefs.json")));
  ServiceLocator::registerSingleton(std::make_unique<MagnetSizeManager>());
  ServiceLocator::registerSingleton(std::make_unique<FrameManager>());
  if (options.printSources) {
    PrintSourceProvider::Options sources;
    sources.cacheDir = dir_.filePath("print_src");
    ServiceLocator::registerSingleton(std::make_unique<PrintSourceProvider>(sources));
  }
  ServiceLocator::registerSingleton(std::make_unique<EffectsManager>());
  ServiceLocator::registerSingleton(std::make_unique<EffectsRenderer>());
  DecodedPictureCache::Options cache;
  // The options are the constructor's own copy, so moving the decoder out leaves the caller's
  // untouched.
  cache.decodeFile = std::move(options.decodeFile);
  cache.threads = options.decodeThreads;
  cache.limit = options.decodeLimit;
  ServiceLocator::registerSingleton(std::make_unique<DecodedPictureCache>(cache));
}

// The layout direction belongs to the whole application, so a right-to-left test would otherwise
// pass it on to the next one.
CellEnv::~CellEnv() { QApplication::setLayoutDirection(Qt::LeftToRight); }

QImage testPicture(QSize size, QColor base) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, base.lighter(170));
  gradient.setColorAt(1, base.darker(160));
  p.fillRect(image.rect(), gradient);
  p.setPen(QPen(QColor(250, 220, 60), std::max(2, size.width() / 80)));
  p.drawLine(0, 0, size.width(), size.height());
  p.setBrush(QColor(230, 70, 60));
  p.setPen(Qt::NoPen);
  // A sixth of the shorter side keeps the disc inside the picture: 400 x 300 gives a radius of 50.
  const int r = std::min(size.width(), size.height()) / 6;
  p.drawEllipse(QPoint(size.width() / 2, size.height() / 2), r, r);
  return image;
}

QString writePicture(const QString& path, QSize size, QColor base) {
  testPicture(size, base).save(path);
  return path;
}

ImageItem photo(const QString& id, const QString& path, QSizeF dimensions, ImageOrientation orientation) {
  ImageItem item;
  item.id = id;
  item.path = path;
  item.dimensions = dimensions;
  item.orientation = orientation;
  item.duplicateCount = 1;
  return item;
}

std::function<void(const ImageItem&)> Owner::onUpdated() {
  // The lambda keeps a pointer to this Owner, which must therefore outlive the cell and stay in
  // place.
  return [this](const ImageItem& item) {
    updates.append(item);
    if (feedBack && cell) cell->setImageItem(item);
  };
}

std::function<void()> Owner::onTap() {
  return [this] { ++taps; };
}

CellWindow::CellWindow(const ImageItem& item, Owner& owner, QSize size, std::optional<int> maxEdge) {
  window = new QWidget();
  window->setLayoutDirection(QApplication::layoutDirection());
  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(0, 0, 0, 0);
  cell = new InteractiveFramedImage(item, owner.onUpdated(), owner.onTap(), maxEdge, window);
  // Set before the window is shown, so that the first viewport report can already be fed back.
  owner.cell = cell;
  column->addWidget(cell);
  window->resize(size);
  window->show();
  testutil::waitUntil([this] { return cell->viewportSize().has_value(); });
  pump(10);  // the first layout's viewport write
}

// The cell is a child of the window and is deleted with it.
CellWindow::~CellWindow() { delete window; }

}  // namespace celltest
