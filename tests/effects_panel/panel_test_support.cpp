/*
 * Sets up and tears down the surroundings the panel tests run in. The constructor fills
 * ServiceLocator with the services, and the accessors read them back from there, so a test and the
 * widgets it builds work on the same instances. Photos take a path of their own: testPicture
 * paints one, addPhoto writes it to the temporary folder and then hands a record of it to
 * ImageManager. Widgets that use the services have to go before the environment does.
 */
#include "tests/effects_panel/panel_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <filesystem>

#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/theme_service.h"
#include "app/features/effects/rendering/effects_renderer.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/services/user_presets_manager.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/startup/vexilo_pro_app.h"

namespace paneltest {

PanelEnv::PanelEnv() {
  // Comes before the services are built, so a cache path looked up during their construction
  // already lies in the temporary folder.
  cacheHome_ = std::make_unique<testutil::ScopedEnv>("XDG_CACHE_HOME", dir_.filePath("cache").toStdString());
  QApplication::setLayoutDirection(Qt::LeftToRight);
  auto prefs = std::make_unique<PreferencesStore>(dir_.filePath("prefs.json"));
  // Taken before the move below: the locator then owns the store, while ImageManager still needs
  // its address. The frame manager's reference works the same way, since moving a unique_ptr
  // leaves the object where it is.
  PreferencesStore* store = prefs.get();
  ServiceLocator::registerSingleton(std::move(prefs));
  ServiceLocator::registerSingleton(std::make_unique<MagnetSizeManager>());
  auto frames = std::make_unique<FrameManager>();
  FrameManager& frameRef = *frames;
  ServiceLocator::registerSingleton(std::move(frames));
  ServiceLocator::registerSingleton(std::make_unique<ImageManager>(frameRef, store, 2));
  ServiceLocator::registerSingleton(std::make_unique<EffectsManager>());
  ServiceLocator::registerSingleton(std::make_unique<EffectsRenderer>());
  ServiceLocator::registerSingleton(std::make_unique<DecodedPictureCache>(DecodedPictureCache::Options{}));
  ServiceLocator::registerLazySingleton<UserPresetsManager>([] { return std::make_unique<UserPresetsManager>(); });
}

PanelEnv::~PanelEnv() {
  // Deferred deletions of widgets that still reference the services run first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The direction belongs to the whole application, so a right-to-left window would otherwise
  // affect the next test.
  QApplication::setLayoutDirection(Qt::LeftToRight);
}

ImageManager& PanelEnv::images() const { return ServiceLocator::get<ImageManager>(); }
EffectsManager& PanelEnv::effects() const { return ServiceLocator::get<EffectsManager>(); }
FrameManager& PanelEnv::frames() const { return ServiceLocator::get<FrameManager>(); }
UserPresetsManager& PanelEnv::presets() const { return ServiceLocator::get<UserPresetsManager>(); }

ImageItem PanelEnv::addPhoto(const QString& name, QSize size, QColor base, QSizeF viewport) {
  const QString path = dir_.filePath(name + QStringLiteral(".png"));
  testPicture(size, base).save(path);
  ImageItem photo;
  photo.path = path;
  photo.name = name;
  photo.dimensions = QSizeF(size);
  // A square counts as Portrait here, because its width is not greater than its height.
  photo.orientation = size.width() > size.height() ? ImageOrientation::Landscape : ImageOrientation::Portrait;
  photo.editorViewportSize = viewport;
  // The record carries no id, so callers should use the id of the returned item.
  return images().restoreImageCopy(photo, 1);
}

QImage testPicture(QSize size, QColor base) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, base.lighter(150));
  gradient.setColorAt(1, base.darker(150));
  p.fillRect(image.rect(), gradient);
  // Integer division: a width of 300 gives a 3 pixel line, while 100 gives 1 and is raised to 2.
  p.setPen(QPen(QColor(250, 220, 60), std::max(2, size.width() / 80)));
  p.drawLine(0, 0, size.width(), size.height());
  return image;
}

}  // namespace paneltest
