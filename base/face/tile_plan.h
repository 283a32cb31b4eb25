// Chooses the overlapping squares of a picture that the face model looks at,
// so that small faces in large or wide pictures are still big enough for it.
#pragma once

#include <vector>

namespace face {

struct Tile {
  // A square in picture pixels; it may reach past the picture, which is then padded.
  int x = 0;
  int y = 0;
  int side = 0;
  // Edges that cut through the picture: a face crossing one of them is left
  // to a neighbouring square that holds it whole.
  bool innerLeft = false;
  bool innerTop = false;
  bool innerRight = false;
  bool innerBottom = false;
  bool operator==(const Tile&) const = default;
};

// For a picture of `width` by `height` pixels (both at least 1):
// - a wide or tall picture is first seen whole, padded to a square;
// - squares as tall as the shorter side, half overlapping, along the longer side
//   (any face up to half the shorter side lies whole in one of them);
// - when the shorter side has at least kFineTilesFrom pixels, squares of half
//   of it, overlapping by a third in both directions (any face up to a sixth of
//   the shorter side lies whole in one of them, at twice the size).
// Very long pictures get squares larger than their shorter side so that the
// count stays bounded.
std::vector<Tile> planTiles(int width, int height);

inline constexpr int kFineTilesFrom = 384;

}  // namespace face
