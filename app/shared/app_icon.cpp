/*
 * Turns SVG files into tinted pixmaps and keeps both the parsed files and the finished pictures
 * for reuse. A request becomes a resource path and a cache key; only when no picture is cached is
 * the SVG looked up, drawn at device pixels, coloured and mirrored. appIcon() gathers such
 * pictures at several pixel ratios into a QIcon, and paintAppIcon() draws one straight onto a
 * painter; both go through the one shared set, which is made on first use.
 */
#include "app/shared/app_icon.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintDevice>
#include <QScreen>
#include <QSet>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "app/core/services/app_console.h"

namespace {

QString iconPath(const char* name, IconStyle style) {
  return QStringLiteral(":/icons/%1/%2.svg")
      .arg(style == IconStyle::outlined ? QStringLiteral("outlined") : QStringLiteral("filled"),
           QLatin1String(name));
}

QByteArray readResource(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds the slot outside shared(), so that the routine run at the application's end can empty it
// as well.
std::unique_ptr<IconSet>& sharedSlot() {
  static std::unique_ptr<IconSet> set;
  return set;
}

// A crossed box: a missing icon shows where it belongs instead of leaving a
// blank button.
void paintPlaceholder(QPainter& painter, const QRectF& box, const QColor& colour) {
  // A box 24 wide gets an inset of 4, so a frame of 16, and a pen 2 wide.
  const qreal inset = box.width() / 6;
  const QRectF frame = box.adjusted(inset, inset, -inset, -inset);
  painter.setPen(QPen(colour, std::max<qreal>(1.0, box.width() / 12)));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(frame);
  painter.drawLine(frame.topLeft(), frame.bottomRight());
  painter.drawLine(frame.topRight(), frame.bottomLeft());
}

}  // namespace

// Enough for every icon of a screen in a few colours at each device ratio.
constexpr int kIconCacheKiB = 32 * 1024;

IconSet::IconSet(Reader read) : read_(std::move(read)), pixmaps_(kIconCacheKiB) {}

IconSet::~IconSet() = default;

IconSet& IconSet::shared() {
  std::unique_ptr<IconSet>& set = sharedSlot();
  if (!set) {
    set = std::make_unique<IconSet>(readResource);
    // Pictures must go while the application that made them still exists.
    qAddPostRoutine([] { sharedSlot().reset(); });
  }
  return *set;
}

// Returns a pointer the hash keeps owning. A file that is absent or does not parse is stored as
// null, so later requests neither read it again nor repeat the console line.
QSvgRenderer* IconSet::renderer(const QString& path) {
  if (const auto found = renderers_.constFind(path); found != renderers_.constEnd()) return found->get();
  std::shared_ptr<QSvgRenderer> svg;
  const QByteArray text = read_(path);
  if (!text.isEmpty()) {
    svg = std::make_shared<QSvgRenderer>(text);
    if (!svg->isValid()) svg.reset();
  }
  if (!svg)
    AppConsole::print(QStringLiteral("AppIcon: no icon ") + path + QStringLiteral(" (add it to app_icons.txt)"));
  renderers_.insert(path, svg);
  return svg.get();
}

QPixmap IconSet::pixmap(const char* name, IconStyle style, const QColor& colour, qreal logicalSide, qreal ratio,
                        bool mirrored) {
  const int side = std::max(1, static_cast<int>(std::lround(logicalSide * ratio)));
  const QString path = iconPath(name, style);
  // The ratio is part of the key although the side already includes it: 40 logical pixels at ratio
  // 1 and 20 at ratio 2 both give 40 device pixels, but the pictures differ in their device pixel
  // ratio.
  const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(path)
                          .arg(side)
                          .arg(colour.rgba(), 8, 16, QLatin1Char('0'))
                          .arg(ratio)
                          .arg(mirrored ? 1 : 0);
  if (const QPixmap* found = pixmaps_.object(key)) return *found;

  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The painter must end before the image is mirrored or moved away, hence the inner block.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, side, side);
    if (QSvgRenderer* svg = renderer(path)) {
      svg->render(&painter, box);
      // The set is drawn in black: keep its coverage, take the colour.
      painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      painter.fillRect(box, colour);
    } else {
      paintPlaceholder(painter, box, colour);
    }
  }
  if (mirrored) image = image.mirrored(true, false);
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(ratio);
  // The cache owns the new copy and may drop it at once if it costs more than the whole limit, so
  // the local one is returned. Cost is in KiB: 48 x 48 pixels count 9, and tiny pictures count 1
  // rather than 0.
  pixmaps_.insert(key, new QPixmap(pixmap), std::max<qsizetype>(1, qsizetype(side) * side * 4 / 1024));
  return pixmap;
}

QIcon appIcon(const char* name, const QColor& colour, int logicalSize, IconStyle style, bool mirrored) {
  // A set, so a screen at ratio 2 adds nothing, while one at 1.5 adds a fourth picture: 36 device
  // pixels for a size of 24.
  QSet<qreal> ratios{1.0, 2.0, 3.0};
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    for (const QScreen* screen : gui->screens()) ratios.insert(screen->devicePixelRatio());
  QIcon icon;
  for (const qreal ratio : ratios)
    icon.addPixmap(IconSet::shared().pixmap(name, style, colour, logicalSize, ratio, mirrored));
  return icon;
}

void paintAppIcon(QPainter& painter, const char* name, const QRectF& box, const QColor& colour, IconStyle style,
                  bool mirrored) {
  const qreal side = std::min(box.width(), box.height());
  // Written this way round, the test also turns away a side that is not a number.
  if (!(side > 0)) return;
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QPixmap pixmap = IconSet::shared().pixmap(name, style, colour, side, ratio, mirrored);
  // Sized from the picture's whole pixels, not from the box: a side of 20.3 at ratio 1.5 gives 30
  // pixels, drawn 20 wide, so the picture is not rescaled to fit.
  const QSizeF drawn = QSizeF(pixmap.size()) / ratio;
  painter.drawPixmap(QRectF(box.center() - QPointF(drawn.width(), drawn.height()) / 2, drawn), pixmap,
                     QRectF(pixmap.rect()));
}
