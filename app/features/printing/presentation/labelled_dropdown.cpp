#include "app/features/printing/presentation/labelled_dropdown.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/core/theme/app_theme.h"
#include "app/shared/wheel_safe_combo_box.h"

namespace {

// Draws its current entry cut with an ellipsis at the entry's end, in either
// direction; a plain combo box clips the text at its far side, which in a
// right-to-left panel cuts a Latin paper name at its start.
class EndElidingComboBox : public WheelSafeComboBox {
 public:
  using WheelSafeComboBox::WheelSafeComboBox;

  QString shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return shownText(option);
  }

  // The list shows every entry, in a popup of their height. Under the
  // theme's style sheet the popup's margins follow the field's padding, which
  // is a pixel less while the field has the focus: the popup came out short
  // of its rows, and a scroll arrow took the last one's place.
  void showPopup() override {
    WheelSafeComboBox::showPopup();
    QAbstractItemView* list = view();
    QWidget* popup = list->parentWidget();
    if (!popup || !popup->isVisible() || !popup->layout() || count() > maxVisibleItems()) return;
    popup->layout()->activate();  // its parts at their places now
    int rows = 0;
    for (int i = 0; i < count(); ++i) rows += list->sizeHintForRow(i);
    // The popup's scroll arrows are its children beside the list. Hidden
    // once the list is as high as its rows: hidden before, the list would
    // scroll a little, and show them again.
    QList<QWidget*> arrows;
    int arrowsHeight = 0;
    for (QWidget* child : popup->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child == list || child->isHidden()) continue;
      arrows << child;
      arrowsHeight += child->height();
    }
    const int missing = rows - list->viewport()->height() - arrowsHeight;
    if (missing != 0) popup->resize(popup->width(), popup->height() + missing);
    popup->layout()->activate();
    for (QWidget* arrow : arrows) arrow->hide();
    popup->layout()->activate();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText(option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
      if (shownText() == currentText()) {
        QToolTip::hideText();
      } else {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), currentText(), this);
      }
      return true;
    }
    return WheelSafeComboBox::event(event);
  }

 private:
  QString shownText(const QStyleOptionComboBox& option) const {
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (!option.currentIcon.isNull()) field.adjust(option.iconSize.width() + 4, 0, 0, 0);
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
  }
};

}  // namespace

LabelledDropdown::LabelledDropdown(const QString& caption, std::function<void(int)> onPicked, QWidget* parent)
    : QWidget(parent), onPicked_(std::move(onPicked)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  caption_ = new QLabel(caption, this);
  caption_->setFont(AppTheme::of(parent).text.labelSmall.font());
  column->addWidget(caption_);
  combo_ = new EndElidingComboBox(this);
  // Long entries are cut instead of widening the panel.
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_->setMinimumContentsLength(1);
  combo_->setMaxVisibleItems(10);
  column->addWidget(combo_);
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    {
      const QSignalBlocker blocker(combo_);
      combo_->setCurrentIndex(current_);  // the owner decides and passes the new entry back
    }
    if (onPicked_) onPicked_(index);
  });
}

void LabelledDropdown::setEntries(const QStringList& texts) {
  if (texts == texts_) return;
  texts_ = texts;
  const QSignalBlocker blocker(combo_);
  combo_->clear();
  combo_->addItems(texts);
  combo_->setCurrentIndex(current_ < texts.size() ? current_ : -1);
}

void LabelledDropdown::setCurrent(int index) {
  current_ = index;
  const QSignalBlocker blocker(combo_);
  combo_->setCurrentIndex(index);
}

QString LabelledDropdown::shownText() const { return static_cast<const EndElidingComboBox*>(combo_)->shownText(); }
