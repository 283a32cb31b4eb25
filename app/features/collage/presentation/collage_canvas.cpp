#include "app/features/collage/presentation/collage_canvas.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/collage/models/collage_geometry.h"
#include "app/features/collage/presentation/collage_cell_actions.h"
#include "app/features/collage/presentation/collage_photo_editing.h"
#include "app/features/collage/services/collage_painter.h"
#include "app/features/collage/services/collage_service.h"
#include "app/shared/font_resolver.h"
#include "app/shared/system_fonts_service.h"
#include "app/shared/app_icon.h"
#include "app/shared/dropped_files.h"
#include "app/shared/message_bar.h"

namespace {

const QColor kGrey(0x9E, 0x9E, 0x9E);
const QColor kGrey600(0x75, 0x75, 0x75);
constexpr double kBackgroundRadius = 6;

QFont pixelFont(int size, int weight) {
  QFont font;
  font.setPixelSize(size);
  font.setWeight(QFont::Weight(weight));
  return font;
}

// The wheel's scrolling in units, a notch being 100 and positive down and right.
QPointF wheelUnits(const QWheelEvent& event) {
  if (!event.pixelDelta().isNull()) return -QPointF(event.pixelDelta());
  return -QPointF(event.angleDelta()) * CollagePhotoEditing::kUnitsPerNotch / 120.0;
}

// A grey box with a broken-picture sign, `size` device pixels.
QImage brokenPicture(QSize size, double devicePixelRatio) {
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.fillRect(image.rect(), AppTheme::withOpacity(kGrey, 0.15));
  const double icon = 24 * devicePixelRatio;
  paintAppIcon(p, "broken_image",
               QRectF(QPointF(image.width() - icon, image.height() - icon) / 2, QSizeF(icon, icon)), kGrey);
  return image;
}

}  // namespace

CollageCanvas::CollageCanvas(CollageService& service, QWidget* parent) : QWidget(parent), service_(&service) {
  setAcceptDrops(true);
  setMouseTracking(true);
  readers_.setMaxThreadCount(1);
  connect(&service, &CollageService::changed, this, [this] {
    relayout();
    loadCaptionFonts();
    update();
  });
  connect(&pictures_, &CollagePhotoPictures::updated, this, qOverload<>(&QWidget::update));
}

CollageCanvas::~CollageCanvas() = default;

const CollageProject* CollageCanvas::project() const {
  if (!service_ || !service_->currentProject()) return nullptr;
  return &*service_->currentProject();
}

void CollageCanvas::setZoom(double zoom) {
  if (!(zoom > 0) || zoom == zoom_) return;
  zoom_ = zoom;
  update();
}

QPointF CollageCanvas::fromCanvas(QPointF p) const {
  const QPointF centre(width() / 2.0, height() / 2.0);
  return centre + zoom_ * (placement_.canvas.topLeft() + p - centre);
}

QPointF CollageCanvas::toCanvas(QPointF widgetPoint) const {
  const QPointF centre(width() / 2.0, height() / 2.0);
  return (widgetPoint - centre) / zoom_ + centre - placement_.canvas.topLeft();
}

// --- layout -----------------------------------------------------------------------

void CollageCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  laidOut_ = true;
  relayout();
}

void CollageCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  loadCaptionFonts();
  syncPictures();
}

void CollageCanvas::relayout() {
  const CollageProject* p = project();
  placement_ = CollageCanvasLayout::place(QSizeF(size()), p ? p->size.widthCm : 0, p ? p->size.heightCm : 0);
  // The first layout makes the canvas size known; every later one keeps the service in step.
  if (!laidOut_) return;
  canvasSize_ = placement_.canvas.size();
  if (service_) service_->setCanvasSize(*canvasSize_);
  syncPictures();
}

void CollageCanvas::syncPictures() {
  const CollageProject* p = project();
  if (!p || !canvasSize_) return;
  const CollageGeometry geometry(*p, *canvasSize_);
  QList<CollagePhotoPictures::Entry> entries;
  for (const CollageCell& cell : CollageGeometry::photoPlaces(*p)) {
    const CollagePhotoItem photo = p->getPhotoAt(cell.row, cell.col);
    if (!photo.isReal()) continue;
    const QRectF content =
        geometry.cellRect(cell.row, cell.col).adjusted(kCellBorder, kCellBorder, -kCellBorder, -kCellBorder);
    entries.append({photo.id, photo.imagePath, photo.pixelSize(), content.size(), photo.effects});
  }
  pictures_.sync(entries, devicePixelRatioF());
}

