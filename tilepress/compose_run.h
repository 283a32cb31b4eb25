// ComposeRun: the page geometry, counters and time sums of one tilepress run, and the workers that render its pages.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/shared_room.h"
#include "tilepress/grid_config.h"
#include "tilepress/page_image.h"
#include "tilepress/picture_cache.h"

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

// The picture cache's keys for a cell's photo and frame files (a frame's
// variants are its turns).
inline std::string photoKey(const std::string& path) { return "photo:" + path; }
inline std::string frameKey(const std::string& path) { return "frame:" + path; }

// One unit of the workers' work: a cell of a page, or a page without photos.
struct WorkItem {
  std::int64_t page = 0;
  std::int64_t image = -1;      // the cell's picture index; -1 for a page without photos
  std::int64_t pageItems = 1;   // how many items the page has
};

// A page whose items are being worked on: its canvas, allocated by the
// first item, and the items still to finish. The item that finishes last
// writes the page.
struct OpenPage {
  std::once_flag allocation;
  std::optional<base::SharedRoom::Hold> room;  // the canvas's part of the run's canvas room
  std::optional<PageImage> canvas;  // none when it could not be allocated
  std::atomic<std::int64_t> itemsLeft{0};
};

// The state the workers of one run share: the configuration and geometry are
// only read; everything else changes only atomically or under its lock.
struct ComposeRun {
  ComposeRun(const GridConfig& c, const PageGeometry& g, int threads);

  const GridConfig& config;
  const PageGeometry geometry;
  const std::int64_t imageCount;
  const std::int64_t pageCount;
  const std::size_t canvasBytes;  // one page's canvas
  std::atomic<std::int64_t> nextItem{0};
  std::atomic<int> idleWorkers{0};  // workers that found no item left
  std::atomic<int> waitingWorkers{0};  // workers waiting for room for a page's canvas
  std::atomic<std::int64_t> cellsDone{0};
  std::atomic<std::int64_t> pagesSaved{0};
  std::atomic<std::int64_t> pagesFailed{0};
  std::atomic<std::int64_t> pagesWithoutSpace{0};  // of those failed: no room on the disk
  std::atomic<std::int64_t> loadMs{0};
  std::atomic<std::int64_t> resizeMs{0};
  std::atomic<std::int64_t> effectsMs{0};
  std::atomic<std::int64_t> encodeMs{0};
  std::mutex logLock;  // held only while a progress or page line is written
  PictureCache pictures;
  // The page canvases open at once share this: workers that run ahead of a
  // page being written (cells that fail fast, pages without photos) wait
  // instead of each holding a page of their own.
  base::SharedRoom canvasRoom;

  // Item `index` in claiming order: the cells of page 0, then of page 1, …;
  // none past the last page.
  std::optional<WorkItem> item(std::int64_t index) const;
  // The open page of `item`, opened by its first item.
  std::shared_ptr<OpenPage> openPage(const WorkItem& item);
  // Forgets a page whose last item is done.
  void closePage(std::int64_t page);

 private:
  std::mutex pagesLock_;
  std::unordered_map<std::int64_t, std::shared_ptr<OpenPage>> openPages_;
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
  std::int64_t pagesWithoutSpace = 0;  // of those, pages the disk had no room for
};

// Renders every page of `config` on workerCount() workers and writes the
// layout and timing lines. Every page is attempted once.
ComposeOutcome composePages(const GridConfig& config, const PageGeometry& geometry);

// The body of one worker: claims the next item until none is left. Items
// are claimed in order, so pages are started in order and several workers
// share a page's cells.
void pageWorker(ComposeRun& run);

}  // namespace tilepress
