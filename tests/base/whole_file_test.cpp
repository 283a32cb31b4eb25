#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <atomic>
#include <climits>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/whole_file.h"
#include "tests/support/test_util.h"

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

size_t filesIn(const fs::path& folder) {
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Replaces the file args[0] with args[1] bytes of 'x': 0 when that worked,
// 1 when it did not fit, 2 on another failure.
const testutil::ChildTask kReplace("whole-file-replace", [](const testutil::ChildArgs& args) {
  base::FileWriteError error;
  if (base::replaceFile(args.at(0), std::string(std::stoul(args.at(1)), 'x'), &error)) return 0;
  return error.noSpace() ? 1 : 2;
});

// The file system's answer to the sync or the close of the new file, which a
// full disk or a failing device may give only there: this test program's own
// fsync and close stand in for the C library's and fail while armed, for the
// writer's new file only.
std::atomic<int> gSyncFails{0};
std::atomic<int> gCloseFails{0};

bool isNewFile(int fd) {
  char link[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
  return n > 4 && std::string_view(link, size_t(n)).ends_with(base::kReplaceTempSuffix);
}

}  // namespace

extern "C" int fsync(int fd) {
  if (const int code = gSyncFails.load(); code != 0 && isNewFile(fd)) {
    errno = code;
    return -1;
  }
  return int(::syscall(SYS_fsync, fd));
}

extern "C" int close(int fd) {
  const int code = gCloseFails.load();
  const bool fails = code != 0 && isNewFile(fd);
  // The descriptor is gone whatever close says.
  const long closed = ::syscall(SYS_close, fd);
  if (fails) {
    errno = code;
    return -1;
  }
  return int(closed);
}

// A file that does not fit, at any size from one byte short to far beyond what
// a write buffer holds, leaves the old file as it was and nothing beside it.
TEST(WholeFile, ABiggerFileThanFitsLeavesTheOldOneWhole) {
  QTemporaryDir dir;
  const fs::path path = fs::path(dir.path().toStdString()) / "preferences.json";
  const std::string old = "{\"pages\": 12, \"starred\": [\"a.jpg\"]}\n";
  ASSERT_TRUE(base::replaceFile(path, old));
  const testutil::ChildOptions full{.fileSizeLimit = old.size()};
  for (const size_t size : {old.size() + 1, size_t(4096), size_t(100000)}) {
    EXPECT_EQ(testutil::runChild("whole-file-replace", {path.string(), std::to_string(size)}, full), 1) << size;
    EXPECT_EQ(contents(path), old) << size;
    EXPECT_EQ(filesIn(path.parent_path()), 1u) << size;
  }
  // What fits is written.
  EXPECT_EQ(testutil::runChild("whole-file-replace", {path.string(), "2"}, full), 0);
  EXPECT_EQ(contents(path), "xx");
}

// A sync or a close that fails leaves the old file as it was, nothing beside
// it, and says why.
TEST(WholeFile, AFailedSyncOrCloseLeavesTheOldFileWhole) {
  struct Case {
    const char* step;
    std::atomic<int>* fails;
    int code;
  };
  for (const Case& c : {Case{"sync", &gSyncFails, EIO}, Case{"close", &gCloseFails, EDQUOT}}) {
    QTemporaryDir dir;
    const fs::path path = fs::path(dir.path().toStdString()) / "stats.json";
    ASSERT_TRUE(base::replaceFile(path, "old"));
    base::FileWriteError error;
    c.fails->store(c.code);
    const bool replaced = base::replaceFile(path, "new", &error);
    c.fails->store(0);
    EXPECT_FALSE(replaced) << c.step;
    EXPECT_EQ(error.code, c.code) << c.step;
    EXPECT_EQ(error.noSpace(), c.code == EDQUOT) << c.step;
    EXPECT_EQ(contents(path), "old") << c.step;
    EXPECT_EQ(filesIn(path.parent_path()), 1u) << c.step;
  }
}

TEST(WholeFile, KeepsTheModeOfTheFileItReplacesAndCanRefuseToReplace) {
  QTemporaryDir dir;
  const fs::path path = fs::path(dir.path().toStdString()) / "settings.json";
  base::ReplaceOptions ownerOnly;
  ownerOnly.mode = 0600;
  ASSERT_TRUE(base::replaceFile(path, "a", nullptr, ownerOnly));
  EXPECT_EQ(testutil::permissionBits(path.string()), 0600);
  ASSERT_TRUE(base::replaceFile(path, "b"));
  EXPECT_EQ(testutil::permissionBits(path.string()), 0600);

  base::FileWriteError error;
  base::ReplaceOptions newFile;
  newFile.keepExisting = true;
  EXPECT_FALSE(base::replaceFile(path, "c", &error, newFile));
  EXPECT_EQ(error.code, EEXIST);
  EXPECT_EQ(contents(path), "b");
  EXPECT_EQ(filesIn(path.parent_path()), 1u);
}

// A run killed while replacing a file in a folder no start knows of (an
// export stick) left its new file there: the next replace in that folder
// removes it, and never one of a run that is still going.
TEST(WholeFile, TheFirstReplaceInAFolderRemovesTheNewFilesOfEndedRuns) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  const testutil::OtherRuns runs;
  ASSERT_FALSE(runs.living.empty());
  ASSERT_FALSE(runs.ended.empty());
  const fs::path ended = folder / (base::kReplaceTempPrefix + runs.ended + "-0-1" + base::kReplaceTempSuffix);
  const fs::path living = folder / (base::kReplaceTempPrefix + runs.living + "-0-1" + base::kReplaceTempSuffix);
  const fs::path other = folder / (std::string(base::kReplaceTempPrefix) + "notes" + base::kReplaceTempSuffix);
  for (const fs::path& file : {ended, living, other}) std::ofstream(file) << "x";

  ASSERT_TRUE(base::replaceFile(folder / "photo.jpg", "bytes"));
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_TRUE(fs::exists(living));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(contents(folder / "photo.jpg"), "bytes");
}
