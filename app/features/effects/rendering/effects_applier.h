// What the framed photo cell draws for a photo's effects: the pixel filter of
// its colour effects, the vignette overlay and the border overlay.
#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

#include "app/features/effects/rendering/pixel_effects.h"

class ImageEffectsModel;
class QPainter;
struct ImageItem;

// The border drawn along the inside of the cell's edges.
struct StrokeOverlay {
  double width = 0;  // logical pixels; nothing is drawn when not above 0
  QColor color = Qt::white;

  bool isEmpty() const { return !(width > 0); }
  bool operator==(const StrokeOverlay&) const = default;
};

class EffectsApplier {
 public:
  EffectsApplier() = delete;

  // The photo's on-screen filter: positive exposure as a soft-light grey of
  // round(exposureSoftLightGray(amount) × 255), then the combined matrix
  // without positive exposure, kept only when an entry differs from the
  // identity's by more than 0.0001. Neutral when neither applies: such a
  // photo is drawn as it is.
  static PixelFilter photoFilter(const ImageEffectsModel& model);
  // The same for a photo's effect id, read from the registered EffectsManager.
  static PixelFilter photoFilterFor(const QString& effectId);

  // A frame picture's colour adjustment; neutral when all three are 0.
  static PixelFilter frameFilter(double brightness, double saturation, double temperature);

  // Black at opacity clamp(0.65 × v, 0, 0.85), transparent up to 0.6 of a
  // radius equal to the box's shorter side, rising linearly to the opacity at
  // the full radius and staying there beyond it. Drawn only for v above 0.
  static double vignetteOpacity(double v);
  static void paintVignetteOverlay(QPainter& painter, const QRectF& box, double v);

  // Border width stroke × m × 0.1, m the shorter side of the editor viewport
  // (400 wide and 600 high when unknown); colour the strokeColor ARGB value,
  // white for 0.
  static StrokeOverlay strokeOverlay(const ImageEffectsModel& model, std::optional<QSizeF> editorViewportSize);
  // The same for a photo: its model from the registered EffectsManager, its editor viewport.
  static StrokeOverlay strokeOverlayFor(const ImageItem& photo);
  // The border inside `box`, clipped to a rounded rectangle of radius 2.
  static void paintStrokeOverlay(QPainter& painter, const QRectF& box, const StrokeOverlay& stroke);
};
