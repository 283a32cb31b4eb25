// The compositor runner: tilepress as a child, its fallback, its failures and its configuration file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <fstream>
#include <future>
#include <locale>
#include <sstream>
#include <sys/resource.h>

#include "host/grid_composer.h"
#include "host/grid_runner.h"
#include "tests/host_grid/grid_fixture.h"
#include "tilepress/grid_config.h"

using namespace gridtest;
using host::CreateGridImagesWithHelper;
using host::GridRunnerOptions;

namespace {

// Runs CreateGridImagesWithHelper against the real tilepress and against scripts that exit, crash
// or hang in a chosen way, then checks the result, the pages and the configuration files left
// over. Some child failures lead to the built-in compositor, while unwritten pages, a stall or a
// stop end in failure. HandClock replaces waiting for the stall limit, and RunnerThread lets a
// test move that clock or set the stop flag during a run. The closing tests cover layouts,
// parallel runs and a configuration written under German number formats and read back by
// tilepress's own reader.
GridRunnerOptions runnerWith(const fs::path& compositor) {
  GridRunnerOptions options;
  options.compositor = compositor;
  return options;
}

// A file that cannot be opened reads as empty text, so a missing report shows up as a failed
// comparison in the caller.
std::string readAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(GridRunner, RealTilepressWritesThePagesAndLeavesNoConfiguration) {
  Workspace ws;
  std::vector<std::string> photos;
  for (int i = 0; i < 6; ++i) photos.push_back(ws.photo("p" + std::to_string(i) + ".jpg", 90, 120, Qt::blue));
  // Two pages of 2 by 2 give eight cells for six photos, so the run also covers a last page that
  // is partly empty.
  auto request = gridtest::request(ws, photos, 2, 2, 2, 300, 400);
  request.showCutGrid = true;
  request.effects.resize(6);
  request.effects[1].brightness = 0.7f;
  const auto result = CreateGridImagesWithHelper(request, runnerWith(realTilepress()));
  EXPECT_TRUE(result.success) << result.errorMessage;
  // The zero is also the evidence that the child drew the pages: a silent fallback would produce
  // pages of the same size.
  EXPECT_EQ(result.loadTimeMs, 0) << "load and compose times belong to the built-in compositor";
  for (const auto& page : request.outputPaths) EXPECT_EQ(sizeOf(page), QSize(300, 400));
  EXPECT_TRUE(ws.workFiles("grid_config_").empty());
}

TEST(GridRunner, ChildGetsOneArgumentNoInputAndALowerPriority) {
  Workspace ws;
  const auto report = ws.path("report.txt");
  // The script reports the argument count, the argument, field 19 of its stat line, which Linux
  // defines as the nice value, and whatever standard input holds. cat returns only at the end of
  // input, so an input left open would hang the run here.
  const auto spy = ws.script("spy", "{ echo $#; echo \"$1\"; awk '{print $19}' /proc/$$/stat; cat; } > '" +
                                        report.string() + "'\nexec '" + realTilepress().string() + "' \"$@\"");
  const auto request = gridtest::request(ws, {ws.photo("a.jpg", 50, 50)}, 1, 1, 1, 100, 100);
  ASSERT_TRUE(CreateGridImagesWithHelper(request, runnerWith(spy)).success);
  std::istringstream lines(readAll(report));
  std::string count, config, nice, input;
  std::getline(lines, count);
  std::getline(lines, config);
  std::getline(lines, nice);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(fs::path(config).parent_path(), ws.work);
  EXPECT_EQ(fs::path(config).filename().string().rfind("grid_config_", 0), 0u) << config;
  // The child runs ten steps nicer than the test, capped at 19: from 0 it gets 10, from 12 it gets
  // 19 and not 22.
  EXPECT_EQ(std::stoi(nice), std::min(19, ::getpriority(PRIO_PROCESS, 0) + 10));
  EXPECT_FALSE(std::getline(lines, input)) << "standard input is empty";
}

// In these cases the child did not start, crashed or left with exit code 1 or 4, and the run still
// succeeds because the pages are drawn in the host. Exit codes 2 and 3 are treated differently, as
// the next test shows.
TEST(GridRunner, FallsBackToTheBuiltInCompositorWhenTilepressCannotDoTheRun) {
  Workspace ws;
  struct Case {
    const char* name;
    // A function, so that each script is written only when the loop reaches its case.
    std::function<fs::path()> compositor;
  };
  const std::vector<Case> cases = {
      {"missing", [&] { return ws.path("no_such_tilepress"); }},
      {"unreadable configuration", [&] { return ws.script("exit1", "echo 'Tilepress: Failed to parse config'\nexit 1"); }},
      {"crash", [&] { return ws.script("crash", "kill -SEGV $$"); }},
      {"other exit code", [&] { return ws.script("exit4", "exit 4"); }},
      {"cannot start", [&] {
         const auto file = ws.script("not_executable", "exit 0");
         fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
         return file;
       }},
  };
  for (const auto& c : cases) {
    const auto request = gridtest::request(ws, {ws.photo("a.jpg", 100, 100, Qt::green)}, 1, 1, 1, 200, 200);
    // The cases share one page path; without this a page from the previous case could pass for the
    // fallback of this one.
    fs::remove(request.outputPaths[0]);
    const auto result = CreateGridImagesWithHelper(request, runnerWith(c.compositor()));
    EXPECT_TRUE(result.success) << c.name << ": " << result.errorMessage;
    // The single cell fills around the page's centre, and the comparison has a tolerance because
    // JPEG does not keep colours exactly.
    EXPECT_TRUE(near(pixelOf(request.outputPaths[0], 100, 100), Qt::green)) << c.name << ": fallback page drawn";
    EXPECT_TRUE(ws.workFiles("grid_config_").empty()) << c.name;
  }
}

// Exit codes 2 and 3 mean that tilepress understood the run but could not write its pages. Drawing
// them again in the host is not tried, and the child's own error text is passed on in
// errorMessage.
TEST(GridRunner, FailsWithoutFallbackWhenTilepressCouldNotWriteEveryPage) {
  Workspace ws;
  const auto partial = ws.script("partial", "echo 'Tilepress: Failed to write page 2: /out/p2.jpg' >&2\nexit 2");
  const auto request = gridtest::request(ws, {ws.photo("a.jpg", 50, 50)}, 2, 1, 1, 100, 100);
  const auto result = CreateGridImagesWithHelper(request, runnerWith(partial));
  EXPECT_FALSE(result.success);
  EXPECT_NE(result.errorMessage.find("Failed to write page 2: /out/p2.jpg"), std::string::npos) << result.errorMessage;
  EXPECT_FALSE(fs::exists(request.outputPaths[0])) << "no fallback pages";

  // A run the disk had no room for says so, with its own code.
  const auto full = ws.script(
      "full", "echo 'Tilepress: Failed to write page 1/2: /out/p1.jpg: No space left on device' >&2\nexit 3");
  const auto noRoom = CreateGridImagesWithHelper(request, runnerWith(full));
  EXPECT_FALSE(noRoom.success);
  EXPECT_EQ(noRoom.errorCode, host::kDiskFullCode);
  EXPECT_NE(noRoom.errorMessage.find("No space left on device"), std::string::npos) << noRoom.errorMessage;
  EXPECT_FALSE(fs::exists(request.outputPaths[0])) << "no fallback pages";
  EXPECT_EQ(result.errorCode, "");

  // An exit code of 0 with pages missing is no success either.
  const auto silent = ws.script("silent", "exit 0");
  const auto none = CreateGridImagesWithHelper(request, runnerWith(silent));
  EXPECT_FALSE(none.success);
  // The runner looks for the pages itself and names the missing one, so the exit code alone does
  // not decide success.
  EXPECT_NE(none.errorMessage.find(request.outputPaths[0]), std::string::npos) << none.errorMessage;
}

// A steady clock the test moves by hand, for the runner's limit.
class HandClock {
 public:
  // The function refers to this object, so the clock must outlive the run that uses it. The tests
  // declare it before the RunnerThread, which is therefore destroyed first.
  std::function<std::chrono::steady_clock::time_point()> now() {
    return [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms_.load())); };
  }
  void advance(std::chrono::milliseconds by) { ms_ += by.count(); }
  std::chrono::milliseconds elapsed() const { return std::chrono::milliseconds(ms_.load()); }

 private:
  // Atomic because the runner's thread reads it while the test's thread moves it.
  std::atomic<std::int64_t> ms_{0};
};

