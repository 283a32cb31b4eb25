/*
 * Composes photos into a grid and writes the result as JPEG pages, one for each output path.
 * `GridComposer` works out the cell size once, then for each page loads that page's photos and
 * frames, draws them on a white sheet, encodes it in memory and replaces the output file.
 * `LoadPhotoForCell` fits a photo inside its cell and decides whether it is turned;
 * `LoadFrameForCell` follows that decision and stretches the frame over the whole cell. A page
 * that fails is counted and the run goes on, but the result is then no success.
 */
#include "host/grid_composer.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>

#include "base/whole_file.h"
#include "host/grid_runner.h"
#include "host/upright_picture.h"
#include "tilepress/compose_run.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time does not distort the timings.
std::int32_t msSince(Clock::time_point start) {
  return static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Reads the layout the way tilepress does, so both refuse the same requests.
std::optional<tilepress::PageGeometry> geometryOf(const GridRequest& r, std::string* error) {
  tilepress::GridConfig c = gridConfigFor(r);
  c.magnetAspectRatio = 0;  // cells are filled whole here
  return tilepress::computeGeometry(c, error);
}

}  // namespace

// Scales the photo to fit the cell, keeping its proportions. A 4000 x 3000 photo for a 600 x 900
// portrait cell is turned: the scale is min(600/3000, 900/4000) = 0.2, the target before the turn
// 800 x 600, and the result 600 x 800. When the photo cannot be read `image` is null, though
// `turned` may already be set.
CellPhoto LoadPhotoForCell(const std::string& path, int cellWidth, int cellHeight, bool cellLandscape,
                           bool cellPortrait) {
  CellPhoto out;
  UprightPicture picture(path);
  QSize size = picture.size();
  QImage decoded;
  if (!size.isValid()) {
    // No size in the header: decode first to learn it.
    decoded = picture.read();
    if (decoded.isNull()) return out;
    size = decoded.size();
  }
  const int w = size.width(), h = size.height();
  if (w < 1 || h < 1) return out;
  // A square photo is portrait, as the application shows it.
  out.turned = (cellLandscape && h >= w) || (cellPortrait && w > h);
  const double turnedW = out.turned ? h : w;
  const double turnedH = out.turned ? w : h;
  const double scale = std::min(cellWidth / turnedW, cellHeight / turnedH);
  // Measured before the turn, in the photo's own width and height. The minimum of 1 keeps a very
  // long, thin photo from vanishing.
  const int targetW = std::max(1, static_cast<int>(scale * w));
  const int targetH = std::max(1, static_cast<int>(scale * h));
  if (decoded.isNull()) {
    // A photo far larger than its cell is decoded at twice the target first.
    const bool large = static_cast<double>(w) / targetW > 4.0;
    // In the example above 4000/800 = 5 is over the limit, so 1600 x 1200 is asked for and the
    // smooth scaling below does the rest. An empty size sets no reduction.
    decoded = picture.read(large ? QSize(2 * targetW, 2 * targetH) : QSize());
    if (decoded.isNull()) return out;
  }
  QImage image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Lets go of the decoded picture before scaling, so that large pixel buffers do not pile up.
  decoded = QImage();
  if (image.size() != QSize(targetW, targetH)) {
    image = image.scaled(targetW, targetH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // Turned last, because the target size applies to the unturned photo.
  if (out.turned) image = turnedClockwise(image);
  out.image = std::move(image);
  return out;
}

// The frame always ends at exactly the cell's size, even if that changes its proportions. For a
// turned photo in a 600 x 900 cell it is read at 900 x 600 and turned to 600 x 900. An unreadable
// file gives a null image.
QImage LoadFrameForCell(const std::string& path, int cellWidth, int cellHeight, bool turned) {
  UprightPicture picture(path);
  // Reduced while decoding to the cell as it is before the turn.
  QImage frame = picture.read(turned ? QSize(cellHeight, cellWidth) : QSize(cellWidth, cellHeight));
  if (frame.isNull()) return {};
  frame = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (turned) frame = turnedClockwise(frame);
  if (frame.size() != QSize(cellWidth, cellHeight)) {
    frame = frame.scaled(cellWidth, cellHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return frame;
}

// `stop` may be null and is looked at only between pages, so a page once begun is finished. Pages
// written before a stop stay on disk, and the result is then an error.
GridResult GridComposer(const GridRequest& r, const std::atomic<bool>* stop) {
  const auto start = Clock::now();
  GridResult result;
  std::string why;
  const auto geometry = geometryOf(r, &why);
  const int n = static_cast<int>(r.imagePaths.size());
  if (!geometry) {
    result.errorMessage = why;
    result.totalTimeMs = msSince(start);
    std::cerr << "ERROR: GridComposer: " << why << std::endl;
    return result;
  }
  const int cellW = geometry->cellWidth, cellH = geometry->cellHeight;
  const bool cellPortrait = cellH > cellW, cellLandscape = cellW > cellH;
  std::cerr << "DEBUG: GridComposer - " << n << " images, " << r.rows << "x" << r.columns << " grid, page "
            << r.pageWidth << "x" << r.pageHeight << ", cell " << cellW << "x" << cellH
            << ", cellPortrait=" << (cellPortrait ? 1 : 0) << ", cellLandscape=" << (cellLandscape ? 1 : 0)
            << std::endl;
  // Checked before any photo is loaded, since without the encoder no page could be written.
  if (!QImageWriter::supportedImageFormats().contains("jpeg")) {
    result.errorMessage = "Failed to get JPEG encoder";
    return result;
  }
  // Out-of-range values are pulled to the nearest limit: 0 becomes 1 and 150 becomes 100.
  const int quality = std::clamp(r.jpegQuality, 1, 100);
  const auto cellsPerPage = geometry->cellsPerPage;

  // Photos are read page by page, so memory stays at one page's cells however
  // long the run; a frame file shared by many cells is read once per turn.
  std::map<std::pair<std::string, bool>, QImage> frames;
  std::int64_t loadMs = 0, drawMs = 0;
  int loaded = 0, failedPages = 0;
  std::string firstFailure;
  // The output paths set the number of pages. With 4 cells per page and 10 photos, page index 2
  // starts at photo 8 and holds two; a further page would be written blank, and photos beyond the
  // last page are not read.
  for (std::size_t p = 0; p < r.outputPaths.size(); ++p) {
    if (stop && stop->load()) {
      result.errorMessage = "Stopped before every page was written";
      result.totalTimeMs = msSince(start);
      return result;
    }
    const auto loadStart = Clock::now();
    // Multiplied in 64 bits so that a long run cannot overflow an int.
    const std::int64_t first = static_cast<std::int64_t>(p) * cellsPerPage;
    std::vector<CellPhoto> photos;
    std::vector<const QImage*> cellFrames;
    for (std::int64_t k = 0; k < cellsPerPage && first + k < n; ++k) {
      const auto i = static_cast<std::size_t>(first + k);
      photos.push_back(LoadPhotoForCell(r.imagePaths[i], cellW, cellH, cellLandscape, cellPortrait));
      const QImage* frame = nullptr;
      // `framePaths` may be shorter than `imagePaths`; a photo without an entry, or with an empty
      // one, gets no frame.
      if (i < r.framePaths.size() && !r.framePaths[i].empty()) {
        const auto key = std::make_pair(r.framePaths[i], photos.back().turned);
        auto it = frames.find(key);
        if (it == frames.end()) it = frames.emplace(key, LoadFrameForCell(key.first, cellW, cellH, key.second)).first;
        if (!it->second.isNull()) frame = &it->second;
      }
      // Both lists get an element even for an unreadable photo, because the index in them is the
      // cell's place on the page. Such a cell stays white, without its frame, and does not fail
      // the page.
      cellFrames.push_back(photos.back().image.isNull() ? nullptr : frame);
      if (photos.back().image.isNull()) std::cerr << "DEBUG: GridComposer could not read " << r.imagePaths[i] << std::endl;
      if (++loaded % 10 == 0) std::cerr << "DEBUG: Loaded " << loaded << "/" << n << " images..." << std::endl;
    }
    loadMs += msSince(loadStart);

    const auto drawStart = Clock::now();
    const QString path = QFile::decodeName(QByteArray::fromStdString(r.outputPaths[p]));
    QImage page(r.pageWidth, r.pageHeight, QImage::Format_RGB32);
    QString pageError;
    if (page.isNull()) {
      pageError = QStringLiteral("cannot allocate the page");
    } else {
      // A new QImage has undefined pixels, so the sheet must be filled before drawing.
      page.fill(Qt::white);
      QPainter painter(&page);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      for (std::size_t k = 0; k < photos.size(); ++k) {
        const QImage& photo = photos[k].image;
        if (photo.isNull()) continue;
        // Cells run left to right, then down: with 3 columns, k = 5 lands in row 1, column 2.
        const int row = static_cast<int>(k) / r.columns, col = static_cast<int>(k) % r.columns;
        const int x0 = r.marginLeft + col * cellW, y0 = r.marginTop + row * cellH;
        const int w = photo.width(), h = photo.height();
        // Centres the photo: 600 x 800 in a 600 x 900 cell gives dx = 0 and dy = 50. `sx` and `sy`
        // would crop a larger photo around its middle; they stay 0 for photos from
        // `LoadPhotoForCell`, which fit the cell.
        const int dx = std::max(0, (cellW - w) / 2), dy = std::max(0, (cellH - h) / 2);
        const int sx = std::max(0, (w - cellW) / 2), sy = std::max(0, (h - cellH) / 2);
        const int drawW = std::min(cellW - dx, w - sx), drawH = std::min(cellH - dy, h - sy);
        painter.drawImage(QPoint(x0 + dx, y0 + dy), photo, QRect(sx, sy, drawW, drawH));
        // Drawn after the photo so that it lies on top, and from the cell's corner because it
        // covers the whole cell.
        if (cellFrames[k]) painter.drawImage(QPoint(x0, y0), *cellFrames[k]);
      }
      // Ends the painting before the page is encoded, so that the writer reads a finished image.
      painter.end();
      // Coded first, then written under a name of its own and renamed once
      // whole: a page that fails or is cut off half-way is never taken for
      // one (Qt's JPEG writer does not notice a write that fails).
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "jpeg");
      writer.setQuality(quality);
      base::FileWriteError written;
      if (!writer.write(page)) {
        pageError = writer.errorString();
      } else if (!base::replaceFile(QFile::encodeName(path).toStdString(),
                                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                    &written)) {
        pageError = QString::fromStdString(written.text);
      }
    }
    drawMs += msSince(drawStart);
    if (!pageError.isEmpty()) {
      ++failedPages;
      // Only the first failure is kept for the final message; the others appear in the error
      // stream.
      if (firstFailure.empty()) firstFailure = r.outputPaths[p] + ": " + pageError.toStdString();
      std::cerr << "ERROR: GridComposer failed to write page " << r.outputPaths[p] << ": " << pageError.toStdString()
                << std::endl;
    }
  }
  result.loadTimeMs = static_cast<std::int32_t>(loadMs);
  result.composeTimeMs = static_cast<std::int32_t>(drawMs);
  std::cerr << "DEBUG: Loaded " << loaded << " images in " << loadMs << "ms" << std::endl;
  std::cerr << "DEBUG: Created " << r.outputPaths.size() << " grid pages in " << drawMs << "ms" << std::endl;
  result.totalTimeMs = msSince(start);
  std::cerr << "DEBUG: TOTAL GridComposer: " << result.totalTimeMs << "ms" << std::endl;
  // Pages that are missing would print as a shorter job: that is no success.
  if (failedPages > 0) {
    result.errorMessage = "Failed to write " + std::to_string(failedPages) + " of " +
                          std::to_string(r.outputPaths.size()) + " pages; first: " + firstFailure;
    return result;
  }
  result.success = true;
  return result;
}

}  // namespace host
