// ComposeRun: the page geometry, counters and time sums of one tilepress run, and the workers that render its pages.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tilepress/grid_config.h"

namespace tilepress {

// The layout that every page of a run shares, in pixels.
struct PageGeometry {
  std::int64_t cellsPerPage = 0;
  std::int64_t availableWidth = 0;   // the page inside its margins
  std::int64_t availableHeight = 0;
  int cellWidth = 0;                 // one grid cell
  int cellHeight = 0;
  int contentWidth = 0;              // the part of a cell that photo and frame cover
  int contentHeight = 0;
  bool cellLandscape = false;        // orientation of the content area
  bool cellPortrait = false;
};

// The geometry of `config`, or none with the reason when the layout cannot be
// rendered: rows or columns below 1, a page size outside 1..65535 pixels a
// side or above kMaxPixels, a cell or content area below one pixel or larger
// than a page may be.
std::optional<PageGeometry> computeGeometry(const GridConfig& config, std::string* error);

// The state the workers of one run share: the configuration and geometry are
// only read; everything else changes only atomically or under logLock.
struct ComposeRun {
  ComposeRun(const GridConfig& c, const PageGeometry& g);

  const GridConfig& config;
  const PageGeometry geometry;
  const std::int64_t imageCount;
  const std::int64_t pageCount;
  std::atomic<std::int64_t> nextPage{0};
  std::atomic<std::int64_t> cellsDone{0};
  std::atomic<std::int64_t> pagesSaved{0};
  std::atomic<std::int64_t> pagesFailed{0};
  std::atomic<std::int64_t> loadMs{0};
  std::atomic<std::int64_t> resizeMs{0};
  std::atomic<std::int64_t> effectsMs{0};
  std::atomic<std::int64_t> encodeMs{0};
  std::mutex logLock;  // held only while a progress or page line is written
};

// The worker count for a reported number of hardware threads: at most 16,
// and at least 1 even when the system reports none.
int workerCountFor(int reportedThreads);
// workerCountFor the hardware threads this process may run on (its CPU
// affinity, else the system's count).
int workerCount();

struct ComposeOutcome {
  int threads = 0;
  std::int64_t pagesFailed = 0;  // pages that could not be allocated or written
};

// Renders every page of `config` on workerCount() workers and writes the
// layout and timing lines. Every page is attempted once.
ComposeOutcome composePages(const GridConfig& config, const PageGeometry& geometry);

// The body of one worker: claims the next page index until none is left.
void pageWorker(ComposeRun& run);

}  // namespace tilepress
