#include "app/features/framed_photo/image_grid_item.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "app/core/theme/app_theme.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/shared/app_icon.h"
#include "app/shared/cached_painting.h"
#include "app/shared/duplicate_controls.h"

namespace {

// The selection frame: a primary border with a soft glow inside it. Every
// click passes through it.
class SelectionFrame : public QWidget {
 public:
  explicit SelectionFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QColor primary = AppTheme::of(this).colors.primary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const double w = ImageGridItem::kSelectionWidth;
    // The glow: the primary colour at 55 %, fading over 8 pixels.
    for (int i = 8; i >= 1; --i) {
      QColor glow = primary;
      glow.setAlphaF(static_cast<float>(0.55 * (1.0 - i / 9.0) * 0.35));
      p.setPen(QPen(glow, 1.0));
      const double d = w + i - 0.5;
      p.drawRoundedRect(QRectF(rect()).adjusted(d, d, -d, -d), 4, 4);
    }
    p.setPen(QPen(primary, w));
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 4, 4);
  }
};

}  // namespace

// The round buttons over the photo: an icon on a filled circle each. The
// widget's mask is the buttons' squares, so every other click reaches the photo.
class ImageGridItem::ActionButtons : public QWidget {
 public:
  struct Button {
    Action action;
    QRect rect;
    const char* icon;
    QColor background;
    QColor foreground;
    bool operator==(const Button&) const = default;
  };

  explicit ActionButtons(ImageGridItem* item) : QWidget(item), item_(item) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);  // the hover look
  }

  const QList<Button>& buttons() const { return buttons_; }

  void setButtons(const QList<Button>& buttons) {
    if (buttons == buttons_) return;
    QRegion region;
    for (const Button& b : buttons) region += b.rect;
    if (region != mask()) setMask(region);
    // A new look under the pointer (the star just pressed) keeps its hover.
    if (buttons.size() != buttons_.size()) pressed_ = -1;
    buttons_ = buttons;
    hovered_ = underMouse() ? indexAt(mapFromGlobal(QCursor::pos())) : -1;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (int i = 0; i < int(buttons_.size()); ++i) {
      const Button& b = buttons_[i];
      const int state = pressed_ == i && hovered_ == i ? 2 : hovered_ == i && pressed_ < 0 ? 1 : 0;
      // Every cell shows the same few looks: each is painted once and shared.
      const QString key = QStringLiteral("round-icon:%1:%2:%3:%4")
                              .arg(QLatin1String(b.icon))
                              .arg(b.background.rgba())
                              .arg(b.foreground.rgba())
                              .arg(state);
      painter.drawPixmap(b.rect.topLeft(), cachedPainting(*this, b.rect.size(), key, [&](QPainter& p) {
                           const QRectF box(QPointF(0, 0), QSizeF(b.rect.size()));
                           p.setRenderHint(QPainter::Antialiasing);
                           p.setPen(Qt::NoPen);
                           p.setBrush(b.background);
                           p.drawEllipse(box);
                           if (state > 0) {
                             p.setBrush(QColor(255, 255, 255, state == 2 ? 60 : 30));
                             p.drawEllipse(box);
                           }
                           const double inset = box.width() * 0.2;
                           paintAppIcon(p, b.icon, box.adjusted(inset, inset, -inset, -inset), b.foreground);
                         }));
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    const int i = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || i < 0) {
      event->ignore();
      return;
    }
    pressed_ = i;
    update(buttons_[i].rect);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    setHovered(indexAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (pressed_ < 0 || event->button() != Qt::LeftButton) {
      event->ignore();
      return;
    }
    const int i = std::exchange(pressed_, -1);
    update(buttons_[i].rect);
    // As a button: the press counts when it is let go over the same button.
    if (indexAt(event->position().toPoint()) == i) item_->onAction(buttons_[i].action);
  }
  void leaveEvent(QEvent* event) override {
    setHovered(-1);
    QWidget::leaveEvent(event);
  }

 private:
  int indexAt(QPoint pos) const {
    for (int i = 0; i < int(buttons_.size()); ++i)
      if (buttons_[i].rect.contains(pos)) return i;
    return -1;
  }
  void setHovered(int i) {
    if (i == hovered_) return;
    if (hovered_ >= 0) update(buttons_[hovered_].rect);
    if (i >= 0) update(buttons_[i].rect);
    hovered_ = i;
  }

  ImageGridItem* item_;
  QList<Button> buttons_;
  int hovered_ = -1;
  int pressed_ = -1;
};

ImageGridItem::ImageGridItem(const ImageItem& imageItem, Callbacks callbacks, bool isEffectsActive, bool isSelected,
                             QWidget* parent)
    : QWidget(parent),
      item_(imageItem),
      callbacks_(std::move(callbacks)),
      effectsActive_(isEffectsActive),
      selected_(isSelected) {
  framed_ = new InteractiveFramedImage(
      item_,
      [this](const ImageItem& updated) {
        if (callbacks_.onImageUpdated) callbacks_.onImageUpdated(updated);
      },
      [this] {
        if (callbacks_.onTap) callbacks_.onTap();
      },
      std::nullopt, this);
  actions_ = new ActionButtons(this);
  relayout();
}

