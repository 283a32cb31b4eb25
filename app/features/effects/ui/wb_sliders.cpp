/*
 * Stacks a title and two gradient rows, one for temperature and one for tint. Each row receives
 * its callback at construction and reports straight to the owner. New values come back through
 * setValues(), which also makes the display texts, so this widget holds no values of its own.
 */
#include "app/features/effects/ui/wb_sliders.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/localization/tr.h"
#include "app/features/effects/models/effect_type.h"
#include "app/features/effects/ui/wb_slider_row.h"

WbSliders::WbSliders(double temperatureValue, double tintValue, std::function<void(double)> onTemperatureChanged,
                     std::function<void(double)> onTintChanged, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  title_ = new QLabel(loc::tr("איזון לבן (WB)"), this);
  title_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  QFont titleFont = font();
  titleFont.setPixelSize(12);
  titleFont.setBold(true);
  title_->setFont(titleFont);
  column->addWidget(title_);

  WbSliderRow::Params temperature;
  // Both row labels are fixed strings that do not pass through loc::tr, so a language change
  // leaves them as they are.
  temperature.label = QStringLiteral("Temp");
  temperature.value = temperatureValue;
  // Grey is the middle of the five colours, as the neutral value 0 is the middle of the default
  // range -1 to 1, which both rows keep.
  temperature.colors = {QColor(0xFF4A90D9), QColor(0xFF8AB4D9), QColor(0xFF9E9E9E), QColor(0xFFE8C07A),
                        QColor(0xFFE07820)};
  temperature.displayValue = EffectTypeExtension::getDisplayValue(EffectType::temperature, temperatureValue);
  temperature.onChanged = std::move(onTemperatureChanged);
  temperature.labelWidth = 34;
  temperature_ = new WbSliderRow(std::move(temperature), this);
  column->addWidget(temperature_);

  WbSliderRow::Params tint;
  tint.label = QStringLiteral("Tint");
  tint.value = tintValue;
  tint.colors = {QColor(0xFF3AA86C), QColor(0xFF82C89A), QColor(0xFF9E9E9E), QColor(0xFFD98AB4), QColor(0xFFBF3A7E)};
  tint.displayValue = EffectTypeExtension::getDisplayValue(EffectType::wbTint, tintValue);
  tint.onChanged = std::move(onTintChanged);
  tint.labelWidth = 34;
  tint_ = new WbSliderRow(std::move(tint), this);
  column->addWidget(tint_);
}

// Sets both rows without calling either callback, so the owner can use it while handling a change.
void WbSliders::setValues(double temperatureValue, double tintValue) {
  temperature_->setValue(temperatureValue,
                         EffectTypeExtension::getDisplayValue(EffectType::temperature, temperatureValue));
  tint_->setValue(tintValue, EffectTypeExtension::getDisplayValue(EffectType::wbTint, tintValue));
}

void WbSliders::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    title_->setText(loc::tr("איזון לבן (WB)"));
    // Passing the rows their own values back changes no value but makes the display texts again,
    // in case they depend on the language.
    setValues(temperature_->value(), tint_->value());
  }
  QWidget::changeEvent(event);
}
