/*
 * Checks how the base code picks and creates folders closed to other users: the work folder, fresh
 * temp folders and settings folders. Tests run inside a QTemporaryDir of their own and steer the
 * code by environment variables or the umask, set through scoped helpers, then read back paths and
 * mode bits.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "base/work_dir.h"
#include "tests/support/test_util.h"

namespace fs = std::filesystem;

TEST(WorkDir, PrivateFolderUnderCacheHomeOrOverride) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  {
    testutil::ScopedEnv cache("XDG_CACHE_HOME", root.string());
    // The empty value has to count as no override, or a STICKORA_WORK_DIR inherited from the shell
    // would decide the folder instead of the cache home.
    testutil::ScopedEnv none("STICKORA_WORK_DIR", "");
    std::string why;
    fs::path work = base::ensureWorkDir(&why);
    ASSERT_EQ(work, root / "Stickora_Temp") << why;
    struct stat st {};
    ASSERT_EQ(::stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  {
    testutil::ScopedEnv over("STICKORA_WORK_DIR", (root / "override").string());
    EXPECT_EQ(base::ensureWorkDir(), root / "override");
  }
}

TEST(WorkDir, RefusesASymbolicLink) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  fs::create_directory(root / "elsewhere");
  // The link leads to a real folder, so the refusal below can't come from a missing target.
  fs::create_directory_symlink(root / "elsewhere", root / "link");
  testutil::ScopedEnv over("STICKORA_WORK_DIR", (root / "link").string());
  std::string why;
  EXPECT_TRUE(base::ensureWorkDir(&why).empty());
  EXPECT_NE(why.find("symbolic link"), std::string::npos);
}

TEST(WorkDir, FreshTempFoldersAreDistinct) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  auto a = base::makePrivateTempDir(root, "print_");
  auto b = base::makePrivateTempDir(root, "print_");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  // rfind from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(a.filename().string().rfind("print_", 0), 0u);
}

TEST(WorkDir, SettingsFoldersArePrivateWhateverTheUmask) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  // With umask 0 nothing is masked off, so the 0700 below has to come from the code itself.
  testutil::ScopedUmask open(0);
  const fs::path folder = root / "share" / "Stickora";
  ASSERT_TRUE(base::makePrivateFolder(folder));
  EXPECT_EQ(testutil::permissionBits(folder), 0700);
  EXPECT_EQ(testutil::permissionBits(folder.parent_path()), 0700) << "a missing parent is made private too";

  // A folder of the program that others can read is closed; one above it is left alone.
  fs::permissions(folder, fs::perms::all);
  // 0750 differs from 0700, so closing the root by mistake would show.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  ASSERT_TRUE(base::makePrivateFolder(folder));
  EXPECT_EQ(testutil::permissionBits(folder), 0700);
  EXPECT_EQ(testutil::permissionBits(root), 0750);

  std::string why;
  std::ofstream(root / "file") << "x";
  EXPECT_FALSE(base::makePrivateFolder(root / "file" / "below", &why));
  EXPECT_FALSE(why.empty());
}
