#include "app/startup/service_registration.h"

#include "app/core/services/app_console.h"
#include "app/core/services/app_logger.h"
#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/host_channels.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/image_meta_isolate_pool.h"
#include "app/core/services/local_data_reset.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/core/services/thumbnail_provider.h"
#include "app/core/theme/theme_service.h"
#include "app/features/collage/services/collage_service.h"
#include "app/features/effects/rendering/effects_renderer.h"
#include "app/features/effects/services/advanced_effects_service.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/services/stylization_service_onnx.h"
#include "app/features/effects/services/user_presets_manager.h"
#include "app/features/face_detection/on_device_face_detection_service.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/presentation/print_preview_dialog.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/export_service.h"
#include "app/features/printing/services/print_image_processor.h"
#include "app/features/printing/services/print_progress_notifier.h"
#include "app/features/printing/services/printing_service.h"
#include "app/features/printing/services/printing_workflow_orchestrator.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/font_resolver.h"
#include "app/shared/system_fonts_service.h"
#include "app/shared/web_font_provider.h"

namespace {

QCoro::Task<void> registerCoreServices(ServiceConfig config) {
  if (config.messenger) ServiceLocator::registerSingleton(std::make_unique<HostChannels>(config.messenger));
  ServiceLocator::registerLazySingleton<AppLogger>([] { return std::make_unique<AppLogger>(); });

  const QString path = config.preferencesPath.isEmpty() ? PreferencesStore::defaultFilePath() : config.preferencesPath;
  auto store = std::make_unique<PreferencesStore>(path);
  PreferencesStore* preferences = store.get();
  ServiceLocator::registerSingleton(std::move(store));

  auto theme = std::make_unique<ThemeService>(ThemeModeSetting::System);
  theme->init(preferences);
  ServiceLocator::registerSingleton(std::move(theme));

  // Loaded before the other services, so that the first screen shows the figures.
  auto stats = std::make_unique<EventStatsService>();
  if (const Result<void> loaded = stats->init(); loaded.isFailure())
    AppConsole::print(QStringLiteral("ERROR: EventStatsService - ") + loaded.error()->message);
  ServiceLocator::registerSingleton(std::move(stats));

  co_return;
}

QCoro::Task<void> registerPhotoEffectAndPrintServices(std::chrono::milliseconds fileLimit,
                                                     std::filesystem::path faceModelPath) {
  // Created on first use: the metadata workers with the first import that needs
  // them. Registered first, as their limit is every photo's and page's file limit.
  ServiceLocator::registerLazySingleton<ImageMetaIsolatePool>(
      [fileLimit] { return std::make_unique<ImageMetaIsolatePool>(0, ImageMetaIsolatePool::Work{}, fileLimit); });
  auto frames = std::make_unique<FrameManager>(nullptr, fileLimit);
  FrameManager& frameManager = *frames;
  ServiceLocator::registerSingleton(std::move(frames));
  // The print's copies and its check of the photos give up on a file like the rest.
  PrintSourceProvider::Options printSources;
  printSources.decodeLimit = fileLimit;
  ServiceLocator::registerSingleton(std::make_unique<PrintSourceProvider>(printSources));
  auto images = std::make_unique<ImageManager>(frameManager, &ServiceLocator::get<PreferencesStore>());
  images->loadCropLockDefault();
  ServiceLocator::registerSingleton(std::move(images));
  // Created on first use: the thumbnail cache with the first placeholder.
  ServiceLocator::registerLazySingleton<ThumbnailProvider>([] { return std::make_unique<ThumbnailProvider>(); });
  // The photo cells' decoded pictures, with the first cell shown.
  ServiceLocator::registerLazySingleton<DecodedPictureCache>([] { return std::make_unique<DecodedPictureCache>(); });
  ServiceLocator::registerSingleton(std::make_unique<EffectsManager>(nullptr, nullptr, fileLimit));
  // The style model is loaded on the first style request.
  ServiceLocator::registerSingleton(std::make_unique<StylizationServiceOnnx>());
  ServiceLocator::registerSingleton(std::make_unique<AdvancedEffectsService>());
  // Created on first use: the presets are read when the presets panel first opens,
  // the render workers start with the first filtered picture.
  ServiceLocator::registerLazySingleton<UserPresetsManager>([] { return std::make_unique<UserPresetsManager>(); });
  ServiceLocator::registerLazySingleton<EffectsRenderer>([] { return std::make_unique<EffectsRenderer>(); });
  // Starts its detector on first use.
  OnDeviceFaceDetectionService::DetectorFactory faceDetector;
  if (!faceModelPath.empty()) faceDetector = [faceModelPath] { return makeBlazeFaceBackend(faceModelPath); };
  ServiceLocator::registerSingleton<FaceDetectionService>(
      std::make_unique<OnDeviceFaceDetectionService>(std::move(faceDetector), fileLimit));
  ServiceLocator::registerSingleton(std::make_unique<PrintingService>());
  ServiceLocator::registerSingleton(PrintingWorkflowOrchestrator::makeDefault());
  ServiceLocator::get<PrintingWorkflowOrchestrator>().setPreview(PrintPreviewDialog::preview());
  ServiceLocator::registerSingleton(std::make_unique<PrintProgressNotifier>());
  ServiceLocator::registerSingleton(std::make_unique<BackgroundPrintPreparer>());
  // A reset of the local data deletes the pages a kept print job points at.
  auto reset = std::make_unique<LocalDataReset>();
  reset->onReset([] { ServiceLocator::get<BackgroundPrintPreparer>().invalidate(); });
  ServiceLocator::registerSingleton(std::move(reset));
  ServiceLocator::registerSingleton(std::make_unique<PrintImageProcessor>());
  ServiceLocator::registerSingleton(std::make_unique<ExportService>(fileLimit));
  // Loaded later in start-up, once the registry is complete.
  ServiceLocator::registerSingleton(std::make_unique<MagnetSizeManager>());
  co_return;
}

// The fonts of the collage and the frame designer, made when a font menu or a
// text first needs them; both tools share them.
void registerFontServices() {
  ServiceLocator::registerLazySingleton<SystemFontsService>([] { return std::make_unique<SystemFontsService>(); });
  ServiceLocator::registerLazySingleton<WebFontProvider>([] { return std::make_unique<WebFontProvider>(); });
  ServiceLocator::registerLazySingleton<FontResolver>([] {
    return std::make_unique<FontResolver>(ServiceLocator::get<WebFontProvider>(),
                                          ServiceLocator::get<SystemFontsService>());
  });
}

}  // namespace

QCoro::Task<void> registerServices(ServiceConfig config) {
  const std::chrono::milliseconds fileLimit = config.fileLimit;
  const std::filesystem::path faceModelPath = config.faceModelPath;
  co_await registerCoreServices(std::move(config));
  co_await registerPhotoEffectAndPrintServices(fileLimit, faceModelPath);
  registerFontServices();
  // The open collage, made on first use and kept while its screen is closed and opened again.
  ServiceLocator::registerLazySingleton<CollageService>(
      [fileLimit] { return std::make_unique<CollageService>(CollageService::SizeReader{}, fileLimit); });
}