QRectF CollageCanvas::cellRect(CollageCell cell) const {
  const CollageProject* p = project();
  if (!p || !canvasSize_) return {};
  return CollageGeometry(*p, *canvasSize_).cellRect(cell.row, cell.col);
}

std::optional<CollageCell> CollageCanvas::cellAt(QPointF point) const {
  const CollageProject* p = project();
  if (!p || !canvasSize_) return std::nullopt;
  const CollageGeometry geometry(*p, *canvasSize_);
  for (const CollageCell& cell : CollageGeometry::photoPlaces(*p)) {
    if (geometry.cellRect(cell.row, cell.col).contains(point)) return cell;
  }
  return std::nullopt;
}

QFont CollageCanvas::captionFont(const CollageTextItem& caption) const {
  auto* resolver = ServiceLocator::tryGet<FontResolver>();
  const int weight = caption.bold ? QFont::Bold : QFont::Normal;
  if (resolver) return resolver->font(caption.fontFamily.value_or(QString()), weight);
  QFont font;
  font.setWeight(QFont::Weight(weight));
  return font;
}

// An installed family is registered on first use; the captions are drawn again once it is.
void CollageCanvas::loadCaptionFonts() {
  const CollageProject* p = project();
  auto* installed = ServiceLocator::tryGet<SystemFontsService>();
  if (!p || !installed) return;
  for (const CollageTextItem& caption : p->textItems) {
    const QString family = caption.fontFamily.value_or(QString());
    if (family.isEmpty() || fontsAsked_.contains(family) || installed->loadedFace(family)) continue;
    fontsAsked_.insert(family);
    [](QPointer<CollageCanvas> self, SystemFontsService* fonts, QString name) -> QCoro::Task<void> {
      QCoro::Task<bool> loading = fonts->ensureLoaded(name);
      if (co_await loading && self) self->update();
    }(this, installed, family);
  }
}

CollageCanvas::CaptionAreas CollageCanvas::captionAreas(const CollageTextItem& caption) const {
  const QSizeF canvas = canvasSize_.value_or(QSizeF());
  QRectF block = CollagePainter::captionRect(caption, canvas, captionFont(caption));
  if (block.isEmpty()) {
    const QPointF centre(caption.cx * canvas.width(), caption.cy * canvas.height());
    block = QRectF(centre, centre);
  }
  CaptionAreas out;
  out.box = block.adjusted(-kCaptionPadding, -kCaptionPadding, kCaptionPadding, kCaptionPadding);
  out.area = out.box.adjusted(-kCaptionMargin, -kCaptionMargin, kCaptionMargin, kCaptionMargin);
  const QSizeF button(kCaptionButton, kCaptionButton);
  out.deleteButton = QRectF(out.area.topLeft() + QPointF(kCaptionButtonInset, kCaptionButtonInset), button);
  out.resizeHandle = QRectF(out.area.bottomRight() - QPointF(kCaptionButtonInset + kCaptionButton,
                                                             kCaptionButtonInset + kCaptionButton),
                            button);
  return out;
}

// "P% • D°": the zoom in whole percent (cut) and the turn in whole degrees; 100 and 0 without a photo.
QString CollageCanvas::hudText(CollageCell cell) const {
  const CollagePhotoItem photo =
      project() ? project()->getPhotoAt(cell.row, cell.col) : CollagePhotoItem::fromRowCol(cell.row, cell.col);
  const bool real = photo.isReal();
  return QStringLiteral("%1% • %2°").arg(real ? int(photo.scale * 100) : 100).arg(real ? std::lround(photo.rotation) : 0L);
}

