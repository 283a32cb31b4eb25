/*
 * Builds its column of controls once and then refills it from the service's current project. A
 * control's action ends in a call to the service, whose changed signal runs rebuild(), and a
 * palette or language change runs it too. buildContent() has to come before the first rebuild(),
 * because it creates the widgets and fills the lists of titles, icons and sliders that
 * retranslate() and rebuild() walk through. The slow actions are coroutines that hold a guarded
 * pointer to the panel and check it again after waiting.
 */
#include "app/features/collage/presentation/collage_settings_sidebar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>
#include <algorithm>
#include <cmath>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/collage/presentation/collage_caption_editor.h"
#include "app/features/collage/presentation/collage_export_notice.h"
#include "app/features/collage/presentation/collage_swatch_row.h"
#include "app/features/collage/services/collage_service.h"
#include "app/features/magnet/magnet_size_dialog.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/shared/app_dialog.h"
#include "app/shared/app_icon.h"
#include "app/shared/message_bar.h"
#include "app/shared/system_fonts_service.h"
#include "app/shared/text_field_layout.h"
#include "app/shared/value_slider.h"

namespace {

constexpr int kPadding = 16;

// Written as 0xAARRGGBB with full alpha, the same form in which a picked colour goes into the
// project's backgroundColor.
const QList<quint32> kDividerColors{0xFFFFFFFF, 0xFF000000, 0xFFEEEEEE, 0xFF9E9E9E,
                                    0xFFFF3B30, 0xFF34C759, 0xFF007AFF, 0xFFFFCC00};

QPushButton* wideButton(QWidget* parent, const char* variant) {
  auto* button = new QPushButton(parent);
  // Inside a dialog a push button is auto-default, and Enter could press it; this turns that off
  // for the add-caption buttons as well.
  button->setAutoDefault(false);
  if (variant) button->setProperty("variant", QString::fromLatin1(variant));
  return button;
}

QToolButton* makeStepButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIconSize(QSize(16, 16));
  return button;
}

// Only the label's own palette is changed, so the palette event goes to the label and not to the
// sidebar, whose changeEvent() would otherwise start another rebuild.
void setTextColor(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

// Why an export ended: its message. Kept out of the export coroutine, where
// GCC 12 mishandles temporaries.

}  // namespace

// Keeps a hint's text broken into lines at the label's width now, measured
// with the font the label paints with: the label's own word wrap measured the
// tip apart from its painting and cut the last letter of a line.
class CollageSettingsSidebar::LineBreaker : public QObject {
 public:
  // The label is the parent and deletes this object with itself, so `label_` stays valid for as
  // long as the breaker lives.
  explicit LineBreaker(QLabel* label) : QObject(label), label_(label) {
    // Its lines never hold the column wider than the sidebar gives it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->installEventFilter(this);
  }
  // The unbroken text is kept, so that each wrap starts from the source and not from lines broken
  // for an earlier width.
  void setText(const QString& text) {
    text_ = text;
    wrap();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) wrap();
    // The event is only observed; the label still handles it.
    return false;
  }

 private:
  void wrap() {
    const int width = label_->contentsRect().width();
    QStringList lines;
    QTextLayout layout(text_, label_->font());
    QTextOption option;
    // A word longer than the line is split rather than allowed to run past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // QTextLayout gets at least one pixel even when the label has no width yet; the lines found
      // then are discarded below in favour of the whole text.
      line.setLineWidth(std::max(1, width));
      // The space at which a line was broken belongs to that line and is trimmed off here.
      lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const QString wrapped = width > 0 ? lines.join(QLatin1Char('\n')) : text_;
    // New text can change the label's height, and the resize that follows leads back here. The
    // width decides the breaks, so the second pass finds the same text and stops.
    if (label_->text() != wrapped) label_->setText(wrapped);
  }

  QLabel* label_;
  QString text_;
};

// One of the three divider sliders and the project field it shows.
struct CollageSettingsSidebar::SliderRow {
  // The untranslated source text; retranslate() looks it up again each time, so a language change
  // reaches it.
  const char* title;
  const char* icon;
  double max;
  // `field` reads the value from a project and `change` names the matching entry of a change set,
  // so one loop and one callback serve all the sliders.
  double CollageProject::*field;
  std::optional<double> CollageProject::Changes::*change;
  // Null until buildContent() creates the widgets, which belong to the content widget and not to
  // this row.
  QLabel* label = nullptr;
  QLabel* value = nullptr;
  ValueSlider* slider = nullptr;
};

