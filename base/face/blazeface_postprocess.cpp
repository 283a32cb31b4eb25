/*
 * Turns raw network outputs into a short list of faces. decodeHead is called once per head and
 * appends to a shared list, in input pixels. weightedNonMaxSuppression then takes the joined list,
 * in whatever one coordinate system the caller has brought it to, and uses intersectionOverUnion
 * to decide which boxes show the same face.
 */
#include "base/face/blazeface_postprocess.h"

#include <algorithm>
#include <cmath>

namespace face {

void decodeHead(const ModelHead& head, const float* logits, const float* regressors, double minScore,
                std::vector<Face>& out) {
  const double cellSize = double(kModelInputSize) / head.cells;
  for (int i = 0; i < head.anchors(); ++i) {
    const double logit = logits[i];
    if (!std::isfinite(logit)) continue;
    // The sigmoid maps 0 to 0.5; a minimum score of 0.75 corresponds to a logit of about 1.1.
    const double score = 1.0 / (1.0 + std::exp(-logit));
    if (score < minScore) continue;
    // In the 8 x 8 head a cell is 32 pixels wide, so anchor 57 belongs to cell 57 / 6 = 9, column
    // 1, row 1, with its centre at (48, 48).
    const int cell = i / head.anchorsPerCell;
    // Every anchor of a cell sits at the cell's centre; offsets are input pixels.
    const double ax = (cell % head.cells + 0.5) * cellSize;
    const double ay = (cell / head.cells + 0.5) * cellSize;
    const float* r = regressors + size_t(i) * kValuesPerAnchor;
    bool finite = true;
    for (int k = 0; k < kValuesPerAnchor; ++k) finite = finite && std::isfinite(r[k]);
    // Drops anchors with NaN or infinite values or without a real area, so later arithmetic sees
    // only finite boxes.
    if (!finite || r[2] <= 0 || r[3] <= 0) continue;
    Face f;
    f.width = r[2];
    f.height = r[3];
    // The regressors give the box centre as an offset from the anchor: with ax 48, r[0] 4 and a
    // width of 40, left is 48 + 4 - 20 = 32.
    f.left = ax + r[0] - f.width / 2;
    f.top = ay + r[1] - f.height / 2;
    for (int k = 0; k < kLandmarkCount; ++k) f.landmarks[k] = {ax + r[4 + 2 * k], ay + r[5 + 2 * k]};
    f.score = score;
    out.push_back(f);
  }
}

double intersectionOverUnion(const Face& a, const Face& b) {
  if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0) return 0;
  const double w = std::min(a.right(), b.right()) - std::max(a.left, b.left);
  const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top, b.top);
  if (w <= 0 || h <= 0) return 0;
  const double inter = w * h;
  // The overlap is in both areas and is subtracted once. Two 10 x 10 boxes shifted by 5 share 50
  // of 150, giving 1/3.
  return inter / (a.width * a.height + b.width * b.height - inter);
}

std::vector<Face> weightedNonMaxSuppression(std::vector<Face> faces, double iouThreshold) {
  // Stable, so faces with equal scores keep their incoming order and the result is repeatable.
  std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.score > b.score; });
  std::vector<Face> kept;
  std::vector<bool> used(faces.size(), false);
  for (size_t i = 0; i < faces.size(); ++i) {
    if (used[i]) continue;
    const Face& best = faces[i];
    Face sum;
    double weight = 0;
    auto add = [&](const Face& f) {
      sum.left += f.left * f.score;
      sum.top += f.top * f.score;
      sum.width += f.width * f.score;
      sum.height += f.height * f.score;
      for (int k = 0; k < kLandmarkCount; ++k) {
        sum.landmarks[k].x += f.landmarks[k].x * f.score;
        sum.landmarks[k].y += f.landmarks[k].y * f.score;
      }
      weight += f.score;
    };
    add(best);
    for (size_t j = i + 1; j < faces.size(); ++j) {
      // Compared with the strongest face itself, not the running average, so a group cannot drift
      // along a chain of overlaps.
      if (!used[j] && intersectionOverUnion(best, faces[j]) > iouThreshold) {
        used[j] = true;
        add(faces[j]);
      }
    }
    // Starts from the strongest face to keep its score. Lefts of 10 and 20 with scores 0.9 and 0.6
    // average to 21 / 1.5 = 14.
    Face merged = best;
    if (weight > 0) {
      merged.left = sum.left / weight;
      merged.top = sum.top / weight;
      merged.width = sum.width / weight;
      merged.height = sum.height / weight;
      for (int k = 0; k < kLandmarkCount; ++k)
        merged.landmarks[k] = {sum.landmarks[k].x / weight, sum.landmarks[k].y / weight};
    }
    kept.push_back(merged);
  }
  return kept;
}

}  // namespace face