CollageCanvas::HudAreas CollageCanvas::hudAreas(CollageCell cell) const {
  const QRectF rect = cellRect(cell);
  const QString text = hudText(cell);
  const QFontMetricsF metrics(pixelFont(10, QFont::Bold));
  const double doneWidth = metrics.horizontalAdvance(loc::tr("סיום")) + 12;
  const double width = 8 + 12 + 4 + metrics.horizontalAdvance(text) + 4 + doneWidth + 8;
  const double height = std::max(12.0, metrics.height()) + 8 + 4;
  HudAreas out;
  out.bar = QRectF(rect.right() - kHudMargin - width, rect.top() + kHudMargin, width, height);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  out.done = rtl ? QRectF(out.bar.left() + 4, out.bar.top() + 2, doneWidth, height - 4)
                 : QRectF(out.bar.right() - 4 - doneWidth, out.bar.top() + 2, doneWidth, height - 4);
  return out;
}

// --- painting ---------------------------------------------------------------------

void CollageCanvas::paintEvent(QPaintEvent*) {
  const CollageProject* p = project();
  if (!p || !canvasSize_) return;
  const AppTheme& theme = AppTheme::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(width() / 2.0, height() / 2.0);
  painter.translate(centre);
  painter.scale(zoom_, zoom_);
  painter.translate(-centre + placement_.canvas.topLeft());

  const QSizeF canvas = *canvasSize_;
  const double inset = CollageCanvasLayout::kInset;
  painter.fillRect(QRectF(-inset, -inset, canvas.width() + 2 * inset, canvas.height() + 2 * inset),
                   theme.colors.surface);
  painter.setPen(QPen(theme.colors.outlineVariant, 1));
  painter.setBrush(QColor::fromRgba(p->backgroundColor));
  painter.drawRoundedRect(QRectF(QPointF(0, 0), canvas), kBackgroundRadius, kBackgroundRadius);

  for (const CollageCell& cell : CollageGeometry::photoPlaces(*p)) paintCell(painter, *p, cell);

  // The selected cell: the one the effects panel and the cell's actions work on.
  if (const std::optional<int> row = service_->selectedRow(), col = service_->selectedCol();
      row && col && p->isInGrid(*row, *col) && !p->isCovered(*row, *col)) {
    const QRectF rect = cellRect({*row, *col});
    painter.setPen(QPen(theme.colors.primary, kSelectionWidth));
    painter.setBrush(Qt::NoBrush);
    const double half = kSelectionWidth / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), p->cellBorderRadius, p->cellBorderRadius);
  }

  if (dragOver_ && hoverCell_) {
    const QRectF rect = cellRect(*hoverCell_);
    painter.setPen(QPen(theme.colors.primary, 2));
    painter.setBrush(AppTheme::withOpacity(theme.colors.primary, 0.08));
    painter.drawRoundedRect(rect, p->cellBorderRadius, p->cellBorderRadius);
  }

  if (hoverHandle_) {
    for (const CollageCanvasLayout::Handle& handle : CollageCanvasLayout::handles(*p, canvas)) {
      const bool columns = handle.axis == CollageCanvasLayout::Axis::Columns;
      if (handle.index == hoverHandle_->handle && columns == (hoverHandle_->kind == Press::ColumnHandle)) {
        painter.fillRect(handle.rect, AppTheme::withOpacity(theme.colors.primary, 0.12));
      }
    }
  }

  paintCaptions(painter, *p);
}