CollageSettingsSidebar::CollageSettingsSidebar(CollageService& service, std::function<void()> onOpenEffects,
                                               QWidget* parent)
    : QWidget(parent), service_(&service), onOpenEffects_(std::move(onOpenEffects)) {
  setObjectName(QStringLiteral("collageSettingsSidebar"));
  setFixedWidth(kWidth);
  // May be null; the size dialog then opens without an initial size.
  magnetSizeManager_ = ServiceLocator::tryGet<MagnetSizeManager>();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 0, 0, 0);  // the dividing line
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(buildContent());
  outer->addWidget(scroll_);

  // Connected after the content exists, since rebuild() uses the widgets without checking them.
  connect(&service, &CollageService::changed, this, &CollageSettingsSidebar::rebuild);
  rebuild();
  // Not awaited: the panel appears at once, and the coroutine rebuilds it when the font families
  // are known.
  loadSystemFonts();
}

// The rows are plain structs outside Qt's ownership, so they are freed here; their widgets go with
// the content widget.
CollageSettingsSidebar::~CollageSettingsSidebar() { qDeleteAll(sliders_); }

QWidget* CollageSettingsSidebar::buildContent() {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("collageSettingsContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(8);
  // Adds a heading without text and notes its source string, which retranslate() translates and
  // styles. The pointer is kept, so pass string literals, which outlive the panel.
  auto title = [&](const char* text) {
    auto* label = new QLabel(content);
    titles_.append({label, text});
    column->addSpacing(8);
    column->addWidget(label);
  };

  auto* headerRow = new QHBoxLayout();
  auto* tune = new QLabel(content);
  // retranslate() finds the icon by this name and uses the result unchecked, so the two strings
  // must stay equal.
  tune->setObjectName(QStringLiteral("sidebarTuneIcon"));
  header_ = new QLabel(content);
  headerRow->addWidget(tune);
  headerRow->addWidget(header_, 1);
  column->addLayout(headerRow);

  title("קנבס & גודל");
  sizeInfo_ = new QLabel(content);
  sizeInfo_->setWordWrap(true);
  sizeButton_ = wideButton(content, "outlined");
  connect(sizeButton_, &QPushButton::clicked, this, &CollageSettingsSidebar::openSizeDialog);
  column->addLayout(iconRow(content, "straighten", sizeInfo_));
  column->addWidget(sizeButton_);

  title("גריד");
  auto* steppers = new QHBoxLayout();
  // Fills the three member pointers passed by reference, so one lambda builds both the rows box
  // and the columns box; `rows` decides which step function the buttons call.
  auto stepper = [&](QLabel*& label, QAbstractButton*& minus, QAbstractButton*& plus, bool rows) {
    auto* box = new QFrame(content);
    box->setFrameShape(QFrame::StyledPanel);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(4, 4, 4, 4);
    label = new QLabel(box);
    label->setAlignment(Qt::AlignCenter);
    auto* buttons = new QHBoxLayout();
    minus = makeStepButton(box);
    plus = makeStepButton(box);
    buttons->addWidget(minus);
    buttons->addStretch();
    buttons->addWidget(plus);
    boxColumn->addWidget(label);
    boxColumn->addLayout(buttons);
    connect(minus, &QAbstractButton::clicked, this, [this, rows] { rows ? stepRows(-1) : stepCols(-1); });
    connect(plus, &QAbstractButton::clicked, this, [this, rows] { rows ? stepRows(1) : stepCols(1); });
    steppers->addWidget(box, 1);
  };
  stepper(rowsLabel_, rowsMinus_, rowsPlus_, true);
  stepper(colsLabel_, colsMinus_, colsPlus_, false);
  column->addLayout(steppers);
  gridHint_ = new QLabel(content);
  gridHintLines_ = new LineBreaker(gridHint_);
  column->addWidget(gridHint_);

  title("מפרידים & שוליים");
  using P = CollageProject;
  // The order must match the Slider enum, because slider() and sliderValueLabel() use its number
  // as the index: Spacing 0, OuterMargin 1, CornerRadius 2.
  sliders_ = {new SliderRow{"עובי מפריד (Spacing)", "space_bar", 60, &P::spacing, &P::Changes::spacing},
              new SliderRow{"מרג׳ין חיצוני (Outer Margin)", "crop_square", 120, &P::outerMargin,
                            &P::Changes::outerMargin},
              new SliderRow{"רדיוס פינות (Roundness)", "rounded_corner", 40, &P::cellBorderRadius,
                            &P::Changes::cellBorderRadius}};
  for (SliderRow* row : sliders_) {
    row->label = new QLabel(content);
    row->label->setMinimumWidth(0);
    // With its width hint ignored, a long title cannot push the column wider than the panel.
    row->label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->value = new QLabel(content);
    QHBoxLayout* labelRow = iconRow(content, row->icon, row->label);
    labelRow->addWidget(row->value);
    row->slider = new ValueSlider(content);
    row->slider->setRange(0, row->max, int(row->max));
    // Copies the member pointer instead of the row, and sets just that one entry, so the change
    // set carries nothing about the other sliders.
    row->slider->onChanged = [this, change = row->change](double value) {
      CollageProject::Changes changes;
      changes.*change = value;
      updateProject(changes);
    };
    // The number beside a slider is visible only during a drag, so one more rebuild is needed at
    // the end to hide it.
    row->slider->onChangeEnd = [this] { rebuild(); };
    column->addLayout(labelRow);
    column->addWidget(row->slider);
  }
  colorTitle_ = new QLabel(content);
  dividerColors_ = new CollageSwatchRow(kDividerColors, content);
  dividerColors_->onPicked = [this](quint32 argb) { updateProject({.backgroundColor = argb}); };
  column->addLayout(iconRow(content, "color_lens", colorTitle_));
  column->addWidget(dividerColors_);

  title("אפקטים");
  effects_ = wideButton(content, "outlined");
  effects_->setObjectName(QStringLiteral("openEffectsButton"));
  connect(effects_, &QPushButton::clicked, this, [this] {
    // The callback may be empty, and calling an empty std::function throws.
    if (onOpenEffects_) onOpenEffects_();
  });
  column->addWidget(effects_);

  title("טקסט");
  addCaption_ = wideButton(content, "outlined");
  connect(addCaption_, &QPushButton::clicked, this, [this] { addTextItem(); });
  captionHint_ = new QLabel(content);
  captionHint_->setWordWrap(true);
  captionEditor_ = new CollageCaptionEditor(content);
  captionEditor_->onChange = [this](const CollageTextItem::Changes& changes) { changeSelectedCaption(changes); };
  captionEditor_->onFontChosen = [this](std::optional<QString> family) { chooseFont(std::move(family)); };
  captionEditor_->onDelete = [this] {
    if (!service_) return;
    // The selection is looked up at the time of the click; with none selected nothing is removed.
    if (const auto caption = service_->selectedText()) service_->removeTextItem(caption->id);
  };
  column->addWidget(addCaption_);
  column->addWidget(captionHint_);
  column->addWidget(captionEditor_);

  title("ייצוא");
  export_ = wideButton(content, "filled");
  connect(export_, &QPushButton::clicked, this, [this] { exportPng(); });
  column->addWidget(export_);
  column->addStretch();
  return content;
}

QHBoxLayout* CollageSettingsSidebar::iconRow(QWidget* content, const char* icon, QLabel* label) {
  auto* row = new QHBoxLayout();
  row->setSpacing(6);
  auto* symbol = new QLabel(content);
  symbol->setFixedSize(16, 16);
  // The symbol has no picture yet. retranslate() draws it in the current theme colour, which is
  // why each icon is registered here.
  rowIcons_.append({symbol, icon});
  // Aligned to the top, so the icon stays beside the first line when the label wraps.
  row->addWidget(symbol, 0, Qt::AlignTop);
  row->addWidget(label, 1);
  return row;
}

void CollageSettingsSidebar::rebuild() {
  // `service_` is a guarded pointer that turns null when the service is destroyed; the panel then
  // hides just as it does without a project.
  const bool shown = service_ && service_->currentProject();
  setVisible(shown);
  if (!shown) return;
  // Points into the service's own project, so nothing below may replace that project while this is
  // in use.
  const CollageProject* project = &*service_->currentProject();
  // Texts, fonts and icons are set again on every rebuild, which is how a new language or palette
  // takes effect.
  retranslate();
  sizeInfo_->setText(loc::tr("{0} • {1}×{2} ס״מ", project->size.name, project->size.widthCm, project->size.heightCm));
  rowsLabel_->setText(loc::tr("שורות") + QStringLiteral(": ") + QString::number(project->gridRows));
  colsLabel_->setText(loc::tr("עמודות") + QStringLiteral(": ") + QString::number(project->gridCols));
  for (SliderRow* row : sliders_) {
    const double value = (*project).*(row->field);
    row->slider->setValue(value);
    // Rounded for display only: a value of 12.6 shows as 13, while the slider keeps 12.6.
    row->value->setText(QString::number(std::lround(value)));
    row->value->setVisible(row->slider->isDragging());
  }
  dividerColors_->setCurrent(project->backgroundColor);
  const std::optional<CollageTextItem> caption = service_->selectedText();
  // Either the hint or the editor is visible, depending on whether a caption is selected.
  captionHint_->setVisible(!caption);
  captionEditor_->setVisible(caption.has_value());
  // The font list is empty until loadSystemFonts() finishes; the rebuild it makes then passes the
  // full list.
  if (caption) captionEditor_->showCaption(*caption, systemFonts_);
}

void CollageSettingsSidebar::retranslate() {
  const AppTheme& theme = AppTheme::of(this);
  const QColor muted = theme.colors.onSurfaceVariant;
  header_->setText(loc::tr("הגדרות קולאז׳"));
  header_->setFont(theme.text.titleMedium.font());
  findChild<QLabel*>(QStringLiteral("sidebarTuneIcon"))
      ->setPixmap(appIcon("tune", theme.colors.primary, 20).pixmap(20, 20));
  for (const auto& [symbol, icon] : rowIcons_) symbol->setPixmap(appIcon(icon, muted, 16).pixmap(16, 16));
  QFont titleFont = theme.text.labelMedium.font();
  titleFont.setWeight(QFont::DemiBold);
  for (const auto& [label, text] : titles_) {
    label->setText(loc::tr(text));
    label->setFont(titleFont);
    setTextColor(label, muted);
  }
  sizeButton_->setText(loc::tr("בחר/שנה גודל"));
  const QString rows = loc::tr("שורות");
  const QString cols = loc::tr("עמודות");
  rowsMinus_->setToolTip(loc::tr("הפחת {0}", rows));
  rowsPlus_->setToolTip(loc::tr("הוסף {0}", rows));
  colsMinus_->setToolTip(loc::tr("הפחת {0}", cols));
  colsPlus_->setToolTip(loc::tr("הוסף {0}", cols));
  for (QAbstractButton* minus : {rowsMinus_, colsMinus_})
    minus->setIcon(appIcon("remove", theme.colors.onSurface, 16));
  for (QAbstractButton* plus : {rowsPlus_, colsPlus_})
    plus->setIcon(appIcon("add", theme.colors.onSurface, 16));
  // The font is set before the text, so that the lines are measured with the font they will be
  // painted in.
  gridHint_->setFont(theme.text.bodySmall.font());
  gridHintLines_->setText(loc::tr("טיפ: גררו את הקווים על הקנבס כדי לשנות פרופורציות בין תאים"));
  setTextColor(gridHint_, muted);
  for (SliderRow* row : sliders_) {
    const QString text = loc::tr(row->title);
    // The title gets 260 − 2 × 16 − 54 = 174 pixels and ends in an ellipsis beyond that. Its label
    // ignores its own width hint, so it would otherwise be cut off without a sign.
    row->label->setText(row->label->fontMetrics().elidedText(text, Qt::ElideRight, kWidth - 2 * kPadding - 54));
  }
  colorTitle_->setText(loc::tr("צבע מפריד"));
  effects_->setText(loc::tr("פתח פאנל אפקטים"));
  effects_->setIcon(appIcon("auto_fix_high", theme.colors.primary, 18));
  addCaption_->setText(loc::tr("הוסף כיתוב"));
  addCaption_->setIcon(appIcon("add", theme.colors.primary, 18));
  captionHint_->setText(loc::tr("בחר כיתוב בקנבס כדי לערוך אותו"));
  captionHint_->setFont(theme.text.bodySmall.font());
  setTextColor(captionHint_, muted);
  export_->setText(loc::tr("ייצא PNG"));
  export_->setIcon(appIcon("download", theme.colors.onPrimary, 18));
}

QSize CollageSettingsSidebar::exportPixelSize(const MagnetSizeModel& size) {
  // The cast drops the fraction: 10 cm gives 1181.1 and so 1181 pixels, and 7 cm gives 826.8 and
  // so 826, not 827.
  return QSize(static_cast<int>(size.widthCm * kPixelsPerCm), static_cast<int>(size.heightCm * kPixelsPerCm));
}

void CollageSettingsSidebar::updateProject(const CollageProject::Changes& changes) {
  if (!service_ || !service_->currentProject()) return;
  // A copy is stamped with the time, so callers name only what they change and every edit made
  // through here updates modifiedAt.
  CollageProject::Changes stamped = changes;
  stamped.modifiedAt = QDateTime::currentDateTime();
  service_->updateProject(service_->currentProject()->copyWith(stamped));
}

void CollageSettingsSidebar::changeSelectedCaption(const CollageTextItem::Changes& changes) {
  if (!service_) return;
  // Applied to the caption selected now; without a selection the change is dropped.
  if (const auto caption = service_->selectedText()) service_->updateTextItem(caption->copyWith(changes));
}

void CollageSettingsSidebar::openSizeDialog() {
  MagnetSizeDialog::Options options;
  if (magnetSizeManager_) options.initialSize = magnetSizeManager_->currentSize();
  // The dialog makes the chosen size the application's current one itself.
  options.updateCurrentSize = true;
  // The callback runs later, from the dialog, so it checks that both the panel and its service
  // still exist.
  options.onSizeSelected = [self = QPointer<CollageSettingsSidebar>(this)](const MagnetSizeModel& size) {
    if (self && self->service_) self->service_->setMagnetSize(size);
  };
  MagnetSizeDialog::open(this, options);
}

void CollageSettingsSidebar::stepRows(int delta) {
  if (!service_ || !service_->currentProject()) return;
  const CollageProject& project = *service_->currentProject();
  // At a limit the step has no effect: a row less than kMinGrid gives kMinGrid again. The column
  // count is passed on unchanged.
  const int rows = std::clamp(project.gridRows + delta, CollageProject::kMinGrid, CollageProject::kMaxGrid);
  service_->setGridSize(rows, project.gridCols);
}

void CollageSettingsSidebar::stepCols(int delta) {
  if (!service_ || !service_->currentProject()) return;
  const CollageProject& project = *service_->currentProject();
  // The same limits hold as for rows, and here the row count is passed on unchanged.
  const int cols = std::clamp(project.gridCols + delta, CollageProject::kMinGrid, CollageProject::kMaxGrid);
  service_->setGridSize(project.gridRows, cols);
}

QCoro::Task<void> CollageSettingsSidebar::loadSystemFonts() {
  QPointer<CollageSettingsSidebar> self(this);
  auto* fonts = ServiceLocator::tryGet<SystemFontsService>();
  if (!fonts) co_return;
  QCoro::Task<QStringList> scanning = fonts->enumerateSystemFonts();
  const QStringList families = co_await scanning;
  // The panel may have been destroyed during the scan, so members are reached only through `self`
  // from here on.
  if (!self) co_return;
  self->systemFonts_ = families;
  self->rebuild();
}

QCoro::Task<void> CollageSettingsSidebar::chooseFont(std::optional<QString> family) {
  QPointer<CollageSettingsSidebar> self(this);
  if (!service_) co_return;
  // Remembered before the wait, so the font goes to the caption it was picked for even if the
  // selection moves meanwhile.
  const std::optional<CollageTextItem> chosenFor = service_->selectedText();
  if (!chosenFor) co_return;
  // No family means a return to the default: the stored one is cleared, and no font has to be
  // loaded.
  if (!family) {
    service_->updateTextItem(chosenFor->copyWith({.clearFontFamily = true}));
    co_return;
  }
  if (auto* fonts = ServiceLocator::tryGet<SystemFontsService>()) {
    QCoro::Task<bool> loading = fonts->ensureLoaded(*family);
    co_await loading;
  }
  // Panel, service and project may each have gone while the font was loading.
  if (!self || !self->service_ || !self->service_->currentProject()) co_return;
  // The caption as it is now: other edits may have landed while the font loaded.
  for (const CollageTextItem& caption : self->service_->currentProject()->textItems) {
    if (caption.id == chosenFor->id) self->service_->updateTextItem(caption.copyWith({.fontFamily = *family}));
  }
}

QCoro::Task<void> CollageSettingsSidebar::addTextItem() {
  QPointer<CollageSettingsSidebar> self(this);
  auto* field = new QPlainTextEdit();
  field->setObjectName(QStringLiteral("addCaptionField"));
  followOwnTextDirection(field);
  field->setPlaceholderText(loc::tr("הקלד טקסט..."));
  // Tab moves on to the buttons instead of putting a tab character into the caption.
  field->setTabChangesFocus(true);
  fitLines(field, 3);
  auto* cancel = wideButton(nullptr, "text");
  cancel->setText(loc::tr("ביטול"));
  auto* add = wideButton(nullptr, "filled");
  add->setText(loc::tr("הוסף"));
  // Guarded, because the dialog is a child of the window and can be destroyed along with it during
  // the wait.
  QPointer<AppDialog> dialog = new AppDialog(loc::tr("הוסף כיתוב"), {field}, {cancel, add}, window(), 400);
  dialog->setObjectName(QStringLiteral("addCaptionDialog"));
  // Right to left in both languages; the field's lines keep the interface's side, set above.
  dialog->setLayoutDirection(Qt::RightToLeft);
  connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(0); });
  connect(add, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(1); });
  // open() returns at once, so the result is awaited through the finished signal below.
  dialog->open();
  field->setFocus();
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int result = co_await finished;
  if (!dialog) co_return;
  // Read before the dialog is released, because the field goes with it.
  const QString text = field->toPlainText().trimmed();
  dialog->deleteLater();
  // Only the add button ends with 1. A text of nothing but spaces is empty after trimming and adds
  // no caption.
  if (result != 1 || text.isEmpty() || !self || !self->service_) co_return;
  self->service_->addTextItem(text);
}

