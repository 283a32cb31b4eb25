// The photo and print services in the start-up registry.
#include <gtest/gtest.h>

#include <QFile>

#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/image_meta_isolate_pool.h"
#include "app/core/services/local_data_reset.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/thumbnail_provider.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/startup/service_registration.h"
#include "tests/photos/photo_test_support.h"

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

// The settings' data reset reaches the print preparation only through the
// announcement start-up wires: a kept job would point at deleted pages.
TEST(PhotoServicesRegistration, ADataResetDropsThePreparedPrintJob) {
  phototest::PhotoEnv env;
  coretest::await(registerServices({env.file("preferences.json")}));
  int dropped = 0;
  QObject::connect(&ServiceLocator::get<BackgroundPrintPreparer>(), &BackgroundPrintPreparer::changed,
                   [&dropped] { ++dropped; });
  ServiceLocator::get<LocalDataReset>().announce();
  EXPECT_EQ(dropped, 1);
}