void ImageGridItem::onAction(Action action) {
  switch (action) {
    case Action::Star:
      if (callbacks_.onStarToggled) callbacks_.onStarToggled(item_);
      break;
    case Action::Face:
      if (callbacks_.onDetectFaces) callbacks_.onDetectFaces(item_);
      break;
    case Action::Effects:
      if (callbacks_.onEffectsPressed) callbacks_.onEffectsPressed(item_);
      break;
  }
}

QRect ImageGridItem::actionRect(Action action) const {
  if (actions_->isHidden()) return {};
  for (const ActionButtons::Button& b : actions_->buttons())
    if (b.action == action) return b.rect.translated(actions_->pos());
  return {};
}

QWidget* ImageGridItem::actionButtons() const { return actions_; }

void ImageGridItem::setState(const ImageItem& imageItem, bool isEffectsActive, bool isSelected) {
  // Rebuilds hand every cell its state again: one that did not change costs nothing.
  if (imageItem == item_ && isEffectsActive == effectsActive_ && isSelected == selected_) return;
  item_ = imageItem;
  effectsActive_ = isEffectsActive;
  selected_ = isSelected;
  framed_->setImageItem(item_);
  if (copies_) copies_->setImageItem(item_);
  relayout();
  if (selection_) selection_->update();
}

void ImageGridItem::relayout() {
  const bool edit = item_.isEditMode;
  const bool copiesRow = hasCopiesRow(item_);
  const QRect picture(0, 0, width(), copiesRow ? std::max(0, height() - kCopiesRowHeight) : height());
  framed_->setGeometry(picture);

  // The copies row and the selection frame are made when first shown: most
  // cells are never selected, and a cell in edit mode has no copies row.
  if (copiesRow) {
    makeCopiesRow();
    const QSize hint = copies_->sizeHint();
    const int w = std::min(width(), hint.width());
    copies_->setGeometry((width() - w) / 2, picture.bottom() + 1 + (kCopiesRowHeight - hint.height()) / 2, w,
                         hint.height());
  }
  // Placed before it shows: a widget shown unsized is sized to its hint first.
  if (copies_) copies_->setVisible(copiesRow);

  const bool showSelection = !edit && selected_;
  if (showSelection && !selection_) selection_ = new SelectionFrame(this);
  if (selection_) selection_->setGeometry(picture);
  if (selection_) selection_->setVisible(showSelection);

  actions_->setGeometry(picture);
  placeActions();
  // Above the framed cell; the frame above the buttons lets clicks through to them.
  actions_->raise();
  if (selection_) selection_->raise();
}

void ImageGridItem::makeCopiesRow() {
  if (copies_) return;
  copies_ = new DuplicateControls(
      item_,
      [this](int count) {
        if (callbacks_.onDuplicateCountChanged) callbacks_.onDuplicateCountChanged(count);
      },
      0, this);
}

void ImageGridItem::prepare() {
  if (!copies_) {
    makeCopiesRow();
    copies_->hide();
  }
  ensurePolished();
}

void ImageGridItem::placeActions() {
  if (item_.isEditMode) {
    actions_->hide();  // every gesture goes to the framing
    return;
  }
  const AppTheme& theme = AppTheme::of(this);
  QList<ActionButtons::Button> buttons;
  buttons.append({Action::Star, QRect(kStarMargin, kStarMargin, kButtonSize - 2, kButtonSize - 2),
                  item_.isStarred ? "star" : "star_border",
                  item_.isStarred ? QColor::fromRgba(kStarredColor) : QColor::fromRgbF(0, 0, 0, 0.45f), Qt::white});
  // The action row keeps to the top right corner in both directions, in reading order:
  // in the right-to-left interface the face button reads first, so it is the rightmost.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int right = actions_->width() - kActionMargin;
  const QRect outer(right - kButtonSize, kActionMargin, kButtonSize, kButtonSize);
  const QRect inner = outer.translated(-kButtonSize - kActionGap, 0);
  const bool faces = bool(callbacks_.onDetectFaces);
  buttons.append({Action::Effects, faces && rtl ? inner : outer, "auto_awesome",
                  effectsActive_ ? QColor::fromRgba(kEffectsActiveColor) : theme.colors.secondary,
                  effectsActive_ ? QColor(Qt::white) : theme.colors.onSecondary});
  if (faces) {
    buttons.append(
        {Action::Face, rtl ? outer : inner, "face", AppTheme::withOpacity(theme.colors.primary, 0.72), Qt::white});
  }
  actions_->setButtons(buttons);
  actions_->show();
}

void ImageGridItem::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void ImageGridItem::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    placeActions();
    if (selection_) selection_->update();
  }
  if (event->type() == QEvent::LayoutDirectionChange) relayout();
  QWidget::changeEvent(event);
}
