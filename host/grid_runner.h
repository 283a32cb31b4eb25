// The compositor runner: carries out one page-grid request with tilepress, or with GridComposer when tilepress cannot.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "host/grid_request.h"
#include "tilepress/grid_config.h"

namespace host {

// GridResult::errorCode of a run that had no room on the disk for its pages.
inline constexpr const char* kDiskFullCode = "DISK_FULL";
// GridResult::errorCode of a run stopped because it made no page within the
// limit; the pages it finished are whole and may be used.
inline constexpr const char* kNoProgressCode = "NO_PROGRESS";

// How long a run may go without finishing a page. A page at the slowest
// quality (600 dpi A4, eight cells with effects, frames on half) takes a few
// seconds of CPU; tilepress runs at a lower priority, so on one CPU beside
// about five busy full-priority processes such pages came 100 to 150 s apart.
// Five minutes leaves twice that, and a run that hangs fails in less time
// than a whole run was once given.
inline constexpr std::chrono::minutes kPageStallLimit{5};

struct GridRunnerOptions {
  std::filesystem::path compositor;  // the tilepress executable
  // A run that finishes no page for this long is taken as hung and its child
  // killed; a run that keeps finishing pages is never stopped for its length.
  std::chrono::milliseconds stallLimit{kPageStallLimit};
  // The clock the limit is measured on; empty: the steady clock. Tests move it by hand.
  std::function<std::chrono::steady_clock::time_point()> now;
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
// not write every page, when it finishes no page within the stall limit, or
// when the request cannot be put into a configuration at all. A child that
// was killed or crashed leaves its whole pages and nothing else: the pages it
// was writing are removed.
GridResult CreateGridImagesWithHelper(const GridRequest& request, const GridRunnerOptions& options);

}  // namespace host