// The runner on a thread of its own, stopped when the test ends early.
class RunnerThread {
 public:
  // The thread works on copies of the request and options, but the options hold the address of
  // this object's stop flag, so the object has to stay in place while the run lasts.
  RunnerThread(const host::GridRequest& request, GridRunnerOptions options) {
    options.stop = &stop;
    running_ = std::async(std::launch::async, [request, options] { return CreateGridImagesWithHelper(request, options); });
  }
  // The future of std::async waits for its thread when destroyed. Setting the flag first lets that
  // wait end even when a failed assertion leaves a hung child behind.
  ~RunnerThread() { stop = true; }
  bool ended() const { return running_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
  // The future gives its value once and is invalid afterwards, so call this one time and do not
  // call ended() after it.
  host::GridResult result() { return running_.get(); }

  // Declared before the future and so destroyed after it: the flag still exists while the
  // destructor waits for the thread.
  std::atomic<bool> stop{false};

 private:
  std::future<host::GridResult> running_;
};

TEST(GridRunner, ARunThatKeepsMakingPagesIsNotStoppedHoweverLongItTakes) {
  Workspace ws;
  // Writes page i once the test says so, as tilepress does: the line, then the page under its name.
  const auto paced = ws.script("paced", "for i in 0 1 2 3 4 5; do\n  while [ ! -e '" + ws.path("go_").string() +
                                            "'$i ]; do sleep 0.02; done\n  echo \"Tilepress: Saved page $((i + 1))/6\" >&2\n"
                                            "  : > '" + ws.path("page_").string() + "'$i.jpg\ndone");
  HandClock clock;
  auto options = runnerWith(paced);
  options.now = clock.now();
  const auto request = gridtest::request(ws, {ws.photo("a.jpg", 50, 50)}, 6, 1, 1, 100, 100);
  RunnerThread runner(request, options);
  for (int page = 0; page < 6; ++page) {
    // Each page comes at two fifths of the limit: a page's line the runner
    // reads only after the next step of the clock (a loaded machine) still
    // leaves it within the limit.
    clock.advance(host::kPageStallLimit * 2 / 5);
    // Creating the go file releases exactly one page, so the clock and the script advance in step.
    std::ofstream(ws.path("go_" + std::to_string(page)));
    // Also ends when the runner has given up, so that a run stopped too early fails on the next
    // line with its page number and not through a timeout.
    ASSERT_TRUE(testutil::waitUntil([&] { return fs::exists(request.outputPaths[size_t(page)]) || runner.ended(); }));
    ASSERT_TRUE(fs::exists(request.outputPaths[size_t(page)])) << "stopped before page " << page;
  }
  ASSERT_TRUE(testutil::waitUntil([&] { return runner.ended(); }));
  const auto result = runner.result();
  EXPECT_TRUE(result.success) << result.errorMessage;
  // Six steps of two fifths add up to 2.4 limits. The run thus outlasts the limit as a whole while
  // no single gap between pages reaches it.
  EXPECT_GT(clock.elapsed(), std::chrono::minutes(10)) << "longer than a whole run was once allowed";
}

// A run that makes no page within the limit, or is stopped, is killed with
// the helpers it started; the pages it finished stay, the page it was
// writing and its configuration go.
TEST(GridRunner, ARunWithoutAPageWithinTheLimitOrStoppedIsKilledAndLeavesOnlyWholePages) {
  struct Case {
    const char* name;
    bool pageFirst;  // writes page 1 whole and page 2 in part before it hangs
    bool stop;       // stopped (cancelled) instead of running out of time
  };
  for (const Case c : {Case{"no page at all", false, false}, Case{"a page, then nothing", true, false},
                       Case{"cancelled after a page", true, true}}) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    const auto request = gridtest::request(ws, {ws.photo("a.jpg", 50, 50)}, 2, 1, 1, 100, 100);
    const auto pidFile = ws.path("child.pid");
    // The helper's own child also holds the output pipe: the whole group must go.
    const auto helperFile = ws.path("helper.pid");
    // Page 1 is announced and put under its final name. Page 2 exists only as a partial file under
    // its name plus a suffix, as a page still being written would.
    const std::string pageFirst = "echo 'Tilepress: Saved page 1/2' >&2\n: > '" + request.outputPaths[0] +
                                  "'\nprintf 'half a page' > '" + request.outputPaths[1] + ".k3Jq9Z'\n";
    // The script's own process id is written last, so once it can be read the pages and the
    // helper's id are already there. The closing wait keeps the shell alive beside its background
    // sleep.
    const auto hung = ws.script("hung", (c.pageFirst ? pageFirst : std::string()) + "sleep 600 &\necho $! > '" +
                                            helperFile.string() + "'\necho $$ > '" + pidFile.string() + "'\nwait");
    HandClock clock;
    auto options = runnerWith(hung);
    options.now = clock.now();
    RunnerThread runner(request, options);
    const pid_t child = waitForPid(pidFile), helper = waitForPid(helperFile);
    ASSERT_GT(child, 0);
    ASSERT_GT(helper, 0);
    if (c.stop) {
      runner.stop = true;
    } else {
      // One full limit without a new page is enough to end the run; the test itself does not wait
      // that long.
      clock.advance(host::kPageStallLimit);
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return runner.ended(); }));
    const auto result = runner.result();
    EXPECT_FALSE(result.success);
    if (!c.stop) {
      EXPECT_NE(result.errorMessage.find("did not finish"), std::string::npos) << result.errorMessage;
      EXPECT_EQ(result.errorCode, host::kNoProgressCode);
    }
    EXPECT_FALSE(processAlive(child)) << "the child was killed";
    // The helper is not the runner's to wait for: give the kill a moment to land.
    EXPECT_TRUE(testutil::waitUntil([&] { return !processAlive(helper); })) << "and its helper with it";
    EXPECT_EQ(fs::exists(request.outputPaths[0]), c.pageFirst) << "a finished page stays";
    std::vector<std::string> second;
    // Searches by prefix, so it finds page 2 under its final name as well as the partial file with
    // the suffix.
    for (const auto& entry : fs::directory_iterator(ws.root))
      if (entry.path().string().rfind(request.outputPaths[1], 0) == 0) second.push_back(entry.path().string());
    EXPECT_TRUE(second.empty()) << "the page being written is not left: " << second.front();
    EXPECT_TRUE(ws.workFiles("grid_config_").empty());
  }
}

