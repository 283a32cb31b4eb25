// Refines a style-transfer picture with the source photo: darker lines along
// the photo's edges and the photo's own luminance detail, twice as strong
// inside the face boxes. Plain pixel work, safe on any thread.
#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <cstdint>
#include <vector>

#include "app/core/models/face_detection_result.h"

class StyleRefinement {
 public:
  StyleRefinement() = delete;

  // The refined picture, the size of `styled`. `faces` are boxes in pixels of
  // `source`. Print quality (`highQuality`) draws the edges darker.
  static QImage refine(bool highQuality, const QImage& styled, const QImage& source,
                       const QList<FaceBoundingBox>& faces);

  // The steps, public for tests. Lists hold one value per pixel in row order.

  // round(0.299 red + 0.587 green + 0.114 blue), halves away from zero.
  static std::vector<uint8_t> lumaList(const QImage& picture);
  // The rounded mean of each 3 × 3 neighbourhood; the outermost pixels keep theirs.
  static std::vector<uint8_t> blurLuma3x3(const std::vector<uint8_t>& luma, int width, int height);
  // Sobel gradient length / 1443, clamped to 0..1; 0 on the outermost pixels.
  static std::vector<float> sobelMagnitude(const std::vector<uint8_t>& luma, int width, int height);
  // 1 for the pixels of a width × height picture inside a face box grown by
  // 20 % of its size on every side; boxes are scaled from `sourceSize`.
  static std::vector<uint8_t> faceMask(int width, int height, QSize sourceSize, const QList<FaceBoundingBox>& faces);
};
