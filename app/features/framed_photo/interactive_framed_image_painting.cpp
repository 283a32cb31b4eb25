// The framed photo cell's painting: the photo layer, the style ring, vignette, border, frame and edit outline.
#include "app/features/framed_photo/interactive_framed_image.h"

#include <QPainter>
#include <QPainterPath>

#include "app/core/theme/app_theme.h"
#include "app/features/effects/rendering/effects_applier.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/framed_photo/interactive_framed_image_box.h"
#include "app/features/framed_photo/interactive_framed_image_services.h"
#include "app/shared/app_icon.h"

using framedimage::effectsManager;

void InteractiveFramedImage::paintBox(QPainter& painter) {
  const QRectF boxRect(QPointF(0, 0), QSizeF(box_->size()));
  if (boxRect.isEmpty()) return;
  const AppTheme& theme = AppTheme::of(this);
  const CellEffects fx = cellEffects();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  QPainterPath clip;
  clip.addRoundedRect(boxRect, 2, 2);
  painter.save();
  painter.setClipPath(clip);

  // The photo layer, centred on the photo area (the box less an external border's band).
  const QPointF areaCentre = boxRect.center();
  const framing::Placement place = placement();
  const QRectF fitted(QPointF(-place.fitted.width() / 2, -place.fitted.height() / 2), place.fitted);
  // The paper under the photo: what a zoomed-out or transparent photo leaves
  // uncovered prints white, whatever lies behind the cell on screen. A cell
  // still waiting for its picture keeps the backdrop rather than flash white.
  if (photoContent() != PhotoContent::Nothing) {
    const QSizeF area = framing::photoArea(boxRect.size(), fx.stroke, fx.strokeExternal);
    painter.fillRect(QRectF(areaCentre - QPointF(area.width() / 2, area.height() / 2), area), Qt::white);
  }
  painter.save();
  painter.setWorldTransform(place.transform * QTransform::fromTranslate(areaCentre.x(), areaCentre.y()), true);
  switch (photoContent()) {
    case PhotoContent::Picture:
    case PhotoContent::StyledPicture: {
      const Held* source = sourcePicture();
      if (!filterKey_.isEmpty() && !filtered_.image.isNull()) {
        // The filtered picture of this request, else the previous one until it is ready.
        painter.drawImage(fitted, filtered_.image);
      } else {
        painter.drawPixmap(fitted, source->pixmap, QRectF(source->pixmap.rect()));
      }
      break;
    }
    case PhotoContent::DiskThumbnail:
      painter.drawPixmap(fitted, diskThumb_.pixmap, QRectF(diskThumb_.pixmap.rect()));
      break;
    case PhotoContent::NativeThumbnail:
      painter.drawPixmap(fitted, thumbPicture_.pixmap, QRectF(thumbPicture_.pixmap.rect()));
      break;
    case PhotoContent::ErrorPlaceholder:
      painter.fillRect(fitted, QColor(224, 224, 224));
      paintAppIcon(painter, "broken_image",
                   QRectF(fitted.center() - QPointF(24, 24), QSizeF(48, 48)), QColor(158, 158, 158));
      break;
    case PhotoContent::Nothing:
      break;
  }
  painter.restore();

  if (styleLoading_) {
    // A small turning arc over the photo while its style picture is made.
    const QPointF centre = areaCentre + place.offset;
    const QRectF ring(centre - QPointF(kRingSize / 2.0 - 1, kRingSize / 2.0 - 1), QSizeF(kRingSize - 2, kRingSize - 2));
    QPen pen(theme.colors.primary, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(ring, static_cast<int>(-ringTurn_ * 360 * 16), 270 * 16);
  }

  if (fx.vignette > 0) EffectsApplier::paintVignetteOverlay(painter, boxRect, fx.vignette);
  if (EffectsManager* manager = effectsManager()) {
    EffectsApplier::paintStrokeOverlay(
        painter, boxRect,
        EffectsApplier::strokeOverlay(manager->getImageEffects(working_.id), working_.editorViewportSize));
  }
  if (showsFrame()) {
    if (!frameFilterKey_.isEmpty() && !frameFiltered_.image.isNull())
      painter.drawImage(boxRect, frameFiltered_.image);
    else
      painter.drawPixmap(boxRect, frame_.pixmap, QRectF(frame_.pixmap.rect()));
  }
  painter.restore();

  if (frameLeftOut()) {
    // The frame the print leaves out is left out here too, and marked at the top (the tooltip says why).
    const QRectF mark(boxRect.center().x() - kFrameMarkSize / 2.0, kBadgeMargin + 4, kFrameMarkSize,
                      kFrameMarkSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(AppTheme::kWarningColor));
    painter.drawEllipse(mark);
    paintAppIcon(painter, "warning", mark.adjusted(4, 4, -4, -4), QColor(0, 0, 0, 222));
  }

  if (working_.isEditMode) {
    QPen pen(theme.colors.primary, 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(boxRect.adjusted(1, 1, -1, -1), 4, 4);
  }
}
