// Draws a design into the frame picture the designer saves: the template's
// picture and elements at a fixed size (longer side 6000), transparent
// wherever the design draws nothing. Runs on any thread.
#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include "app/features/frame_designer/models/design_project.h"
#include "app/features/frame_designer/presentation/design_asset_path.h"
#include "app/features/frame_designer/presentation/design_pictures.h"
#include "app/features/frame_designer/presentation/design_text.h"

struct FramePngExport {
  static constexpr int kLongSide = 6000;
  // The density the picture declares. A frame stretches over a magnet of any
  // size, so it has no true one; this is the finest the program exports at.
  static constexpr int kDpi = 600;

  // Pixel size of the exported picture: longer side 6000, fractions dropped.
  static QSize outputSize(QSizeF templateSize);

  // The design painted straight at the output size: template picture and
  // elements, transparent where nothing is drawn; no grid, selection or
  // background colour. Loads its own pictures on the calling thread. Null
  // image when the template has no size.
  static QImage render(const DesignProject& project, const DesignText::FontLookup& fonts,
                       const QString& dataFolder = DesignAssetPath::defaultDataFolder());

  // The template picture, element pictures and drawings `project` paints,
  // read on the calling thread; what does not load is left out.
  static DesignPictures loadPictures(const DesignProject& project, const QString& dataFolder);

  // Suggested save name: project name, runs of white space -> "_", + ".png".
  static QString suggestedFileName(const QString& projectName);

  // Appends ".png" unless the path already ends in it (case ignored).
  static QString withPngSuffix(const QString& path);
};
