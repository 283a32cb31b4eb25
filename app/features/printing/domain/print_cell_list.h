// One cell per printed copy, with the per-cell decisions the page-grid job and
// the pre-rendering need: turned or not, frame file, pre-render, effect map.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/core/models/image_item.h"
#include "app/features/printing/domain/cell_effect_map.h"
#include "app/features/printing/domain/print_page_geometry.h"

// What the cell list reads of a photo from the effect services.
struct CellPhotoEffects {
  ImageEffectsModel effects;
  bool hasStylePreset = false;  // a style preset other than none
};

struct PrintCell {
  ImageItem item;  // the photo with duplicateCount 1
  bool turned = false;       // laid into the cell by a quarter turn
  QString frameFile;         // "" without frame
  bool preRendered = false;  // composed by the application (transform or style)
  CellEffectMap effects;     // empty for pre-rendered cells and photos without effects

  bool operator==(const PrintCell&) const = default;
};

class PrintCellList {
 public:
  PrintCellList() = delete;

  using EffectsOf = std::function<CellPhotoEffects(const ImageItem&)>;
  // The frame file held for this print for a frame kind; "" when none is set.
  using FrameFileOf = std::function<QString(FrameType)>;

  // Each photo `duplicateCount` times in a row (none for 0 or less), as a copy
  // with duplicateCount 1.
  static QList<ImageItem> expand(const QList<ImageItem>& photos);

  // The cell is portrait and the photo landscape, or the other way round; a
  // square photo counts as portrait, a square cell turns no photo.
  static bool isTurned(const PageGeometry& geometry, QSizeF photoDimensions);
  // Panned, zoomed, or straightened by more than 0.01°.
  static bool hasTransform(const ImageItem& photo);

  static QList<PrintCell> build(const QList<ImageItem>& photos, const PageGeometry& geometry,
                                const EffectsOf& effectsOf, const FrameFileOf& frameFileOf);

  // The `imageEffects` of a page-grid request over these cells: absent when
  // every map is empty.
  static std::optional<std::vector<CellEffectMap>> requestEffects(const QList<PrintCell>& cells);
};
