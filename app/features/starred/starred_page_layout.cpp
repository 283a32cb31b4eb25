// The enlargements page's widgets: building them, and the rebuild that gives them texts, icons and place.
#include "app/features/starred/starred_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/navigation/page_navigator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/starred/starred_page_look.h"
#include "app/shared/app_icon.h"
#include "app/shared/value_slider.h"

namespace {

constexpr int kIconSize = 24;
// QRgb is laid out as alpha, red, green, blue; the leading FF makes the colour opaque.
constexpr QRgb kAmber = 0xFFFFC107;

// A label whose Hebrew text is translated again on every change of language.
QLabel* trLabel(const char* hebrew, QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  // The Hebrew source is kept as a property because the visible text may already be a translation.
  // retranslate() looks for this property and translates from it again.
  label->setProperty("hebrew", QString::fromUtf8(hebrew));
  label->setText(loc::tr(QString::fromUtf8(hebrew)));
  return label;
}

// The button comes without icon or tooltip: both depend on theme, language or direction and are
// set by rebuild(). The name is the object name, not the name of an icon.
QToolButton* iconButton(const char* name) {
  auto* button = new QToolButton();
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setIconSize(QSize(kIconSize, kIconSize));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

using starred_page_look::kRed;

// --- layout -------------------------------------------------------------------------

void StarredPage::build() {
  // Creates every widget once; most texts, icons and visibility wait for rebuild(), which relies
  // on all of these members being set. The page is a column of title bar, tool row and body, and
  // the body takes the remaining height.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTitleBar());
  column->addWidget(buildToolRow());

  body_ = new QWidget();
  body_->setObjectName(QStringLiteral("starredBody"));
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  printSidebar_ = new PrintSidebar({}, false, {});
  auto* printColumn = new QWidget();
  // cellSize() subtracts this same constant from the window width, so the panel's real width and
  // the column arithmetic must stay equal.
  printColumn->setFixedWidth(kPrintPanelWidth);
  auto* printLayout = new QVBoxLayout(printColumn);
  printLayout->setContentsMargins(0, 0, 0, 0);
  printLayout->addWidget(printSidebar_);
  row->addWidget(printColumn);
  // The stack shows either the empty state or the grid; rebuild() picks one by whether there are
  // items.
  stack_ = new QStackedWidget();
  empty_ = buildEmptyState();
  gridPage_ = buildGridPage();
  stack_->addWidget(empty_);
  stack_->addWidget(gridPage_);
  row->addWidget(stack_, 1);
  column->addWidget(body_, 1);

  overlay_ = buildDragOverlay();
  // The overlay is a child of the body but in no layout, so it can cover the print panel and the
  // grid. Its geometry comes from placeOverlays() alone.
  overlay_->setParent(body_);
  overlay_->hide();

  EffectsSidebar::Config config;
  config.visible = false;
  // Floats over the body in the same way, hidden until openEffects() asks for it. The
  // configuration given here is a placeholder that refreshEffectsPanel() replaces.
  effectsSidebar_ = new EffectsSidebar(config, body_);
  effectsSidebar_->hide();
}

QWidget* StarredPage::buildTitleBar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("starredTitleBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 8, 8, 8);
  back_ = iconButton("backButton");
  connect(back_, &QToolButton::clicked, this, [this] {
    // Outside a navigator there is nothing to go back to, and the click does nothing.
    if (PageNavigator* root = PageNavigator::of(this)) root->pop();
  });
  starIcon_ = new QLabel();
  // The star's colour is fixed and independent of the theme, so its picture is set here once and
  // not in rebuild().
  starIcon_->setPixmap(appIcon("star", QColor::fromRgba(kAmber), kIconSize)
                           .pixmap(kIconSize, kIconSize));
  title_ = new QLabel();
  title_->setObjectName(QStringLiteral("title"));
  zoomOut_ = iconButton("zoomOut");
  zoomIn_ = iconButton("zoomIn");
  zoomLabel_ = new QLabel();
  zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
  connect(zoomOut_, &QToolButton::clicked, this, &StarredPage::zoomOut);
  connect(zoomIn_, &QToolButton::clicked, this, &StarredPage::zoomIn);

  row->addWidget(back_);
  // Equal stretches on both sides keep the title between the back button and the zoom controls.
  row->addStretch(1);
  row->addWidget(starIcon_);
  row->addSpacing(6);
  row->addWidget(title_);
  row->addStretch(1);
  row->addWidget(zoomOut_);
  row->addWidget(zoomLabel_);
  row->addWidget(zoomIn_);
  return bar;
}

QWidget* StarredPage::buildToolRow() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("starredToolRow"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 4, 16, 8);
  row->setSpacing(12);
  sizeButton_ = new QPushButton();
  sizeButton_->setObjectName(QStringLiteral("sizeButton"));
  sizeButton_->setProperty("variant", QStringLiteral("outlined"));
  connect(sizeButton_, &QPushButton::clicked, this, &StarredPage::showSizePicker);
  sizeText_ = trLabel(":בחירת גודל הגדלה");

  // Icon, title, slider and pixel text share one widget, so rebuild() can hide the whole group
  // with one call when there are no items.
  strokeRow_ = new QWidget();
  strokeRow_->setObjectName(QStringLiteral("strokeRow"));
  auto* strokeLine = new QHBoxLayout(strokeRow_);
  strokeLine->setContentsMargins(0, 0, 0, 0);
  strokeLine->setSpacing(6);
  strokeIcon_ = new QLabel();
  strokeTitle_ = trLabel(":עובי מסגרת");
  strokeSlider_ = new ValueSlider();
  strokeSlider_->setObjectName(QStringLiteral("strokeSlider"));
  // The slider runs over the same 0 to 1 that setStroke() clamps to.
  strokeSlider_->setRange(0, 1, kStrokePixels);
  strokeSlider_->setFixedWidth(140);
  // A move of the slider goes to setStroke(), whose rebuild writes the stored value back to the
  // slider and to the pixel text beside it.
  strokeSlider_->onChanged = [this](double value) { setStroke(value); };
  strokePx_ = new QLabel();
  strokePx_->setObjectName(QStringLiteral("strokePx"));
  strokePx_->setMinimumWidth(36);
  // The casts give the list one common element type; pointers to different widget classes would
  // not deduce one.
  for (QWidget* w : {static_cast<QWidget*>(strokeIcon_), static_cast<QWidget*>(strokeTitle_),
                     static_cast<QWidget*>(strokeSlider_), static_cast<QWidget*>(strokePx_)})
    strokeLine->addWidget(w);

  startFrom_ = new QPushButton();
  startFrom_->setObjectName(QStringLiteral("startFromButton"));
  startFrom_->setProperty("variant", QStringLiteral("outlined"));
  connect(startFrom_, &QPushButton::clicked, this, &StarredPage::toggleStartFromZero);
  reset_ = new QPushButton();
  reset_->setObjectName(QStringLiteral("resetButton"));
  reset_->setProperty("variant", QStringLiteral("text"));
  reset_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kRed).name()));
  // The lambda discards the task that clearAllStarred() returns; the coroutine continues on its
  // own while its dialog is open.
  connect(reset_, &QPushButton::clicked, this, [this] { clearAllStarred(); });

  row->addStretch(1);
  row->addWidget(sizeButton_);
  row->addWidget(sizeText_);
  row->addSpacing(12);
  row->addWidget(strokeRow_);
  row->addWidget(startFrom_);
  row->addWidget(reset_);
  row->addStretch(1);
  return bar;
}

