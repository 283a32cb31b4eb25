// The host's quick metadata as the photo list receives it.
#include <gtest/gtest.h>

#include "app/core/services/media_info_client.h"
#include "tests/photos/photo_test_support.h"

TEST(MediaInfoClient, RepliesAndFailures) {
  phototest::PhotoEnv env;
  // No host channels at all (a test or a broken start-up): absent.
  EXPECT_FALSE(coretest::await(MediaInfoClient::getQuickMeta("/x.jpg")).has_value());

  phototest::FakeHost host;
  host.autoAnswerMediaInfo = [](const phototest::FakeHost::Call& c) {
    if (c.path() == "/map.jpg") c.result->success(phototest::metaReply(4000, 3000, int64_t(1625394030000)));
    if (c.path() == "/null.jpg") c.result->success();
    if (c.path() == "/error.jpg") c.result->error("BOOM", std::string("failed"));
    if (c.path() == "/list.jpg") c.result->success(engine::ValueList{1, 2});
    if (c.path() == "/unknown.jpg") c.result->notImplemented();
  };
  const auto map = coretest::await(MediaInfoClient::getQuickMeta("/map.jpg"));
  ASSERT_TRUE(map.has_value());
  // Values as the channel delivered them: 32-bit sizes, a 64-bit time.
  EXPECT_EQ(map->value("width").typeId(), QMetaType::Int);
  EXPECT_EQ(map->value("width").toInt(), 4000);
  EXPECT_EQ(map->value("capturedAtMillis").typeId(), QMetaType::LongLong);
  EXPECT_EQ(map->value("capturedAtMillis").toLongLong(), 1625394030000);
  for (const char* path : {"/null.jpg", "/error.jpg", "/list.jpg", "/unknown.jpg"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(coretest::await(MediaInfoClient::getQuickMeta(QString::fromLatin1(path))).has_value());
  }
  EXPECT_EQ(host.mediaInfoCalls, 5);
}
