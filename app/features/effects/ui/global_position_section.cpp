/*
 * Turns pad drags and button clicks into photo offsets. Each input ends in
 * onGlobalPositionChanged, which clamps and stores the position for the current orientation,
 * redraws the controls and starts a short timer. When it fires, applyGlobalPositionToAll lets
 * GlobalPosition work out which photos move, writes those to the image manager and notifies the
 * owner. Switching orientation only changes which stored position is shown and edited.
 */
#include "app/features/effects/ui/global_position_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/localization/tr.h"
#include "app/core/services/image_manager.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/ui/position_pad.h"
#include "app/shared/app_icon.h"

namespace {

// The move buttons, left to right: right, up, centre, down, left.
constexpr const char* kMoveIcons[] = {"arrow_forward", "arrow_upward", "center_focus_strong", "arrow_downward",
                                      "arrow_back"};

}  // namespace

// Builds the controls without captions or colours, then runs both refreshes at the end, since they
// reach into the buttons, the pad and the hint and need them all to exist.
GlobalPositionSection::GlobalPositionSection(ImageManager* images, std::function<void()> onApplied, QWidget* parent)
    : QWidget(parent), images_(images), onApplied_(std::move(onApplied)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(6);
  titleIcon_ = new QLabel(this);
  titleIcon_->setFixedSize(16, 16);
  titleRow->addWidget(titleIcon_);
  title_ = new QLabel(this);
  title_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  title_->setWordWrap(true);  // the English title is wider than the column
  QFont titleFont = font();
  titleFont.setPixelSize(13);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  titleRow->addWidget(title_, 1);
  column->addLayout(titleRow);

  auto* targets = new QHBoxLayout();
  targets->setSpacing(8);
  portrait_ = new QPushButton(this);
  landscape_ = new QPushButton(this);
  for (QPushButton* b : {portrait_, landscape_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(16, 16));
    targets->addWidget(b, 1);
  }
  connect(portrait_, &QPushButton::clicked, this, [this] { setPosTarget(PosTarget::portrait); });
  connect(landscape_, &QPushButton::clicked, this, [this] { setPosTarget(PosTarget::landscape); });
  column->addLayout(targets);

  pad_ = new PositionPad(this);
  pad_->onPositionChanged = [this](double x, double y) { onGlobalPositionChanged(x, y); };
  column->addWidget(pad_, 0, Qt::AlignHCenter);

  auto* moves = new QHBoxLayout();
  moves->setSpacing(2);
  moves->addStretch(1);
  // Must stay in the order of kMoveIcons. The middle entry is never used as a step, because that
  // button recentres instead. Positive y is down, so the up button has a negative step.
  const QPointF deltas[] = {{kNudge, 0}, {0, -kNudge}, {0, 0}, {0, kNudge}, {-kNudge, 0}};
  for (int i = 0; i < 5; ++i) {
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setFixedSize(30, 30);
    b->setIconSize(QSize(18, 18));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    // Copied for the callback, as the array ends with the constructor.
    const QPointF delta = deltas[i];
    if (i == 2) {
      connect(b, &QToolButton::clicked, this, [this] { resetGlobalPosition(); });
    } else {
      connect(b, &QToolButton::clicked, this, [this, delta] { nudgeGlobalPosition(delta.x(), delta.y()); });
    }
    moves_.append(b);
    moves->addWidget(b);
  }
  moves->addStretch(1);
  column->addLayout(moves);

  hint_ = new QLabel(this);
  hint_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  hint_->setWordWrap(true);
  QFont hintFont = font();
  hintFont.setPixelSize(11);
  hint_->setFont(hintFont);
  column->addWidget(hint_);

  refreshTheme();
  refresh();
}

QPointF GlobalPositionSection::position(PosTarget target) const {
  return target == PosTarget::portrait ? portrait_xy_ : landscape_xy_;
}

// Both refreshes are needed: the first marks the chosen button, the second swaps the hint and
// moves the knob to the position remembered for this orientation.
void GlobalPositionSection::setPosTarget(PosTarget target) {
  if (target == target_) return;
  target_ = target;
  refreshTheme();
  refresh();
}

void GlobalPositionSection::onGlobalPositionChanged(double x, double y) {
  // Keeps the stored position within -1 to 1 on both axes. A nudge from 0.95 gives 1.03 and is
  // stored as 1, so repeated clicks at the edge do not build up a surplus that later has to be
  // undone.
  const QPointF p(std::clamp(x, -1.0, 1.0), std::clamp(y, -1.0, 1.0));
  (target_ == PosTarget::portrait ? portrait_xy_ : landscape_xy_) = p;
  // The knob follows at once, while the photos wait for the timer, so a quick drag does not
  // rewrite them at each step.
  refresh();
  timer_.start(kApplyDelayMs, [this] { applyGlobalPositionToAll(); });
}

