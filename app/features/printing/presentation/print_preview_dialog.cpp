/*
 * Builds and runs a modal print preview in which the operator picks pages, zooms and either prints
 * or closes. Clicks and typed ranges change one state object, and refresh then copies that state
 * into the widgets, so no widget is the source of a choice. Zooming, scrolling and resizing lead
 * to keepPagesInView, which works out from the scroll position which cards should hold a picture,
 * frees the rest and starts a single coroutine that decodes missing pages on a worker thread.
 * Closing sets a flag that ends the loading, and the answer sits in a shared object that the
 * awaiting caller reads after the dialog is gone.
 */
#include "app/features/printing/presentation/print_preview_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"
#include "app/features/printing/presentation/closing_future.h"
#include "app/features/printing/presentation/preview_chip.h"
#include "app/features/printing/presentation/preview_page_card.h"
#include "app/shared/app_dialog.h"
#include "app/shared/app_icon.h"
#include "app/shared/value_slider.h"

namespace {

constexpr int kPadding = 20;
constexpr int kPanelInset = 16;    // between the settings and the divider
// buildSummary puts half of this on each side, 14 pixels, and addValueRow subtracts the whole when
// it works out how wide a value may be.
constexpr int kSummaryInset = 28;  // the summary box's own padding, both sides
constexpr int kRowIcon = 18;
// What one wheel line scrolls in the page column (QScrollArea's step).
constexpr double kScrollLinePixels = 20;
// The page column's margin around the cards and the space between two cards.
constexpr int kCardsMargin = 12;
// Part of cardPitch as well as of the cards' layout. The two must agree, or pagesInView maps the
// scroll position to the wrong pages.
constexpr int kCardSpacing = 24;


// The pixmap is rendered for the parent's device pixel ratio at the time of building, so that the
// icon is sharp on a scaled screen; the label itself stays `size` logical pixels.
QLabel* iconLabel(const QIcon& icon, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(icon.pixmap(QSize(size, size), parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

// The colour is set through the WindowText palette role, so a caller can recolour the finished
// label by replacing just that role, as buildSummary and buildPagesArea do.
QLabel* textLabel(const QString& text, const TextStyle& style, QWidget* parent, bool bold = false) {
  auto* label = new QLabel(text, parent);
  QFont f = style.font();
  if (bold) f.setBold(true);
  label->setFont(f);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, style.paintColor());
  label->setPalette(p);
  return label;
}

QFrame* line(Qt::Orientation orientation, const AppTheme& theme, QWidget* parent) {
  auto* divider = new QFrame(parent);
  divider->setAutoFillBackground(true);
  QPalette p = divider->palette();
  p.setColor(QPalette::Window, theme.dividerColor());
  divider->setPalette(p);
  if (orientation == Qt::Horizontal) {
    divider->setFixedHeight(1);
  } else {
    divider->setFixedWidth(1);
  }
  return divider;
}

// The circle is drawn one pixel inside the box, because half of the 1.5 pixel outline (0.75) falls
// outside the ellipse and would otherwise be clipped. The painter's state is saved and restored,
// so the caller's pen, brush and hints survive.
void checkMark(QPainter& p, const QRectF& box, const QColor& color, bool filled) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF circle = box.adjusted(1, 1, -1, -1);
  if (filled) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(circle);
    paintAppIcon(p, "check", circle.adjusted(2, 2, -2, -2), Qt::white);
  } else {
    p.setPen(QPen(color, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
    paintAppIcon(p, "check", circle.adjusted(2, 2, -2, -2), color);
  }
  p.restore();
}

// The logical pixels a wheel event would scroll the page column, positive downwards.
double scrollDistance(const QWheelEvent* event) {
  // Touchpads and some mice report exact pixels, which are used as they are. The sign is turned
  // round because Qt's deltas are positive when the wheel moves away from the user.
  if (!event->pixelDelta().isNull()) return -event->pixelDelta().y();
  // One wheel notch is 120 units. With 3 lines per notch, a notch downwards gives 120 / 120 * 3 *
  // 20 = 60 pixels.
  return -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * kScrollLinePixels;
}

// Keeps a text's own reading order in a right-to-left dialog: with a Hebrew
// letter it reads right to left, otherwise (names, "2×3", "600 DPI") left to
// right; an embedding around the text holds that order.
QString directed(const QString& text, Qt::LayoutDirection direction) {
  if (direction != Qt::RightToLeft || text.isEmpty()) return text;
  const bool hebrew = std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.script() == QChar::Script_Hebrew; });
  // U+202B opens a right-to-left embedding, U+202A a left-to-right one, and U+202C closes either.
  // rowValue recognises a wrapped text by the closing mark and cuts off one character at each end,
  // so the wrapping must stay one character on each side.
  return (hebrew ? QChar(0x202B) : QChar(0x202A)) + text + QChar(0x202C);
}

QString millimetres(double widthMm, double heightMm) {
  // Rounded to whole millimetres: 101.6 by 152.4 is shown as 102x152.
  return loc::tr("{0}x{1} מ\"מ", static_cast<long>(std::lround(widthMm)), static_cast<long>(std::lround(heightMm)));
}

// Layout margins are absolute: `start` and `end` follow the dialog's direction.
void setStartEndMargins(QLayout* layout, int start, int end, int vertical) {
  // The layout must already be installed on its widget, since the direction is read from there;
  // without a parent widget the margins are laid out left to right.
  const bool rtl = layout->parentWidget() && layout->parentWidget()->layoutDirection() == Qt::RightToLeft;
  layout->setContentsMargins(rtl ? end : start, vertical, rtl ? start : end, vertical);
}

// A radio button chosen by a click anywhere on its row, not only on its text.
class RowRadio : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  // The style's own hit area may cover just the indicator and the text; here the whole widget
  // rectangle counts.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class DialogPreview : public PrintPreview {
 public:
  // Hands back the dialog's own task with default options, so nothing of this object is needed
  // while the dialog is open.
  QCoro::Task<std::optional<QStringList>> show(PrintPreviewRequest request) override {
    return PrintPreviewDialog::show(std::move(request));
  }
};

}  // namespace

