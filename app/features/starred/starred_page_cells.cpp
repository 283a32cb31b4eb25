// The enlargements page's grid: making its cells, refreshing them and placing them in rows.
#include "app/features/starred/starred_page.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/core/localization/tr.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/starred/starred_page_look.h"

using starred_page_look::kRed;

// --- cells --------------------------------------------------------------------------

QSizeF StarredPage::cellSize(double windowWidth, double columns, const MagnetSizeModel& size, const ImageItem& photo) {
  // A column count below 1 is raised to 1, which keeps the division below valid.
  const int n = std::max(1, int(columns));
  // What remains of the window after the print panel, both outer margins and the gaps between
  // columns is shared equally. With a window of 1330, a panel of 300, a spacing of 10 and 4
  // columns: (1330 - 300 - 20 - 30) / 4 = 245.
  const double columnWidth = (windowWidth - kPrintPanelWidth - 2.0 * kSpacing - (n - 1) * double(kSpacing)) / n;
  const MagnetSizeModel shape = size.getForImageOrientation(photo.orientation == ImageOrientation::Landscape);
  // Width over height, so a 15 by 10 cm shape gives 1.5. A height of zero would divide by zero and
  // falls back to a square.
  const double aspect = shape.heightCm > 0 ? shape.widthCm / shape.heightCm : 1.0;
  return HomeImageGrid::cellSize(photo, std::max(1.0, columnWidth), aspect);
}

// Builds the widgets of one enlargement without placing them; layoutCells() does that. The picture
// and its badge are both children of the box, so deleting the box deletes them as well.
StarredPage::Cell StarredPage::makeCell(const ImageItem& shadow) {
  Cell cell;
  cell.box = new QWidget(content_);
  ImageGridItem::Callbacks callbacks;
  // Every callback finds the enlargement again by its id: the cell's copy may be old.
  const QString id = fromShadowId(shadow.id);
  callbacks.onImageUpdated = [this](const ImageItem& edited) { updateFraming(edited); };
  callbacks.onDuplicateCountChanged = [this, id](int count) { setDuplicateCount(id, count); };
  callbacks.onEffectsPressed = [this](const ImageItem& item) { openEffects(item); };
  callbacks.onStarToggled = [this](const ImageItem& item) {
    // The cell goes with the item: not from within its own click.
    QPointer<StarredPage> self(this);
    // A zero timer runs after the current click has been handled. By then the page may be gone,
    // hence the guarded pointer, and the item is captured by value because the cell's reference
    // would not last.
    QTimer::singleShot(0, this, [self, item] {
      if (self) self->toggleStar(item);
    });
  };
  cell.item = new ImageGridItem(shadow, std::move(callbacks), false, false, cell.box);
  cell.remove = new QPushButton(cell.box);
  cell.remove->setObjectName(QStringLiteral("removeBadge"));
  cell.remove->setCursor(Qt::PointingHandCursor);
  cell.remove->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                            "border-radius: 9px; padding: 2px 10px; font-size: 11px; "
                                            "font-weight: 600; }")
                                 .arg(QColor::fromRgba(kRed).name()));
  connect(cell.remove, &QPushButton::clicked, this, [this, id] {
    QPointer<StarredPage> self(this);
    QTimer::singleShot(0, this, [self, id] {
      if (!self) return;
      // The position is looked up when the timer fires, not when the badge is clicked: the list
      // may have changed in between, and a second queued click then finds nothing to remove.
      const int i = self->indexOf(id);
      if (i >= 0) self->removeStar(self->items_[i]);
    });
  });
  return cell;
}

