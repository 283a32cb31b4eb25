/*
 * Lets the user pick a magnet size from a list or define a new one in a form, both being pages of
 * one frameless window. build() creates the widgets once; from then on handlers change formMode_
 * or selected_ and call rebuild(), which brings the texts, the visible page, the rows and the
 * window size in line with them. Selecting a row stays inside the dialog until confirm() passes
 * the size to the manager and the callback. Adding or deleting a custom size reaches the manager
 * at once, so cancelling the dialog afterwards does not undo it.
 */
#include "app/features/magnet/magnet_size_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/shared/app_dialog.h"
#include "app/shared/app_icon.h"
#include "app/shared/message_bar.h"

namespace {

constexpr int kPadding = 20;
constexpr int kIconSize = 20;

// The pixmap is rendered at the parent's pixel ratio as it is now, while the label keeps the
// logical size, so the icon stays sharp on scaled screens.
QLabel* iconLabel(const char* icon, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(appIcon(icon, color, size).pixmap(QSize(size, size), parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

// One size of the list: a radio button, the label and, for a custom size, a
// delete button. The row of the selected size is highlighted.
class SizeRow : public QWidget {
 public:
  // An empty onDelete means a row without a delete button; rebuildRows() passes one for custom
  // sizes.
  SizeRow(const MagnetSizeModel& size, bool selected, std::function<void()> onSelect,
          std::function<void()> onDelete, QWidget* parent)
      : QWidget(parent), selected_(selected), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("sizeRow:") + size.id);
    setCursor(Qt::PointingHandCursor);
    const AppTheme& theme = AppTheme::of(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    radio_ = new QRadioButton(this);
    // A checked button that is auto-exclusive refuses setChecked(false), and the click handler
    // below needs that call to work on rows that are not selected.
    radio_->setAutoExclusive(false);
    radio_->setChecked(selected);
    QObject::connect(radio_, &QRadioButton::clicked, this, [this] {
      // The click has already toggled the button, so it is put back to the state of the row. The
      // mark moves when the rows are rebuilt for the new selection, and clicking the selected row
      // does not clear it.
      radio_->setChecked(selected_);
      onSelect_();
    });
    row->addWidget(radio_);
    // A label such as 7.5x10 ס״מ opens with Latin letters and would be laid out
    // left to right; the mark keeps it a right-to-left line in Hebrew.
    QString text = MagnetSizeDialog::rowLabel(size);
    if (parent->layoutDirection() == Qt::RightToLeft) text.prepend(QChar(0x200F));
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("sizeLabel"));
    QFont font = theme.text.bodyLarge.font();
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    row->addWidget(label, 1);
    if (onDelete) {
      auto* remove = new QToolButton(this);
      // deleteButton() finds the button by this name, so the two strings must stay alike.
      remove->setObjectName(QStringLiteral("deleteSize:") + size.id);
      remove->setIcon(appIcon("delete", theme.colors.error, kIconSize));
      remove->setIconSize(QSize(kIconSize, kIconSize));
      remove->setAutoRaise(true);
      remove->setCursor(Qt::PointingHandCursor);
      remove->setToolTip(loc::tr("מחק מידות מותאמות"));
      QObject::connect(remove, &QToolButton::clicked, this, std::move(onDelete));
      row->addWidget(remove);
    }
  }

 protected:
  // Selects on press, not on release. The text label leaves mouse presses unhandled, so a press on
  // it arrives here too; the radio and delete buttons take their own. Accepting the event stops it
  // from travelling on to the parents, whichever button was pressed.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) onSelect_();
    event->accept();
  }
  void paintEvent(QPaintEvent*) override {
    const AppTheme& theme = AppTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = selected_ ? 2.0 : 1.0;
    // A pen is centred on its path, so the outline is moved in by half its width: 1 pixel for the
    // 2-pixel pen and 0.5 for the 1-pixel one. Without this the outer half would be cut off at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    QPainterPath shape;
    shape.addRoundedRect(r, 10, 10);
    if (selected_) p.fillPath(shape, AppTheme::withOpacity(theme.colors.primary, 0.08));
    p.setPen(QPen(selected_ ? theme.colors.primary : AppTheme::withOpacity(theme.colors.outline, 0.3), w));
    p.drawPath(shape);
  }

 private:
  // Fixed for the life of the row: a change of selection replaces the rows instead of updating
  // them.
  bool selected_;
  std::function<void()> onSelect_;
  QRadioButton* radio_;
};

// Starts hidden, so it takes no room in the form until setFieldError() gives it a text.
QLabel* errorLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  label->hide();
  return label;
}

}  // namespace

