// The room work running at once shares: its parts are given in turn.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "base/shared_room.h"

// Small holds that keep coming, each fitting beside the others, while a large
// one waits for the whole room: none asked for after the large one began to
// wait gets in before it. Counted in turns, so a slow machine cannot fail it.
TEST(SharedRoom, AWaitingLargeHoldKeepsEveryLaterSmallOneOut) {
  base::SharedRoom room(10);
  std::atomic<bool> largeWaiting{false}, largeIn{false};
  std::atomic<int> overtaking{0};
  // Held from the start, so that the large hold has to wait.
  std::optional<base::SharedRoom::Hold> first(std::in_place, room, 3);
  std::thread large([&] {
    const base::SharedRoom::Hold hold(room, 10, [&](bool waiting) {
      if (waiting) largeWaiting = true;
    });
    largeIn = true;
  });
  while (!largeWaiting) std::this_thread::yield();
  // Two streams of small holds, a new one every few milliseconds; a bound on
  // their number ends them however the room gives its turns.
  std::vector<std::thread> smalls;
  for (int s = 0; s < 2; ++s) {
    smalls.emplace_back([&] {
      for (int i = 0; i < 200 && !largeIn; ++i) {
        {
          const base::SharedRoom::Hold hold(room, 3);
          if (!largeIn) ++overtaking;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  // The small holds start asking while this one still holds its part.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  first.reset();
  large.join();
  for (std::thread& t : smalls) t.join();
  EXPECT_EQ(overtaking, 0);
}
