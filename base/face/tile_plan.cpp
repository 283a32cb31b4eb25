#include "base/face/tile_plan.h"

#include <algorithm>

namespace face {
namespace {

// Squares are never smaller than the longer side divided by this, which bounds
// their count on very long pictures.
constexpr int kMaxAlong = 16;

// Start positions of squares of `side` covering [0, length) with steps of at
// most `maxStep`, the first at 0 and the last ending at `length` (or one square
// centred when it is longer than `length`).
std::vector<int> positions(int length, int side, int maxStep) {
  if (side >= length) return {(length - side) / 2};
  const int span = length - side;
  const int steps = (span + maxStep - 1) / maxStep;
  std::vector<int> out;
  for (int i = 0; i <= steps; ++i) out.push_back(int((long long)span * i / steps));
  return out;
}

// Squares of `side` whose neighbours are at most `maxStep` apart.
void addGrid(std::vector<Tile>& tiles, int width, int height, int side, int maxStep) {
  const int step = std::max(1, maxStep);
  for (int y : positions(height, side, step)) {
    for (int x : positions(width, side, step)) {
      Tile t{x, y, side};
      t.innerLeft = x > 0;
      t.innerTop = y > 0;
      t.innerRight = x + side < width;
      t.innerBottom = y + side < height;
      tiles.push_back(t);
    }
  }
}

}  // namespace

std::vector<Tile> planTiles(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  const int shorter = std::min(width, height);
  const int longer = std::max(width, height);
  std::vector<Tile> tiles;
  if (width != height) tiles.push_back({(width - longer) / 2, (height - longer) / 2, longer});
  // Squares no smaller than a share of the longer side keep the count bounded.
  const int floorSide = (longer + kMaxAlong - 1) / kMaxAlong;
  const int whole = std::max(shorter, floorSide);
  addGrid(tiles, width, height, whole, whole / 2);
  if (shorter >= kFineTilesFrom) {
    // Faces larger than a third of these squares are left to the whole-height
    // squares, where they still cover a sixth of the model's input.
    const int fine = std::max((shorter + 1) / 2, floorSide);
    if (fine < shorter) addGrid(tiles, width, height, fine, 2 * fine / 3);
  }
  return tiles;
}

}  // namespace face