// The star and upload labels stay empty here. rebuild() finds them by object name to give them
// pictures in the theme's colours, and uses the result without a null test, so a name must be
// changed in both places.
QWidget* StarredPage::buildEmptyState() {
  auto* box = new QWidget();
  box->setObjectName(QStringLiteral("starredEmptyState"));
  auto* column = new QVBoxLayout(box);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(10);
  auto* star = new QLabel();
  star->setObjectName(QStringLiteral("emptyStar"));
  auto* title = trLabel("אין תמונות בהגדלות");
  title->setObjectName(QStringLiteral("emptyTitle"));
  auto* hint = trLabel("לחץ על ★ בפינת תמונה כדי להוסיף להגדלות");
  hint->setObjectName(QStringLiteral("emptyHint"));
  auto* upload = new QLabel();
  upload->setObjectName(QStringLiteral("emptyUpload"));
  auto* drag = trLabel("או גרור תמונות ישירות לכאן");
  drag->setObjectName(QStringLiteral("emptyDrag"));
  for (QLabel* l : {star, title, hint, upload, drag}) {
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
  }
  return box;
}

QWidget* StarredPage::buildGridPage() {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  scroll_ = new QScrollArea();
  scroll_->setObjectName(QStringLiteral("starredGrid"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // Rows wrap at the viewport's width, so there is no sideways scrolling to offer.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // layoutCells() computes the content's size itself; a resizable content widget would be
  // stretched by the scroll area instead.
  scroll_->setWidgetResizable(false);
  content_ = new QWidget();
  scroll_->setWidget(content_);
  scroll_->viewport()->setBackgroundRole(QPalette::Window);
  scroll_->viewport()->installEventFilter(this);
  column->addWidget(scroll_, 1);

  auto* hintBar = new QWidget();
  hintBar->setObjectName(QStringLiteral("dragHintBar"));
  auto* row = new QHBoxLayout(hintBar);
  row->setContentsMargins(12, 8, 12, 8);
  auto* icon = new QLabel();
  // Another name that rebuild() looks up, this time within the grid page.
  icon->setObjectName(QStringLiteral("hintIcon"));
  hint_ = trLabel("גרור תמונות לכאן כדי להחליף את כל ההגדלות");
  row->addStretch(1);
  row->addWidget(icon);
  row->addWidget(hint_);
  row->addStretch(1);
  column->addWidget(hintBar);
  return page;
}

QWidget* StarredPage::buildDragOverlay() {
  auto* overlay = new QWidget();
  overlay->setObjectName(QStringLiteral("dragOverlay"));
  // The overlay lies over the whole body, so mouse events are let through to the widgets beneath
  // it.
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Without this the Window colour that rebuild() puts into the palette would not be painted, and
  // the overlay would have no background.
  overlay->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(overlay);
  column->setAlignment(Qt::AlignCenter);
  auto* icon = new QLabel();
  icon->setObjectName(QStringLiteral("overlayIcon"));
  auto* title = trLabel("גרור תמונות לכאן");
  // The label's own font is copied and changed in size and weight, so the family stays the same.
  QFont big = title->font();
  big.setPixelSize(22);
  big.setWeight(QFont::DemiBold);
  title->setFont(big);
  auto* text = trLabel("התמונות יתווספו להגדלות");
  for (QLabel* l : {icon, title, text}) {
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
  }
  return overlay;
}

// --- rebuild ------------------------------------------------------------------------

void StarredPage::rebuild() {
  const AppTheme& theme = AppTheme::of(this);
  // The direction is set before it is read on the next line; the back arrow and the placing of the
  // cells both depend on it.
  setLayoutDirection(AppLocale::direction());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  retranslate();

  back_->setToolTip(loc::tr("חזרה"));
  back_->setIcon(appIcon("arrow_back", theme.iconColor(), kIconSize, IconStyle::filled, rtl));
  title_->setText(loc::tr("הגדלות ({0})", {QString::number(items_.size())}));
  title_->setFont(theme.appBarTitle().font());
  zoomOut_->setToolTip(loc::tr("זום אאוט"));
  zoomOut_->setIcon(appIcon("zoom_out", theme.iconColor(), kIconSize));
  // The same bounds as in zoomOut() and zoomIn(), so a button goes grey exactly when its action
  // would do nothing.
  zoomOut_->setEnabled(columns_ < 6);
  zoomIn_->setToolTip(loc::tr("זום אין"));
  zoomIn_->setIcon(appIcon("zoom_in", theme.iconColor(), kIconSize));
  zoomIn_->setEnabled(columns_ > 2);
  const QString count = QString::number(int(columns_));
  // With 3 columns the label reads 3×3.
  zoomLabel_->setText(count + QStringLiteral("×") + count);

  sizeButton_->setText(sizeLabel(size_));
  // Taken once and used for the tools and for the choice of page below, so the two cannot disagree
  // within one rebuild. Stroke, starting count and reset make sense just when there is something
  // to apply them to.
  const bool hasItems = !items_.isEmpty();
  strokeRow_->setVisible(hasItems);
  startFrom_->setVisible(hasItems);
  reset_->setVisible(hasItems);
  strokeIcon_->setPixmap(appIcon("filter_frames", theme.iconColor(), 18).pixmap(18, 18));
  strokeSlider_->setValue(stroke_);
  strokeSlider_->setToolTip(strokeText(stroke_));
  strokePx_->setText(strokeText(stroke_));
  startFrom_->setText(startFromZero_ ? loc::tr("התחל מ-0") : loc::tr("התחל מ-1"));
  reset_->setText(loc::tr("איפוס הגדלות"));

  const QColor faint = AppTheme::withOpacity(theme.colors.onSurface, 0.5);
  empty_->findChild<QLabel*>(QStringLiteral("emptyStar"))
      ->setPixmap(appIcon("star_border", faint, 64).pixmap(64, 64));
  empty_->findChild<QLabel*>(QStringLiteral("emptyUpload"))
      ->setPixmap(appIcon("cloud_upload", faint, 32).pixmap(32, 32));
  QFont titleFont = theme.text.titleMedium.font();
  empty_->findChild<QLabel*>(QStringLiteral("emptyTitle"))->setFont(titleFont);
  gridPage_->findChild<QLabel*>(QStringLiteral("hintIcon"))
      ->setPixmap(appIcon("cloud_upload", faint, 18).pixmap(18, 18));
  overlay_->findChild<QLabel*>(QStringLiteral("overlayIcon"))
      ->setPixmap(appIcon("cloud_upload", theme.colors.primary, 56).pixmap(56, 56));
  // The palette is copied, changed and set again, since palette() gives no way to edit it in
  // place. At 0.92 opacity the page still shows faintly through.
  QPalette overlayPalette = overlay_->palette();
  overlayPalette.setColor(QPalette::Window, AppTheme::withOpacity(theme.colors.primaryContainer, 0.92));
  overlay_->setPalette(overlayPalette);
  overlay_->setVisible(dragging_);

  refreshCells();
  stack_->setCurrentWidget(hasItems ? gridPage_ : empty_);
  // The print panel receives the shadow copies, whose ids are the ones the enlargement effects are
  // stored under, not those of the stored items.
  printSidebar_->setParams(shadowItems(), false, {});
  refreshEffectsPanel();
  placeOverlays();
  // Sent last, when the cells and texts are in place. The effects panel is the exception: its new
  // configuration is applied by a timer on a later turn of the event loop.
  emit rebuilt();
}

void StarredPage::retranslate() {
  // The search covers labels at every depth below the page. Those without the property are
  // skipped, as their texts are set directly in rebuild().
  for (QLabel* label : findChildren<QLabel*>()) {
    const QVariant hebrew = label->property("hebrew");
    if (hebrew.isValid()) label->setText(loc::tr(hebrew.toString()));
  }
}

void StarredPage::refreshEffectsPanel() {
  // Takes a snapshot of the selection and visibility now and hands it to the panel later. Several
  // rebuilds in a row queue several snapshots, and the last one applied is the newest.
  EffectsSidebar::Config config;
  config.visible = showEffectsPanel_;
  config.positionResetKey = 0;
  if (selectedId_) {
    config.selectedImageId = toShadowId(*selectedId_);
    const int i = indexOf(*selectedId_);
    // With a selection that is not in the list the path stays empty, while the id is still passed
    // on.
    if (i >= 0) config.selectedPicturePath = items_[i].path;
  }
  config.onClose = [this] { closeEffectsPanel(); };
  // A change of effects leads to rebuild(), which comes back to this method. The timer below
  // breaks that circle: the panel's handler returns before the panel is configured again.
  config.onEffectsChanged = [this] { rebuild(); };
  // The panel calls back from its own handlers: never reconfigure it within them.
  QPointer<EffectsSidebar> panel(effectsSidebar_);
  // The configuration is moved into the lambda and out again when it runs; mutable is needed for
  // the second move.
  QTimer::singleShot(0, this, [this, panel, config = std::move(config)]() mutable {
    if (!panel) return;
    // Visibility is read before the move on the next line, which leaves config unspecified.
    panel->setVisible(config.visible);
    panel->setConfig(std::move(config));
    // The panel's preferred width may differ after the new configuration, so its position is
    // worked out again.
    placeOverlays();
  });
}

// Stands in for a layout for the two floating widgets, so it has to run whenever the body or the
// panel's width changes.
void StarredPage::placeOverlays() {
  overlay_->setGeometry(body_->rect());
  overlay_->raise();
  const int width = effectsSidebar_->sizeHint().width();
  // The panel keeps its preferred width and the body's full height at the right edge, whatever the
  // reading direction: with a body of 1200 and a panel of 320 it starts at 880.
  effectsSidebar_->setGeometry(body_->width() - width, 0, width, body_->height());
  // Raised after the overlay, so an open effects panel stays on top of it during a drag.
  effectsSidebar_->raise();
}
