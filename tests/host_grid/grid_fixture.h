// Photos, stand-in compositors and a printing channel with a page-grid job table, for the host's grid and baking tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <string>
#include <vector>

#include "engine/method_channel.h"
#include "host/grid_job_table.h"
#include "host/grid_request.h"
#include "host/host_context.h"
#include "host/platform/user_settings.h"
#include "host/printing_channel.h"
#include "tests/support/test_util.h"

namespace gridtest {

namespace fs = std::filesystem;

inline fs::path realTilepress() { return testutil::binDir() / "tilepress"; }

// A private folder for one test, which is also the host's working folder.
struct Workspace {
  QTemporaryDir tmp;
  fs::path root = tmp.path().toStdString();
  // A blank in the name: paths reach the child as one argument, never through a shell.
  fs::path work = root / "work folder";
  testutil::ScopedEnv workDir{"STICKORA_WORK_DIR", work.string()};

  fs::path path(const std::string& name) const { return root / name; }

  // A JPEG (or PNG, by the name) of one colour.
  std::string photo(const std::string& name, int w, int h, QColor colour = Qt::red) const;
  // A picture whose left half is `left` and right half `right`.
  std::string halves(const std::string& name, int w, int h, QColor left, QColor right) const;
  // An executable shell script standing in for tilepress; "$1" is the configuration.
  fs::path script(const std::string& name, const std::string& body) const;
  // Files below the working folder whose names start with `prefix`.
  std::vector<fs::path> workFiles(const std::string& prefix) const;
};

// The process id a stand-in wrote to `file`, once it is there; 0 when it never came.
pid_t waitForPid(const fs::path& file);
// True while the process runs: false once it ended, zombies included.
bool processAlive(pid_t pid);

// A request over `photos` with the given grid; page i is written to root/page_i.jpg.
host::GridRequest request(const Workspace& ws, const std::vector<std::string>& photos, int pages, int rows = 2,
                          int columns = 2, int pageWidth = 400, int pageHeight = 600);
// The same request in the channel's argument form.
engine::ValueMap channelArguments(const host::GridRequest& r);

// The pixel colour of a picture file (upright as stored); invalid when it cannot be read.
QColor pixelOf(const std::string& path, int x, int y);
bool near(QColor a, QColor b, int tolerance = 40);
QSize sizeOf(const std::string& path);

// The printing channel driven through the real codec, with a job table.
struct GridChannel {
  explicit GridChannel(host::GridJobTable::Options options);
  GridChannel() : GridChannel(defaultOptions()) {}
  static host::GridJobTable::Options defaultOptions(fs::path compositor = realTilepress());

  QTemporaryDir settingsDir;
  host::platform::UserSettings settings{settingsDir.filePath("user_settings.json").toStdString()};
  std::unique_ptr<host::GridJobTable> jobs;
  host::HostContext ctx;
  engine::BinaryMessenger messenger;
  std::unique_ptr<engine::MethodChannel> hostSide;
  engine::MethodChannel appSide{&messenger, "printing_channel"};

  engine::MethodResponse call(const std::string& method, const engine::Value& args = {});
  // Polls checkGridJobStatus every 20 ms until the job is completed; the final reply.
  engine::MethodResponse waitForJob(std::int32_t id, int timeoutMs = testutil::kRealWorkMs);
};

}  // namespace gridtest
