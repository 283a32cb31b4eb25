// The collage canvas's pointer: presses, drags, wheel and pinch, and the edits they make to cells, dividers and captions.
#include "app/features/collage/presentation/collage_canvas.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <algorithm>

#include "app/core/localization/tr.h"
#include "app/features/collage/models/collage_geometry.h"
#include "app/features/collage/presentation/collage_photo_editing.h"
#include "app/features/collage/services/collage_service.h"
#include "app/shared/message_bar.h"

namespace {

// The wheel's scrolling in units, a notch being 100 and positive down and right.
QPointF wheelUnits(const QWheelEvent& event) {
  // Qt's deltas are positive up and left, hence the minus signs here and below. A device that
  // reports pixels has them used as they are, with no notch scaling.
  if (!event.pixelDelta().isNull()) return -QPointF(event.pixelDelta());
  // A standard notch is 120 in angleDelta, so one notch down, -120, comes out as +100 units.
  return -QPointF(event.angleDelta()) * CollagePhotoEditing::kUnitsPerNotch / 120.0;
}

}  // namespace

// Stores what lies under the pointer in press_, which the move and release handlers read to decide
// what the gesture does. press_ is cleared before the button test, so pressing another button
// during a left drag ends that drag.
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
      // While a resize is still marked as running, a press on a caption is dropped, so one caption
      // cannot be moved and resized at once.
      if (resizingCaption_) {
        press_ = {};
        break;
      }
      if (const CollageProject* proj = project()) {
        for (const CollageTextItem& caption : proj->textItems) {
          if (caption.id != hit.captionId) continue;
          // The centre is copied here because moveCaption adds each step to movingCx_ and
          // movingCy_, not to the stored caption. If the id is no longer in the project,
          // movingCaption_ is not set to it and the move handler's id check fails.
          movingCaption_ = caption.id;
          movingCx_ = caption.cx;
          movingCy_ = caption.cy;
        }
      }
      service_->setSelectedText(hit.captionId);
      break;
    case Press::CaptionResize:
      // A resize replaces a move: with movingCaption_ empty, and resizingCaption_ set below, the
      // move branch cannot run.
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
      // With Ctrl, Meta or Shift held no pan starts, but press_ stays a Cell press, so the release
      // can still count as a tap.
      const bool modified = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier);
      if (isEditing(hit.cell) && !modified && service_->hasPhotoAt(hit.cell.row, hit.cell.col)) {
        pointerPan_ = true;
        // Kept relative to the cell's corner, the same frame in which the move handler measures
        // its steps.
        lastPointer_ = p - cellRect(hit.cell).topLeft();
      }
      break;
    }
    default:
      break;
  }
}

// Without a button held this only tracks hover and cursor; with one held it feeds the step since
// the last move to whatever press_ names.
void CollageCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = toCanvas(event->position());
  if (event->buttons() == Qt::NoButton) {
    const Hit hit = hitAt(p);
    const bool onHandle = hit.kind == Press::ColumnHandle || hit.kind == Press::RowHandle;
    const std::optional<Hit> hover = onHandle ? std::optional<Hit>(hit) : std::nullopt;
    // Repaints only when the hovered divider changes, not on each move. The dereferences are
    // reached only when both optionals agree on having a value and hover has one.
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
  // The distance is scaled by zoom_ before it meets the drag threshold: 12 canvas units at zoom
  // 0.5 count as 6. Once set, the flag holds until the next press, so dragging away and back does
  // not end as a tap.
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
      // Checked on each move because editing may have ended, or the photo gone, since the press.
      if (!pointerPan_ || !editingCell_ || !service_->hasPhotoAt(editingCell_->row, editingCell_->col)) break;
      const QPointF local = p - cellRect(*editingCell_).topLeft();
      // With no earlier point the step is zero, so the photo does not jump.
      const QPointF step = local - lastPointer_.value_or(local);
      lastPointer_ = local;
      const CollagePhotoItem photo = *service_->getPhotoAt(editingCell_->row, editingCell_->col);
      // The step is added to the photo's present offset, read afresh each time, so changes made by
      // the wheel in between are kept.
      service_->updatePhotoTransform(editingCell_->row, editingCell_->col, {.offset = photo.offset + step});
      break;
    }
    default:
      break;
  }
}