// Steps from the stored position rather than from any photo's offset, so photos panned
// individually do not affect where the knob goes.
void GlobalPositionSection::nudgeGlobalPosition(double dx, double dy) {
  const QPointF p = position(target_);
  onGlobalPositionChanged(p.x() + dx, p.y() + dy);
}

// Takes the same path as a drag to the centre, so the photos are recentred too, unlike with
// resetPositions.
void GlobalPositionSection::resetGlobalPosition() { onGlobalPositionChanged(0, 0); }

void GlobalPositionSection::resetPositions() {
  portrait_xy_ = {};
  landscape_xy_ = {};
  refresh();
}

void GlobalPositionSection::cancelPending() { timer_.stop(); }

void GlobalPositionSection::applyGlobalPositionToAll() {
  // A direct call makes a waiting apply redundant, so it is dropped.
  timer_.stop();
  if (!images_) return;
  const QList<ImageItem> photos = images_->images();
  if (photos.isEmpty()) return;
  // The target and its position as they are now, not when the change was made.
  const QPointF p = position(target_);
  // Holds only the photos that really change. Those of the other orientation, or already in place,
  // are not written, and an empty result also skips the callback.
  const QList<ImageItem> moved = GlobalPosition::apply(photos, target_, p.x(), p.y());
  for (const ImageItem& photo : moved) images_->updateImage(photo);
  if (!moved.isEmpty() && onApplied_) onApplied_();
}

// Sets the translated texts and the knob for the current target. It also redraws the title icon,
// whose colour comes from the theme, which is why a palette change needs this as well as
// refreshTheme.
void GlobalPositionSection::refresh() {
  titleIcon_->setPixmap(appIcon("open_with", AppTheme::of(this).colors.onSurfaceVariant, 16)
                            .pixmap(16, 16));
  title_->setText(loc::tr("מיקום התמונה במגנט"));
  portrait_->setText(loc::tr("אורך"));
  landscape_->setText(loc::tr("רוחב"));
  for (QToolButton* b : moves_) b->setToolTip(loc::tr("הזזה"));
  // Replaces the general move text that the loop has just given the centring button.
  if (moves_.size() == 5) moves_[2]->setToolTip(loc::tr("מרכוז"));
  hint_->setText(target_ == PosTarget::portrait ? loc::tr("ההזזה משפיעה רק על תמונות לאורך (פורטרט)")
                                                : loc::tr("ההזזה משפיעה רק על תמונות לרוחב (לנדסקייפ)"));
  const QPointF p = position(target_);
  pad_->setPosition(p.x(), p.y());
}

// Colours the target buttons, arrows and hint from the current theme. The chosen target gets a
// tinted background, a 2 pixel border and bold text; the other is transparent with a 1 pixel faded
// outline. It depends on target_, so it must also run when the target changes.
void GlobalPositionSection::refreshTheme() {
  const ColorScheme& c = AppTheme::of(this).colors;
  auto style = [&](QPushButton* b, bool current, const char* icon) {
    const QColor fg = current ? c.primary : c.onSurfaceVariant;
    b->setIcon(appIcon(icon, fg, 16));
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4; border-radius: 8px;"
                       " padding: 4px 6px; min-height: 20px; font-size: 12px; font-weight: %5; }")
            .arg(current ? AppTheme::withOpacity(c.primary, 0.08).name(QColor::HexArgb) : QStringLiteral("transparent"),
                 fg.name(QColor::HexArgb), current ? QStringLiteral("2") : QStringLiteral("1"),
                 (current ? c.primary : AppTheme::withOpacity(c.outline, 0.4)).name(QColor::HexArgb),
                 current ? QStringLiteral("700") : QStringLiteral("400")));
  };
  style(portrait_, target_ == PosTarget::portrait, "crop_portrait");
  style(landscape_, target_ == PosTarget::landscape, "crop_landscape");
  // Buttons and icons are matched by index, so moves_ must not grow beyond kMoveIcons.
  for (int i = 0; i < moves_.size(); ++i) moves_[i]->setIcon(appIcon(kMoveIcons[i], c.onSurface, 18));
  hint_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::withOpacity(c.onSurface, 0.6).name(QColor::HexArgb)));
}

// A language change affects only texts, so the button styles are left alone; a palette change
// needs both refreshes. The event is then passed on so that QWidget does its own handling.
void GlobalPositionSection::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) refresh();
  if (event->type() == QEvent::PaletteChange) {
    refreshTheme();
    refresh();
  }
  QWidget::changeEvent(event);
}