TEST(GridRunner, RefusesLayoutsNoCompositorCanDraw) {
  Workspace ws;
  auto request = gridtest::request(ws, {ws.photo("a.jpg", 50, 50)}, 1, 1, 1, 100, 100);
  // Margins of 60 and 60 take 120 from a page 100 wide, which leaves the cell a width of -20.
  request.marginLeft = 60;
  request.marginRight = 60;  // nothing left for the cell
  const auto result = CreateGridImagesWithHelper(request, runnerWith(realTilepress()));
  EXPECT_FALSE(result.success);
  EXPECT_NE(result.errorMessage.find("Invalid layout"), std::string::npos) << result.errorMessage;
  request.marginLeft = request.marginRight = 0;
  request.pageWidth = 70000;
  // With the margins back at zero the page width is the only thing left to refuse. The built-in
  // compositor is asked directly, so its own check is tested without a child.
  EXPECT_FALSE(host::GridComposer(request).success);
}

TEST(GridRunner, RunsAtTheSameTimeUseTheirOwnConfigurationFiles) {
  Workspace ws;
  const auto log = ws.path("configs.txt");
  // Each run records its configuration path and then sleeps for 0.3 seconds, which gives the three
  // runs time to overlap before tilepress reads its file.
  const auto recorder = ws.script(
      "recorder", "echo \"$1\" >> '" + log.string() + "'\nsleep 0.3\nexec '" + realTilepress().string() + "' \"$1\"");
  host::GridJobTable table(GridChannel::defaultOptions(recorder));
  std::vector<std::int32_t> ids;
  std::vector<host::GridRequest> requests;
  for (int j = 0; j < 3; ++j) {
    auto r = gridtest::request(ws, {ws.photo("a.jpg", 50, 50)}, 1, 1, 1, 100, 100);
    r.outputPaths = {ws.path("job" + std::to_string(j) + ".jpg").string()};
    requests.push_back(r);
    ids.push_back(table.start(r));
  }
  for (auto id : ids) {
    // Kept outside the polling function because a finished job is reported once; asking again
    // after the wait would find nothing.
    std::optional<host::GridJobTable::Status> status;
    ASSERT_TRUE(testutil::waitUntil(
        [&] {
          status = table.check(id);
          return status && status->completed;
        }));
    EXPECT_TRUE(status->result.success) << status->result.errorMessage;
  }
  // A set drops duplicates, so two runs sharing one configuration path would leave fewer than
  // three names.
  std::set<std::string> names;
  std::istringstream lines(readAll(log));
  for (std::string line; std::getline(lines, line);) names.insert(line);
  EXPECT_EQ(names.size(), 3u);
  for (const auto& r : requests) EXPECT_TRUE(fs::exists(r.outputPaths[0]));
}

