// What runs of the program killed in the middle of their work leave behind,
// removed at the next start when their run has ended, and only then: another
// copy may be running beside this one.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/run_owner.h"
#include "base/whole_file.h"
#include "host/grid_runner.h"
#include "host/leftover_files.h"
#include "tests/support/test_util.h"

namespace fs = std::filesystem;

namespace {

// A run killed while replacing args[0]: its new file is complete, the rename not done.
const testutil::ChildTask kKilledWhileReplacing("killed-while-replacing", [](const testutil::ChildArgs& args) {
  base::ReplaceOptions options;
  options.beforeRename = [] { ::_exit(0); };
  base::replaceFile(args.at(0), "new", nullptr, options);
  return 1;
});

// A run killed while tilepress draws its pages: the configuration is written.
const testutil::ChildTask kKilledWhilePreparing("killed-while-preparing", [](const testutil::ChildArgs&) {
  host::GridRequest request;
  request.imagePaths = {"/photos/customer.jpg"};
  request.outputPaths = {"/tmp/page_000.jpg"};
  request.rows = request.columns = 1;
  request.pageWidth = request.pageHeight = 100;
  std::string why;
  return host::writeGridConfigFile(request, &why).empty() ? 1 : 0;
});

std::vector<std::string> namesIn(const fs::path& folder, const std::string& start) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(start, 0) == 0) names.push_back(name);
  }
  return names;
}

}  // namespace

TEST(LeftoverFiles, ThoseOfEndedRunsGoAtStartAndThoseOfRunningOnesStay) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  const testutil::ScopedEnv work("STICKORA_WORK_DIR", (root / "work").string());
  const testutil::ScopedEnv cache("XDG_CACHE_HOME", (root / "cache").string());
  const testutil::ScopedEnv config("XDG_CONFIG_HOME", (root / "config").string());
  const fs::path profile = root / "data" / "Stickora";
  for (const fs::path& folder : {profile, root / "work" / "page_cache", root / "config" / "Stickora",
                                 root / "cache" / "Stickora" / "stickora_print_src_cache", root / "exports"})
    fs::create_directories(folder);

  // Two runs killed for real.
  std::ofstream(profile / "preferences.json") << "{}";
  ASSERT_EQ(testutil::runChild("killed-while-replacing", {(profile / "preferences.json").string()}), 0);
  ASSERT_EQ(namesIn(profile, base::kReplaceTempPrefix).size(), 1u);
  ASSERT_EQ(testutil::runChild("killed-while-preparing", {}), 0);
  ASSERT_EQ(namesIn(root / "work", host::kGridConfigPrefix).size(), 1u);

  const testutil::OtherRuns runs;
  ASSERT_FALSE(runs.living.empty());
  ASSERT_FALSE(runs.ended.empty());
  const std::string pidReused = runs.living.substr(0, runs.living.find('-')) + "-1";
  struct Case {
    fs::path file;
    bool stays;
  };
  const std::vector<Case> cases = {
      {root / "work" / ("grid_config_" + runs.ended + "_Ab12Cd.txt"), false},
      {root / "work" / ("grid_config_" + runs.living + "_Ab12Cd.txt"), true},
      {root / "work" / ("grid_config_" + base::thisRunTag() + "_Ab12Cd.txt"), true},
      {root / "work" / ("grid_config_" + pidReused + "_Ab12Cd.txt"), false},
      {root / "work" / "page_cache" / (".stickora-" + runs.ended + "-0-1.new"), false},
      {root / "work" / "page_cache" / (".stickora-" + runs.living + "-0-1.new"), true},
      {root / "config" / "Stickora" / (".stickora-" + runs.ended + "-4-99.new"), false},
      {root / "cache" / "Stickora" / "stickora_print_src_cache" / (".stickora-" + runs.ended + "-2-7.new"), false},
      {profile / (".stickora-" + runs.living + "-3-5.new"), true},
      {profile / ".stickora-notes.new", true},
      {profile / "preferences.json", true},
      // A folder the operator chose is not swept at start; the next write there does it.
      {root / "exports" / (".stickora-" + runs.ended + "-0-1.new"), true},
  };
  for (const Case& c : cases) std::ofstream(c.file) << "x";

  EXPECT_GT(host::removeLeftoversOfEndedRuns(profile), 0);
  EXPECT_TRUE(namesIn(profile, base::kReplaceTempPrefix + runs.living).size() == 1u);
  EXPECT_EQ(namesIn(profile, base::kReplaceTempPrefix).size(), 2u) << "the killed run's new file is gone";
  EXPECT_EQ(namesIn(root / "work", host::kGridConfigPrefix).size(), 2u) << "the killed run's configuration is gone";
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.file), c.stays) << c.file;
}
