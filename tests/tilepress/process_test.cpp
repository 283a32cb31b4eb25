// The tilepress process contract: usage, diagnostic lines, "OK" and exit codes, run as a real child.
#include <gtest/gtest.h>

#include <sched.h>
#include <csignal>
#include <sys/resource.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <sstream>

#include "tests/tilepress/picture_fixtures.h"
#include "tests/tilepress/tilepress_runner.h"

using fixtures::TilepressRun;
using tilepress::GridConfig;

namespace {

// GoogleTest builds a new fixture for each test, so each one works in its own temporary folder,
// which is removed when tmp_ is destroyed. Tests can therefore reuse names such as page_1.jpg and
// treat a missing file as proof that this run wrote none.
class TilepressProcess : public ::testing::Test {
 protected:
  std::filesystem::path dir() const { return tmp_.path().toStdString(); }
  std::string file(const std::string& name) const { return (dir() / name).string(); }

  // One row of two columns with no margins splits the 200x100 page into two 100x100 cells. The
  // pixel checks below rely on this: (50, 50) is the centre of cell 0 and (150, 50) the centre of
  // cell 1. Only two pictures are listed, so a test that asks for more pages must extend the
  // images itself if those pages are to show photos.
  GridConfig smallConfig(int pages = 1) const {
    GridConfig c;
    c.pageWidth = 200;
    c.pageHeight = 100;
    c.rows = 1;
    c.cols = 2;
    c.marginLeft = c.marginRight = c.marginTop = c.marginBottom = 0;
    c.images = {file("photo.png"), file("photo.png")};
    for (int p = 1; p <= pages; ++p) c.outputs.push_back(file("page_" + std::to_string(p) + ".jpg"));
    return c;
  }

  void SetUp() override { fixtures::writePng(file("photo.png"), fixtures::solid(50, 50, {200, 30, 30})); }

  // Writes the text exactly as given, without going through the config writer, so that malformed
  // configurations can reach the program.
  TilepressRun runText(const std::string& text) {
    fixtures::writeFile(dir() / "grid_config.txt", text);
    return fixtures::runTilepress({QString::fromStdString(file("grid_config.txt"))});
  }