// Formats numbers the German way, in the C library and in C++ streams, for a test's lifetime.
class GermanNumbers {
 public:
  GermanNumbers(const fs::path& scratch) : previousCpp_(std::locale()) {
    // Copied into a string at once, since the text setlocale returns may be overwritten by the
    // next call.
    previousC_ = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_ALL, name)) break;
    }
    if (!cLocaleIsGerman() && fs::exists("/usr/share/i18n/locales/de_DE")) {
      // Build the locale in the test's own folder when the system has none.
      const fs::path dir = scratch / "locales";
      fs::create_directories(dir);
      const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
      // A negative value means that no command could be run at all. The exit status of localedef
      // is not looked at; whether the locale works is found out later by cLocaleIsGerman.
      if (std::system(cmd.c_str()) >= 0) {
        // glibc searches the folder in LOCPATH for locales, so it has to be set before the
        // setlocale call.
        locpath_.emplace("LOCPATH", dir.string());
        std::setlocale(LC_ALL, "de_DE.UTF-8");
      }
    }
    struct Comma : std::numpunct<char> {
      char do_decimal_point() const override { return ','; }
      char do_thousands_sep() const override { return '.'; }
      // The character with value 3 asks for groups of three digits, which turns 1234.5 into
      // 1.234,5.
      std::string do_grouping() const override { return "\3"; }
    };
    // The new locale owns the facet and deletes it. Having no name, it leaves the C library's
    // locale as set above.
    std::locale::global(std::locale(std::locale::classic(), new Comma));
  }
  ~GermanNumbers() {
    std::setlocale(LC_ALL, previousC_.c_str());
    std::locale::global(previousCpp_);
  }
  // Asks the C library itself by formatting 0.5, so it also notices when setlocale accepted
  // nothing.
  static bool cLocaleIsGerman() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    return std::string(buf) == "0,5";
  }

 private:
  std::string previousC_;
  std::locale previousCpp_;
  std::optional<testutil::ScopedEnv> locpath_;
};