void CollageCanvas::paintCell(QPainter& painter, const CollageProject& project, CollageCell cell) const {
  const AppTheme& theme = AppTheme::of(this);
  const QRectF rect = cellRect(cell);
  if (rect.isEmpty()) return;
  const CollagePhotoItem photo = project.getPhotoAt(cell.row, cell.col);
  const bool real = photo.isReal();
  const double radius = project.cellBorderRadius;

  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(real ? QColor(Qt::white) : QColor(128, 128, 128, 31));
  painter.drawRoundedRect(rect, radius, radius);
  const QRectF content = rect.adjusted(kCellBorder, kCellBorder, -kCellBorder, -kCellBorder);
  if (real) {
    const CollagePainter::PhotoPose pose{photo.scale, photo.rotation, photo.offset};
    if (pictures_.isBroken(photo.id)) {
      const QSizeF cover = CollageCanvasLayout::fittedSize(photo.imageWidth, photo.imageHeight, content.width(),
                                                           content.height());
      // Device pixels, at most 1024 on the long side: a very long box needs no more.
      const double longest = std::max(cover.width(), cover.height());
      const double dpr = longest > 0 ? std::min(devicePixelRatioF(), 1024 / longest) : 1.0;
      const QImage broken = brokenPicture(
          QSize(int(std::ceil(cover.width() * dpr)), int(std::ceil(cover.height() * dpr))), dpr);
      CollagePainter::paintPhoto(painter, broken, cover, content, radius, pose);
    } else if (const std::optional<QImage> picture = pictures_.picture(photo.id)) {
      CollagePainter::paintPhoto(painter, *picture, photo.pixelSize(), content, radius, pose);
    }
  } else {
    QPainterPath clip;
    clip.addRoundedRect(content, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
    const QFont font = theme.text.bodySmall.font();
    const QFontMetricsF metrics(font);
    const double blockHeight = 26 + 6 + metrics.height();
    const double top = content.center().y() - blockHeight / 2;
    paintAppIcon(painter, "add_photo_alternate", QRectF(content.center().x() - 13, top, 26, 26), kGrey,
                 IconStyle::outlined);
    painter.setFont(font);
    painter.setPen(kGrey600);
    const QString text = metrics.elidedText(loc::tr("גררו תמונה לכאן"), Qt::ElideRight, content.width());
    painter.drawText(QRectF(content.left(), top + 32, content.width(), metrics.height()), Qt::AlignCenter, text);
    painter.setClipping(false);
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(real ? theme.colors.outline : QColor(128, 128, 128, 89), kCellBorder));
  painter.drawRoundedRect(rect.adjusted(kCellBorder / 2, kCellBorder / 2, -kCellBorder / 2, -kCellBorder / 2), radius,
                          radius);
  painter.restore();
  if (isEditing(cell)) paintHud(painter, cell);
}

void CollageCanvas::paintHud(QPainter& painter, CollageCell cell) const {
  const AppTheme& theme = AppTheme::of(this);
  const HudAreas areas = hudAreas(cell);
  const QString text = hudText(cell);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme.colors.primary);
  painter.drawRoundedRect(areas.bar, 12, 12);
  painter.setFont(pixelFont(10, QFont::Bold));
  painter.setPen(theme.colors.onPrimary);
  const QFontMetricsF metrics(painter.font());
  const double textWidth = metrics.horizontalAdvance(text);
  const double cy = areas.bar.center().y();
  QRectF icon;
  QRectF label;
  if (rtl) {
    icon = QRectF(areas.bar.right() - 8 - 12, cy - 6, 12, 12);
    label = QRectF(icon.left() - 4 - textWidth, areas.bar.top(), textWidth, areas.bar.height());
  } else {
    icon = QRectF(areas.bar.left() + 8, cy - 6, 12, 12);
    label = QRectF(icon.right() + 4, areas.bar.top(), textWidth, areas.bar.height());
  }
  paintAppIcon(painter, "edit", icon, theme.colors.onPrimary);
  painter.drawText(label, Qt::AlignCenter, text);
  painter.drawText(areas.done, Qt::AlignCenter, loc::tr("סיום"));
  painter.restore();
}

void CollageCanvas::paintCaptions(QPainter& painter, const CollageProject& project) const {
  const AppTheme& theme = AppTheme::of(this);
  const QSizeF canvas = *canvasSize_;
  for (const CollageTextItem& caption : project.textItems) {
    CollagePainter::paintCaption(painter, caption, canvas, captionFont(caption));
    if (service_->selectedTextId() != caption.id) continue;
    const CaptionAreas areas = captionAreas(caption);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme.colors.primary, 1.2));
    painter.drawRoundedRect(areas.box, 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF4, 0x43, 0x36));
    painter.drawEllipse(areas.deleteButton);
    const QPointF c = areas.deleteButton.center();
    paintAppIcon(painter, "close", QRectF(c - QPointF(7.5, 7.5), QSizeF(15, 15)), Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colors.primary);
    painter.drawEllipse(areas.resizeHandle);
    const QPointF r = areas.resizeHandle.center();
    paintAppIcon(painter, "open_in_full", QRectF(r - QPointF(7, 7), QSizeF(14, 14)), Qt::white);
    painter.restore();
  }
}

// --- hits -------------------------------------------------------------------------

