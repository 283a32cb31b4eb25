/*
 * Turns the photo list into one PrintCell per copy and decides how each cell is drawn. build()
 * expands the copies, then marks cells with a style or transform as pre-rendered and gives an
 * effect map only to the others. requestEffects() afterwards gathers those maps in cell order.
 */
#include "app/features/printing/domain/print_cell_list.h"

#include <algorithm>
#include <cmath>

QList<ImageItem> PrintCellList::expand(const QList<ImageItem>& photos) {
  QList<ImageItem> cells;
  for (const ImageItem& photo : photos) {
    const ImageItem copy = photo.copyWith({.duplicateCount = 1});
    for (int i = 0; i < photo.duplicateCount; ++i) cells.append(copy);
  }
  return cells;
}

bool PrintCellList::isTurned(const PageGeometry& geometry, QSizeF photo) {
  // A square photo is portrait, as its cell on screen is.
  const bool photoLandscape = photo.width() > photo.height();
  const bool photoPortrait = !photoLandscape;
  // With a square cell both geometry tests are false, so nothing is turned.
  return (geometry.isCellPortrait() && photoLandscape) || (geometry.isCellLandscape() && photoPortrait);
}

bool PrintCellList::hasTransform(const ImageItem& photo) {
  return photo.imageOffset.x() != 0.0 || photo.imageOffset.y() != 0.0 || photo.imageScale != 1.0 ||
         std::abs(photo.imageRotation) > 0.01;
}

// Calls effectsOf once per copy, not per photo, and frameFileOf only for framed cells.
QList<PrintCell> PrintCellList::build(const QList<ImageItem>& photos, const PageGeometry& geometry,
                                      const EffectsOf& effectsOf, const FrameFileOf& frameFileOf) {
  QList<PrintCell> cells;
  for (const ImageItem& photo : expand(photos)) {
    PrintCell cell;
    cell.item = photo;
    cell.turned = isTurned(geometry, photo.dimensions);
    if (photo.frameType != FrameType::None) cell.frameFile = frameFileOf(photo.frameType);
    const CellPhotoEffects effects = effectsOf(photo);
    cell.preRendered = effects.hasStylePreset || hasTransform(photo);
    // A pre-rendered cell keeps an empty map: its effects belong to the pre-render, whose hash
    // text includes them, and must not be applied twice.
    if (!cell.preRendered && effects.effects.hasEffects()) {
      const double strokeScale = CellEffects::strokeScale(geometry.effectiveCellWidthPx, geometry.effectiveCellHeightPx,
                                                          cell.turned, photo.editorViewportSize);
      cell.effects = CellEffects::build(effects.effects, strokeScale);
    }
    cells.append(std::move(cell));
  }
  return cells;
}

std::optional<std::vector<CellEffectMap>> PrintCellList::requestEffects(const QList<PrintCell>& cells) {
  // Also true for an empty list, which therefore gives no value.
  if (std::all_of(cells.cbegin(), cells.cend(), [](const PrintCell& c) { return c.effects.empty(); }))
    return std::nullopt;
  std::vector<CellEffectMap> maps;
  maps.reserve(static_cast<size_t>(cells.size()));
  // Empty maps are kept so that map i belongs to cell i.
  for (const PrintCell& cell : cells) maps.push_back(cell.effects);
  return maps;
}
