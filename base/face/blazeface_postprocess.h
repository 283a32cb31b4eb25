// Turns the raw outputs of the BlazeFace back-camera model into faces: anchor
// decoding with the sigmoid score, then weighted non-maximum suppression.
#pragma once

#include <vector>

#include "base/face/face.h"

namespace face {

inline constexpr int kModelInputSize = 256;
// The model's two heads: 16 x 16 cells with 2 anchors each, 8 x 8 with 6 (896 in all).
struct ModelHead {
  int cells;
  int anchorsPerCell;
  int anchors() const { return cells * cells * anchorsPerCell; }
};
inline constexpr ModelHead kFineHead{16, 2};
inline constexpr ModelHead kCoarseHead{8, 6};
inline constexpr int kValuesPerAnchor = 16;  // box centre x, y, width, height, then six x, y pairs

// Appends the anchors of one head whose score reaches `minScore`, in pixels of
// the model's 256 x 256 input. `logits` holds one score per anchor, `regressors`
// kValuesPerAnchor values per anchor, both in cell-row-major, anchor-minor order.
void decodeHead(const ModelHead& head, const float* logits, const float* regressors, double minScore,
                std::vector<Face>& out);

// Intersection over union of two boxes; 0 when either is empty.
double intersectionOverUnion(const Face& a, const Face& b);

// Strongest first: every face overlapping the strongest one by more than
// `iouThreshold` is merged into it, box and landmarks averaged with the scores
// as weights; the merged face keeps the strongest score.
std::vector<Face> weightedNonMaxSuppression(std::vector<Face> faces, double iouThreshold);

}  // namespace face
