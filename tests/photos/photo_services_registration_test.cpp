// The photo and print services in the start-up registry.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/image_meta_isolate_pool.h"
#include "app/core/services/local_data_reset.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/thumbnail_provider.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/printing_workflow_orchestrator.h"
#include "app/startup/service_registration.h"
#include "engine/method_channel.h"
#include "tests/photos/photo_test_support.h"
#include "tests/support/test_util.h"

TEST(PhotoServicesRegistration, RegisteredWithTheStoredCropLockDefault) {
  phototest::PhotoEnv env;
  QFile prefs(env.file("preferences.json"));
  ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
  prefs.write(R"({"crop_lock_default": true})");
  prefs.close();
  coretest::await(registerServices({env.file("preferences.json")}));

  ImageManager& images = ServiceLocator::get<ImageManager>();
  EXPECT_EQ(&images, &ServiceLocator::get<ImageManager>());
  EXPECT_TRUE(images.cropLockDefault());
  EXPECT_TRUE(ServiceLocator::isRegistered<FrameManager>());
  // Registered before the photo list, which warms print sources through it.
  EXPECT_NE(ServiceLocator::tryGet<PrintSourceProvider>(), nullptr);
  // The workers and the thumbnail cache come with their first use.
  ImageMetaIsolatePool& pool = ServiceLocator::get<ImageMetaIsolatePool>();
  EXPECT_FALSE(pool.started());
  EXPECT_EQ(&ServiceLocator::get<ThumbnailProvider>(), &ServiceLocator::get<ThumbnailProvider>());
}

// A share that stops answering holds the print's check of the photos no
// longer than any other work on the operator's files.
TEST(PhotoServicesRegistration, ThePrintCopiesGiveUpOnAFileWithinTheConfiguredLimit) {
  phototest::PhotoEnv env;
  ServiceConfig config;
  config.preferencesPath = env.file("preferences.json");
  config.fileLimit = std::chrono::seconds(5);
  coretest::await(registerServices(config));
  EXPECT_EQ(ServiceLocator::get<PrintSourceProvider>().decodeLimit(), config.fileLimit);
}

namespace {

// The host end of printing_channel for a preparation: a page-grid job writes
// its white pages at once and is done at the first poll.
class PageGridHost {
 public:
  PageGridHost() {
    host_.setMethodCallHandler([](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
      if (call.method == "createGridImagesFastAsync") {
        const auto side = [&](const char* key) { return call.arguments.find(key)->asInt32().value_or(1); };
        QImage blank(side("pageWidth"), side("pageHeight"), QImage::Format_RGB32);
        blank.fill(Qt::white);
        for (const engine::Value& page : *call.arguments.find("outputPaths")->getIf<engine::ValueList>())
          blank.save(QString::fromStdString(page.asString().value_or("")), "JPEG");
        result->success(engine::Value(int32_t(1)));
      } else if (call.method == "checkGridJobStatus") {
        result->success(engine::ValueMap{{"completed", true}, {"success", true}, {"totalTimeMs", int32_t(1)}});
      } else {
        result->notImplemented();
      }
    });
  }
  engine::BinaryMessenger messenger;

 private:
  engine::MethodChannel host_{&messenger, "printing_channel"};
};

}  // namespace

// The settings' data reset reaches the print preparation only through the
// announcement start-up wires: a kept job would point at deleted pages.
TEST(PhotoServicesRegistration, ADataResetDropsThePreparedPrintJob) {
  phototest::PhotoEnv env;
  testutil::ScopedEnv work("STICKORA_WORK_DIR", env.file("work").toStdString());
  PageGridHost host;
  coretest::await(registerServices({env.file("preferences.json"), &host.messenger}));
  ImageItem photo;
  photo.id = "p";
  photo.path = env.file("p.jpg");
  photo.dimensions = QSizeF(300, 400);
  photo.duplicateCount = 1;
  QImage picture(300, 400, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(photo.path));
  BackgroundPrintSettings settings;
  settings.dpi = 100;
  settings.paper = Papers::fallbackA4();

  BackgroundPrintPreparer& preparer = ServiceLocator::get<BackgroundPrintPreparer>();
  const std::optional<PreparedPrintJob> job = coretest::await(preparer.prepareNowAndGet({photo}, {}, settings));
  ASSERT_TRUE(job.has_value());
  const QString key = coretest::await(ServiceLocator::get<PrintingWorkflowOrchestrator>().buildCacheKey({photo}, settings));
  ASSERT_TRUE(preparer.isReady(key));
  ASSERT_FALSE(job->pagePaths.isEmpty());

  ServiceLocator::get<LocalDataReset>().announce();
  EXPECT_FALSE(preparer.getJob(key).has_value());
  EXPECT_TRUE(testutil::waitUntil([&] { return !QFile::exists(job->pagePaths.first()); }))
      << "the dropped job's pages are deleted";
}