// Brings the cells in line with items_: an unknown id gets a new cell, a known one is updated in
// place and keeps its widget, and cells whose item has gone are removed. Keys are shadow ids
// throughout.
void StarredPage::refreshCells() {
  QSet<QString> shown;
  for (const ImageItem& item : items_) {
    const ImageItem shadow = withShadowId(item);
    shown.insert(shadow.id);
    auto it = cells_.find(shadow.id);
    if (it == cells_.end()) {
      it = cells_.insert(shadow.id, makeCell(shadow));
    } else {
      it->item->setState(shadow, false, false);
    }
    it->remove->setText(loc::tr("הסר"));
  }
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (!shown.contains(it.key())) {
      // deleteLater() waits for the event loop, so the box is hidden first and does not linger on
      // screen over the new layout.
      it->box->hide();
      it->box->deleteLater();
      // erase() returns the next entry, which is why the iterator is advanced by hand in the other
      // branch alone.
      it = cells_.erase(it);
    } else {
      ++it;
    }
  }
  layoutCells();
}

// Places the cells from left to right in list order, wrapping by actual width, since cells may
// differ in size. It reads the cells without making them, so it can run again by itself for a new
// width.
void StarredPage::layoutCells() {
  const int width = scroll_->viewport()->width();
  const double windowWidth = window() ? window()->width() : this->width();
  // The size chosen on this page comes first, then the manager's current one, then the predefined
  // default when there is no manager.
  const MagnetSizeModel size =
      size_ ? *size_ : (magnetSizeManager_ ? magnetSizeManager_->currentSize() : PredefinedMagnetSizes::defaultSize());
  double x = kSpacing;
  int top = kSpacing;
  int rowHeight = 0;
  for (const ImageItem& item : items_) {
    const auto found = cells_.constFind(toShadowId(item.id));
    if (found == cells_.constEnd()) continue;  // made by the rebuild under way
    const Cell& cell = *found;
    const QSizeF s = cellSize(windowWidth, columns_, size, item);
    const int w = int(std::lround(s.width()));
    const int h = int(std::lround(s.height()));
    // The first cell of a row is exempt from wrapping; one wider than the viewport would otherwise
    // leave an empty row above it. With a width of 500, a spacing of 10 and cells of 235, the
    // second cell ends at 490 and stays, while the third would start at 500 and wraps.
    if (x > kSpacing && x + w > width - kSpacing) {
      x = kSpacing;
      top += rowHeight + kSpacing;
      rowHeight = 0;
    }
    // The rows fill from the page's leading edge: from the right in Hebrew.
    const int left = int(std::lround(x));
    // Right to left mirrors the position within the width: a cell of 235 at 10 in a width of 500
    // lands at 500 - 10 - 235 = 255.
    cell.box->setGeometry(isRightToLeft() ? width - left - w : left, top, w, h);
    cell.item->setGeometry(0, 0, w, h);
    const bool copiesRow = ImageGridItem::hasCopiesRow(item);
    // The copies row takes the bottom of the cell, so the badge is measured from the picture's
    // lower edge and does not cover the copies control.
    const int pictureBottom = copiesRow ? h - ImageGridItem::kCopiesRowHeight : h;
    const QSize badge = cell.remove->sizeHint();
    cell.remove->setGeometry(6, pictureBottom - badge.height() - 6, badge.width(),
                             badge.height());
    // The badge is out of the way while the picture is being edited, and is raised above the
    // picture otherwise.
    cell.remove->setVisible(!item.isEditMode);
    cell.remove->raise();
    // A child added to a parent that is already visible stays hidden until it is shown, so new
    // boxes need this.
    cell.box->show();
    x += w + kSpacing;
    rowHeight = std::max(rowHeight, h);
  }
  // top is where the last row begins, so its height and a closing margin are added. The scroll
  // area does not resize its content, so this fixed size decides how far the page scrolls.
  const int height = items_.isEmpty() ? 0 : top + rowHeight + kSpacing;
  content_->setFixedSize(width, height);
}

ImageGridItem* StarredPage::cellFor(const QString& id) const {
  // The id is brought to the stored form first and then to the shadow form, which is the form of
  // the keys in cells_.
  const auto it = cells_.find(toShadowId(fromShadowId(id)));
  return it == cells_.end() ? nullptr : it->item;
}

QPushButton* StarredPage::removeBadgeFor(const QString& id) const {
  const auto it = cells_.find(toShadowId(fromShadowId(id)));
  return it == cells_.end() ? nullptr : it->remove;
}
