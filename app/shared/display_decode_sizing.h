// The sizes at which a framed photo cell decodes its picture and asks for its
// placeholder thumbnail: the shown size in device pixels times a zoom factor,
// limited on one side and rounded up to steps, so that cells of nearly equal
// size share one decoded picture.
#pragma once

#include <QSizeF>

struct DisplayDecode {
  int factor = 1;        // zoom factor: 3 in edit mode, else the scale rounded up; 1..4
  int targetWidth = 1;   // device pixels, 1..10000
  int targetHeight = 1;
  bool wider = false;    // the target is wider than the photo: the width is the limited side
  int decodeWidth = 128;   // the targets rounded up to multiples of 128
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