CollageCanvas::Hit CollageCanvas::hitAt(QPointF p) const {
  const CollageProject* proj = project();
  if (!proj || !canvasSize_) return {};
  for (auto it = proj->textItems.crbegin(); it != proj->textItems.crend(); ++it) {
    const CaptionAreas areas = captionAreas(*it);
    if (service_->selectedTextId() == it->id) {
      if (areas.deleteButton.contains(p)) return {Press::CaptionDelete, {}, 0, it->id};
      if (areas.resizeHandle.contains(p)) return {Press::CaptionResize, {}, 0, it->id};
    }
    if (areas.area.contains(p)) return {Press::Caption, {}, 0, it->id};
  }
  const QList<CollageCanvasLayout::Handle> handles = CollageCanvasLayout::handles(*proj, *canvasSize_);
  // Row handles lie above column handles.
  for (auto it = handles.crbegin(); it != handles.crend(); ++it) {
    if (!it->rect.contains(p)) continue;
    const bool columns = it->axis == CollageCanvasLayout::Axis::Columns;
    return {columns ? Press::ColumnHandle : Press::RowHandle, {}, it->index, {}};
  }
  if (const std::optional<CollageCell> cell = cellAt(p)) {
    if (isEditing(*cell) && hudAreas(*cell).done.contains(p)) return {Press::DoneButton, *cell, 0, {}};
    return {Press::Cell, *cell, 0, {}};
  }
  return {};
}

// --- pointer ----------------------------------------------------------------------

void CollageCanvas::mousePressEvent(QMouseEvent* event) {
  const QPointF p = toCanvas(event->position());
  const Hit hit = hitAt(p);
  press_ = {};
  pressPoint_ = lastMove_ = p;
  movedFar_ = false;
  if (event->button() != Qt::LeftButton) return;
  press_ = hit;
  switch (hit.kind) {
    case Press::Caption:
      if (resizingCaption_) {
        press_ = {};
        break;
      }
      if (const CollageProject* proj = project()) {
        for (const CollageTextItem& caption : proj->textItems) {
          if (caption.id != hit.captionId) continue;
          movingCaption_ = caption.id;
          movingCx_ = caption.cx;
          movingCy_ = caption.cy;
        }
      }
      service_->setSelectedText(hit.captionId);
      break;
    case Press::CaptionResize:
      movingCaption_.reset();
      if (const CollageProject* proj = project()) {
        for (const CollageTextItem& caption : proj->textItems) {
          if (caption.id != hit.captionId) continue;
          resizingCaption_ = caption.id;
          resizingSize_ = caption.fontSizeFrac;
        }
      }
      break;
    case Press::Cell: {
      const bool modified = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier);
      if (isEditing(hit.cell) && !modified && service_->hasPhotoAt(hit.cell.row, hit.cell.col)) {
        pointerPan_ = true;
        lastPointer_ = p - cellRect(hit.cell).topLeft();
      }
      break;
    }
    default:
      break;
  }
}

void CollageCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = toCanvas(event->position());
  if (event->buttons() == Qt::NoButton) {
    const Hit hit = hitAt(p);
    const bool onHandle = hit.kind == Press::ColumnHandle || hit.kind == Press::RowHandle;
    const std::optional<Hit> hover = onHandle ? std::optional<Hit>(hit) : std::nullopt;
    if (hover.has_value() != hoverHandle_.has_value() ||
        (hover && (hover->kind != hoverHandle_->kind || hover->handle != hoverHandle_->handle))) {
      hoverHandle_ = hover;
      update();
    }
    if (hit.kind == Press::ColumnHandle) {
      setCursor(Qt::SizeHorCursor);
    } else if (hit.kind == Press::RowHandle) {
      setCursor(Qt::SizeVerCursor);
    } else if (hit.kind == Press::CaptionResize) {
      setCursor(Qt::SizeFDiagCursor);
    } else {
      unsetCursor();
    }
    return;
  }
  const QPointF delta = p - lastMove_;
  lastMove_ = p;
  if ((p - pressPoint_).manhattanLength() * zoom_ >= QApplication::startDragDistance()) movedFar_ = true;
  switch (press_.kind) {
    case Press::Caption:
      if (movingCaption_ == press_.captionId && !resizingCaption_) moveCaption(press_.captionId, delta);
      break;
    case Press::CaptionResize:
      if (resizingCaption_ == press_.captionId) resizeCaption(press_.captionId, delta.y());
      break;
    case Press::ColumnHandle:
      onHandleDrag(CollageCanvasLayout::Axis::Columns, press_.handle, delta.x());
      break;
    case Press::RowHandle:
      onHandleDrag(CollageCanvasLayout::Axis::Rows, press_.handle, delta.y());
      break;
    case Press::Cell: {
      if (!pointerPan_ || !editingCell_ || !service_->hasPhotoAt(editingCell_->row, editingCell_->col)) break;
      const QPointF local = p - cellRect(*editingCell_).topLeft();
      const QPointF step = local - lastPointer_.value_or(local);
      lastPointer_ = local;
      const CollagePhotoItem photo = *service_->getPhotoAt(editingCell_->row, editingCell_->col);
      service_->updatePhotoTransform(editingCell_->row, editingCell_->col, {.offset = photo.offset + step});
      break;
    }
    default:
      break;
  }
}

