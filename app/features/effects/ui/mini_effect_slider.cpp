/*
 * Shows one effect's value in a small bar and reports the user's changes to the owner. Dragging
 * the slider or clicking reset only calls onChanged_; value_ stays as it was until the owner
 * answers with setValue(). From there refresh() brings the name, slider, value text and reset
 * button in line with value_. The background is painted from the theme on each paint.
 */
#include "app/features/effects/ui/mini_effect_slider.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <cmath>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/ui/effect_slider.h"
#include "app/shared/app_icon.h"
#include "app/shared/elided_label.h"
#include "app/shared/value_slider.h"

namespace {

// std::llround has no defined result for NaN or infinity, so those become 0 here. Halves round
// away from zero: 0.5 gives 1 and -0.5 gives -1.
long long roundedOrZero(double v) { return std::isfinite(v) ? std::llround(v) : 0; }

// QString::number writes the minus sign itself, so only positive numbers need a sign added.
QString signedNumber(long long n) { return n > 0 ? QStringLiteral("+") + QString::number(n) : QString::number(n); }

}  // namespace

MiniEffectSlider::MiniEffectSlider(EffectType effect, double value, std::function<void(double)> onChanged,
                                   QWidget* parent)
    : QWidget(parent), effect_(effect), value_(value), onChanged_(std::move(onChanged)) {
  setFixedSize(kWidth, kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 6, 0);
  row->setSpacing(4);
  name_ = new ElidedLabel(QString(), this);
  QFont small = font();
  small.setPixelSize(11);
  name_->setFont(small);
  name_->setMinimumWidth(32);
  name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  row->addWidget(name_);
  slider_ = new ValueSlider(this);
  ValueSlider::Look look;
  look.trackHeight = 2;
  look.thumbRadius = 4;
  look.height = kHeight;
  slider_->setLook(look);
  slider_->setRange(EffectTypeExtension::minValue(effect), EffectTypeExtension::maxValue(effect), divisionsFor(effect));
  slider_->onChanged = [this](double v) {
    if (onChanged_) onChanged_(v);
  };
  row->addWidget(slider_, 1);
  valueText_ = new QLabel(this);
  valueText_->setFont(small);
  valueText_->setMinimumWidth(28);
  valueText_->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
  row->addWidget(valueText_);
  reset_ = new QToolButton(this);
  reset_->setAutoRaise(true);
  reset_->setFixedSize(16, 16);
  reset_->setIconSize(QSize(12, 12));
  reset_->setFocusPolicy(Qt::NoFocus);
  // Reset takes the same route as a drag, so the button stays visible until the owner passes the
  // default back through setValue().
  connect(reset_, &QToolButton::clicked, this, [this] {
    if (onChanged_) onChanged_(EffectTypeExtension::defaultValue(effect_));
  });
  row->addWidget(reset_);
  // Must come last, because refresh() uses all four child widgets.
  refresh();
}

std::optional<int> MiniEffectSlider::divisionsFor(EffectType effect) {
  switch (effect) {
    case EffectType::exposure: return 400;
    case EffectType::contrast: return 200;
    case EffectType::sharpness: return 100;
    default: return std::nullopt;
  }
}

QString MiniEffectSlider::compactDisplayValue(EffectType effect, double value) {
  switch (effect) {
    case EffectType::exposure: {
      const long long n = roundedOrZero(value);
      return n == 0 ? QStringLiteral("0") : signedNumber(n);
    }
    case EffectType::contrast: {
      const long long n = roundedOrZero(value * 100);
      return n == 0 ? QStringLiteral("0") : signedNumber(n) + QStringLiteral("%");
    }
    case EffectType::sharpness: {
      const long long n = roundedOrZero(value * 100);
      return n == 0 ? QStringLiteral("0") : QStringLiteral("+") + QString::number(n);
    }
    default: return EffectTypeExtension::getDisplayValue(effect, value);
  }
}

void MiniEffectSlider::setValue(double value) {
  // NaN never equals itself; without the second test a repeated NaN would refresh the bar each
  // time.
  if (value == value_ || (std::isnan(value) && std::isnan(value_))) return;
  value_ = value;
  refresh();
}

void MiniEffectSlider::refresh() {
  const QString name = EffectTypeExtension::displayName(effect_);
  name_->setText(name);
  name_->setLayoutDirection(AppLocale::direction());
  name_->setAlignment(Qt::AlignVCenter | (AppLocale::isEnglish() ? Qt::AlignLeft : Qt::AlignRight));
  slider_->setValue(value_);
  valueText_->setText(compactDisplayValue(effect_, value_));
  reset_->setToolTip(loc::tr("איפוס {0}", name));
  reset_->setIcon(appIcon("restart_alt", AppTheme::of(this).colors.onSurfaceVariant, 12));
  reset_->setVisible(EffectSlider::differsFromDefault(effect_, value_));
}

void MiniEffectSlider::paintEvent(QPaintEvent*) {
  const ColorScheme& c = AppTheme::of(this).colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppTheme::withOpacity(c.outline, 0.3), 0.5));
  p.setBrush(AppTheme::withOpacity(c.surface, 0.9));
  // The half-pixel inset keeps the outline inside the widget. The radius of 12 is half the bar's
  // height, which rounds the ends fully.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void MiniEffectSlider::changeEvent(QEvent* event) {
  // The name, its direction and the tooltip depend on the language, and the icon's colour is fixed
  // when it is made, so both events need a refresh.
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) refresh();
  QWidget::changeEvent(event);
}