// Ends the gesture and runs the actions that wait for a full click. State is reset before the
// button test, so releasing any button stops a drag; press_ is copied first because the click test
// still needs it.
void CollageCanvas::mouseReleaseEvent(QMouseEvent* event) {
  const Hit pressed = press_;
  const QPointF p = toCanvas(event->position());
  press_ = {};
  pointerPan_ = false;
  lastPointer_.reset();
  // On a release, buttons() no longer holds the button let go, so this is true once the last one
  // is up.
  if (event->buttons() == Qt::NoButton) {
    movingCaption_.reset();
    resizingCaption_.reset();
  }
  if (event->button() != Qt::LeftButton) return;
  const Hit released = hitAt(p);
  switch (pressed.kind) {
    case Press::Cell:
      // A tap needs the press and release in the same cell with no drag between. The Done and
      // delete buttons below ask only that both ends hit the same target.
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
    // The first click has already run as a tap. Clearing press_ keeps the release that follows
    // this event from tapping the cell again.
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
    // Left unaccepted, the event goes on to the parent widget.
    event->ignore();
    return;
  }
  event->accept();
  const CollagePhotoItem photo = *service_->getPhotoAt(cell->row, cell->col);
  const QRectF rect = cellRect(*cell);
  // The pointer is given relative to the cell's corner, matching the cell size passed along with
  // it.
  const CollagePhotoEditing::Wheel wheel{wheelUnits(*event), event->modifiers(), p - rect.topLeft()};
  const CollagePhotoEditing::Photo state{photo.scale, photo.rotation, photo.offset, photo.pixelSize()};
  service_->updatePhotoTransform(cell->row, cell->col, CollagePhotoEditing::wheel(wheel, state, rect.size()));
}

// Handles native trackpad gestures; all other events go to QWidget, which dispatches them to the
// handlers above.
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
      // The first zoom step over an editable photo fixes the starting scale and offset; later
      // steps are worked out from these, not from the last result.
      if (!pinching_) {
        // A pinch takes over from a pointer drag.
        pinching_ = true;
        pinchStartScale_ = photo.scale;
        pinchStartOffset_ = photo.offset;
        pinchFactor_ = 1;
        pointerPan_ = false;
        lastPointer_.reset();
      }
      // Each event carries only its own change, so they multiply up: two steps of 0.1 give 1.1 ×
      // 1.1 = 1.21.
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
  // Native gestures are accepted even when no photo was under them.
  event->accept();
  return true;
}

// --- actions ----------------------------------------------------------------------

void CollageCanvas::onCellTap(CollageCell cell) {
  // Selection happens for filled and empty cells alike; only the hint differs.
  service_->setSelectedCell(cell.row, cell.col);
  if (service_->hasPhotoAt(cell.row, cell.col)) {
    MessageBar::show(this, loc::tr("קליק ימני לאפשרויות • דאבל-קליק לעריכת זום/סיבוב • פתח \"אפקטים\" כדי לשנות פילטרים"));
  } else {
    MessageBar::show(this, loc::tr("הקלק \"הוסף תמונות\" בסרגל העליון"));
  }
}

// Keeps editingCell_ and the service's editing flag in step. Calling it for another cell while one
// is being edited moves editing there, since there is a single editingCell_.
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
  // A stored list that does not match the grid's count is replaced by equal shares, so the divider
  // index fits the list.
  if (fractions.size() != count) fractions = CollageProject::equalFractions(count);
  const double length = columns ? geometry.availableWidth() : geometry.availableHeight();
  const std::optional<QList<double>> moved = CollageCanvasLayout::dragDivider(fractions, index, delta, length);
  // No result means the divider did not move, and the project is left untouched.
  if (!moved) return;
  CollageProject::Changes changes{.modifiedAt = QDateTime::currentDateTime()};
  if (columns) {
    changes.colFractions = *moved;
  } else {
    changes.rowFractions = *moved;
  }
  service_->updateProject(p->copyWith(changes));
}

// Turns a step in canvas units into fractions of the canvas: 50 units on a 1000-wide canvas add
// 0.05 to movingCx_. The empty-size test also guards the divisions.
void CollageCanvas::moveCaption(const QString& id, QPointF delta) {
  const CollageProject* p = project();
  if (!p || !canvasSize_ || canvasSize_->isEmpty()) return;
  // The running value itself is clamped, so after pushing past an edge the caption turns back as
  // soon as the pointer does.
  movingCx_ = std::clamp(movingCx_ + delta.x() / canvasSize_->width(), 0.0, 1.0);
  movingCy_ = std::clamp(movingCy_ + delta.y() / canvasSize_->height(), 0.0, 1.0);
  for (const CollageTextItem& caption : p->textItems) {
    if (caption.id == id) {
      service_->updateTextItem(caption.copyWith({.cx = movingCx_, .cy = movingCy_}));
      // Returns straight after the update, so the loop does not go on over a list the update may
      // have replaced.
      return;
    }
  }
}

// Only vertical movement counts, and down enlarges: 40 units on an 800-high canvas add 0.05 to the
// size fraction, held within the two limits.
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