TEST(GridRunner, ConfigurationRoundTripsUnderAGermanNumberLocale) {
  Workspace ws;
  host::GridRequest r;
  r.imagePaths = {ws.photo("תמונה א.jpg", 40, 30), ws.photo("b.jpg", 30, 40), ws.photo("c.jpg", 30, 30)};
  r.framePaths = {"", ws.photo("מסגרת.png", 30, 40)};
  r.outputPaths = {ws.path("דף_001.jpg").string()};
  r.rows = 3;
  r.columns = 1;
  r.pageWidth = 1234;
  r.pageHeight = 5678;
  // The four margins differ, as do page width and height, so two fields swapped on writing or
  // reading cannot go unnoticed.
  r.marginLeft = 11;
  r.marginRight = 12;
  r.marginTop = 13;
  r.marginBottom = 14;
  r.jpegQuality = 87;
  r.showCutGrid = true;
  r.cutGridWidthMm = 0.15;
  r.cutGridColor = "lightGray";
  r.magnetAspectRatio = 0.75;
  r.dpi = 300;
  host::EffectSettings every;
  every.brightness = 0.625f;
  every.contrast = -0.25f;
  every.saturation = 0.875f;
  every.exposure = 0.5625f;
  every.grayscale = 0.5f;
  every.temperature = -0.125f;
  every.sharpness = 0.375f;
  every.wbTint = 0.0625f;
  every.shadow = 0.25f;
  every.highlight = 0.3125f;
  every.scale = 1.5f;
  every.offsetX = -12.5f;
  every.offsetY = 7.25f;
  every.viewportWidth = 320.5f;
  every.viewportHeight = 480.25f;
  every.stroke = 0.2f;
  every.strokeScale = 1.25f;
  every.strokeColor = 0xFF336699u;
  every.strokeExternal = false;
  every.gamma = 2.2f;
  // Only the middle entry has settings. The neutral first one must keep its place on reading back,
  // so that the settings stay with image 1.
  r.effects = {host::EffectSettings{}, every, host::EffectSettings{}};

  GermanNumbers german(ws.root);
  // Only a note: without a German C locale the test still covers the stream half.
  if (!GermanNumbers::cLocaleIsGerman()) {
    std::cerr << "NOTE: no German C locale here; only the C++ stream locale is German" << std::endl;
  }
  std::ostringstream probe;
  probe << 1234.5;
  ASSERT_EQ(probe.str(), "1.234,5") << "the C++ global locale is German";

  std::string error;
  const fs::path path = host::writeGridConfigFile(r, &error);
  ASSERT_FALSE(path.empty()) << error;
  EXPECT_EQ(path.parent_path(), ws.work);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = readAll(path);
  EXPECT_NE(text.find("cutGridWidthMm=0.15\n"), std::string::npos) << text;
  EXPECT_NE(text.find("magnetAspectRatio=0.75\n"), std::string::npos);
  // The line starts with the image's index and separates values by commas, so a German 0,625 would
  // split into two fields and shift the rest. The colour 0xFF336699 appears as decimal 4281558681,
  // and strokeExternal=false as 0.
  EXPECT_NE(text.find("\n1,0.625,-0.25,0.875,0.5625,0.5,-0.125,0.375,0.0625,0.25,1.5,-12.5,7.25,320.5,480.25,0.2,1.25,"
                      "4281558681,0,2.2,0.3125\n"),
            std::string::npos)
      << text;

  tilepress::GridConfig back;
  ASSERT_TRUE(tilepress::readGridConfig(path.string(), back, &error)) << error;
  // writeGridConfigFile leaves its file to the caller, which here deletes it after reading.
  fs::remove(path);
  EXPECT_EQ(back.images, r.imagePaths);
  EXPECT_EQ(back.frames, r.framePaths);
  EXPECT_EQ(back.outputs, r.outputPaths);
  EXPECT_EQ(back.rows, 3);
  EXPECT_EQ(back.cols, 1);
  EXPECT_EQ(back.pageWidth, 1234);
  EXPECT_EQ(back.pageHeight, 5678);
  EXPECT_EQ(back.marginLeft, 11);
  EXPECT_EQ(back.marginRight, 12);
  EXPECT_EQ(back.marginTop, 13);
  EXPECT_EQ(back.marginBottom, 14);
  EXPECT_EQ(back.jpegQuality, 87);
  EXPECT_TRUE(back.showCutGrid);
  EXPECT_DOUBLE_EQ(back.cutGridWidthMm, 0.15);
  EXPECT_EQ(back.cutGridColor, "lightGray");
  EXPECT_DOUBLE_EQ(back.dpi, 300);
  EXPECT_DOUBLE_EQ(back.magnetAspectRatio, 0.75);
  ASSERT_EQ(back.effects.size(), 2u) << "the neutral last entry is left out";
  EXPECT_EQ(back.effects[0], host::EffectSettings{});
  // Values such as 0.2 and 2.2 have no exact binary form, so equality here shows that the written
  // text has enough digits to give back the same floats.
  EXPECT_EQ(back.effects[1], every);
}
