// Work on a file that may never answer, each piece within its limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "app/core/services/file_work_pool.h"
#include "base/pictures/picture_room.h"
#include "tests/support/test_util.h"

// Work that waits for its turn in the decodes' room waits for other decodes,
// not for its file: however long the room stays full, the wait does not
// count against the limit, and the work is answered once it had its turn.
TEST(FileWorkPool, WaitingForTheDecodesRoomIsNotTheFilesSilence) {
  FileWorkPool pool(QStringLiteral("room_waits"), 1, std::chrono::seconds(1));
  std::optional<pictures::RoomHold> others(std::in_place, pictures::kRoomBytes);
  std::atomic<bool> asking{false};
  QFuture<std::optional<int>> answer = pool.run(QStringLiteral("photo.jpg"), [&asking] {
    asking = true;
    const pictures::RoomHold hold(1 << 20);
    return 7;
  });
  ASSERT_TRUE(testutil::waitUntil([&] { return asking.load(); }, testutil::kRealWorkMs));
  // Well past the limit, the room still full.
  testutil::waitUntil([] { return false; }, 2500);
  EXPECT_FALSE(answer.isFinished());
  others.reset();
  ASSERT_TRUE(testutil::waitUntil([&] { return answer.isFinished(); }, testutil::kRealWorkMs));
  EXPECT_EQ(answer.result(), std::optional<int>(7));
}