QCoro::Task<void> CollageSettingsSidebar::exportPng() {
  QPointer<CollageSettingsSidebar> self(this);
  if (!service_ || !service_->currentProject()) co_return;
  const CollageProject& project = *service_->currentProject();
  // Worked out before the wait, from the project as it is at the click.
  const QSize pixels = exportPixelSize(project.size);
  QCoro::Task<Result<CollageService::Exported>> exporting =
      service_->exportToPng(pixels.width(), pixels.height(), project.name, QPointer<QWidget>(window()));
  const Result<CollageService::Exported> result = co_await exporting;
  // If the panel closed during the export there is nowhere to show the message, and the result is
  // dropped.
  if (!self) co_return;
  const CollageExportNotice notice =
      CollageExportNotice::of(result, [](const QString& path) { return loc::tr("נשמר: {0}", loc::isolatedPath(path)); });
  MessageBar::show(self, notice.text, {.background = notice.background});
}

ValueSlider* CollageSettingsSidebar::slider(Slider which) const { return sliders_.value(int(which))->slider; }

QLabel* CollageSettingsSidebar::sliderValueLabel(Slider which) const { return sliders_.value(int(which))->value; }

// Picks one of four buttons: (true, true) is the one that adds a row, (false, false) the one that
// removes a column.
QAbstractButton* CollageSettingsSidebar::stepButton(bool rows, bool plus) const {
  if (rows) return plus ? rowsPlus_ : rowsMinus_;
  return plus ? colsPlus_ : colsMinus_;
}

void CollageSettingsSidebar::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::of(this);
  QPainter p(this);
  p.fillRect(rect(), theme.colors.surface);
  // Painted over the surface colour, in the one-pixel left margin that the constructor keeps free
  // of child widgets.
  p.fillRect(QRect(0, 0, 1, height()), theme.dividerColor());
}

void CollageSettingsSidebar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The theme is read again inside rebuild(), so the new colours and texts arrive together.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) rebuild();
}
