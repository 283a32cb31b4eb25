/*
 * Keeps finished paintings in Qt's application-wide pixmap cache. The caller's key must tell apart
 * whatever changes the painting besides size and pixel ratio, or a stale picture is returned.
 */
#include "app/shared/cached_painting.h"

#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

QPixmap cachedPainting(const QWidget& widget, QSize size, const QString& key,
                       const std::function<void(QPainter&)>& paint) {
  const qreal dpr = widget.devicePixelRatioF();
  const QString fullKey =
      QStringLiteral("painting:%1:%2x%3@%4").arg(key).arg(size.width()).arg(size.height()).arg(dpr);
  QPixmap pixmap;
  if (QPixmapCache::find(fullKey, &pixmap)) return pixmap;
  // 40 x 30 at ratio 1.5 is stored as 60 x 45 pixels.
  pixmap = QPixmap(size * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    paint(p);
  }
  QPixmapCache::insert(fullKey, pixmap);
  return pixmap;
}

QPixmap cachedPainting(const QWidget& widget, const QString& key, const std::function<void(QPainter&)>& paint) {
  return cachedPainting(widget, widget.size(), key, paint);
}
