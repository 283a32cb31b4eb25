#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "host/host_window.h"
#include "tests/support/test_util.h"

namespace {

engine::Project realProject() {
  engine::Project p;
  p.dataDir = QString::fromStdString((testutil::binDir() / "data").string());
  return p;
}

}  // namespace

TEST(HostWindow, StartsTheAppAndShowsAfterTheFirstFrame) {
  // The app reads and may write its preferences: keep them out of the user's folders.
  QTemporaryDir home;
  testutil::ScopedEnv config("XDG_CONFIG_HOME", home.filePath("config").toStdString());
  testutil::ScopedEnv data("XDG_DATA_HOME", home.filePath("data").toStdString());
  host::HostWindow window(realProject());
  ASSERT_TRUE(window.create("Stickora", QPoint(10, 10), QSize(1280, 720))) << window.errorString().toStdString();
  EXPECT_EQ(window.windowTitle(), "Stickora");
  EXPECT_EQ(window.size(), QSize(1280, 720));  // as created; the application then sizes it itself
  EXPECT_FALSE(window.isVisible());  // hidden until the first frame is drawn
  ASSERT_TRUE(testutil::waitUntil([&] { return window.isVisible(); }));
  ASSERT_NE(window.engine()->view()->root(), nullptr);  // the app filled the view

  // The printing channel is served on the engine's messenger.
  engine::MethodChannel app(window.engine()->messenger(), "printing_channel");
  std::optional<engine::MethodResponse> got;
  app.invokeMethod("getSelectedColorProfile", engine::Value(), [&](const engine::MethodResponse& r) { got = r; });
  ASSERT_TRUE(testutil::waitUntil([&] { return got.has_value(); }));
  EXPECT_TRUE(got->isSuccess());

  // The other three channels exist and answer not-implemented until served.
  for (const char* name : {"thumbnail_channel", "media_info_channel", "face_rects_channel"}) {
    engine::MethodChannel ch(window.engine()->messenger(), name);
    std::optional<engine::MethodResponse> r;
    ch.invokeMethod("anything", engine::Value(), [&](const engine::MethodResponse& x) { r = x; });
    ASSERT_TRUE(testutil::waitUntil([&] { return r.has_value(); }));
    EXPECT_EQ(r->kind, engine::MethodResponse::Kind::NotImplemented);
  }
}

TEST(HostWindow, MissingApplicationLibraryFailsCreation) {
  QTemporaryDir empty;
  engine::Project p;
  p.dataDir = empty.path();
  host::HostWindow window(p);
  EXPECT_FALSE(window.create("Stickora", QPoint(10, 10), QSize(1280, 720)));
  EXPECT_TRUE(window.errorString().contains("app.so"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.isVisible());
}