void CollageCanvas::mouseReleaseEvent(QMouseEvent* event) {
  const Hit pressed = press_;
  const QPointF p = toCanvas(event->position());
  press_ = {};
  pointerPan_ = false;
  lastPointer_.reset();
  if (event->buttons() == Qt::NoButton) {
    movingCaption_.reset();
    resizingCaption_.reset();
  }
  if (event->button() != Qt::LeftButton) return;
  const Hit released = hitAt(p);
  switch (pressed.kind) {
    case Press::Cell:
      if (!movedFar_ && released.kind == Press::Cell && released.cell == pressed.cell) onCellTap(pressed.cell);
      break;
    case Press::DoneButton:
      if (released.kind == Press::DoneButton && released.cell == pressed.cell) toggleInlineEdit(pressed.cell);
      break;
    case Press::CaptionDelete:
      if (released.kind == Press::CaptionDelete && released.captionId == pressed.captionId) {
        service_->removeTextItem(pressed.captionId);
      }
      break;
    default:
      break;
  }
}

void CollageCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  const Hit hit = hitAt(toCanvas(event->position()));
  if (event->button() == Qt::LeftButton && hit.kind == Press::Cell) {
    press_ = {};
    toggleInlineEdit(hit.cell);
    return;
  }
  // Elsewhere the second click is a press like the first.
  mousePressEvent(event);
}

void CollageCanvas::wheelEvent(QWheelEvent* event) {
  const QPointF p = toCanvas(event->position());
  const std::optional<CollageCell> cell = cellAt(p);
  if (!cell || !isEditing(*cell) || !service_->hasPhotoAt(cell->row, cell->col)) {
    event->ignore();
    return;
  }
  event->accept();
  const CollagePhotoItem photo = *service_->getPhotoAt(cell->row, cell->col);
  const QRectF rect = cellRect(*cell);
  const CollagePhotoEditing::Wheel wheel{wheelUnits(*event), event->modifiers(), p - rect.topLeft()};
  const CollagePhotoEditing::Photo state{photo.scale, photo.rotation, photo.offset, photo.pixelSize()};
  service_->updatePhotoTransform(cell->row, cell->col, CollagePhotoEditing::wheel(wheel, state, rect.size()));
}

bool CollageCanvas::event(QEvent* event) {
  if (event->type() != QEvent::NativeGesture) return QWidget::event(event);
  auto* gesture = static_cast<QNativeGestureEvent*>(event);
  const std::optional<CollageCell> cell = cellAt(toCanvas(gesture->position()));
  const bool editable = cell && isEditing(*cell) && service_->hasPhotoAt(cell->row, cell->col);
  switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
      pinching_ = false;
      break;
    case Qt::ZoomNativeGesture: {
      if (!editable) break;
      const CollagePhotoItem photo = *service_->getPhotoAt(cell->row, cell->col);
      if (!pinching_) {
        // A pinch takes over from a pointer drag.
        pinching_ = true;
        pinchStartScale_ = photo.scale;
        pinchStartOffset_ = photo.offset;
        pinchFactor_ = 1;
        pointerPan_ = false;
        lastPointer_.reset();
      }
      pinchFactor_ *= 1 + gesture->value();
      const double minimum =
          CollagePhotoEditing::minimumScale(cellRect(*cell).size(), photo.pixelSize(), photo.rotation);
      service_->updatePhotoTransform(cell->row, cell->col,
                                     CollagePhotoEditing::pinch(pinchFactor_, pinchStartScale_, pinchStartOffset_,
                                                                minimum));
      break;
    }
    case Qt::EndNativeGesture:
      pinching_ = false;
      break;
    default:
      break;
  }
  event->accept();
  return true;
}

