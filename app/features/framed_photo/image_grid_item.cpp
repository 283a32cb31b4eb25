#include "app/features/framed_photo/image_grid_item.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/core/theme/app_theme.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/shared/app_icon.h"
#include "app/shared/cached_painting.h"
#include "app/shared/duplicate_controls.h"

namespace {

// A round button: an icon on a filled circle.
class RoundIconButton : public QAbstractButton {
 public:
  RoundIconButton(int size, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
  }

  void setLook(const char* icon, const QColor& background, const QColor& foreground) {
    icon_ = icon;
    background_ = background;
    foreground_ = foreground;
    update();
  }
  QColor background() const { return background_; }

 protected:
  // Every cell shows the same few looks: each is painted once and shared.
  void paintEvent(QPaintEvent*) override {
    const int state = isDown() ? 2 : underMouse() ? 1 : 0;
    const QString key = QStringLiteral("round-icon:%1:%2:%3:%4")
                            .arg(QLatin1String(icon_))
                            .arg(background_.rgba())
                            .arg(foreground_.rgba())
                            .arg(state);
    const QPixmap look = cachedPainting(*this, key, [this, state](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(background_);
      p.drawEllipse(QRectF(rect()));
      if (state > 0) {
        p.setBrush(QColor(255, 255, 255, state == 2 ? 60 : 30));
        p.drawEllipse(QRectF(rect()));
      }
      const double inset = width() * 0.2;
      paintAppIcon(p, icon_, QRectF(rect()).adjusted(inset, inset, -inset, -inset), foreground_);
    });
    QPainter(this).drawPixmap(0, 0, look);
  }

 private:
  const char* icon_ = "star";
  QColor background_;
  QColor foreground_;
};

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
  if (callbacks_.onDetectFaces) {
    face_ = new RoundIconButton(kButtonSize, this);
    connect(face_, &QAbstractButton::clicked, this, [this] { callbacks_.onDetectFaces(item_); });
  }
  effects_ = new RoundIconButton(kButtonSize, this);
  connect(effects_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.onEffectsPressed) callbacks_.onEffectsPressed(item_);
  });
  star_ = new RoundIconButton(kButtonSize - 2, this);
  connect(star_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.onStarToggled) callbacks_.onStarToggled(item_);
  });
  applyLooks();
  relayout();
}

void ImageGridItem::setState(const ImageItem& imageItem, bool isEffectsActive, bool isSelected) {
  // Rebuilds hand every cell its state again: one that did not change costs nothing.
  if (imageItem == item_ && isEffectsActive == effectsActive_ && isSelected == selected_) return;
  item_ = imageItem;
  effectsActive_ = isEffectsActive;
  selected_ = isSelected;
  framed_->setImageItem(item_);
  if (copies_) copies_->setImageItem(item_);
  applyLooks();
  relayout();
}

void ImageGridItem::applyLooks() {
  const AppTheme& theme = AppTheme::of(this);
  if (face_) {
    static_cast<RoundIconButton*>(face_)->setLook("face",
                                                  AppTheme::withOpacity(theme.colors.primary, 0.72), Qt::white);
  }
  static_cast<RoundIconButton*>(effects_)->setLook(
      "auto_awesome", effectsActive_ ? QColor::fromRgba(kEffectsActiveColor) : theme.colors.secondary,
      effectsActive_ ? QColor(Qt::white) : theme.colors.onSecondary);
  static_cast<RoundIconButton*>(star_)->setLook(
      item_.isStarred ? "star" : "star_border",
      item_.isStarred ? QColor::fromRgba(kStarredColor) : QColor::fromRgbF(0, 0, 0, 0.45f), Qt::white);
  if (selection_) selection_->update();
}

void ImageGridItem::relayout() {
  const bool edit = item_.isEditMode;
  const bool copiesRow = hasCopiesRow(item_);
  const QRect picture(0, 0, width(), copiesRow ? std::max(0, height() - kCopiesRowHeight) : height());
  framed_->setGeometry(picture);

  // The copies row and the selection frame are made when first shown: most
  // cells are never selected, and a cell in edit mode has no copies row.
  if (copiesRow && !copies_) {
    copies_ = new DuplicateControls(
        item_,
        [this](int count) {
          if (callbacks_.onDuplicateCountChanged) callbacks_.onDuplicateCountChanged(count);
        },
        0, this);
  }
  if (copies_) copies_->setVisible(copiesRow);
  if (copiesRow) {
    const QSize hint = copies_->sizeHint();
    const int w = std::min(width(), hint.width());
    copies_->setGeometry((width() - w) / 2, picture.bottom() + 1 + (kCopiesRowHeight - hint.height()) / 2, w,
                         hint.height());
  }

  // The action row keeps to the top right corner in both directions, in reading order.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int top = kActionMargin;
  const int right = picture.width() - kActionMargin;
  if (face_ && !rtl) {
    effects_->move(right - kButtonSize, top);
    face_->move(right - 2 * kButtonSize - kActionGap, top);
  } else if (face_) {
    face_->move(right - kButtonSize, top);
    effects_->move(right - 2 * kButtonSize - kActionGap, top);
  } else {
    effects_->move(right - kButtonSize, top);
  }
  star_->move(kStarMargin, kStarMargin);
  const bool showSelection = !edit && selected_;
  if (showSelection && !selection_) selection_ = new SelectionFrame(this);
  if (selection_) selection_->setGeometry(picture);

  if (face_) face_->setVisible(!edit);
  effects_->setVisible(!edit);
  star_->setVisible(!edit);
  if (selection_) selection_->setVisible(showSelection);
  // Above the framed cell; the frame above the buttons lets clicks through to them.
  if (face_) face_->raise();
  effects_->raise();
  star_->raise();
  if (selection_) selection_->raise();
}

void ImageGridItem::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void ImageGridItem::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLooks();
  if (event->type() == QEvent::LayoutDirectionChange) relayout();
  QWidget::changeEvent(event);
}