 private:
  QTemporaryDir tmp_;
};

// A refusal is exit code 1 with nothing on standard output. A child that never started also fails
// here, because a TilepressRun begins with finished false and exit code -1.
void expectRefused(const TilepressRun& r) {
  EXPECT_TRUE(r.finished);
  EXPECT_FALSE(r.crashed);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace

TEST(TilepressProgram, NoArgumentWritesUsage) {
  const TilepressRun r = fixtures::runTilepress({});
  expectRefused(r);
  // Comparing the whole stream, instead of searching it, also proves that nothing else was logged
  // before the usage text.
  EXPECT_EQ(r.err, "Usage: tilepress <config_file>\n");
}

TEST_F(TilepressProcess, RendersAndAnswersOk) {
  const GridConfig c = smallConfig();
  fixtures::writeFile(dir() / "grid_config.txt", tilepress::formatGridConfig(c).text);
  // A second argument is ignored.
  const TilepressRun r = fixtures::runTilepress({QString::fromStdString(file("grid_config.txt")), "extra"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(r.linesWith("Tilepress: Starting (stb version)..."), 1);
  EXPECT_EQ(r.linesWith("Tilepress: Config file: " + file("grid_config.txt")), 1);
  EXPECT_EQ(r.linesWith("Tilepress: Config parsed - 2 images, 1 outputs"), 1);
  // Both cells show the same file, and the load line is expected once for each cell, hence two.
  EXPECT_EQ(r.linesWith("Tilepress: load " + file("photo.png") + " raw=50x50 exif=1 final=50x50"), 2);
  EXPECT_EQ(r.linesWith("Tilepress: Saved page 1/1"), 1);
  EXPECT_EQ(r.linesWith("Tilepress: Total time: "), 1);
  EXPECT_EQ(r.linesWith(" | sum load="), 1);
  // Every diagnostic line carries the prefix.
  std::istringstream lines(r.err);
  // rfind with position 0 can match only at the start of the line, so a prefix further along does
  // not count.
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("Tilepress: ", 0), 0u) << line;
  EXPECT_EQ(fixtures::decodeFile(file("page_1.jpg")).width, 200);
}

TEST_F(TilepressProcess, UnreadableConfigurationFailsWithOne) {
  // The junk case passes its length, 16, because a string built from the bare literal would stop
  // at the first zero byte. The other cases each lack a needed section or hold a value that cannot
  // be parsed.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"only [images]", "[images]\n" + file("photo.png") + "\n"},
      {"outputs but no images", "[outputs]\n" + file("page_1.jpg") + "\n"},
      {"empty", ""},
      {"number that is not one", "[settings]\nrows=two\n[images]\n/a.png\n[outputs]\n" + file("page_1.jpg") + "\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    const TilepressRun r = runText(text);
    expectRefused(r);
    EXPECT_EQ(r.linesWith("Tilepress: Failed to parse config"), 1) << r.err;
    // The refusal must come before any output is created, even in the cases that name a valid page
    // path.
    EXPECT_FALSE(std::filesystem::exists(file("page_1.jpg")));
  }
  // A file that cannot be opened gives two lines: the specific reason first, then the same general
  // failure as bad content.
  const TilepressRun missing = fixtures::runTilepress({QString::fromStdString(file("no_such_config.txt"))});
  expectRefused(missing);
  EXPECT_EQ(missing.linesWith("Tilepress: Cannot open config file: " + file("no_such_config.txt")), 1);
  EXPECT_EQ(missing.linesWith("Tilepress: Failed to parse config"), 1);
}

TEST_F(TilepressProcess, LayoutsThatCannotBeRenderedAreRefusedWithOne) {
  // Each case breaks one field of a valid layout and names the line it must produce. With 500
  // columns, 200 / 500 is 0 in whole pixels, which gives the 0x100 cell; a width of 100000 is over
  // the limit of 65535 for one side.
  const std::vector<std::pair<std::function<void(GridConfig&)>, std::string>> cases = {
      {[](GridConfig& c) { c.rows = 0; }, "Tilepress: Invalid grid: rows and columns must be at least 1 (rows=0, cols=2)"},
      {[](GridConfig& c) { c.cols = -1; }, "Tilepress: Invalid grid"},
      {[](GridConfig& c) { c.cols = 500; }, "Tilepress: Invalid layout: cells of 0x100 pixels"},
      {[](GridConfig& c) { c.pageWidth = 100000; }, "Tilepress: Invalid page size 100000x100"},
      {[](GridConfig& c) { c.pageHeight = -5; }, "Tilepress: Invalid page size 200x-5"},
  };
  for (const auto& [change, line] : cases) {
    SCOPED_TRACE(line);
    GridConfig c = smallConfig();
    change(c);
    const TilepressRun r = fixtures::runTilepressOn(dir(), c);
    expectRefused(r);
    EXPECT_EQ(r.linesWith(line), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file("page_1.jpg")));
  }
}

TEST_F(TilepressProcess, MissingPictureOrFrameLeavesTheCellAndSucceeds) {
  GridConfig c = smallConfig();
  c.images = {file("photo.png"), file("missing.jpg")};
  c.frames = {file("missing_frame.png")};
  // One worker does the cells in order, so the failed cell is the last one.
  const TilepressRun r = fixtures::runTilepressOn(dir(), c, [] {
    // CPU affinity set before exec is kept by the new program, and the worker count is taken from
    // it, so one CPU means one worker. If the current mask cannot be read, the child runs with its
    // affinity unchanged.
    cpu_set_t allowed, one;
    CPU_ZERO(&one);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    // Takes the first CPU the process may already use; CPU 0 may lie outside its cpuset, and
    // asking for it would then fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  });
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(r.linesWith("missing"), 0) << r.err;  // no line names what did not load
  EXPECT_EQ(r.linesWith("Tilepress: Image 0 "), 1);
  EXPECT_EQ(r.linesWith("Tilepress: Image 1 "), 0);
  EXPECT_EQ(r.linesWith("Tilepress: ["), 0);  // the last cell failed: no progress line counts it
  const auto page = fixtures::decodeFile(file("page_1.jpg"));
  ASSERT_EQ(page.width, 200);
  // The photo's green is 30 and white is 255, so a limit of 60 tells them apart and still leaves
  // room for JPEG loss.
  EXPECT_LT(page.at(50, 50).g, 60);    // the photo, without its frame
  EXPECT_GT(page.at(150, 50).g, 245);  // white
}

TEST_F(TilepressProcess, PagesThatCannotBeWrittenFailWithTwo) {
  // Four pages of two cells need eight pictures. Outputs 1 and 3, counted from zero, are pages 2
  // and 4 in the messages.
  GridConfig c = smallConfig(4);
  c.images.assign(8, file("photo.png"));
  c.outputs[1] = file("no_such_folder/page_2.jpg");
  c.outputs[3] = dir().string();  // a folder: no file can be made there
  const TilepressRun r = fixtures::runTilepressOn(dir(), c);
  EXPECT_TRUE(r.finished && !r.crashed);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.linesWith("Tilepress: Failed to write page 2/4: " + c.outputs[1] + ": No such file or directory"), 1)
      << r.err;
  EXPECT_EQ(r.linesWith("Tilepress: Failed to write page 4/4: " + c.outputs[3]), 1) << r.err;
  EXPECT_EQ(r.linesWith("Tilepress: 2 of 4 pages failed"), 1);
  // Every other page is still written.
  EXPECT_EQ(r.linesWith("Tilepress: Saved page "), 2);
  EXPECT_EQ(fixtures::decodeFile(file("page_1.jpg")).width, 200);
  EXPECT_EQ(fixtures::decodeFile(file("page_3.jpg")).width, 200);
}

// A disk with no room for a page (a device that is always full, or a file
// that may not grow past a limit) fails with its own code, says why, and
// leaves no cut-off page.
TEST_F(TilepressProcess, PagesTheDiskHasNoRoomForFailWithThree) {
  // The two cases fail in different ways: /dev/full accepts the open but refuses each write for
  // lack of space, while the 200-byte limit lets a real file begin and then stops its growth.
  struct Case {
    const char* name;
    std::string output;
    rlim_t limit;
  } cases[] = {{"full device", "/dev/full", RLIM_INFINITY}, {"size limit", file("page_1.jpg"), 200}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    GridConfig c = smallConfig(1);
    c.outputs[0] = k.output;
    const TilepressRun r = fixtures::runTilepressOn(dir(), c, [limit = k.limit] {
      // Growing past RLIMIT_FSIZE raises SIGXFSZ, which kills a process by default. An ignored
      // signal stays ignored across exec, so the write returns an error that the program can
      // report.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &size);
    });
    EXPECT_TRUE(r.finished && !r.crashed);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.linesWith("Tilepress: Failed to write page 1/1: " + k.output + ": "), 1) << r.err;
  }
  // Only the size-limit case could have left this file, cut off at 200 bytes.
  EXPECT_FALSE(std::filesystem::exists(file("page_1.jpg")));
}

TEST_F(TilepressProcess, PageThatCannotBeAllocatedFailsWithTwo) {
  GridConfig c = smallConfig(2);
  c.pageWidth = 20000;  // a 1 GB canvas under a 768 MB address-space limit
  c.pageHeight = 13000;
  // A grid of 100x100 keeps the cells at a valid 200x130 pixels, so the run gets past the layout
  // checks and fails at the canvas. The single picture puts page 1 on the photo path and leaves
  // page 2 without photos; both must report the failure.
  c.rows = 100;
  c.cols = 100;
  c.images = {file("photo.png")};
  const TilepressRun r = fixtures::runTilepressOn(dir(), c, [] {
    const rlimit limit{768u << 20, 768u << 20};
    setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_TRUE(r.finished && !r.crashed) << r.err;
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.linesWith("Tilepress: Failed to allocate page "), 2) << r.err;
  EXPECT_EQ(r.linesWith("Tilepress: 2 of 2 pages failed"), 1);
}

// Pages that are quick to draw (here, of a picture that does not load) do not
// each get a canvas of their own while another page is being written: two of
// these canvases do not fit under the limit, one does.
TEST_F(TilepressProcess, PagesDrawnAheadWaitForRoomInsteadOfHoldingACanvasEach) {
  // One cell a page turns three pictures into three pages. A canvas takes 11000 x 11000 x 4 =
  // 484,000,000 bytes, so the 512 MiB canvas budget admits one and a second must wait.
  GridConfig c = smallConfig(3);
  c.pageWidth = 11000;  // 484 MB a canvas
  c.pageHeight = 11000;
  c.cols = 1;
  c.images.assign(3, file("missing.jpg"));
  const TilepressRun r = fixtures::runTilepressOn(dir(), c, [] {
    const rlimit limit{1000u << 20, 1000u << 20};
    setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_TRUE(r.finished && !r.crashed) << r.err;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.linesWith("Tilepress: Failed to allocate page "), 0) << r.err;
  EXPECT_EQ(r.linesWith("Tilepress: Saved page "), 3) << r.err;
}

TEST_F(TilepressProcess, EffectsIndexFarBeyondTheImagesDoesNotGrowMemory) {
  // The first entry names a cell far past the two pictures and the second names cell 1, so the
  // reader has to skip one without losing the other.
  const std::string text = tilepress::formatGridConfig(smallConfig()).text +
                           "[effects]\n2000000000,0.6,0,0.5,0.5,0,0,0\n1,0.5,0,0.5,0.5,1,0,0\n";
  fixtures::writeFile(dir() / "grid_config.txt", text);
  // Holding every entry up to that index would need about 160 GB.
  const TilepressRun r = fixtures::runTilepress({QString::fromStdString(file("grid_config.txt"))}, [] {
    const rlimit limit{512u << 20, 512u << 20};
    setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "OK\n");
  const auto page = fixtures::decodeFile(file("page_1.jpg"));
  ASSERT_EQ(page.width, 200);
  // The red photo has r = 200 and g = 30, so nearly equal channels show that the grey effect ran;
  // the margin of 6 allows for JPEG loss.
  EXPECT_NEAR(page.at(150, 50).r, page.at(150, 50).g, 6);  // the entry of cell 1 (grey) still applies
}

TEST_F(TilepressProcess, PathsAreBytesAsWritten) {
  // Non-ASCII names with spaces are used for the folder, picture, page and config file, so the
  // argument, the config text and the log line must all carry the bytes unchanged.
  const auto folder = dir() / "הדפסה ראשונה";
  std::filesystem::create_directories(folder);
  fixtures::writePng(folder / "תמונה.png", fixtures::solid(50, 50, {30, 30, 200}));
  GridConfig c = smallConfig();
  c.images = {(folder / "תמונה.png").string()};
  c.outputs = {(folder / "עמוד 1.jpg").string()};
  const auto configPath = folder / "הגדרות.txt";
  ASSERT_TRUE(tilepress::writeGridConfigFile(configPath.string(), c));
  const TilepressRun r = fixtures::runTilepress({QString::fromStdString(configPath.string())});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.linesWith("Tilepress: load " + c.images[0] + " raw=50x50"), 1) << r.err;
  const auto page = fixtures::decodeFile(c.outputs[0]);
  ASSERT_EQ(page.width, 200);
  EXPECT_GT(page.at(50, 50).b, 180);
}

TEST_F(TilepressProcess, TruncatedJpegLeavesOnlyItsCellWhite) {
  GridConfig c = smallConfig();
  c.pageWidth = 300;
  c.cols = 3;
  fixtures::writeJpeg(file("green.jpg"), fixtures::solid(100, 100, {30, 200, 30}));
  const std::string blue = fixtures::encodeJpeg(fixtures::solid(400, 400, {30, 30, 200}));
  // Keeping 60 percent of the bytes leaves the start of the file intact and cuts into the picture
  // data, so a decoder may produce some good rows before it fails.
  fixtures::writeFile(file("cut.jpg"), blue.substr(0, blue.size() * 6 / 10));
  c.images = {file("photo.png"), file("cut.jpg"), file("green.jpg")};
  const TilepressRun r = fixtures::runTilepressOn(dir(), c);
  EXPECT_TRUE(r.finished && !r.crashed) << r.err;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(r.linesWith("cut.jpg"), 0) << r.err;
  EXPECT_EQ(r.linesWith("Tilepress: Image 1 "), 0);
  EXPECT_EQ(r.linesWith("Tilepress: Saved page 1/1"), 1);
  const auto page = fixtures::decodeFile(file("page_1.jpg"));
  ASSERT_EQ(page.width, 300);
  EXPECT_GT(page.at(50, 50).r, 180);  // the red photo
  // Rows near the top, middle and bottom are checked because a partly decoded picture would show
  // blue in its upper rows while the lower ones looked right.
  for (int y : {5, 50, 95}) {
    const fixtures::Colour middle = page.at(150, y);
    EXPECT_TRUE(middle.r > 245 && middle.g > 245 && middle.b > 245) << "row " << y;
  }
  EXPECT_GT(page.at(250, 50).g, 180);  // the green photo
}
