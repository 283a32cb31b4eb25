// GridComposer: the host's own page compositor, used when tilepress cannot do a run.
//
// Each page is white with one photo per cell, fitted inside the cell and
// centred (turned a quarter when that suits the cell better), and the cell's
// frame picture stretched over it. Photos are drawn upright by their EXIF
// orientation. Cut lines, effect values, the magnet aspect ratio and the
// print resolution are not drawn.
#pragma once

#include <QImage>
#include <atomic>
#include <string>

#include "host/grid_request.h"

namespace host {

struct CellPhoto {
  QImage image;         // null when the photo could not be read
  bool turned = false;  // turned a quarter clockwise to suit the cell
};

// The photo reduced to fit the cell (w × h); turned when the cell is
// landscape and the photo portrait, or the other way round.
CellPhoto LoadPhotoForCell(const std::string& path, int cellWidth, int cellHeight, bool cellLandscape,
                           bool cellPortrait);

// The frame stretched to exactly the cell, turned first when its photo was.
QImage LoadFrameForCell(const std::string& path, int cellWidth, int cellHeight, bool turned);

// Writes one JPEG page per output path. Fails when the layout cannot be drawn,
// no JPEG writer is available, or any page could not be written; a photo or
// frame that cannot be read leaves its cell white and is no failure. When
// `stop` turns true the run ends before its next page and fails.
GridResult GridComposer(const GridRequest& request, const std::atomic<bool>* stop = nullptr);

}  // namespace host
