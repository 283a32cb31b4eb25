// The program's icons: the Material icon set's SVG files, tinted to the colour
// a screen asks for and drawn sharp at the screen's device pixel ratio.
//
//   button->setIcon(appIcon("print", textColour, 20));
//   paintAppIcon(painter, "filter_alt", box, colour, IconStyle::outlined);
//   appIcon("arrow_back", colour, 24, IconStyle::filled, layoutDirection() == Qt::RightToLeft);
//
// Every name and style used must be listed in app_icons.txt, which decides
// what the build compiles in; an unlisted one draws a crossed box and is
// named once on the console.
#pragma once

#include <QCache>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QSvgRenderer;

enum class IconStyle { filled, outlined };

class IconSet {
 public:
  // The SVG text of the file at `path` (":/icons/<style>/<name>.svg"), empty
  // when there is none. The program reads its compiled-in resource.
  using Reader = std::function<QByteArray(const QString& path)>;

  explicit IconSet(Reader read);
  ~IconSet();
  IconSet(const IconSet&) = delete;
  IconSet& operator=(const IconSet&) = delete;

  // The set the program draws from; emptied when the application ends.
  static IconSet& shared();

  // `name` in `colour` filling a square of `logicalSide` logical pixels at
  // `ratio` device pixels per logical pixel, flipped left to right when
  // `mirrored`. The same request twice returns the same picture: each SVG is
  // parsed once and each picture drawn once.
  QPixmap pixmap(const char* name, IconStyle style, const QColor& colour, qreal logicalSide, qreal ratio,
                 bool mirrored = false);

 private:
  QSvgRenderer* renderer(const QString& path);

  Reader read_;
  QHash<QString, std::shared_ptr<QSvgRenderer>> renderers_;  // null for a file that is not there
  // Bounded: a theme change fades through many colours, each a new picture
  // of every icon shown, and the oldest are dropped first.
  QCache<QString, QPixmap> pixmaps_;
};

// An icon of `logicalSize` logical pixels for buttons and labels, sharp at
// device pixel ratios 1 to 3 and at every screen's own.
QIcon appIcon(const char* name, const QColor& colour, int logicalSize, IconStyle style = IconStyle::filled,
              bool mirrored = false);

// Draws `name` filling `box` (kept square, centred) at the painter's device
// pixel ratio.
void paintAppIcon(QPainter& painter, const char* name, const QRectF& box, const QColor& colour,
                  IconStyle style = IconStyle::filled, bool mirrored = false);