void CollageCanvas::changeEvent(QEvent* event) {
  // Texts and the edit bar's order follow the language.
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) update();
  QWidget::changeEvent(event);
}

// --- actions ----------------------------------------------------------------------

void CollageCanvas::onCellTap(CollageCell cell) {
  service_->setSelectedCell(cell.row, cell.col);
  if (service_->hasPhotoAt(cell.row, cell.col)) {
    MessageBar::show(this, loc::tr("קליק ימני לאפשרויות • דאבל-קליק לעריכת זום/סיבוב • פתח \"אפקטים\" כדי לשנות פילטרים"));
  } else {
    MessageBar::show(this, loc::tr("הקלק \"הוסף תמונות\" בסרגל העליון"));
  }
}

void CollageCanvas::toggleInlineEdit(CollageCell cell) {
  if (isEditing(cell)) {
    editingCell_.reset();
    service_->setEditingActive(false);
  } else {
    editingCell_ = cell;
    service_->setSelectedCell(cell.row, cell.col);
    service_->setEditingActive(true);
  }
  update();
}

void CollageCanvas::onHandleDrag(CollageCanvasLayout::Axis axis, int index, double delta) {
  const CollageProject* p = project();
  if (!p || !canvasSize_) return;
  const CollageGeometry geometry(*p, *canvasSize_);
  const bool columns = axis == CollageCanvasLayout::Axis::Columns;
  const int count = columns ? p->gridCols : p->gridRows;
  QList<double> fractions = columns ? p->colFractions : p->rowFractions;
  if (fractions.size() != count) fractions = CollageProject::equalFractions(count);
  const double length = columns ? geometry.availableWidth() : geometry.availableHeight();
  const std::optional<QList<double>> moved = CollageCanvasLayout::dragDivider(fractions, index, delta, length);
  if (!moved) return;
  CollageProject::Changes changes{.modifiedAt = QDateTime::currentDateTime()};
  if (columns) {
    changes.colFractions = *moved;
  } else {
    changes.rowFractions = *moved;
  }
  service_->updateProject(p->copyWith(changes));
}

void CollageCanvas::moveCaption(const QString& id, QPointF delta) {
  const CollageProject* p = project();
  if (!p || !canvasSize_ || canvasSize_->isEmpty()) return;
  movingCx_ = std::clamp(movingCx_ + delta.x() / canvasSize_->width(), 0.0, 1.0);
  movingCy_ = std::clamp(movingCy_ + delta.y() / canvasSize_->height(), 0.0, 1.0);
  for (const CollageTextItem& caption : p->textItems) {
    if (caption.id == id) {
      service_->updateTextItem(caption.copyWith({.cx = movingCx_, .cy = movingCy_}));
      return;
    }
  }
}

void CollageCanvas::resizeCaption(const QString& id, double deltaY) {
  const CollageProject* p = project();
  if (!p || !canvasSize_ || canvasSize_->isEmpty()) return;
  resizingSize_ = std::clamp(resizingSize_ + deltaY / canvasSize_->height(), kMinCaptionSize, kMaxCaptionSize);
  for (const CollageTextItem& caption : p->textItems) {
    if (caption.id == id) {
      service_->updateTextItem(caption.copyWith({.fontSizeFrac = resizingSize_}));
      return;
    }
  }
}

void CollageCanvas::contextMenuEvent(QContextMenuEvent* event) {
  const std::optional<CollageCell> cell = cellAt(toCanvas(QPointF(event->pos())));
  if (!cell) {
    event->ignore();
    return;
  }
  event->accept();
  showContextMenu(event->globalPos(), *cell);
}

