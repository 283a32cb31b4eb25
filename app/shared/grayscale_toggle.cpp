/*
 * Joins a translated label and a switch in one row. The switch holds the state, so value and
 * setValue go straight to it, and the change callback is handed to it as well. The untranslated
 * label text is kept so that it can be translated again when the language changes.
 */
#include "app/shared/grayscale_toggle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "app/core/localization/tr.h"
#include "app/shared/toggle_switch.h"

GrayscaleToggle::GrayscaleToggle(bool value, std::function<void(bool)> onChanged, QWidget* parent, QString label)
    : QWidget(parent), labelSource_(label.isEmpty() ? QStringLiteral("שחור לבן") : std::move(label)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  label_ = new QLabel(loc::tr(labelSource_), this);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  QFont labelFont = font();
  labelFont.setPixelSize(13);
  labelFont.setWeight(QFont::Medium);
  label_->setFont(labelFont);
  row->addWidget(label_, 1);
  switch_ = new ToggleSwitch(kSwitchScale, this);
  switch_->setChecked(value);
  // Set after setChecked, so applying the starting value cannot reach onChanged.
  switch_->onToggled = std::move(onChanged);
  row->addWidget(switch_);
}

void GrayscaleToggle::setValue(bool value) { switch_->setChecked(value); }

bool GrayscaleToggle::value() const { return switch_->isChecked(); }

void GrayscaleToggle::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) label_->setText(loc::tr(labelSource_));
  QWidget::changeEvent(event);
}
