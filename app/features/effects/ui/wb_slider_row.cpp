/*
 * Builds a labelled gradient slider row whose state lives in params_. The slider and the reset
 * button only report through params_.onChanged; the stored value changes when the owner calls
 * setValue(), and refresh() then updates the slider, text and reset icon.
 */
#include "app/features/effects/ui/wb_slider_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <cmath>

#include "app/core/theme/app_theme.h"
#include "app/shared/app_icon.h"
#include "app/shared/value_slider.h"

WbSliderRow::WbSliderRow(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  label_ = new QLabel(params_.label, this);
  QFont labelFont = font();
  labelFont.setPixelSize(11);
  labelFont.setWeight(QFont::DemiBold);
  label_->setFont(labelFont);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  // Measures the text with the label's font, so it must follow setFont().
  fitLabel();
  row->addWidget(label_);

  slider_ = new ValueSlider(this);
  ValueSlider::Look look;
  look.track = ValueSlider::Track::Gradient;
  look.trackHeight = 6;
  look.thumbRadius = 7;
  look.whiteThumb = true;
  look.gradient = params_.colors;
  look.height = kSliderHeight;
  slider_->setLook(look);
  slider_->setRange(params_.min, params_.max, kDivisions);
  slider_->onChanged = [this](double v) {
    if (params_.onChanged) params_.onChanged(v);
  };
  row->addWidget(slider_, 1);

  valueText_ = new QLabel(this);
  QFont valueFont = font();
  valueFont.setPixelSize(11);
  valueFont.setStyleHint(QFont::Monospace);
  valueText_->setFont(valueFont);
  valueText_->setFixedWidth(kValueWidth);
  valueText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(valueText_);

  // The slot keeps its width when the icon is hidden, so rows stay aligned.
  auto* slot = new QWidget(this);
  slot->setFixedSize(kResetSlot, kResetSlot);
  reset_ = new QToolButton(slot);
  reset_->setAutoRaise(true);
  // The button is placed by hand, without a layout: 2 + 20 + 2 fills the 24 pixel slot and centres
  // it.
  reset_->setGeometry(2, 2, 20, 20);
  reset_->setIconSize(QSize(14, 14));
  reset_->setFocusPolicy(Qt::NoFocus);
  reset_->setCursor(Qt::PointingHandCursor);
  // Sends the neutral value as if it had been dragged to; the icon hides once the owner passes
  // that value back.
  connect(reset_, &QToolButton::clicked, this, [this] {
    if (params_.onChanged) params_.onChanged(params_.neutral);
  });
  row->addWidget(slot);
  refresh();
}

// The caller supplies the text, since the row does not know how its value is formatted. No
// callback is made, so this can be called from within onChanged.
void WbSliderRow::setValue(double value, const QString& displayValue) {
  params_.value = value;
  params_.displayValue = displayValue;
  refresh();
}

void WbSliderRow::setLabel(const QString& label) {
  params_.label = label;
  label_->setText(label);
  fitLabel();
}

void WbSliderRow::fitLabel() {
  // The given width, or wider when a translated label needs it.
  const int given = static_cast<int>(std::lround(params_.labelWidth));
  // With a given width of 34, a label measuring 40 gets 42, and one measuring 25 keeps 34.
  label_->setFixedWidth(std::max(given, label_->fontMetrics().horizontalAdvance(params_.label) + 2));
}

void WbSliderRow::refresh() {
  slider_->setValue(params_.value);
  valueText_->setText(params_.displayValue);
  reset_->setIcon(appIcon("refresh", AppTheme::of(this).colors.onSurfaceVariant, 14));
  // The comparison is exact, so even 0.001 away from neutral shows the icon.
  reset_->setVisible(!(params_.value == params_.neutral));
}

void WbSliderRow::changeEvent(QEvent* event) {
  // The icon's colour is fixed when it is made, so a new palette needs a new icon.
  if (event->type() == QEvent::PaletteChange) refresh();
  QWidget::changeEvent(event);
}
