// Paints a design in template pixels, as the canvas shows it and the export
// saves it: the template's background, picture and vector drawing, the grid,
// then every element in z-order. Only QPainter, QSvgRenderer and fonts: it
// runs on any thread, into a widget or a QImage.
//
//   painter.translate(offset); painter.scale(zoom, zoom);
//   DesignCanvasPainter{.project = p, .pictures = &pictures, .fonts = lookup}.paint(painter);
#pragma once

#include <QSizeF>
#include <QString>
#include <Qt>

#include "app/features/frame_designer/models/design_project.h"
#include "app/features/frame_designer/presentation/design_asset_path.h"
#include "app/features/frame_designer/presentation/design_pictures.h"
#include "app/features/frame_designer/presentation/design_text.h"

class QPainter;

struct DesignCanvasPainter {
  static constexpr double kGridSpacing = 20;
  static constexpr double kMinTextBox = 10;
  static constexpr double kDefaultBoxSide = 50;

  DesignProject project;
  bool showGrid = false;
  bool showBackground = true;
  // The black border of selected elements, turned with them.
  bool showSelection = false;
  // Read, not owned; null paints no pictures or drawings.
  const DesignPictures* pictures = nullptr;
  DesignText::FontLookup fonts;
  // Where "assets/…" paths lie.
  QString dataFolder = DesignAssetPath::defaultDataFolder();

  void paint(QPainter& painter) const;

  // The box an element is laid out, hit-tested and selected in: its stored
  // size when both sides are above 0; else 50 x 50, or for a text its first
  // line's size, each side at least 10.
  static QSizeF computeElementWidgetSize(const DesignerElement& element, const DesignText::FontLookup& fonts);

  // The local path of an element's picture or drawing, and of the template's drawing.
  static QString elementSourcePath(const DesignerElement& element, const QString& dataFolder);
  // Only a ".svg" asset; empty otherwise.
  static QString templateVectorPath(const FrameTemplate& frameTemplate, const QString& dataFolder);

 private:
  void paintElement(QPainter& painter, const DesignerElement& element) const;
  void paintPicture(QPainter& painter, const DesignerElement& element, QSizeF box) const;
  void paintVector(QPainter& painter, const DesignerElement& element, QSizeF box) const;
};