MagnetSizeDialog::MagnetSizeDialog(Options options, QWidget* parent, MagnetSizeManager* manager)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      options_(std::move(options)),
      manager_(manager ? manager : ServiceLocator::tryGet<MagnetSizeManager>()) {
  setAttribute(Qt::WA_TranslucentBackground);
  setModal(true);
  setLayoutDirection(AppLocale::direction());
  // The starting selection is the caller's size, else the manager's current one, else the
  // predefined default, so the dialog also opens without a manager.
  if (options_.initialSize) {
    selected_ = *options_.initialSize;
  } else if (MagnetSizeManager* m = this->manager()) {
    selected_ = m->currentSize();
  } else {
    selected_ = PredefinedMagnetSizes::defaultSize();
  }
  // rebuild() uses the widgets that build() creates and compares the rows with selected_, so both
  // must be in place before it runs.
  build();
  rebuild();
}

// Returns at once, with the dialog shown. The dialog deletes itself when closed, so a caller that
// keeps the pointer must expect it to go stale.
MagnetSizeDialog* MagnetSizeDialog::open(QWidget* parent, Options options) {
  auto* dialog = new MagnetSizeDialog(std::move(options), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The qualified name is needed because this class's own open() hides the one of QDialog.
  dialog->QDialog::open();
  return dialog;
}

MagnetSizeManager* MagnetSizeDialog::manager() const { return manager_.data(); }

// Sets up structure, fonts and colours but hardly any text: the wording comes from retranslate(),
// so a language change needs no new widgets. It must run once, as it installs the dialog's layout.
void MagnetSizeDialog::build() {
  const AppTheme& theme = AppTheme::of(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header: the coloured band with the crop mark, the title and, in form mode,
  // the subtitle and the way back to the list.
  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("magnetSizeHeader"));
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(kPadding, 16, kPadding, 16);
  headerRow->setSpacing(12);
  headerRow->addWidget(iconLabel("crop", theme.colors.onPrimary, 24, this), 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  title_ = new QLabel(header_);
  title_->setFont(theme.text.titleLarge.font());
  subtitle_ = new QLabel(header_);
  subtitle_->setFont(theme.text.bodySmall.font());
  for (QLabel* label : {title_, subtitle_}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme.colors.onPrimary);
    label->setPalette(palette);
  }
  titles->addWidget(title_);
  titles->addWidget(subtitle_);
  headerRow->addLayout(titles, 1);
  auto* back = new QToolButton(header_);
  back->setObjectName(QStringLiteral("backToList"));
  back->setAutoRaise(true);
  back->setIconSize(QSize(24, 24));
  back->setCursor(Qt::PointingHandCursor);
  connect(back, &QToolButton::clicked, this, &MagnetSizeDialog::leaveFormMode);
  back_ = back;
  headerRow->addWidget(back_, 0, Qt::AlignVCenter);
  column->addWidget(header_);

  // Body: the list of sizes or the form, scrolling when too high.
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the background drawn in paintEvent() show through the scroll area.
  scroll_->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget(scroll_);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(kPadding, kPadding, kPadding, kPadding);

  listPage_ = new QWidget(body);
  auto* listColumn = new QVBoxLayout(listPage_);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(8);
  rowsColumn_ = new QVBoxLayout();
  rowsColumn_->setSpacing(8);
  listColumn->addLayout(rowsColumn_);
  listColumn->addSpacing(8);
  // The plus and the text are laid out by the button's own row: a push button's
  // icon and text drift apart under the style sheet in right-to-left layouts.
  add_ = new QPushButton(listPage_);
  add_->setObjectName(QStringLiteral("defineNewSize"));
  add_->setProperty("variant", "outlined");
  auto* addRow = new QHBoxLayout(add_);
  addRow->setContentsMargins(12, 0, 12, 0);
  addRow->setSpacing(8);
  addRow->addStretch(1);
  QLabel* plus = iconLabel("add", theme.colors.primary, 18, add_);
  addText_ = new QLabel(add_);
  QPalette addPalette = addText_->palette();
  addPalette.setColor(QPalette::WindowText, theme.colors.primary);
  addText_->setPalette(addPalette);
  QFont addFont = addText_->font();
  addFont.setWeight(QFont::Medium);
  addText_->setFont(addFont);
  for (QLabel* part : {plus, addText_}) {
    // The two labels lie on top of the button, so mouse events have to pass through them to reach
    // it.
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    addRow->addWidget(part, 0, Qt::AlignVCenter);
  }
  addRow->addStretch(1);
  add_->setMinimumHeight(42);
  connect(add_, &QPushButton::clicked, this, &MagnetSizeDialog::enterFormMode);
  listColumn->addWidget(add_);
  bodyColumn->addWidget(listPage_);

  formPage_ = new QWidget(body);
  auto* form = new QVBoxLayout(formPage_);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(6);
  // Fills in the three member pointers through its reference parameters and returns the box for
  // the caller to place. The error label sits below its field, so a message pushes the rest of the
  // form down.
  auto makeField = [&](QLabel*& label, QLineEdit*& field, QLabel*& error, const char* name) {
    auto* box = new QVBoxLayout();
    box->setSpacing(4);
    label = new QLabel(formPage_);
    field = new QLineEdit(formPage_);
    field->setObjectName(QString::fromLatin1(name));
    error = errorLabel(formPage_);
    QPalette palette = error->palette();
    palette.setColor(QPalette::WindowText, theme.colors.error);
    error->setPalette(palette);
    error->setFont(theme.text.bodySmall.font());
    box->addWidget(label);
    box->addWidget(field);
    box->addWidget(error);
    return box;
  };
  form->addLayout(makeField(nameLabel_, name_, nameError_, "nameField"));
  auto* sides = new QHBoxLayout();
  sides->setSpacing(12);
  // Width first, in reading order.
  sides->addLayout(makeField(widthLabel_, width_, widthError_, "widthField"), 1);
  sides->addLayout(makeField(heightLabel_, height_, heightError_, "heightField"), 1);
  form->addSpacing(6);
  form->addLayout(sides);
  for (QLineEdit* side : {width_, height_}) {
    side->setPlaceholderText(QStringLiteral("10.5"));
    side->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited reports typing and not setText(), so the correction does not call this handler
    // again. Typing "a" into "125" after the 2 gives "12a5" with the cursor at 3; "12" is kept and
    // the cursor is limited to 2. Text that is already fine is left alone, which keeps the cursor
    // and the undo history.
    connect(side, &QLineEdit::textEdited, this, [side](const QString& text) {
      const QString kept = numericPrefix(text);
      if (kept != text) {
        const int cursor = std::min<int>(side->cursorPosition(), kept.size());
        side->setText(kept);
        side->setCursorPosition(cursor);
      }
    });
  }

  auto* guide = new QWidget(formPage_);
  guide->setObjectName(QStringLiteral("guidelines"));
  guide->setAttribute(Qt::WA_StyledBackground);
  // The id selector limits the tint to this box; a bare rule would apply to the labels inside as
  // well and paint the half-transparent colour twice.
  guide->setStyleSheet(QStringLiteral("#guidelines { background: %1; border-radius: 8px; }")
                           .arg(AppTheme::withOpacity(theme.colors.primary, 0.08).name(QColor::HexArgb)));
  auto* guideColumn = new QVBoxLayout(guide);
  guideColumn->setContentsMargins(12, 12, 12, 12);
  auto* guideHead = new QHBoxLayout();
  guideHead->addWidget(iconLabel("info", theme.colors.primary, 18, guide));
  guideTitle_ = new QLabel(guide);
  QFont bold = theme.text.bodyMedium.font();
  bold.setWeight(QFont::DemiBold);
  guideTitle_->setFont(bold);
  guideHead->addWidget(guideTitle_, 1);
  guideColumn->addLayout(guideHead);
  guideText_ = new QLabel(guide);
  guideText_->setWordWrap(true);
  guideText_->setFont(theme.text.bodySmall.font());
  guideColumn->addWidget(guideText_);
  form->addSpacing(10);
  form->addWidget(guide);
  bodyColumn->addWidget(formPage_);
  bodyColumn->addStretch(1);
  scroll_->setWidget(body);
  // Has to come after setWidget(), which turns the automatic background on.
  body->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);

  // Action bar, under a thin line.
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme.dividerColor().name(QColor::HexArgb)));
  // fitToWindow() finds this line and the action bar by their positions 2 and 3 in the column,
  // after the header and the scroll area. A widget inserted before them shifts those positions.
  column->addWidget(line);
  auto* actions = new QWidget(this);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(kPadding, 12, kPadding, 12);
  actionRow->setSpacing(8);
  actionRow->addStretch(1);
  cancel_ = new QPushButton(actions);
  cancel_->setObjectName(QStringLiteral("cancel"));
  cancel_->setProperty("variant", "text");
  confirm_ = new QPushButton(actions);
  confirm_->setObjectName(QStringLiteral("confirm"));
  confirm_->setProperty("variant", "filled");
  // Push buttons in a QDialog are auto-default unless told otherwise; with that off, Return in a
  // form field presses neither of these two.
  confirm_->setDefault(false);
  confirm_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  actionRow->addWidget(cancel_);
  actionRow->addWidget(confirm_);
  column->addWidget(actions);
  // The mode is read at the time of the click: in the form this goes back to the list and drops
  // the input, in the list it closes the dialog.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (formMode_)
      leaveFormMode();
    else
      reject();
  });
  connect(confirm_, &QPushButton::clicked, this, [this] {
    if (formMode_)
      save();
    else
      confirm();
  });
}

