// Tells frame pictures from photos and which frame kind a frame picture
// serves, from the picture file itself: its name's words, its proportions and
// the extent of its visible pixels. Stateless; the pictures are decoded on the
// caller's FileWorkPool, within its limit: a file that gives no answer (a
// photo on a share that stopped answering) holds neither the window nor the
// files after it. A pipe, a folder or a device is not opened: it reads as a
// file that cannot be decoded.
#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class FileWorkPool;

enum class InferredFrameType { Portrait, Landscape, Polaroid };

struct FrameInference {
  InferredFrameType type = InferredFrameType::Portrait;
  // Close to square: the type is a guess.
  bool ambiguous = false;

  bool operator==(const FrameInference&) const = default;
};

// Sampled pixel positions, all inclusive.
struct ContentBounds {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const ContentBounds&) const = default;
};

namespace frame_inference {

// Each answer is nullopt when the file gave no answer within `pool`'s limit.

// Whether one of about 50,000 pixels sampled evenly in reading order is not
// fully opaque. False for a file that cannot be read or decoded.
QCoro::Task<std::optional<bool>> isPngWithTransparency(FileWorkPool& pool, QString path);
// The frame kind: by the words of `fileName` (the path's last component),
// else by the picture's proportions, else by those of its visible content.
QCoro::Task<std::optional<FrameInference>> inferFrameTypeForPng(FileWorkPool& pool, QString path, QString fileName);
// The extent of the pixels with alpha above 10 on a grid of about 200 x 200;
// an empty one when no pixel is visible or the file cannot be decoded.
QCoro::Task<std::optional<std::optional<ContentBounds>>> computeContentBounds(FileWorkPool& pool, QString path);

}  // namespace frame_inference
