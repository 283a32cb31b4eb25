#include "app/features/home/presentation/batch_thumbnail.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "app/core/services/picture_decoder.h"
#include "app/core/theme/app_theme.h"
#include "app/shared/app_icon.h"

namespace {

QImage decodeWide(const QString& path) {
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(path);
  if (!info || info->size.isEmpty()) return {};
  const int w = BatchThumbnail::kDecodeWidth;
  const int h = std::max(1, int(std::lround(double(w) * info->size.height() / info->size.width())));
  return PictureDecoder::decode(path, {.scaledSize = QSize(w, h), .onWhite = true});
}

}  // namespace

BatchThumbnail::BatchThumbnail(const ImageItem& item, bool alreadyAdded, std::function<void()> onTap,
                               QThreadPool& pool, QWidget* parent)
    : QAbstractButton(parent), item_(item), alreadyAdded_(alreadyAdded) {
  setObjectName(QStringLiteral("batchThumbnail"));
  setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
    picture_ = watcher->result();
    loaded_ = true;
    watcher->deleteLater();
    update();
  });
  watcher->setFuture(QtConcurrent::run(&pool, &BatchThumbnail::loadPicture, item_));
}

double BatchThumbnail::tileAspect(const ImageItem& item) {
  const double ratio = item.aspectRatio();
  if (!std::isfinite(ratio) || ratio <= 0) return 1.0;
  return std::clamp(ratio, 0.5, 2.0);
}

QImage BatchThumbnail::loadPicture(const ImageItem& item) {
  const QString first = item.thumbnailPath.value_or(item.path);
  QImage picture = decodeWide(first);
  if (picture.isNull() && first != item.path) picture = decodeWide(item.path);
  return picture;
}

QRectF BatchThumbnail::tileRect() const {
  const double aspect = tileAspect(item_);
  const QSizeF box = size();
  QSizeF tile = aspect >= 1 ? QSizeF(box.width(), box.width() / aspect) : QSizeF(box.height() * aspect, box.height());
  return QRectF(QPointF((box.width() - tile.width()) / 2, (box.height() - tile.height()) / 2), tile);
}

void BatchThumbnail::paintEvent(QPaintEvent*) {
  const ColorScheme& c = AppTheme::of(this).colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF tile = tileRect();
  QPainterPath shape;
  shape.addRoundedRect(tile, kRadius, kRadius);
  p.setClipPath(shape);
  if (!picture_.isNull()) {
    // Cover: the picture's middle, cut to the tile's shape.
    const QSizeF src = picture_.size();
    const double scale = std::max(tile.width() / src.width(), tile.height() / src.height());
    const QSizeF part(tile.width() / scale, tile.height() / scale);
    const QRectF source(QPointF((src.width() - part.width()) / 2, (src.height() - part.height()) / 2), part);
    p.drawImage(tile, picture_, source);
  } else {
    p.fillRect(tile, c.surfaceContainerHighest);
    if (loaded_) {
      const double icon = std::min(32.0, tile.width() / 2);
      paintAppIcon(p, "broken_image",
                   QRectF(tile.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), c.outline);
    }
  }
  if (alreadyAdded_) {
    p.fillRect(tile, QColor(0, 0, 0, 115));
    const double d = std::min(36.0, tile.width() / 2);
    const QRectF mark(tile.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
    paintAppIcon(p, "check_circle", mark, Qt::white);
    return;
  }
  const double badge = 24;
  const QRectF round(tile.left() + 6, tile.bottom() - 6 - badge, badge, badge);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 140));
  p.drawEllipse(round);
  paintAppIcon(p, "add", round.adjusted(5, 5, -5, -5), Qt::white);
}