// Rounds to one decimal and drops a zero decimal: 7.5 gives "7.5", 10 gives "10", and 10.04 also
// gives "10".
QString MagnetSizeDialog::sideText(double cm) {
  QString text = QString::number(cm, 'f', 1);
  if (text.endsWith(QLatin1String(".0"))) text.chop(2);
  return text;
}

// A custom size is listed by its sides and not by the name the user gave it; that name appears in
// the question asked before deletion.
QString MagnetSizeDialog::rowLabel(const MagnetSizeModel& size) {
  if (size.isCustom) return loc::tr("{0}x{1} ס״מ", sideText(size.widthCm), sideText(size.heightCm));
  return loc::tr("{0} ס״מ", size.name);
}

// Keeps the leading digits with at most one point: "12.5.3" gives "12.5", "7,5" gives "7" and "-4"
// gives an empty text. Each part of the pattern is optional, so it matches any input.
QString MagnetSizeDialog::numericPrefix(const QString& text) {
  static const QRegularExpression leading(QStringLiteral("^\\d*\\.?\\d*"));
  return leading.match(text).captured(0);
}

// Returns the message to show, or an empty string for a valid side; 1 and 50 themselves are
// accepted. The order decides the wording: 0 is reported as not positive, while 0.5 passes that
// check and is reported as below the minimum.
QString MagnetSizeDialog::validateSide(const QString& text, bool isWidth) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return isWidth ? loc::tr("נדרש רוחב") : loc::tr("נדרש גובה");
  bool ok = false;
  // The C locale reads the point as the decimal sign whatever the language of the system. A lone
  // "." passes numericPrefix() but fails here.
  const double value = QLocale::c().toDouble(trimmed, &ok);
  // The negated comparison also turns away NaN, for which value <= 0 would be false.
  if (!ok || !(value > 0)) return isWidth ? loc::tr("רוחב חייב להיות חיובי") : loc::tr("גובה חייב להיות חיובי");
  if (value > 50) return isWidth ? loc::tr("רוחב מקסימלי: 50 ס\"מ") : loc::tr("גובה מקסימלי: 50 ס\"מ");
  if (value < 1) return isWidth ? loc::tr("רוחב מינימלי: 1 ס\"מ") : loc::tr("גובה מינימלי: 1 ס\"מ");
  return {};
}