// The page count for state_ is read from request_, not from the parameter, which has been moved
// from by then. This relies on request_ being declared before state_ in the class.
PrintPreviewDialog::PrintPreviewDialog(PrintPreviewRequest request, Options options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      request_(std::move(request)),
      decoder_(std::move(options.decode)),
      state_(static_cast<int>(request_.pagePaths.size())),
      outcome_(std::make_shared<std::optional<QStringList>>()) {
  setObjectName(QStringLiteral("printPreviewDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  setModal(true);
  // Must come before the widgets are built: setStartEndMargins, addValueRow and directed read the
  // direction once, while building.
  setLayoutDirection(AppLocale::direction());
  // A single thread makes decodes run one after another, which also bounds the memory used by
  // pictures in progress.
  workers_->setMaxThreadCount(1);
  // The table is worked out once here and copied for the decodes; without one, pages are shown
  // uncorrected and gammaPreviewCount stays 0.
  if (base::printGammaApplies(request_.gamma)) gamma_ = base::printGammaTable(request_.gamma);

  const AppTheme& theme = AppTheme::of(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(12);
  column->addWidget(buildHeader());
  column->addWidget(line(Qt::Horizontal, theme, this));
  auto* body = new QHBoxLayout();
  body->setSpacing(0);
  body->addWidget(buildSettingsPanel());
  body->addWidget(line(Qt::Vertical, theme, this));
  body->addWidget(buildPagesArea(), 1);
  column->addLayout(body, 1);
  column->addWidget(line(Qt::Horizontal, theme, this));
  column->addWidget(buildFooter());

  // Created after the cards, because each of its steps calls layoutCards. A zoom passes through
  // setZoom, which needs the animation to exist.
  zoomAnimation_ = new QVariantAnimation(this);
  zoomAnimation_->setDuration(kZoomAnimationMs);
  zoomAnimation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(zoomAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { layoutCards(value.toDouble()); });
  // The first sizing is direct, without animation, and also starts the loading through
  // keepPagesInView.
  layoutCards(state_.zoom());
  refresh();
}

// Covers a dialog destroyed without passing through done, for example together with its parent
// window. The cards still exist at this point, since child widgets are deleted later, by the base
// class destructor.
PrintPreviewDialog::~PrintPreviewDialog() { stopLoading(); }

QCoro::Task<std::optional<QStringList>> PrintPreviewDialog::show(PrintPreviewRequest request, Options options) {
  // Read before the request is moved into the dialog on the next line.
  QWidget* window = request.context ? request.context->window() : nullptr;
  auto* dialog = new PrintPreviewDialog(std::move(request), std::move(options), window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Kept apart from the dialog: the answer outlives it.
  const std::shared_ptr<std::optional<QStringList>> outcome = dialog->outcome_;
  // open returns at once instead of running a nested event loop as exec does; the wait is the
  // co_await below. From here on the dialog may delete itself, so after the wait just the shared
  // outcome is read.
  dialog->open();
  QFuture<void> closing = closingFuture(dialog);
  co_await closing;
  co_return *outcome;
}

std::shared_ptr<PrintPreview> PrintPreviewDialog::preview() { return std::make_shared<DialogPreview>(); }

// --- building ---------------------------------------------------------------------

QWidget* PrintPreviewDialog::buildHeader() {
  const AppTheme& theme = AppTheme::of(parentWidget());
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(iconLabel(appIcon("print", theme.colors.primary, 28), 28, header));
  row->addWidget(textLabel(loc::tr("תצוגה מקדימה להדפסה"), theme.text.titleLarge, header, true));
  selectionChip_ = new PreviewChip(header);
  selectionChip_->setBold(true);
  row->addWidget(selectionChip_);
  row->addStretch(1);
  selectAll_ = new QPushButton(loc::tr("בחר הכל"), header);
  selectAll_->setProperty("variant", QStringLiteral("text"));
  connect(selectAll_, &QPushButton::clicked, this, [this] {
    state_.selectAll();
    refresh();
  });
  row->addWidget(selectAll_);
  auto* close = new QToolButton(header);
  close->setObjectName(QStringLiteral("previewClose"));
  close->setIcon(appIcon("close", theme.iconColor(), 22));
  close->setIconSize(QSize(22, 22));
  close->setAutoRaise(true);
  close->setToolTip(loc::tr("סגור"));
  // reject ends in done, as accept does, so the loading stops on this way out too; the outcome is
  // left empty.
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  close_ = close;
  row->addWidget(close);
  return header;
}

// Adds a caption with its value at the far end of the row and registers the value label under the
// caption. The caption is the key by which setRowValue, refresh and rowValue find the label again,
// so it must be unique across the settings and the summary.
QLabel* PrintPreviewDialog::addValueRow(QVBoxLayout* column, const QString& caption, const QString& value,
                                        bool summary, const QIcon& icon) {
  const AppTheme& theme = AppTheme::of(parentWidget());
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  int used = 0;
  if (!icon.isNull()) {
    row->addWidget(iconLabel(icon, kRowIcon, this));
    used = kRowIcon + row->spacing();
  }
  QLabel* name = textLabel(caption, summary ? theme.text.bodyMedium : theme.text.labelMedium, this);
  row->addWidget(name);
  QLabel* text = textLabel(QString(), theme.text.bodyMedium, this);
  // At the end edge of the row, in either direction.
  text->setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute |
                     Qt::AlignVCenter);
  // What the panel leaves beside the caption; longer values are cut with an ellipsis.
  const int room = kSettingsWidth - kPanelInset - (summary ? kSummaryInset : 0) - used - row->spacing() -
                   name->sizeHint().width();
  // For a settings row with an icon this leaves 320 - 16 - 26 - 8 = 270 pixels less the caption's
  // width; for a summary row without one, 320 - 16 - 28 - 8 = 268 less the caption. A very long
  // caption still leaves the value 40 pixels.
  text->setMaximumWidth(std::max(40, room));
  // Ignored keeps a long value from asking for more width than the panel has; the stretch below
  // gives the label what is left over.
  text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(text, 1);
  column->addLayout(row);
  // Before setRowValue, which looks the label up in this table.
  rowValues_.insert(caption, text);
  setRowValue(caption, value);
  return text;
}

// The caption must be one that addValueRow has registered. The text is cut against the label's
// maximum width, since its real width is not known before the first layout, and the direction
// marks are added after the cut so that the ellipsis cannot remove the closing one.
void PrintPreviewDialog::setRowValue(const QString& caption, const QString& value) {
  QLabel* label = rowValues_.value(caption);
  const QString shown = label->fontMetrics().elidedText(value, Qt::ElideRight, label->maximumWidth());
  label->setText(directed(shown, layoutDirection()));
}

QWidget* PrintPreviewDialog::buildSettingsPanel() {
  const AppTheme& theme = AppTheme::of(parentWidget());
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("previewSettings"));
  scroll->setFixedWidth(kSettingsWidth);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* panel = new QWidget(scroll);
  auto* column = new QVBoxLayout(panel);
  setStartEndMargins(column, 0, kPanelInset, 8);
  column->setSpacing(12);

  auto* title = new QHBoxLayout();
  title->setSpacing(8);
  title->addWidget(iconLabel(appIcon("settings", theme.colors.primary, 20), 20, panel));
  title->addWidget(textLabel(loc::tr("הגדרות הדפסה"), theme.text.titleMedium, panel, true), 1);
  column->addLayout(title);
  column->addWidget(textLabel(loc::tr("ההגדרות נלקחות מהסרגל הצדדי"), theme.text.bodySmall, panel));

  // With a single page there is nothing to choose by range: rangeSelector_ and the widgets inside
  // it stay null, and refresh tests for that.
  if (state_.pageCount() > 1) column->addWidget(buildRangeSelector());

  const QString paper = request_.paperName.isEmpty() ? millimetres(request_.pageWidthMm, request_.pageHeightMm)
                                                     : request_.paperName;
  const QColor iconColor = theme.colors.primary;
  addValueRow(column, loc::tr("מדפסת"), request_.printerName, false,
              appIcon("print", iconColor, kRowIcon));
  addValueRow(column, loc::tr("גודל נייר"), paper, false,
              appIcon("crop_portrait", iconColor, kRowIcon));
  addValueRow(column, loc::tr("פריסה"), QString::number(request_.rows) + QChar(0x00D7) + QString::number(request_.columns),
              false, appIcon("grid_on", iconColor, kRowIcon));
  addValueRow(column, loc::tr("איכות"), QString::number(request_.dpi) + QStringLiteral(" DPI"), false,
              appIcon("auto_awesome", iconColor, kRowIcon));
  column->addWidget(buildSummary());
  column->addStretch(1);
  scroll->setWidget(panel);
  // After setWidget, because QScrollArea turns the background filling on for the widget it takes;
  // set earlier, this would be undone and the panel would cover the dialog's own background.
  panel->setAutoFillBackground(false);
  return scroll;
}

QWidget* PrintPreviewDialog::buildRangeSelector() {
  const AppTheme& theme = AppTheme::of(parentWidget());
  rangeSelector_ = new QWidget(this);
  rangeSelector_->setObjectName(QStringLiteral("previewRangeSelector"));
  auto* column = new QVBoxLayout(rangeSelector_);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(4);
  column->addWidget(textLabel(loc::tr("בחירת עמודים"), theme.text.labelLarge, rangeSelector_, true));
  allPages_ = new RowRadio(loc::tr("כל הדפים"), rangeSelector_);
  pageRange_ = new RowRadio(loc::tr("טווח עמודים"), rangeSelector_);
  for (QRadioButton* radio : {allPages_, pageRange_}) {
    // The two are kept opposite by refresh, not by Qt. An auto-exclusive group refuses to uncheck
    // its checked button; without it, a click on the chosen radio unchecks it for a moment, until
    // refresh checks it again.
    radio->setAutoExclusive(false);
    column->addWidget(radio);
  }
  connect(allPages_, &QRadioButton::clicked, this, [this] {
    state_.setRangeMode(false);
    refresh();
  });
  connect(pageRange_, &QRadioButton::clicked, this, [this] {
    state_.setRangeMode(true);
    refresh();
  });

  rangeFields_ = new QWidget(rangeSelector_);
  auto* fields = new QVBoxLayout(rangeFields_);
  setStartEndMargins(fields, 24, 0, 0);
  auto* row = new QHBoxLayout();
  row->setSpacing(6);
  // Creates one number field and ties it to a setter of the state. The inner lambda holds the
  // pointer to the new field by value, so it does not depend on the reference parameter after this
  // call.
  auto field = [this, &theme](QLineEdit*& edit, void (PrintPreviewDialogState::*set)(const QString&)) {
    edit = new QLineEdit(rangeFields_);
    edit->setFixedWidth(56);
    edit->setAlignment(Qt::AlignCenter);
    // Digits alone or an empty field. The field itself does not check the number against the page
    // count; the text goes to the state as typed.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setFont(theme.text.bodyMedium.font());
    auto apply = [this, edit, set] {
      (state_.*set)(edit->text());
      refresh();
    };
    // textEdited is emitted for typing but not for setText, so when refresh writes into the field
    // it does not call the setter again.
    connect(edit, &QLineEdit::textEdited, this, apply);
    connect(edit, &QLineEdit::returnPressed, this, apply);
  };
  row->addWidget(textLabel(loc::tr("מעמוד"), theme.text.bodyMedium, rangeFields_));
  field(from_, &PrintPreviewDialogState::setFromText);
  row->addWidget(from_);
  row->addWidget(textLabel(loc::tr("עד עמוד"), theme.text.bodyMedium, rangeFields_));
  field(to_, &PrintPreviewDialogState::setToText);
  row->addWidget(to_);
  row->addStretch(1);
  fields->addLayout(row);
  fields->addWidget(textLabel(loc::tr("מתוך {0} דפים", state_.pageCount()), theme.text.bodySmall, rangeFields_));
  column->addWidget(rangeFields_);
  return rangeSelector_;
}

QWidget* PrintPreviewDialog::buildSummary() {
  const AppTheme& theme = AppTheme::of(parentWidget());
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("previewSummary"));
  // The selector names this one frame, so that the background and the rounded corners do not
  // spread to the labels inside it.
  box->setStyleSheet(QStringLiteral("#previewSummary { background: %1; border-radius: 12px; }")
                         .arg(theme.colors.surfaceContainerLow.name(QColor::HexArgb)));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(kSummaryInset / 2, 12, kSummaryInset / 2, 12);
  column->setSpacing(8);
  column->addWidget(textLabel(loc::tr("סיכום"), theme.text.titleSmall, box, true));
  addValueRow(column, loc::tr("סה\"כ דפים"), QString::number(state_.pageCount()), true);
  // Left empty here; the constructor's closing refresh fills in this row and the total of prints.
  addValueRow(column, loc::tr("דפים שנבחרו"), QString(), true);
  addValueRow(column, loc::tr("עותקים"), QStringLiteral("1"), true);
  column->addWidget(line(Qt::Horizontal, theme, box));
  // refresh changes just the text of this row, so the larger font and the primary colour set below
  // last for the dialog's lifetime. The number equals the selected pages, as the copies are fixed
  // at 1.
  QLabel* prints = addValueRow(column, loc::tr("סה\"כ הדפסות"), QString(), true);
  QFont big = theme.text.titleMedium.font();
  big.setBold(true);
  prints->setFont(big);
  QPalette primary = prints->palette();
  primary.setColor(QPalette::WindowText, theme.colors.primary);
  prints->setPalette(primary);
  addValueRow(column, loc::tr("גודל"), millimetres(request_.pageWidthMm, request_.pageHeightMm), true);
  return box;
}

QWidget* PrintPreviewDialog::buildPagesArea() {
  const AppTheme& theme = AppTheme::of(parentWidget());
  auto* area = new QWidget(this);
  auto* column = new QVBoxLayout(area);
  setStartEndMargins(column, kPanelInset, 0, 0);
  column->setSpacing(8);

  auto* zoom = new QHBoxLayout();
  zoom->setSpacing(8);
  const QColor muted = theme.colors.onSurfaceVariant;
  zoom->addWidget(iconLabel(appIcon("zoom_out", muted, 20), 20, area));
  zoomSlider_ = new ValueSlider(area);
  zoomSlider_->setRange(PrintPreviewDialogState::kMinZoom, PrintPreviewDialogState::kMaxZoom, kZoomSteps);
  zoomSlider_->onChanged = [this](double value) { setZoom(value); };
  zoom->addWidget(zoomSlider_, 1);
  zoom->addWidget(iconLabel(appIcon("zoom_in", muted, 20), 20, area));
  zoomChip_ = new PreviewChip(area);
  zoomChip_->setColors(theme.colors.secondaryContainer, theme.colors.onSecondaryContainer);
  zoom->addWidget(zoomChip_);
  auto* fit = new QToolButton(area);
  fit->setObjectName(QStringLiteral("previewFit"));
  fit->setIcon(appIcon("fullscreen", theme.iconColor(), 20));
  fit->setIconSize(QSize(20, 20));
  fit->setAutoRaise(true);
  fit->setToolTip(loc::tr("התאם לחלון"));
  // Goes back to zoom 1, at which a page is kPageHeight (400) pixels high.
  connect(fit, &QToolButton::clicked, this, [this] { setZoom(1.0); });
  fit_ = fit;
  zoom->addWidget(fit);
  column->addLayout(zoom);

  auto* hint = new QWidget(area);
  hint->setObjectName(QStringLiteral("previewHint"));
  hint->setStyleSheet(QStringLiteral("#previewHint { background: %1; border-radius: 8px; }")
                          .arg(AppTheme::withOpacity(theme.colors.primary, 0.08).name(QColor::HexArgb)));
  auto* hintRow = new QHBoxLayout(hint);
  hintRow->setContentsMargins(10, 6, 10, 6);
  hintRow->addWidget(iconLabel(appIcon("info", theme.colors.primary, 16), 16, hint));
  hintRow->addWidget(
      textLabel(loc::tr("לחץ על דף כדי לבחור או לבטל את בחירתו להדפסה"), theme.text.bodySmall, hint), 1);
  column->addWidget(hint);

  // What the pages leave out, where the operator looks before sending.
  if (!request_.leftOut.isEmpty()) {
    auto* leftOut = new QWidget(area);
    leftOut->setObjectName(QStringLiteral("previewLeftOut"));
    leftOut->setStyleSheet(QStringLiteral("#previewLeftOut { background: %1; border-radius: 8px; }")
                               .arg(theme.colors.errorContainer.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(leftOut);
    row->setContentsMargins(10, 6, 10, 6);
    row->addWidget(iconLabel(appIcon("warning", theme.colors.onErrorContainer, 16), 16, leftOut), 0, Qt::AlignTop);
    // This text comes with the request and does not change. It is separate from leftOut_, the
    // footer chip that counts the pages the operator has deselected.
    leftOutFiles_ = textLabel(request_.leftOut, theme.text.bodySmall, leftOut);
    QPalette p = leftOutFiles_->palette();
    p.setColor(QPalette::WindowText, theme.colors.onErrorContainer);
    leftOutFiles_->setPalette(p);
    leftOutFiles_->setWordWrap(true);
    row->addWidget(leftOutFiles_, 1);
    column->addWidget(leftOut);
  }

  pages_ = new QScrollArea(area);
  pages_->setObjectName(QStringLiteral("previewPages"));
  pages_->setWidgetResizable(true);
  pages_->setFrameShape(QFrame::NoFrame);
  pages_->viewport()->setAutoFillBackground(false);
  // The viewport is watched for resizes, which change how many pages are in view, as well as for
  // the wheel.
  pages_->viewport()->installEventFilter(this);
  auto* content = new QWidget(pages_);
  auto* cards = new QVBoxLayout(content);
  cards->setContentsMargins(kCardsMargin, kCardsMargin, kCardsMargin, kCardsMargin);
  cards->setSpacing(kCardSpacing);
  const int n = state_.pageCount();
  for (int i = 0; i < n; ++i) {
    auto* card = new PreviewPageCard(i, n, [this](int index) {
      state_.togglePage(index);
      refresh();
    }, content);
    card->installEventFilter(this);  // Ctrl + wheel over a page zooms too
    // The position in cards_ is the page index used by the state, by request_.pagePaths and by the
    // scroll calculation, so the cards must be added in page order.
    cards_.append(card);
    cards->addWidget(card, 0, Qt::AlignHCenter);
  }
  // Takes up the spare height when the pages do not fill the view. Without it the cards would be
  // spread apart and no longer lie one cardPitch from each other.
  cards->addStretch(1);
  pages_->setWidget(content);
  content->setAutoFillBackground(false);
  content->installEventFilter(this);
  connect(pages_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { keepPagesInView(); });
  // The range can change while the scroll value stays the same, as when cards grow or shrink with
  // the zoom, and other pages may then be in view.
  connect(pages_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { keepPagesInView(); });
  column->addWidget(pages_, 1);
  return area;
}

QWidget* PrintPreviewDialog::buildFooter() {
  const AppTheme& theme = AppTheme::of(parentWidget());
  auto* footer = new QWidget(this);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  const QColor muted = theme.colors.onSurfaceVariant;
  row->addWidget(iconLabel(appIcon("keyboard", muted, 18), 18, footer));
  row->addWidget(textLabel(directed(loc::tr("Ctrl + גלגלת = זום"), layoutDirection()), theme.text.bodySmall, footer));
  leftOut_ = new PreviewChip(footer);
  leftOut_->setColors(theme.colors.tertiaryContainer, theme.colors.onTertiaryContainer);
  leftOut_->setIcon([](QPainter& p, const QRectF& box, const QColor& color) {
    paintAppIcon(p, "info", box, color);
  });
  row->addWidget(leftOut_);
  row->addStretch(1);
  cancel_ = new QPushButton(loc::tr("ביטול"), footer);
  cancel_->setProperty("variant", QStringLiteral("outlined"));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(cancel_);
  print_ = new QPushButton(footer);
  print_->setObjectName(QStringLiteral("previewPrint"));
  print_->setProperty("variant", QStringLiteral("filled"));
  print_->setIcon(appIcon("print", theme.colors.onPrimary, 18));
  connect(print_, &QPushButton::clicked, this, [this] {
    // Leaves the dialog open and the outcome unset when no page is chosen. Otherwise the outcome
    // is stored before accept, because closing the dialog is what wakes the caller that reads it.
    if (state_.selectedCount() == 0) return;
    *outcome_ = state_.chosen(request_.pagePaths);
    accept();
  });
  row->addWidget(print_);
  // Enter in a page-range field applies the range; it must not print.
  for (QPushButton* button : {selectAll_, cancel_, print_}) button->setAutoDefault(false);
  return footer;
}

// --- state to widgets ---------------------------------------------------------------

void PrintPreviewDialog::refresh() {
  const AppTheme& theme = AppTheme::of(parentWidget());
  const ColorScheme& c = theme.colors;
  const int n = state_.pageCount();
  const int selected = state_.selectedCount();
  const bool all = state_.allSelected();

  selectionChip_->setText(loc::tr("{0} מתוך {1} דפים נבחרו", selected, n));
  const QColor chipColor = all ? c.primary : c.tertiary;
  selectionChip_->setColors(AppTheme::withOpacity(chipColor, 0.12), chipColor);
  selectionChip_->setIcon([all](QPainter& p, const QRectF& box, const QColor& color) {
    checkMark(p, box, color, all);
  });
  selectAll_->setVisible(!all);

  if (rangeSelector_) {
    allPages_->setChecked(!state_.isRangeMode());
    pageRange_->setChecked(state_.isRangeMode());
    rangeFields_->setVisible(state_.isRangeMode());
    // Written just when it differs: setText moves the cursor to the end, which would disturb an
    // edit in the middle of the number being typed.
    if (from_->text() != state_.fromText()) from_->setText(state_.fromText());
    if (to_->text() != state_.toText()) to_->setText(state_.toText());
  }

  // Found by the translated caption, so the same translation must apply here as when the row was
  // built.
  QLabel* selectedValue = rowValues_.value(loc::tr("דפים שנבחרו"));
  setRowValue(loc::tr("דפים שנבחרו"), QString::number(selected));
  QFont selectedFont = theme.text.bodyMedium.font();
  if (selected < n) {
    selectedFont = theme.text.titleMedium.font();
    selectedFont.setBold(true);
  }
  selectedValue->setFont(selectedFont);
  QPalette palette = selectedValue->palette();
  palette.setColor(QPalette::WindowText, selected < n ? c.tertiary : c.onSurface);
  selectedValue->setPalette(palette);
  setRowValue(loc::tr("סה\"כ הדפסות"), QString::number(selected));

  for (int i = 0; i < cards_.size(); ++i) cards_[i]->setSelected(state_.isSelected(i));

  leftOut_->setVisible(selected < n);
  leftOut_->setText(loc::tr("{0} דפים לא יודפסו", n - selected));
  // With 0 or 1 pages the button carries the plain label, from 2 on the number; at 0 it is
  // disabled below.
  print_->setText(selected < 2 ? loc::tr("הדפס") : loc::tr("הדפס {0} עותקים", selected));
  print_->setEnabled(selected > 0);

  zoomSlider_->setValue(state_.zoom());
  zoomChip_->setText(QString::number(std::lround(state_.zoom() * 100)) + QStringLiteral("%"));
}

// The state gets the target at once, while the cards follow over the animation. The target is read
// back from the state, which has the last word on the value. Starting from shownZoom_ avoids a
// jump: a run from 1.0 to 1.2 that is interrupted at 1.1 and sent back to 1.0 continues from 1.1.
void PrintPreviewDialog::setZoom(double zoom) {
  state_.setZoom(zoom);
  refresh();
  zoomAnimation_->stop();
  zoomAnimation_->setStartValue(shownZoom_);
  zoomAnimation_->setEndValue(state_.zoom());
  zoomAnimation_->start();
}

// The height follows the zoom and the width the paper's proportions: 100 by 150 mm gives 267 by
// 400 pixels at zoom 1 and 133 by 200 at zoom 0.5. If either measure is zero or negative the page
// is shown square, which also avoids a division by zero.
QSize PrintPreviewDialog::pageSizeAt(double zoom) const {
  const double w = request_.pageWidthMm;
  const double h = request_.pageHeightMm;
  const double aspect = (w > 0 && h > 0) ? w / h : 1.0;
  const double height = kPageHeight * zoom;
  return {static_cast<int>(std::lround(height * aspect)), static_cast<int>(std::lround(height))};
}

// Runs for each animation step. shownZoom_ has to be set first, because cardPitch, and through it
// the choice of pages in keepPagesInView, is computed from it.
void PrintPreviewDialog::layoutCards(double zoom) {
  shownZoom_ = zoom;
  const QSize size = pageSizeAt(zoom);
  for (PreviewPageCard* card : cards_) card->setPageSize(size);
  keepPagesInView();
}

QWidget* PrintPreviewDialog::pagesViewport() const { return pages_->viewport(); }

// Gives the text as shown, so a long value comes back with its ellipsis. An unknown caption gives
// an empty string.
QString PrintPreviewDialog::rowValue(const QString& caption) const {
  const QLabel* label = rowValues_.value(caption);
  if (!label) return {};
  QString text = label->text();
  if (text.endsWith(QChar(0x202C))) text = text.mid(1, text.size() - 2);  // without the embedding
  return text;
}

bool PrintPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pages_->viewport() && event->type() == QEvent::Resize) keepPagesInView();
  // The wheel event may reach the viewport, the content between the cards or a card, so the filter
  // is installed on all three kinds.
  const bool overPages = watched == pages_->viewport() || watched == pages_->widget() ||
                        cards_.contains(qobject_cast<PreviewPageCard*>(watched));
  if (overPages && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      // The step is applied to the target zoom in the state, not to the zoom currently shown, so
      // quick wheel steps add up even while the animation is still running.
      state_.zoomByScroll(scrollDistance(wheel));
      setZoom(state_.zoom());
      // Consumed, or the page column would scroll as well as zoom. Without Ctrl the event goes on
      // and scrolls as usual.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// --- pictures ---------------------------------------------------------------------

std::pair<int, int> PrintPreviewDialog::pagesInView() const {
  const int n = static_cast<int>(cards_.size());
  if (n == 0) return {0, -1};
  // Every card is as high as the others, so the view's pages follow from the
  // scroll position: from the first card whose bottom lies below the view's
  // top to the last whose top lies above its bottom.
  const int pitch = cardPitch();
  const int cardHeight = pitch - kCardSpacing;
  // Measured from the top of the first card, so it is -12 when scrolled to the start. With a pitch
  // of 500, cards 476 high and a view of 600, scroll value 512 gives top 500 and below 1100: first
  // is 24 / 500 + 1 = 1 and last is 1099 / 500 = 2.
  const int top = pages_->verticalScrollBar()->value() - kCardsMargin;
  // The negative case is handled apart because integer division rounds towards zero: at the start,
  // -488 / 500 + 1 would give card 1 instead of 0. Capping at n - 1 also keeps the clamp below
  // valid, whose lower bound may not exceed its upper one.
  const int first = std::min(top - cardHeight < 0 ? 0 : (top - cardHeight) / pitch + 1, n - 1);
  const int below = top + viewHeight();
  return {first, std::clamp(below <= 0 ? 0 : (below - 1) / pitch, first, n - 1)};
}

std::pair<int, int> PrintPreviewDialog::keptPages() const {
  const auto [first, last] = pagesInView();
  if (first > last) return {first, last};
  const int n = static_cast<int>(cards_.size());
  // With a view of 600 and a pitch of 500 this is 2, so pages 10 to 11 in view keep 8 to 13. With
  // 16 small cards in view, 20 to 35, at a pitch of 60 and a view of 900, the limit decides: (36 -
  // 16) / 2 = 10, which keeps 10 to 45, exactly 36 pages.
  const int around = std::max(0, std::min(viewHeight() / cardPitch() + 1, (kMaxKeptPages - (last - first + 1)) / 2));
  return {std::max(0, first - around), std::min({n - 1, last + around, first + kMaxKeptPages - 1})};
}

// Follows shownZoom_, the size the cards have now, not the zoom the animation is heading for. Any
// change to a card's height or to the column's spacing has to be repeated here.
int PrintPreviewDialog::cardPitch() const {
  return PreviewPageCard::kLabelHeight + PreviewPageCard::kGap + pageSizeAt(shownZoom_).height() + kCardSpacing;
}

// At least 1, so that a view not yet laid out still counts as showing a page.
int PrintPreviewDialog::viewHeight() const { return std::max(1, pages_->viewport()->height()); }

int PrintPreviewDialog::nextPageToLoad() const {
  // A page is wanted while its card is in the Loading state. setPicture must therefore take a card
  // out of that state, or loadPages would pick the same page again, and clearPicture must put it
  // back, or a freed page would not return.
  const auto missing = [this](int i) { return cards_[i]->content() == PreviewPageCard::Content::Loading; };
  const auto [viewFirst, viewLast] = pagesInView();
  for (int i = viewFirst; i <= viewLast; ++i)
    if (missing(i)) return i;
  // Then outwards, the next page below before the one above.
  const auto [first, last] = keptPages();
  // With 4 to 5 in view and 2 to 7 kept, the order is 6, 3, 7, 2. Both ends are tested at each
  // distance, since the kept range may reach further on one side.
  for (int d = 1; viewLast + d <= last || viewFirst - d >= first; ++d) {
    if (viewLast + d <= last && missing(viewLast + d)) return viewLast + d;
    if (viewFirst - d >= first && missing(viewFirst - d)) return viewFirst - d;
  }
  return -1;
}

QCoro::Task<void> PrintPreviewDialog::loadPages() {
  // One loop at a time. A call during a running loop can simply return, because that loop asks for
  // the next page after each picture and so follows the latest scroll position.
  if (loading_ || closed_) co_return;
  loading_ = true;
  // The dialog may be destroyed while the coroutine waits for a picture. What is needed across the
  // wait is therefore copied into the coroutine, and members are reached through this guarded
  // pointer, which becomes null on destruction.
  const QPointer<PrintPreviewDialog> self(this);
  const PreviewPageDecoder decoder = decoder_;
  const std::optional<base::PrintGammaTable> gamma = gamma_;
  // Destroying a QThreadPool waits for its running work; this share keeps the pool alive until the
  // decode under way has finished.
  const std::shared_ptr<QThreadPool> workers = workers_;
  for (int i = nextPageToLoad(); i >= 0; i = self->nextPageToLoad()) {
    const QString path = self->request_.pagePaths[i];
    // The worker gets its own copies of the decoder, path and gamma and does not touch the dialog,
    // which belongs to the GUI thread.
    QFuture<QImage> decoding =
        QtConcurrent::run(workers.get(), [decoder, path, gamma] { return decoder.load(path, gamma); });
    QImage picture = co_await decoding;
    // A closed dialog takes nothing more; the picture goes with this frame.
    if (!self || self->closed_) co_return;
    // A page scrolled far away meanwhile is not kept; it is decoded again when it comes back.
    const auto [first, last] = self->keptPages();
    // The kept range is computed again after the wait, as the view may have been scrolled or
    // zoomed during the decode.
    if (i >= first && i <= last) self->cards_[i]->setPicture(std::move(picture));
  }
  // Nothing is awaited between finding no page left and this line, so a scroll cannot fall in
  // between and go unserved. The early return leaves the flag set, which does not matter because
  // closed_ blocks loading too.
  self->loading_ = false;
}

void PrintPreviewDialog::keepPagesInView() {
  // Scroll and resize events can still arrive while the dialog closes; they must not start new
  // decodes.
  if (closed_) return;
  const auto [first, last] = keptPages();
  // Pages outside the range are freed before loading goes on. Cards already in the Loading state
  // are skipped, having no picture to give up.
  for (int i = 0; i < cards_.size(); ++i)
    if ((i < first || i > last) && cards_[i]->content() != PreviewPageCard::Content::Loading) cards_[i]->clearPicture();
  // The returned task is dropped on purpose of not waiting: the coroutine runs on by itself and
  // reports through the cards.
  loadPages();
}

// Counts the cards that hold a picture now, so the number changes with scrolling.
int PrintPreviewDialog::gammaPreviewCount() const {
  if (!gamma_) return 0;
  return static_cast<int>(std::count_if(cards_.begin(), cards_.end(), [](const PreviewPageCard* card) {
    return card->content() == PreviewPageCard::Content::Picture;
  }));
}

// The flag is set first, so that nothing set off by clearing the cards can start loading again. It
// may run twice, from done and then from the destructor; the second run just clears the cards
// again.
void PrintPreviewDialog::stopLoading() {
  closed_ = true;
  for (PreviewPageCard* card : cards_) card->clearPicture();
}

// --- dialog -----------------------------------------------------------------------

void PrintPreviewDialog::done(int result) {
  stopLoading();
  QDialog::done(result);
}

// Sizes the dialog to 90 percent of the host area and centres it there: an area of 1200 by 800
// gives 1080 by 720.
void PrintPreviewDialog::fitToWindow() {
  const QRect area = AppDialog::hostArea(this);
  resize(static_cast<int>(area.width() * kSizeFactor), static_cast<int>(area.height() * kSizeFactor));
  QRect frame(QPoint(), size());
  frame.moveCenter(area.center());
  move(frame.topLeft());
}

void PrintPreviewDialog::showEvent(QShowEvent* event) {
  // Before the base class handles the event, so that the dialog already has its size and place
  // when it appears.
  fitToWindow();
  QDialog::showEvent(event);
}

// The window is frameless and translucent, so this fill is the dialog's whole background; the
// corners outside the rounded rectangle stay transparent.
void PrintPreviewDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), AppTheme::kDialogRadius, AppTheme::kDialogRadius);
  p.fillPath(shape, AppTheme::of(parentWidget()).dialogBackground());
}
