// The sizes at which a framed photo cell decodes its picture and asks for its
// placeholder thumbnail: the shown size in device pixels times a zoom factor,
// rounded up to steps on the side that fills the cell, so that cells of nearly
// equal size share one decoded picture; the other side follows the photo's
// shape, and no side exceeds 10000 pixels.
#pragma once

#include <QSizeF>

struct DisplayDecode {
  int factor = 1;        // zoom factor: 3 in edit mode, else the scale rounded up; 1..4
  int targetWidth = 1;   // device pixels, 1..10000
  int targetHeight = 1;
  bool wider = false;    // the width is the side decoded exactly, the height follows the photo
  // The decode size: the filling side's target rounded up to a multiple of
  // 128, the other side in the photo's shape (the rounded target when the
  // photo's size is unknown); both within 10000, the shape kept.
  int decodeWidth = 128;
  int decodeHeight = 128;

  bool operator==(const DisplayDecode&) const = default;
};

class DisplayDecodeSizing {
 public:
  DisplayDecodeSizing() = delete;

  static constexpr int kStep = 128;
  static constexpr int kMaxTarget = 10000;
  static constexpr int kEditFactor = 3;
  static constexpr int kMaxFactor = 4;

  // `box`: the cover size the picture is shown at (logical pixels); `photo`:
  // the photo's pixel size (may be unknown); `imageScale` as stored.
  static DisplayDecode compute(QSizeF box, double devicePixelRatio, bool editMode, double imageScale, QSizeF photo);

  static int zoomFactor(bool editMode, double imageScale);
  // 128 up to 128, else the next multiple of 128 (256 stays 256, 257 gives 384).
  static int quantizeDecodeDim(int value);
  // 512 up to 512, else 1024: the two placeholder thumbnail sizes.
  static int quantizePlaceholderDim(int value);
};
