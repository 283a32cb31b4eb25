// The effects panel's border: its width applied while dragging and its colour swatches.
#include "app/features/effects/ui/effects_sidebar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "app/core/services/image_manager.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/ui/stroke_effect_slider.h"
#include "app/shared/elided_label.h"

namespace {

// A round colour button; the current colour has a primary ring.
class Swatch : public QAbstractButton {
 public:
  Swatch(unsigned int argb, QWidget* parent) : QAbstractButton(parent), argb_(argb) {
    setFixedSize(EffectsSidebar::kSwatchSize, EffectsSidebar::kSwatchSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // A click does not toggle the button itself; the ring moves when rebuildBorder() calls
    // setCurrent().
    setCheckable(false);
  }
  unsigned int argb() const { return argb_; }
  // Returning early spares a repaint on every rebuild that changes nothing. The class is local to
  // this file, so the dynamic property is how code holding a plain QAbstractButton can read the
  // state; until the first change it is unset, which reads as false.
  void setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    setProperty("current", current);
    update();
  }
  bool isCurrent() const { return current_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& c = AppTheme::of(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double border = current_ ? 2 : 1;
    p.setPen(QPen(current_ ? c.primary : AppTheme::withOpacity(c.outline, 0.5), border));
    p.setBrush(QColor::fromRgba(argb_));
    // A pen is centred on the outline, so the circle is inset by half its width. With a 2 pixel
    // ring in a 24 pixel button it spans 1 to 23, and the stroke just reaches the edges.
    p.drawEllipse(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2));
  }

 private:
  unsigned int argb_;
  bool current_ = false;
};

}  // namespace

QWidget* EffectsSidebar::buildStrokeColorRow() {
  // Created without a parent; adding it to the list's layout in build() gives it one.
  auto* box = new QWidget();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  strokeColorLabel_ = new ElidedLabel(QString(), box);
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::Medium);
  strokeColorLabel_->setFont(f);
  row->addWidget(strokeColorLabel_, 1);
  for (unsigned int argb : kSwatches) {
    auto* swatch = new Swatch(argb, box);
    // A double holds every 32-bit colour exactly, so the cast loses nothing.
    connect(swatch, &QAbstractButton::clicked, this,
            [this, argb] { handleEffectChanged(EffectType::strokeColor, static_cast<double>(argb)); });
    swatches_.append(swatch);
    row->addWidget(swatch);
  }
  return box;
}

void EffectsSidebar::rebuildBorder() {
  stroke_->setValue(currentEffectValue(EffectType::stroke));
  strokeColorLabel_->setText(EffectTypeExtension::displayName(EffectType::strokeColor));
  const unsigned int strokeColor = strokeColorShown();
  for (QAbstractButton* b : swatches_) {
    // The cast holds because buildStrokeColorRow() puts nothing but Swatch objects in the list. A
    // stored colour that is not offered leaves all swatches without a ring.
    auto* swatch = static_cast<Swatch*>(b);
    swatch->setCurrent(swatch->argb() == strokeColor);
  }
}

void EffectsSidebar::handleStrokeChanged(double value) {
  strokeValue_ = value;
  if (config_.selectedImageId) {
    if (effects_) effects_->applyEffectToImage(*config_.selectedImageId, EffectType::stroke, value);
    return;
  }
  // The callback reads strokeValue_ when it fires, so it writes the latest width. It checks the
  // services again because they may have gone during the wait.
  strokeTimer_.start(kStrokeDelayMs, [this] {
    if (!effects_ || !images_) return;
    const QList<ImageItem> photos = images_->images();
    if (!photos.isEmpty()) effects_->applyEffectToAllImages(photos, EffectType::stroke, strokeValue_);
  });
}

void EffectsSidebar::handleStrokeDragEnd() {
  // Stopped first, so the waiting apply does not repeat the write below. A selected id needs no
  // write here, as each change was already stored.
  strokeTimer_.stop();
  if (!config_.selectedImageId && effects_ && images_) {
    const QList<ImageItem> photos = images_->images();
    if (!photos.isEmpty()) effects_->applyEffectToAllImages(photos, EffectType::stroke, strokeValue_);
  }
  if (config_.visible) rebuild();
  effectsChanged();
}

unsigned int EffectsSidebar::strokeColorShown() const {
  double v = EffectTypeExtension::defaultValue(EffectType::strokeColor);
  if (effects_) {
    if (config_.selectedImageId) {
      v = effects_->getImageEffects(*config_.selectedImageId).getEffect(EffectType::strokeColor);
    } else if (images_ && !images_->images().isEmpty()) {
      // The first photo's colour, not the first that differs.
      v = effects_->getImageEffects(images_->images().first().id).getEffect(EffectType::strokeColor);
    }
  }
  // Converting NaN or infinity to an integer is undefined, hence the check. Colours go up to
  // 4294967295, beyond a signed 32-bit integer, hence long long. The mask also accepts a colour
  // stored as a negative number: -50384 and 4294916912 both give 0xFFFF3B30. Zero is shown as
  // white.
  const auto argb = std::isfinite(v) ? static_cast<long long>(v) : 0LL;
  return argb == 0 ? 0xFFFFFFFFu : static_cast<unsigned int>(argb & 0xFFFFFFFFLL);
}