void CollageCanvas::showContextMenu(QPoint globalPos, CollageCell cell) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("collageCellMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* replaceAction = menu->addAction(loc::tr("החלף תמונה…"));
  replaceAction->setData(QStringLiteral("replace"));
  QAction* deleteAction = menu->addAction(loc::tr("מחק תמונה"));
  deleteAction->setData(QStringLiteral("delete"));
  // Nothing to delete in an empty cell.
  deleteAction->setEnabled(service_->hasPhotoAt(cell.row, cell.col));
  connect(replaceAction, &QAction::triggered, this, [this, cell] { replace(this, cell); });
  connect(deleteAction, &QAction::triggered, this, [this, cell] {
    service_->removePhotoFromCell(cell.row, cell.col);
    MessageBar::show(this, loc::tr("התמונה נמחקה"));
  });
  menu->popup(globalPos);
}

QCoro::Task<void> CollageCanvas::replace(QPointer<CollageCanvas> self, CollageCell cell) {
  QCoro::Task<CollageCellActions::Replaced> replacing =
      CollageCellActions::replacePhoto(self->service_, cell, self.data(), &self->readers_);
  const CollageCellActions::Replaced result = co_await replacing;
  if (!self) co_return;
  if (result == CollageCellActions::Replaced::Replaced) MessageBar::show(self, loc::tr("התמונה הוחלפה"));
  if (result == CollageCellActions::Replaced::Failed) MessageBar::show(self, loc::tr("שגיאה בהחלפת התמונה"));
}

// --- drag and drop ----------------------------------------------------------------

void CollageCanvas::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  dragOver_ = true;
  hoverCell_.reset();
  if (const CollageProject* p = project(); p && canvasSize_) {
    hoverCell_ = CollageCanvasLayout::nearestCell(*p, toCanvas(event->position()), *canvasSize_);
  }
  update();
}

void CollageCanvas::dragMoveEvent(QDragMoveEvent* event) {
  event->acceptProposedAction();
  if (const CollageProject* p = project(); p && canvasSize_) {
    const CollageCell cell = CollageCanvasLayout::nearestCell(*p, toCanvas(event->position()), *canvasSize_);
    if (hoverCell_ != cell) {
      hoverCell_ = cell;
      update();
    }
  }
}

void CollageCanvas::dragLeaveEvent(QDragLeaveEvent*) { clearDrag(); }

void CollageCanvas::clearDrag() {
  dragOver_ = false;
  hoverCell_.reset();
  update();
}

void CollageCanvas::dropEvent(QDropEvent* event) {
  const CollageProject* p = project();
  // Nothing to aim at before the first layout.
  if (!p || !canvasSize_) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const QStringList paths = DroppedFiles::acceptedPictures(DroppedFiles::localPaths(event->mimeData()));
  if (paths.isEmpty()) {
    clearDrag();
    return;
  }
  const QPointF at = toCanvas(event->position());
  const QRectF area(QPointF(0, 0), *canvasSize_);
  CollageCell target;
  if (hoverCell_) {
    target = *hoverCell_;
  } else if (std::isfinite(at.x()) && std::isfinite(at.y()) && area.contains(at)) {
    target = CollageCanvasLayout::nearestCell(*p, at, *canvasSize_);
  } else {
    target = CollageCanvasLayout::nearestCell(*p, area.center(), *canvasSize_);
  }
  const QString hover =
      hoverCell_ ? QStringLiteral("(%1, %2)").arg(hoverCell_->row).arg(hoverCell_->col) : QStringLiteral("none");
  AppConsole::print(QStringLiteral("DEBUG COLLAGE DROP: target=(%1, %2) at=(%3, %4) hover=%5")
                        .arg(target.row)
                        .arg(target.col)
                        .arg(at.x(), 0, 'f', 1)
                        .arg(at.y(), 0, 'f', 1)
                        .arg(hover));
  placeDrop(this, paths, target);
}

QCoro::Task<void> CollageCanvas::placeDrop(QPointer<CollageCanvas> self, QStringList paths, CollageCell target) {
  QCoro::Task<CollageCellActions::Dropped> placing = CollageCellActions::placeAtDrop(self->service_, paths, target);
  const CollageCellActions::Dropped dropped = co_await placing;
  if (!self) co_return;
  QStringList message;
  if (dropped.placed > 0 || dropped.unreadable == 0) message << loc::tr("התווספו {0} תמונות לקולאז׳", dropped.placed);
  if (dropped.unreadable > 0) message << loc::tr("קבצים שלא נקראו כתמונה ולא נוספו: {0}", dropped.unreadable);
  MessageBar::show(self, message.join(QStringLiteral(" • ")));
  self->clearDrag();
}