// Runs on every rebuild and not just on a language change, because the text of the confirm button
// depends on formMode_.
void MagnetSizeDialog::retranslate() {
  title_->setText(loc::tr("בחירת גודל מגנט"));
  subtitle_->setText(loc::tr("הגדרת מידות מותאמות אישית"));
  back_->setToolTip(loc::tr("חזור לרשימה"));
  addText_->setText(loc::tr("הגדר מידות חדשות"));
  cancel_->setText(loc::tr("ביטול"));
  confirm_->setText(formMode_ ? loc::tr("שמור מידות") : loc::tr("בחר גודל"));
  nameLabel_->setText(loc::tr("שם המגנט *"));
  name_->setPlaceholderText(loc::tr("לדוגמה: מגנט מותאם אישית"));
  widthLabel_->setText(loc::tr("רוחב (ס\"מ) *"));
  heightLabel_->setText(loc::tr("גובה (ס\"מ) *"));
  guideTitle_->setText(loc::tr("הנחיות"));
  // One literal, as it stands in the translation table.
  guideText_->setText(loc::tr(
      "• מידות בסנטימטרים (1-50 ס\"מ)\n• ניתן להשתמש בנקודה עשרונית (לדוגמה: 10.5)\n• המידות ישפיעו על תצוגת התמונות והמסגרות\n• ניתן לשמור מספר מידות מותאמות אישית"));
  const AppTheme& theme = AppTheme::of(this);
  // The arrow depends on the layout direction, so it is set here, after rebuild() has updated that
  // direction, and not in build().
  back_->setIcon(
      appIcon("arrow_back", theme.colors.onPrimary, 24, IconStyle::filled, layoutDirection() == Qt::RightToLeft));
}

