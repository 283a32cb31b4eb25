#include "tilepress/page_composer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "tilepress/cell_effects.h"
#include "tilepress/diagnostics.h"
#include "tilepress/picture_codec.h"

namespace tilepress {

namespace {

class Stopwatch {
 public:
  // Whole milliseconds (truncated) since construction or the last call.
  std::int64_t lap() {
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
    start_ = now;
    return ms;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

const char* flag(bool b) { return b ? "1" : "0"; }

// The size that covers the content area: the photo scaled by the larger of
// the two side ratios.
std::pair<int, int> coverSize(int w, int h, int contentWidth, int contentHeight) {
  const double s = std::max(contentHeight / static_cast<double>(h), contentWidth / static_cast<double>(w));
  // s × w can land just below the content width (909 / 300 × 300 is
  // 908.99…): truncated, the photo would leave a white line at the cell's
  // edge, so no side ends up shorter than the content area.
  const double tw = std::max<double>(contentWidth, std::trunc(s * w));
  const double th = std::max<double>(contentHeight, std::trunc(s * h));
  // A target past kMaxPixels cannot be allocated: the photo keeps its size.
  if (tw * th > static_cast<double>(kMaxPixels)) return {0, 0};
  return {static_cast<int>(tw), static_cast<int>(th)};
}

// A photo whose cover size cannot be held (a very thin one: 65000 × 4 would
// cover a cell at 9,750,000 × 600): only the middle the cell shows is scaled,
// so the cell is not left with a strip a few pixels high.
void coverByMiddle(PageImage& photo, int contentWidth, int contentHeight, bool opaque) {
  const int w = photo.width(), h = photo.height();
  if (w <= 0 || h <= 0 || (w >= contentWidth && h >= contentHeight)) return;
  const double s = std::max(contentHeight / static_cast<double>(h), contentWidth / static_cast<double>(w));
  const int vw = std::clamp(static_cast<int>(std::ceil(contentWidth / s)), 1, w);
  const int vh = std::clamp(static_cast<int>(std::ceil(contentHeight / s)), 1, h);
  auto middle = centreCropped(photo, vw, vh);
  if (middle && resample(*middle, contentWidth, contentHeight, opaque)) photo = std::move(*middle);
}

bool wantsTransform(const EffectSettings& e) { return e.scale != 1.0f || e.offsetX != 0.0f || e.offsetY != 0.0f; }

// Transparent parts of a photo are paper: each pixel is laid onto white by
// its alpha, as the application lays the photo onto white before anything
// else is done to it.
void putOnWhite(PageImage& photo) {
  std::uint8_t* p = photo.data();
  const std::size_t count = photo.byteCount() / 4;
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    const unsigned a = p[3];
    if (a == 255) continue;
    for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>((p[k] * a + 255 * (255 - a) + 127) / 255);
    p[3] = 255;
  }
}

void placePhoto(PageImage& canvas, const PageImage& photo, std::int64_t x0, std::int64_t y0, int contentWidth,
                int contentHeight) {
  const int w = photo.width(), h = photo.height();
  const std::int64_t x = std::max<std::int64_t>(0, x0 + (contentWidth - w) / 2);
  const std::int64_t y = std::max<std::int64_t>(0, y0 + (contentHeight - h) / 2);
  if (x + w > canvas.width()) return;
  const auto rowBytes = static_cast<std::size_t>(w) * 4;
  for (int row = 0; row < h && y + row < canvas.height(); ++row) {
    std::memcpy(canvas.pixel(static_cast<int>(x), static_cast<int>(y + row)), photo.pixel(0, row), rowBytes);
  }
}

void coverWithFrame(PageImage& canvas, const PageImage& frame, std::int64_t x0, std::int64_t y0, int contentWidth,
                    int contentHeight) {
  const int fw = frame.width(), fh = frame.height();
  const int ox = std::max(0, (fw - contentWidth) / 2), oy = std::max(0, (fh - contentHeight) / 2);
  const int spanW = std::min(fw, contentWidth), spanH = std::min(fh, contentHeight);
  for (int row = 0; row < spanH; ++row) {
    const std::int64_t cy = y0 + row;
    if (cy < 0 || cy >= canvas.height()) continue;
    for (int col = 0; col < spanW; ++col) {
      const std::int64_t cx = x0 + col;
      if (cx < 0 || cx >= canvas.width()) continue;
      const std::uint8_t* f = frame.pixel(ox + col, oy + row);
      std::uint8_t* c = canvas.pixel(static_cast<int>(cx), static_cast<int>(cy));
      const unsigned a = f[3];
      if (a == 255) {
        std::memcpy(c, f, 4);
      } else if (a != 0) {
        for (int k = 0; k < 3; ++k) c[k] = static_cast<std::uint8_t>((f[k] * a + c[k] * (255 - a)) / 255);
        c[3] = 255;
      }
    }
  }
}

// The frame of a cell, turned when its photo is (so it lies over the photo
// as on screen, where it is stretched over the upright photo), then
// stretched to the content area. Made once per run for each file and turn.
void addFrame(ComposeRun& run, PageImage& canvas, const std::string& path, bool turned, std::int64_t x0,
              std::int64_t y0) {
  const PageGeometry& g = run.geometry;
  bool made = false;
  const auto frame = run.pictures.get(
      frameKey(path), turned ? "turned" : "upright",
      [&] {
        CachedPicture picture;
        auto pending = loadPendingPicture(
            path, [&](int, int) { return PictureFit{turned, g.contentWidth, g.contentHeight}; });
        if (pending) {
          picture.info = pending->info;
          picture.image = finishPicture(std::move(*pending));
        }
        return picture;
      },
      &made);
  if (!frame->image) return;
  if (!made) writeLoadLine(path, frame->info);
  coverWithFrame(canvas, *frame->image, x0, y0, g.contentWidth, g.contentHeight);
}

// The photo at `path` upright, turned to the cell's shape and scaled to
// cover the content area; made once per run for each file while the cache
// has room for it.
std::shared_ptr<const CachedPicture> coverPhoto(ComposeRun& run, const std::string& path) {
  const PageGeometry& g = run.geometry;
  bool made = false;
  auto photo = run.pictures.get(
      photoKey(path),
      [&] {
        CachedPicture picture;
        Stopwatch clock;
        auto pending = loadPendingPicture(path, [&](int w, int h) {
          // A square photo is portrait, as the application shows it.
          const bool turn = (g.cellLandscape && w <= h) || (g.cellPortrait && h < w);
          const auto [tw, th] = coverSize(turn ? h : w, turn ? w : h, g.contentWidth, g.contentHeight);
          return PictureFit{turn, tw, th};
        });
        run.loadMs += clock.lap();
        if (pending) {
          picture.info = pending->info;
          const bool opaque = pending->opaque;
          const bool uncovered = pending->width == 0;
          // Upright, turned and scaled in one step: the turns are made on the
          // scaled-down photo.
          picture.image = finishPicture(std::move(*pending));
          if (uncovered) coverByMiddle(*picture.image, g.contentWidth, g.contentHeight, opaque);
          // Before the effects, which then treat clear parts as the white they print as.
          if (!opaque) putOnWhite(*picture.image);
          run.resizeMs += clock.lap();
        }
        return picture;
      },
      &made);
  if (photo->image && !made) writeLoadLine(path, photo->info);
  return photo;
}

void renderCell(ComposeRun& run, PageImage& canvas, std::int64_t i, std::int64_t x0, std::int64_t y0) {
  const GridConfig& c = run.config;
  const PageGeometry& g = run.geometry;
  const auto index = static_cast<std::size_t>(i);
  const auto scaled = coverPhoto(run, c.images[index]);
  if (!scaled->image) {
    // The cell stays white; no progress line counts it.
    run.cellsDone.fetch_add(1);
    return;
  }
  const PictureInfo& info = scaled->info;
  const int w = info.uprightWidth(), h = info.uprightHeight();
  logLine("Tilepress: Image " + std::to_string(i) + " " + std::to_string(w) + "x" + std::to_string(h) +
          (w < h ? " portrait" : h < w ? " landscape" : " square") + " shouldRotate=" + flag(info.turn) +
          " cellPortrait=" + flag(g.cellPortrait) + " cellLandscape=" + flag(g.cellLandscape));
  {
    // The scaled photo may be shared with other cells: the cell works on its own copy.
    const EffectSettings* effects = index < c.effects.size() ? &c.effects[index] : nullptr;
    std::optional<PageImage> photo;
    if (effects && wantsTransform(*effects)) {
      photo = PageImage::allocate(scaled->image->width(), scaled->image->height());
      if (photo) {
        std::memcpy(photo->data(), scaled->image->data(), photo->byteCount());
        applyCropTransform(*photo, *effects, g.contentWidth, g.contentHeight, info.turn);
      }
    } else {
      photo = centreCropped(*scaled->image, g.contentWidth, g.contentHeight);
    }
    if (photo) {
      if (effects) {
        Stopwatch clock;
        applyEffects(*photo, *effects);
        run.effectsMs += clock.lap();
        applyStroke(*photo, *effects);
      }
      placePhoto(canvas, *photo, x0, y0, g.contentWidth, g.contentHeight);
    }
  }  // the photo is released before the frame is drawn

  if (index < c.frames.size() && !c.frames[index].empty()) addFrame(run, canvas, c.frames[index], info.turn, x0, y0);

  const std::int64_t done = run.cellsDone.fetch_add(1) + 1;
  if (done % 10 == 0 || done == run.imageCount) {
    std::lock_guard lock(run.logLock);
    logLine("Tilepress: [" + std::to_string(done) + "/" + std::to_string(run.imageCount) + "]");
  }
}

void drawCutLines(PageImage& canvas, const GridConfig& c, const PageGeometry& g) {
  const double dpi = c.dpi > 0 ? c.dpi : (c.pageHeight > 2400 ? 450.0 : 300.0);
  // Millimetres to inches; clamped to the page so the width stays an int.
  double width = std::trunc(dpi * c.cutGridWidthMm * 0.03937007874015748);
  if (!(width >= 3)) width = 3;
  width = std::min(width, static_cast<double>(std::max(c.pageWidth, c.pageHeight)));
  const auto lw = static_cast<std::int64_t>(width);
  const Rgb rgb = colourForName(c.cutGridColor);
  const std::uint8_t colour[4] = {rgb.red, rgb.green, rgb.blue, 255};
  auto fill = [&](std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, canvas.width());
    bottom = std::min<std::int64_t>(bottom, canvas.height());
    for (std::int64_t y = top; y < bottom; ++y) {
      for (std::int64_t x = left; x < right; ++x) {
        std::memcpy(canvas.pixel(static_cast<int>(x), static_cast<int>(y)), colour, 4);
      }
    }
  };
  const std::int64_t top = c.marginTop, left = c.marginLeft;
  for (std::int64_t col = 1; col < c.cols; ++col) {
    const std::int64_t x = left + col * g.cellWidth - lw / 2;
    if (x >= canvas.width()) break;  // boundaries only move further right
    fill(x, top, x + lw, top + g.availableHeight);
  }
  for (std::int64_t row = 1; row < c.rows; ++row) {
    const std::int64_t y = top + row * g.cellHeight - lw / 2;
    if (y >= canvas.height()) break;
    fill(left, y, left + g.availableWidth, y + lw);
  }
}

}  // namespace

Rgb colourForName(const std::string& name) {
  if (name == "black") return {0, 0, 0};
  if (name == "white") return {255, 255, 255};
  if (name == "gray" || name == "grey") return {145, 145, 145};
  if (name == "lightGray" || name == "lightGrey") return {191, 191, 191};
  return {98, 98, 98};
}

std::optional<PageImage> centreCropped(const PageImage& photo, int contentWidth, int contentHeight) {
  const int w = photo.width(), h = photo.height();
  const int nw = std::min(w, contentWidth), nh = std::min(h, contentHeight);
  const int ox = std::max(0, (w - contentWidth) / 2), oy = std::max(0, (h - contentHeight) / 2);
  auto cropped = PageImage::allocate(nw, nh);
  if (!cropped) return std::nullopt;
  for (int row = 0; row < nh; ++row) {
    std::memcpy(cropped->pixel(0, row), photo.pixel(ox, oy + row), static_cast<std::size_t>(nw) * 4);
  }
  return cropped;
}

void applyCropTransform(PageImage& photo, const EffectSettings& e, int cw, int ch, bool turned) {
  if (!wantsTransform(e) || photo.empty()) return;
  if (!(e.viewportWidth > 0.0f && e.viewportHeight > 0.0f)) {
    if (auto cropped = centreCropped(photo, cw, ch)) photo = std::move(*cropped);
    return;
  }
  const int W = photo.width(), H = photo.height();
  const float ew = turned ? e.viewportHeight : e.viewportWidth;
  const float eh = turned ? e.viewportWidth : e.viewportHeight;
  const float ratio = std::min(static_cast<float>(W) / ew, static_cast<float>(H) / eh);
  const float scaledX = ratio * e.offsetX, scaledY = ratio * e.offsetY;
  const float cx = static_cast<float>(W) * 0.5f + scaledX;
  const float cy = static_cast<float>(H) * 0.5f + scaledY;
  logLine("Tilepress TRANSFORM DEBUG: imgSize=" + std::to_string(W) + "x" + std::to_string(H) +
          " cellSize=" + std::to_string(cw) + "x" + std::to_string(ch) + " vpSize=" + formatReal(ew) + "x" +
          formatReal(eh) + " eff.offset=(" + formatReal(e.offsetX) + "," + formatReal(e.offsetY) + ")" +
          " offXY=(" + formatReal(e.offsetX) + "," + formatReal(e.offsetY) + ")" +
          " scaleRatio=" + formatReal(ratio) + " scaledOff=(" + formatReal(scaledX) + "," + formatReal(scaledY) +
          ")" + " srcCenter=(" + formatReal(cx) + "," + formatReal(cy) + ")" + " totalScale=" + formatReal(e.scale) +
          " wasRotated=" + flag(turned));

  auto view = PageImage::filled(cw, ch, 255);
  if (!view) return;
  const float inverse = 1.0f / e.scale;
  const float halfW = static_cast<float>(cw) * 0.5f, halfH = static_cast<float>(ch) * 0.5f;
  const float limitX = static_cast<float>(W - 1), limitY = static_cast<float>(H - 1);
  for (int y = 0; y < ch; ++y) {
    const float sy = (static_cast<float>(y) - halfH) * inverse + cy;
    if (!(sy >= 0.0f && sy < limitY)) continue;
    const int y0 = static_cast<int>(sy);
    const float fy = sy - static_cast<float>(y0);
    for (int x = 0; x < cw; ++x) {
      const float sx = (static_cast<float>(x) - halfW) * inverse + cx;
      if (!(sx >= 0.0f && sx < limitX)) continue;
      const int x0 = static_cast<int>(sx);
      const float fx = sx - static_cast<float>(x0);
      const std::uint8_t* p00 = photo.pixel(x0, y0);
      const std::uint8_t* p10 = p00 + 4;
      const std::uint8_t* p01 = photo.pixel(x0, y0 + 1);
      const std::uint8_t* p11 = p01 + 4;
      std::uint8_t* out = view->pixel(x, y);
      for (int k = 0; k < 4; ++k) {
        const float v = (static_cast<float>(p00[k]) * (1.0f - fx) + static_cast<float>(p10[k]) * fx) * (1.0f - fy) +
                        (static_cast<float>(p01[k]) * (1.0f - fx) + static_cast<float>(p11[k]) * fx) * fy;
        out[k] = !(v > 0.0f) ? 0 : static_cast<std::uint8_t>(std::min(v, 255.0f));
      }
    }
  }
  photo = std::move(*view);
}

namespace {

void writePage(ComposeRun& run, std::int64_t page, PageImage& canvas) {
  const GridConfig& c = run.config;
  if (c.showCutGrid) drawCutLines(canvas, c, run.geometry);
  const std::string& path = c.outputs[static_cast<std::size_t>(page)];
  Stopwatch clock;
  // One more thread for every worker that has run out of items or waits for
  // room for its page: the page would otherwise be coded on one thread while
  // the CPUs wait.
  int error = 0;
  const bool saved =
      saveJpeg(canvas, path, c.jpegQuality, run.idleWorkers.load() + run.waitingWorkers.load() + 1, &error);
  run.encodeMs += clock.lap();
  if (saved) {
    const std::int64_t count = run.pagesSaved.fetch_add(1) + 1;
    std::lock_guard lock(run.logLock);
    logLine("Tilepress: Saved page " + std::to_string(count) + "/" + std::to_string(run.pageCount));
  } else {
    run.pagesFailed.fetch_add(1);
    // No room for the page: no space left, over the quota or over the size a file may have.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) run.pagesWithoutSpace.fetch_add(1);
    std::lock_guard lock(run.logLock);
    logLine("Tilepress: Failed to write page " + std::to_string(page + 1) + "/" + std::to_string(run.pageCount) +
            ": " + path + ": " + std::strerror(error));
  }
}

}  // namespace

void renderItem(ComposeRun& run, const WorkItem& item) {
  const GridConfig& c = run.config;
  const PageGeometry& g = run.geometry;
  const auto page = run.openPage(item);
  std::call_once(page->allocation, [&] {
    // Only a page's first item waits here; items of open pages never do, so
    // the pages holding the room always finish and make way.
    run.waitingWorkers.fetch_add(1);
    page->room.emplace(run.canvasRoom, run.canvasBytes);
    run.waitingWorkers.fetch_sub(1);
    page->canvas = PageImage::filled(c.pageWidth, c.pageHeight, 255);
    if (page->canvas) return;
    page->room.reset();
    run.pagesFailed.fetch_add(1);
    std::lock_guard lock(run.logLock);
    logLine("Tilepress: Failed to allocate page " + std::to_string(item.page + 1) + "/" +
            std::to_string(run.pageCount) + " (" + std::to_string(c.pageWidth) + "x" + std::to_string(c.pageHeight) +
            "): " + c.outputs[static_cast<std::size_t>(item.page)]);
  });
  if (page->canvas && item.image >= 0) {
    const std::int64_t k = item.image - item.page * g.cellsPerPage;
    const std::int64_t row = k / c.cols, col = k % c.cols;
    renderCell(run, *page->canvas, item.image, c.marginLeft + col * g.cellWidth, c.marginTop + row * g.cellHeight);
  }
  // The last item sees every other item's pixels (acquire-release) and writes the page.
  if (page->itemsLeft.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  run.closePage(item.page);
  if (page->canvas) {
    writePage(run, item.page, *page->canvas);
    page->canvas.reset();
    page->room.reset();
  }
}

}  // namespace tilepress
