#include "base/heap_policy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

long residentMiB() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * ::sysconf(_SC_PAGESIZE) / (1 << 20);
}

// Memory freed between blocks still in use, as a burst of picture work leaves
// it, goes back to the system while a trimmer runs.
TEST(HeapTrimmer, GivesBackWhatIsFreedBetweenBlocksStillInUse) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator keeps freed memory in quarantine, out of the C library's reach";
#endif
  constexpr std::size_t kBlock = 64 << 10;  // below the size that gets its own mapping
  std::vector<char*> blocks(4096);
  for (char*& b : blocks) {
    b = static_cast<char*>(std::malloc(kBlock));
    ASSERT_NE(b, nullptr);
    std::memset(b, 1, kBlock);
  }
  const long full = residentMiB();
  // Every 16th block stays, the last one too: nothing lies free at the top.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i % 16 != 15) {
      std::free(blocks[i]);
      blocks[i] = nullptr;
    }
  }
  ASSERT_GT(residentMiB(), full - 64) << "the heap gave the holes back by itself";

  {
    const base::HeapTrimmer trimmer(std::chrono::milliseconds(20), std::size_t{16} << 20);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (residentMiB() > full - 160 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LE(residentMiB(), full - 160) << "of " << full << " MiB";
  }
  for (char* b : blocks) std::free(b);
}

}  // namespace