// Call it after any change to formMode_ or selected_. The direction is set first because the
// alignment below and the back arrow read it.
void MagnetSizeDialog::rebuild() {
  setLayoutDirection(AppLocale::direction());
  // Numbers would sit at the left edge in Hebrew: their own direction is left to right.
  const Qt::Alignment start =
      Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  // AlignAbsolute stops Qt from mirroring the flag; in a right-to-left layout a plain AlignRight
  // would end up on the left.
  for (QLineEdit* side : {width_, height_}) side->setAlignment(start | Qt::AlignVCenter);
  retranslate();
  subtitle_->setVisible(formMode_);
  back_->setVisible(formMode_);
  listPage_->setVisible(!formMode_);
  formPage_->setVisible(formMode_);
  // A size is always selected, so choosing is always possible.
  confirm_->setEnabled(true);
  rebuildRows();
  // While the dialog is hidden the fitting is left to showEvent().
  if (isVisible()) fitToWindow();
}

void MagnetSizeDialog::rebuildRows() {
  // The custom sizes are read afresh on every rebuild.
  while (QLayoutItem* item = rowsColumn_->takeAt(0)) {
    // A rebuild can start from a click inside one of these rows, whose handler is still running,
    // so the row must live until control is back in the event loop. Spacing items have no widget
    // and are just freed.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  rows_.clear();
  MagnetSizeManager* m = manager();
  auto addRow = [&](const MagnetSizeModel& size) {
    std::function<void()> onDelete;
    // The handlers hold their own copy of the size, since the list it comes from is gone by the
    // time of a click.
    if (size.isCustom) onDelete = [this, size] { requestDelete(size); };
    auto* row = new SizeRow(size, size.id == selected_.id, [this, size] { select(size); }, std::move(onDelete),
                            listPage_);
    rows_.insert(size.id, row);
    rowsColumn_->addWidget(row);
  };
  for (const MagnetSizeModel& size : PredefinedMagnetSizes::all()) addRow(size);
  const QList<MagnetSizeModel> custom = m ? m->customSizes() : QList<MagnetSizeModel>{};
  if (!custom.isEmpty()) {
    rowsColumn_->addSpacing(8);
    for (const MagnetSizeModel& size : custom) addRow(size);
  }
}

void MagnetSizeDialog::select(const MagnetSizeModel& size) {
  selected_ = size;
  rebuild();
}

// selected_ is left alone, so leaving the form without saving returns to the same highlighted row.
void MagnetSizeDialog::enterFormMode() {
  formMode_ = true;
  rebuild();
  name_->setFocus();
}

// Serves both the back arrow and cancel in form mode. What was typed is dropped, so the next visit
// starts with an empty form.
void MagnetSizeDialog::leaveFormMode() {
  formMode_ = false;
  clearForm();
  rebuild();
}

void MagnetSizeDialog::clearForm() {
  name_->clear();
  width_->clear();
  height_->clear();
  for (Field f : {Field::Name, Field::Width, Field::Height}) setFieldError(f, {});
}

QLineEdit* MagnetSizeDialog::field(Field f) const {
  switch (f) {
    case Field::Name:
      return name_;
    case Field::Width:
      return width_;
    case Field::Height:
      return height_;
  }
  return nullptr;
}

// The label is where the message is kept, so an empty result means the field shows no error.
QString MagnetSizeDialog::fieldError(Field f) const {
  switch (f) {
    case Field::Name:
      return nameError_->text();
    case Field::Width:
      return widthError_->text();
    case Field::Height:
      return heightError_->text();
  }
  return {};
}

void MagnetSizeDialog::setFieldError(Field f, const QString& message) {
  QLabel* label = f == Field::Name ? nameError_ : f == Field::Width ? widthError_ : heightError_;
  label->setText(message);
  label->setVisible(!message.isEmpty());
  QLineEdit* edit = field(f);
  edit->setProperty("error", !message.isEmpty());
  // Qt does not re-evaluate style sheet rules on a dynamic property when its value changes; taking
  // the style off and putting it on again makes it do so.
  edit->style()->unpolish(edit);
  edit->style()->polish(edit);
}

// Null for an unknown id and for a predefined size, whose row has no such button.
QAbstractButton* MagnetSizeDialog::deleteButton(const QString& sizeId) const {
  QWidget* r = row(sizeId);
  return r ? r->findChild<QAbstractButton*>(QStringLiteral("deleteSize:") + sizeId) : nullptr;
}

QString MagnetSizeDialog::titleText() const { return title_->text(); }

void MagnetSizeDialog::confirm() {
  const MagnetSizeModel chosen = selected_;
  // The callback is foreign code and may close or delete this dialog, so its survival is tracked.
  QPointer<MagnetSizeDialog> self(this);
  if (options_.updateCurrentSize) {
    if (MagnetSizeManager* m = manager()) m->setCurrentSize(chosen);
  }
  if (options_.onSizeSelected) options_.onSizeSelected(chosen);
  // self is tested first because isVisible() would read a destroyed object. If the callback closed
  // the dialog itself, accept() is skipped and chosen_ is not set.
  if (!self || !isVisible()) return;
  // Stored before accept(), so that handlers of the finished and accepted signals run with it in
  // place.
  chosen_ = chosen;
  accept();
}

void MagnetSizeDialog::save() {
  // Checked only when saving, never while typing.
  const QString nameText = name_->text().trimmed();
  const QString nameMessage = nameText.isEmpty() ? loc::tr("נדרש שם למגנט") : QString();
  const QString widthMessage = validateSide(width_->text(), true);
  const QString heightMessage = validateSide(height_->text(), false);
  // All three results are shown together, so the user sees every problem at once, and a field that
  // is now valid loses its old message.
  setFieldError(Field::Name, nameMessage);
  setFieldError(Field::Width, widthMessage);
  setFieldError(Field::Height, heightMessage);
  if (!nameMessage.isEmpty() || !widthMessage.isEmpty() || !heightMessage.isEmpty()) {
    // Messages appearing or going away change the height of the form.
    if (isVisible()) fitToWindow();
    return;
  }
  try {
    // No check of the conversion is needed: validateSide() has accepted the same trimmed text.
    const double widthCm = QLocale::c().toDouble(width_->text().trimmed());
    const double heightCm = QLocale::c().toDouble(height_->text().trimmed());
    const MagnetSizeModel size = MagnetSizeManager::createCustomSize(nameText, widthCm, heightCm);
    MagnetSizeManager* m = manager();
    // A missing manager takes the same path as a failed save. The dialog's own state changes after
    // addCustomSize() has returned, so on either failure the form stays open with its text and the
    // old selection holds.
    if (!m) throw std::runtime_error("no magnet size manager");
    m->addCustomSize(size);
    // Only selected: "בחר גודל" makes it current.
    selected_ = size;
    formMode_ = false;
    clearForm();
    rebuild();
    showMessage(loc::tr("מידות מותאמות נשמרו בהצלחה"));
  } catch (const std::exception& e) {
    showMessage(loc::tr("שגיאה בשמירת מידות: {0}", QString::fromUtf8(e.what())));
  }
}

// Only asks; the removal happens in the handler of finished, as open() returns without waiting for
// the answer.
void MagnetSizeDialog::requestDelete(const MagnetSizeModel& size) {
  auto* text = new QLabel(loc::tr("האם אתה בטוח שברצונך למחוק את \"{0}\"?", size.name));
  text->setWordWrap(true);
  auto* cancel = new QPushButton(loc::tr("ביטול"));
  cancel->setObjectName(QStringLiteral("cancelDelete"));
  cancel->setProperty("variant", "text");
  auto* remove = new QPushButton(loc::tr("מחק"));
  remove->setObjectName(QStringLiteral("confirmDelete"));
  remove->setProperty("variant", "text");
  remove->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::of(this).colors.error.name(QColor::HexArgb)));
  auto* ask = new AppDialog(loc::tr("מחיקת מידות מותאמות"), {text}, {cancel, remove}, this);
  ask->setObjectName(QStringLiteral("confirmDeleteDialog"));
  ask->setAttribute(Qt::WA_DeleteOnClose);
  ask->setLayoutDirection(layoutDirection());
  connect(cancel, &QPushButton::clicked, ask, &QDialog::reject);
  connect(remove, &QPushButton::clicked, ask, &QDialog::accept);
  // size may refer to the copy held by a row's handler, and the row can be replaced while the
  // question is open, so the id is copied for later.
  const QString id = size.id;
  QPointer<MagnetSizeDialog> self(this);
  connect(ask, &QDialog::finished, this, [self, id](int result) {
    if (!self || result != QDialog::Accepted) return;
    if (MagnetSizeManager* m = self->manager()) m->removeCustomSize(id);
    // Falls back to the default, so that selected_ does not go on naming a size that has been
    // removed.
    if (self->selected_.id == id) self->selected_ = PredefinedMagnetSizes::defaultSize();
    self->rebuild();
    self->showMessage(loc::tr("מידות מותאמות נמחקו"));
  });
  ask->open();
}

