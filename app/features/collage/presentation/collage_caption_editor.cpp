/*
 * Builds a column of controls for one caption and passes edits out through callbacks. User input
 * leaves as a change with a single field set, while showCaption brings the caption's values back
 * in and blocks the text and font signals so its own writes are not reported as edits. The font
 * list holds a default entry followed by families_, so list positions run one ahead of that list.
 * Visible texts are set in retranslate, which runs after construction, after each showCaption and
 * on palette or language changes.
 */
#include "app/features/collage/presentation/collage_caption_editor.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"
#include "app/features/collage/presentation/collage_swatch_row.h"
#include "app/shared/app_icon.h"
#include "app/shared/text_field_layout.h"
#include "app/shared/toggle_switch.h"
#include "app/shared/value_slider.h"
#include "app/shared/wheel_safe_combo_box.h"

namespace {

// Opaque ARGB values, handed to the swatch row in this order.
const QList<quint32> kCaptionColors{0xFFFFFFFF, 0xFF000000, 0xFFE53935, 0xFFFB8C00, 0xFFFDD835, 0xFF43A047,
                                    0xFF1E88E5, 0xFF8E24AA, 0xFFEC407A, 0xFF6D4C41, 0xFF00ACC1, 0xFFC0A062};

}  // namespace

// The callbacks are tested when a control fires, not here, so the owner may set them after
// construction or leave them empty.
CollageCaptionEditor::CollageCaptionEditor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("collageCaptionEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  contentLabel_ = new QLabel(this);
  content_ = new QPlainTextEdit(this);
  // Tab moves on to the next control instead of entering a tab character.
  content_->setTabChangesFocus(true);
  fitLines(content_, 2);
  connect(content_, &QPlainTextEdit::textChanged, this, [this] {
    if (onChange) onChange({.text = content_->toPlainText()});
  });
  column->addWidget(contentLabel_);
  column->addWidget(content_);

  fontLabel_ = new QLabel(this);
  font_ = new WheelSafeComboBox(this);
  font_->setObjectName(QStringLiteral("captionFontList"));
  font_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  font_->setMinimumContentsLength(8);
  // activated fires only on a user's choice, not when showCaption sets the index.
  connect(font_, &QComboBox::activated, this, [this](int index) {
    if (!onFontChosen) return;
    // Entry 0 is the default and gives no family; entry 3 gives families_[2].
    onFontChosen(index <= 0 ? std::nullopt : std::optional<QString>(families_.value(index - 1)));
  });
  column->addWidget(fontLabel_);
  column->addWidget(font_);

  auto* sizeRow = new QHBoxLayout();
  sizeLabel_ = new QLabel(this);
  size_ = new ValueSlider(this);
  size_->setRange(kMinSize, kMaxSize, std::nullopt);
  size_->onChanged = [this](double value) {
    if (onChange) onChange({.fontSizeFrac = value});
  };
  sizeRow->addWidget(sizeLabel_);
  sizeRow->addWidget(size_, 1);
  column->addLayout(sizeRow);

  auto* boldRow = new QHBoxLayout();
  boldLabel_ = new QLabel(this);
  bold_ = new ToggleSwitch(0.8, this);
  bold_->onToggled = [this](bool on) {
    if (onChange) onChange({.bold = on});
  };
  boldRow->addWidget(boldLabel_);
  boldRow->addStretch();
  boldRow->addWidget(bold_);
  column->addLayout(boldRow);

  colorLabel_ = new QLabel(this);
  colors_ = new CollageSwatchRow(kCaptionColors, this);
  colors_->onPicked = [this](quint32 argb) {
    if (onChange) onChange({.colorValue = argb});
  };
  column->addWidget(colorLabel_);
  column->addWidget(colors_);

  delete_ = new QPushButton(this);
  // Keeps Enter in a surrounding dialog from triggering the deletion.
  delete_->setAutoDefault(false);
  delete_->setProperty("variant", QStringLiteral("text"));
  connect(delete_, &QPushButton::clicked, this, [this] {
    if (onDelete) onDelete();
  });
  // Kept at the left edge in both directions.
  auto* deleteRow = new QHBoxLayout();
  deleteRow->setDirection(QBoxLayout::LeftToRight);
  deleteRow->addWidget(delete_);
  deleteRow->addStretch();
  column->addLayout(deleteRow);
  // Fills the labels left empty above. The font list has no entries yet, so its default entry is
  // named later, by showCaption.
  retranslate();
}

void CollageCaptionEditor::showCaption(const CollageTextItem& caption, const QStringList& families) {
  // Rewritten only when it differs, so that typing keeps its cursor.
  if (content_->toPlainText() != caption.text) {
    // Without the blocker setPlainText would emit textChanged and send the text back through
    // onChange.
    const QSignalBlocker blocker(content_);
    content_->setPlainText(caption.text);
    content_->moveCursor(QTextCursor::End);
  }
  // Refilled only when the fonts change. The count test covers the first call with an empty family
  // list, which equals the initial families_ but still needs the default entry.
  if (families != families_ || font_->count() == 0) {
    const QSignalBlocker blocker(font_);
    // Must change together with the entries, since the activated handler looks families up by
    // position.
    families_ = families;
    font_->clear();
    font_->addItem(QString());  // the default entry, named by retranslate
    const QIcon installed = appIcon("computer", AppTheme::of(this).colors.onSurfaceVariant, 16);
    for (const QString& family : families_) font_->addItem(installed, family);
  }
  {
    const QSignalBlocker blocker(font_);
    const qsizetype at = caption.fontFamily ? families_.indexOf(*caption.fontFamily) : -1;
    // A family found at 2 selects entry 3; one that is unset or not in the list shows the default
    // entry.
    font_->setCurrentIndex(at < 0 ? 0 : int(at) + 1);
  }
  size_->setValue(caption.fontSizeFrac);
  bold_->setChecked(caption.bold);
  colors_->setCurrent(caption.colorValue);
  // Names the default entry again, which a refill above leaves blank.
  retranslate();
}

void CollageCaptionEditor::retranslate() {
  const AppTheme& theme = AppTheme::of(this);
  followOwnTextDirection(content_);
  contentLabel_->setText(loc::tr("תוכן"));
  fontLabel_->setText(loc::tr("פונט"));
  if (font_->count() > 0) font_->setItemText(0, loc::tr("ברירת מחדל"));
  sizeLabel_->setText(loc::tr("גודל"));
  boldLabel_->setText(loc::tr("מודגש"));
  colorLabel_->setText(loc::tr("צבע"));
  delete_->setText(loc::tr("מחק כיתוב"));
  delete_->setIcon(appIcon("delete", theme.colors.error, 18));
  const QString red = QStringLiteral("color: %1;").arg(theme.colors.error.name());
  // Compared first so that an unchanged colour does not make Qt restyle the button on each call.
  if (delete_->styleSheet() != red) delete_->setStyleSheet(red);
}

// The delete icon and its red come from the theme, so a palette change needs the same refresh as a
// new language.
void CollageCaptionEditor::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) retranslate();
}
