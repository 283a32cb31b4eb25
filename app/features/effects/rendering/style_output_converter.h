// Turns what a style-transfer model answered into a picture: channel-last
// nested outputs or flat lists, in whichever value range the model uses.
#pragma once

#include <QImage>
#include <vector>

#include "app/features/effects/platform/onnx_session.h"

class StyleOutputConverter {
 public:
  StyleOutputConverter() = delete;

  // The value range of a model's output.
  enum class Range { zeroToOne, zeroTo255, negOneToOne };

  // From the smallest and largest value seen: above 1.5 is 0..255 (a dark
  // 0..255 picture reaches 100, not 128); else below −0.1 is −1..1; else 0..1.
  static Range rangeOf(double min, double max);

  // The picture in the first output, or a null picture when there is none.
  // A nested output must be [1][rows][cols][3] (its own size is the picture's);
  // a flat one is read as H × W × 3 values, interleaved (red, green, blue per
  // pixel) or planar (all red, then green, then blue), its size guessed when
  // it holds another number of values. Fully opaque RGB888.
  static QImage processOutputs(const OnnxOutputs& outputs, int height, int width, bool interleaved);

  // The size a flat output of `count` values is read at, given the model's
  // input size: the input's when it fits; else a square, or the input's aspect,
  // whichever holds count / 3 pixels exactly; else the square nearest to it.
  static QSize flatOutputSize(size_t count, int height, int width);

  // Values in 0..1 (clamped), pixel by pixel or plane by plane, to a picture.
  static QImage floatNhwcToImage(const std::vector<float>& values, int height, int width);
  static QImage floatNchwToImage(const std::vector<float>& values, int height, int width);

  // Interleaved [H, W, 3] values to planar [3, H, W].
  static std::vector<float> nhwcToNchw(const std::vector<float>& values, int height, int width);
};
