#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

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

}  // namespace

// A file that does not fit, at any size from one byte short to far beyond what
// a write buffer holds, leaves the old file as it was and nothing beside it.
TEST(WholeFile, ABiggerFileThanFitsLeavesTheOldOneWhole) {
  QTemporaryDir dir;
  const fs::path path = fs::path(dir.path().toStdString()) / "preferences.json";
  const std::string old = "{\"pages\": 12, \"starred\": [\"a.jpg\"]}\n";
  ASSERT_TRUE(base::replaceFile(path, old));
  for (const size_t size : {old.size() + 1, size_t(4096), size_t(100000)}) {
    const int result = testutil::runWithFileSizeLimit(old.size(), [&] {
      base::FileWriteError error;
      if (base::replaceFile(path, std::string(size, 'x'), &error)) return 1;
      return error.noSpace() ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << size;
    EXPECT_EQ(contents(path), old) << size;
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1) << size;
  }
  // What fits is written.
  EXPECT_EQ(testutil::runWithFileSizeLimit(old.size(), [&] { return base::replaceFile(path, "{}") ? 0 : 1; }), 0);
  EXPECT_EQ(contents(path), "{}");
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
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}
