/*
 * Checks a grid configuration and renders its pages on a group of worker threads. computeGeometry
 * has to succeed first, because the later code divides by its cell count and allocates by its
 * sizes. The workers share one ComposeRun: each takes the next number from an atomic counter,
 * item() turns it into a page and cell, and the state of open pages is kept in a map under a lock.
 * composePages joins the workers before it reads the totals.
 */
#include "tilepress/compose_run.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tilepress/diagnostics.h"
#include "tilepress/page_composer.h"
#include "tilepress/picture_codec.h"

namespace tilepress {

namespace {

// stb's JPEG writer stores each side in 16 bits.
constexpr std::int64_t kMaxSide = 65535;
constexpr int kMaxThreads = 16;

std::string sizeText(std::int64_t w, std::int64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

// Returns nothing when the layout is refused and puts the reason in error, which may be null. The
// checks run in order, each one protecting the arithmetic after it.
std::optional<PageGeometry> computeGeometry(const GridConfig& c, std::string* error) {
  auto refuse = [&](std::string why) -> std::optional<PageGeometry> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (c.rows < 1 || c.cols < 1) {
    return refuse("Invalid grid: rows and columns must be at least 1 (rows=" + std::to_string(c.rows) +
                  ", cols=" + std::to_string(c.cols) + ")");
  }
  if (c.pageWidth < 1 || c.pageHeight < 1 || c.pageWidth > kMaxSide || c.pageHeight > kMaxSide ||
      static_cast<std::uint64_t>(c.pageWidth) * static_cast<std::uint64_t>(c.pageHeight) > kMaxPixels) {
    return refuse("Invalid page size " + sizeText(c.pageWidth, c.pageHeight) + ": each side must be 1 to " +
                  std::to_string(kMaxSide) + " pixels and the page at most " + std::to_string(kMaxPixels) +
                  " pixels");
  }
  PageGeometry g;
  // The margins are subtracted in 64 bits, so extreme values cannot overflow.
  g.availableWidth = static_cast<std::int64_t>(c.pageWidth) - c.marginRight - c.marginLeft;
  g.availableHeight = static_cast<std::int64_t>(c.pageHeight) - c.marginBottom - c.marginTop;
  // Whole-pixel division drops the remainder: a width of 200 in 3 columns gives cells of 66 and
  // leaves 2 pixels over.
  const std::int64_t cellWidth = g.availableWidth / c.cols;
  const std::int64_t cellHeight = g.availableHeight / c.rows;
  if (cellWidth < 1 || cellHeight < 1) {
    return refuse("Invalid layout: cells of " + sizeText(cellWidth, cellHeight) +
                  " pixels; a cell must be at least 1x1 pixel");
  }
  // Only negative margins can make a cell larger than the page limits. The check also keeps the
  // narrowing to int below in range.
  if (cellWidth > kMaxSide || cellHeight > kMaxSide ||
      static_cast<std::uint64_t>(cellWidth) * static_cast<std::uint64_t>(cellHeight) > kMaxPixels) {
    return refuse("Invalid layout: cells of " + sizeText(cellWidth, cellHeight) + " pixels are larger than a page");
  }
  g.cellsPerPage = static_cast<std::int64_t>(c.rows) * c.cols;
  g.cellWidth = static_cast<int>(cellWidth);
  g.cellHeight = static_cast<int>(cellHeight);
  g.contentWidth = g.cellWidth;
  g.contentHeight = g.cellHeight;
  // Fits the largest area of the given ratio into the cell. A 100x100 cell with ratio 2 keeps its
  // width and gets height 50; with ratio 0.5 it becomes 50x100. An extreme ratio can truncate a
  // side to 0, which is refused below.
  if (c.magnetAspectRatio > 0) {
    // The new side is never longer than the cell's, so it stays in range.
    if (static_cast<double>(g.cellWidth) / g.cellHeight > c.magnetAspectRatio) {
      g.contentWidth = static_cast<int>(g.cellHeight * c.magnetAspectRatio);
    } else {
      g.contentHeight = static_cast<int>(g.cellWidth / c.magnetAspectRatio);
    }
    if (g.contentWidth < 1 || g.contentHeight < 1) {
      return refuse("Invalid layout: magnetAspectRatio " + formatReal(c.magnetAspectRatio) +
                    " leaves a content area of " + sizeText(g.contentWidth, g.contentHeight) +
                    " pixels; it must be at least 1x1 pixel");
    }
  }
  // A square content area sets neither flag.
  g.cellLandscape = g.contentWidth > g.contentHeight;
  g.cellPortrait = g.contentWidth < g.contentHeight;
  return g;
}

namespace {

// The cells the run draws: one per picture on the pages it writes.
std::int64_t renderedImageCount(std::int64_t imageCount, std::int64_t pageCount, std::int64_t cellsPerPage) {
  // pageCount × cellsPerPage may pass the 64-bit range; then it passes imageCount too.
  if (pageCount <= 0) return 0;
  // Comparing with the quotient avoids the multiplication when it could overflow. For 10 pictures
  // on 3 pages, 4 cells a page exceeds 10 / 3 = 3, so all 10 are drawn; with 2 cells a page it is
  // 6.
  return cellsPerPage > imageCount / pageCount ? imageCount : std::min(imageCount, pageCount * cellsPerPage);
}

// How often each photo and frame file is drawn by the run.
std::unordered_map<std::string, std::int64_t> pictureUses(const GridConfig& c, std::int64_t cells) {
  std::unordered_map<std::string, std::int64_t> uses;
  for (std::int64_t i = 0; i < cells; ++i) {
    const auto index = static_cast<std::size_t>(i);
    ++uses[photoKey(c.images[index])];
    // The frame list may be shorter than the image list, and an empty name means the cell has no
    // frame.
    if (index < c.frames.size() && !c.frames[index].empty()) ++uses[frameKey(c.frames[index])];
  }
  return uses;
}

// What the pictures kept for later cells may hold: the workers decode at a
// reduced scale, so part of the room a full-size photo took per worker
// goes to the cache.
std::size_t pictureCacheBudget(int threads) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Four workers give 64 + 4 * 32 = 192 MiB.
  return 64 * kMiB + static_cast<std::size_t>(std::max(threads, 1)) * 32 * kMiB;
}

// What the canvases of the pages open at once may hold: at least one page.
std::size_t canvasRoomBytes(std::size_t canvasBytes) {
  constexpr std::size_t kBudget = std::size_t{512} << 20;
  return std::max(kBudget, canvasBytes);
}

}  // namespace

// Members are initialised in the order they are declared, so imageCount, pageCount and canvasBytes
// must stay declared ahead of pictures and canvasRoom, which are built from them.
ComposeRun::ComposeRun(const GridConfig& c, const PageGeometry& g, int threads)
    : config(c),
      geometry(g),
      imageCount(static_cast<std::int64_t>(c.images.size())),
      pageCount(static_cast<std::int64_t>(c.outputs.size())),
      canvasBytes(static_cast<std::size_t>(c.pageWidth) * static_cast<std::size_t>(c.pageHeight) * 4),
      pictures(pictureUses(c, renderedImageCount(imageCount, pageCount, g.cellsPerPage)),
               pictureCacheBudget(threads)),
      canvasRoom(canvasRoomBytes(canvasBytes)) {}

// Maps a running number to a page and a cell. With 5 pictures, 2 cells a page and 4 pages, numbers
// 0 to 3 fill pages 0 and 1, number 4 is the only item of page 2, number 5 is page 3 with image
// -1, and number 6 ends the run.
std::optional<WorkItem> ComposeRun::item(std::int64_t index) const {
  if (index < 0) return std::nullopt;
  const std::int64_t perPage = geometry.cellsPerPage;
  const std::int64_t fullPages = imageCount / perPage, rest = imageCount % perPage;
  WorkItem w;
  if (index < fullPages * perPage) {
    w = {index / perPage, index, perPage};
  } else {
    index -= fullPages * perPage;
    if (index < rest) {
      w = {fullPages, fullPages * perPage + index, rest};
    } else {
      // Pages without photos: one item each.
      w = {fullPages + (rest > 0 ? 1 : 0) + (index - rest), -1, 1};
    }
  }
  // Page numbers never fall as the index grows, so after the first empty answer all later ones are
  // empty too. Pictures beyond the last output are left out here.
  if (w.page >= pageCount) return std::nullopt;
  return w;
}

// The first worker to reach a page creates it with its full item count; later ones get the same
// object. The returned shared pointer keeps the page alive for its holder even after closePage
// removes it from the map.
std::shared_ptr<OpenPage> ComposeRun::openPage(const WorkItem& item) {
  std::lock_guard guard(pagesLock_);
  auto& page = openPages_[item.page];
  if (!page) {
    page = std::make_shared<OpenPage>();
    page->itemsLeft = item.pageItems;
  }
  return page;
}

// Call this only when no item of the page is still to be opened, since openPage would then start a
// new page with a full count.
void ComposeRun::closePage(std::int64_t page) {
  std::lock_guard guard(pagesLock_);
  openPages_.erase(page);
}

int workerCountFor(int reportedThreads) { return std::clamp(reportedThreads, 1, kMaxThreads); }

int workerCount() {
  // The CPUs this process may use (taskset, cgroup cpusets) are the ones it
  // can keep busy; the system-wide count is the fallback.
  int count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
  // hardware_concurrency may return 0 when the count is unknown; workerCountFor raises that to 1.
  if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
  return workerCountFor(count);
}

// fetch_add gives each number to exactly one worker, so no cell is drawn twice. Each worker also
// uses up one number past the end in order to stop.
void pageWorker(ComposeRun& run) {
  while (const auto item = run.item(run.nextItem.fetch_add(1))) renderItem(run, *item);
  run.idleWorkers.fetch_add(1);
}

ComposeOutcome composePages(const GridConfig& config, const PageGeometry& geometry) {
  const auto start = std::chrono::steady_clock::now();
  const int count = workerCount();
  logLine("Tilepress: " + std::to_string(config.images.size()) + " images, " + std::to_string(config.rows) + "x" +
          std::to_string(config.cols) + " grid, cell " + sizeText(geometry.cellWidth, geometry.cellHeight) +
          ", threads=" + std::to_string(count));

  ComposeRun run(config, geometry, count);
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(count));
  for (int t = 0; t < count; ++t) {
    // If a thread cannot start, those already running still finish the job, because they draw from
    // the same counter.
    try {
      workers.emplace_back(pageWorker, std::ref(run));
    } catch (const std::system_error& e) {
      logLine(std::string("Tilepress: Could not start worker thread: ") + e.what());
      break;
    }
  }
  if (workers.empty()) pageWorker(run);  // no thread could start: render here
  // The workers use run by reference, so they must all have ended before its totals are read and
  // it is destroyed.
  for (auto& w : workers) w.join();

  const auto totalMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  logLine("Tilepress: Total time: " + std::to_string(totalMs) + "ms (threads=" + std::to_string(count) +
          " | sum load=" + std::to_string(run.loadMs.load()) + "ms resize=" + std::to_string(run.resizeMs.load()) +
          "ms effects=" + std::to_string(run.effectsMs.load()) + "ms encode=" + std::to_string(run.encodeMs.load()) +
          "ms)");
  return ComposeOutcome{count, run.pagesFailed.load(), run.pagesWithoutSpace.load()};
}

}  // namespace tilepress