void MagnetSizeDialog::showMessage(const QString& text) {
  // At the bottom of the window the dialog stands over, else of the dialog.
  QWidget* anchor = parentWidget() ? parentWidget() : this;
  MessageBar::Style style;
  style.durationMs = kMessageMs;
  MessageBar::show(anchor, text, style);
}

// Takes the height its content needs, up to what the host area and kMaxHeight allow. With 130 for
// header, line and buttons and 400 for the body it becomes 530 high; if just 480 fit, the body
// gets 350 and scrolls. Each call centres the dialog again, so it stays in the middle when the
// page changes.
void MagnetSizeDialog::fitToWindow() {
  const QRect area = AppDialog::hostArea(this);
  const int width = std::min(kWidth, std::max(0, area.width() - 2 * kWindowMargin));
  const int maxHeight = std::min(kMaxHeight, std::max(0, area.height() - 2 * kWindowMargin));
  // Applies pending layout changes, such as a page just shown or hidden, before anything is
  // measured.
  layout()->activate();
  QWidget* body = scroll_->widget();
  // The full width is right here, because the body's own layout counts its side padding.
  const int inner = width;
  // Wrapped labels grow taller as the width shrinks, so the plain size hint could give a wrong
  // height.
  const int bodyHeight = body->hasHeightForWidth() ? body->heightForWidth(inner) : body->sizeHint().height();
  // The scroll area, item 1, is left out: its body was measured directly above.
  const int chrome = header_->sizeHint().height() + layout()->itemAt(2)->sizeHint().height() +
                     layout()->itemAt(3)->sizeHint().height();
  setFixedWidth(width);
  const int height = std::min(maxHeight, chrome + bodyHeight);
  setFixedHeight(height);
  QRect frame(QPoint(), QSize(width, height));
  frame.moveCenter(area.center());
  move(frame.topLeft());
}

void MagnetSizeDialog::showEvent(QShowEvent* event) {
  // Sized before the window is first painted, since rebuild() skips fitting while hidden.
  fitToWindow();
  QDialog::showEvent(event);
}

void MagnetSizeDialog::changeEvent(QEvent* event) {
  // The typed text, the open page and the selection survive, as rebuild() leaves them alone.
  if (event->type() == QEvent::LanguageChange) rebuild();
  if (event->type() == QEvent::PaletteChange) update();
  QDialog::changeEvent(event);
}

// The window is translucent, so this fill is its background, and the corners outside the rounded
// shape stay see-through.
void MagnetSizeDialog::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), AppTheme::kDialogRadius / 2.0, AppTheme::kDialogRadius / 2.0);
  p.fillPath(shape, theme.dialogBackground());
  // The header band takes the top of the rounded shape.
  QPainterPath band;
  band.addRect(QRectF(header_->geometry()));
  // Cutting the band with the shape keeps the upper corners round; the bare rectangle would fill
  // them in.
  p.fillPath(shape.intersected(band), theme.colors.primary);
}
