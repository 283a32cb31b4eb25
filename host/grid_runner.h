// The compositor runner: carries out one page-grid request with tilepress, or with GridComposer when tilepress cannot.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "host/grid_request.h"
#include "tilepress/grid_config.h"

namespace host {

// GridResult::errorCode of a run that had no room on the disk for its pages.
inline constexpr const char* kDiskFullCode = "DISK_FULL";

struct GridRunnerOptions {
  std::filesystem::path compositor;  // the tilepress executable
  // A run still going after this is taken as hung: the child is killed.
  std::chrono::milliseconds timeLimit{std::chrono::minutes(10)};
  // Turns true when the job is cancelled or the host closes: a running child
  // is killed, nothing falls back, and a run not begun does not begin.
  const std::atomic<bool>* stop = nullptr;
};

// tilepress in the folder of the running executable.
std::filesystem::path compositorPath();

// The names of the configuration files in the working folder:
// "<prefix><run tag>_<random><suffix>" (see base/run_owner.h), so that a start
// can remove those a run that was killed left behind.
inline constexpr const char* kGridConfigPrefix = "grid_config_";
inline constexpr const char* kGridConfigSuffix = ".txt";

// The configuration tilepress reads for `request`.
tilepress::GridConfig gridConfigFor(const GridRequest& request);

// Writes the request's configuration into the working folder under a name
// that no other run shares. Empty, with the reason, when a path cannot be
// carried by the format or the file cannot be created.
std::filesystem::path writeGridConfigFile(const GridRequest& request, std::string* error);

// Runs tilepress on the request's configuration (deleted afterwards). Falls
// back to GridComposer when tilepress is missing, cannot start, crashes or
// cannot read its configuration; fails without fallback when tilepress could
// not write every page, when it hangs past the time limit, or when the
// request cannot be put into a configuration at all.
GridResult CreateGridImagesWithHelper(const GridRequest& request, const GridRunnerOptions& options);

}  // namespace host
