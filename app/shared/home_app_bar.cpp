/*
 * Builds a title bar once and afterwards refreshes only what changed. build creates the widgets;
 * restyle applies colours, icons and translations, then runs the show methods, which copy params_
 * into the widgets. setParams compares old and new params and runs just the show methods
 * concerned, or a full restyle when the look has changed. Buttons read their action from params_
 * when clicked, so new params need no reconnecting. placeLayers positions the layers by hand and
 * has to run after changes that can alter their sizes.
 */
#include "app/shared/home_app_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <utility>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"
#include "app/shared/app_icon.h"
#include "app/shared/window_control_button.h"

namespace {

constexpr int kIconSize = 20;

// Calls a copy: the action may give the bar new params, which replace the one it runs.
void call(std::function<void()> action) {
  if (action) action();
}

// The colours are written with their alpha, so a translucent one stays translucent. `extra` lands
// inside the braces and must consist of whole declarations, each closed by a semicolon.
QString chipColours(const char* widget, const QColor& background, const QColor& text, const char* extra = "") {
  return QStringLiteral("%1 { background: %2; color: %3; border-radius: 14px; padding: 4px 12px; %4}")
      .arg(QLatin1String(widget), background.name(QColor::HexArgb), text.name(QColor::HexArgb), QLatin1String(extra));
}

}  // namespace

HomeAppBar::HomeAppBar(HomeAppBarParams params, std::shared_ptr<WindowActions> windowActions, QWidget* parent)
    : QWidget(parent), windowActions_(std::move(windowActions)) {
  // A single shot with no delay: several change events in a row restart the same timer, and one
  // restyle runs once control is back in the event loop.
  restyleLater_.setSingleShot(true);
  restyleLater_.setInterval(0);
  connect(&restyleLater_, &QTimer::timeout, this, [this] {
    restyle();
    placeLayers();
  });
  if (!windowActions_) windowActions_ = std::make_shared<WidgetWindowActions>(this);
  setFixedHeight(kHeight);
  // The bar is a title bar: it reads left to right in both languages.
  setLayoutDirection(Qt::LeftToRight);
  const QString logoPath = QCoreApplication::applicationDirPath() + QLatin1String(kLogoAsset);
  if (QFile::exists(logoPath)) logo_.load(logoPath);
  // restyle fills the widgets made by build with the values in params_, so both must be in place
  // before it runs. placeLayers comes last because it reads the size hints of the filled widgets.
  build();
  params_ = std::move(params);
  restyle();
  placeLayers();
}

void HomeAppBar::setParams(HomeAppBarParams params) {
  // The show methods read params_, so it is replaced before any of them runs; the old values stay
  // in `before` for the comparisons.
  const HomeAppBarParams before = std::exchange(params_, std::move(params));
  // A different language, theme or pixel ratio affects nearly every icon and text, so a full
  // restyle takes the place of the single updates. This also catches a change whose delayed
  // restyle has not run yet.
  if (look() != drawnLook_) {
    restyle();
  } else {
    const HomeAppBarParams& now = params_;
    if (now.title != before.title) showTitle();
    // Two callbacks cannot be compared with each other, only tested for being set. That is enough
    // here, since being set decides whether the button is visible.
    if (bool(now.onBack) != bool(before.onBack) || now.prominentBackButton != before.prominentBackButton) showBack();
    if (now.showPagesChip != before.showPagesChip || now.showCostChip != before.showCostChip ||
        now.showResetEventButton != before.showResetEventButton || now.eventPagesPrinted != before.eventPagesPrinted ||
        now.currencySymbol != before.currencySymbol || now.eventCostText != before.eventCostText)
      showEventBand();
    if (now.gridZoom != before.gridZoom || now.zoomInEnabled != before.zoomInEnabled ||
        now.zoomOutEnabled != before.zoomOutEnabled)
      showZoom();
    if (bool(now.onShowBatchHistory) != bool(before.onShowBatchHistory) ||
        now.batchHistoryCount != before.batchHistoryCount || bool(now.onOpenStatistics) != bool(before.onOpenStatistics))
      showOptionalActions();
  }
  // New texts and hidden buttons change the size hints, and no layout manages the layers, so they
  // are placed again.
  placeLayers();
}

// Snapshot of what restyle draws from. setParams compares it with drawnLook_, so a further theme
// value used in restyle must be added here too, or setParams will not notice when it changes.
HomeAppBar::Look HomeAppBar::look() const {
  const AppTheme& theme = AppTheme::of(this);
  const ColorScheme& c = theme.colors;
  Look look;
  look.english = AppLocale::isEnglish();
  for (const QColor& colour : {c.primary, c.onPrimary, c.secondaryContainer, c.onSecondaryContainer,
                               c.tertiaryContainer, c.onTertiaryContainer, theme.iconColor()})
    look.colours << colour.rgba();
  look.titleFont = theme.appBarTitle().font();
  look.pixelRatio = devicePixelRatioF();
  return look;
}

QList<QWidget*> HomeAppBar::shown(const QList<QWidget*>& widgets) const {
  QList<QWidget*> out;
  for (QWidget* w : widgets)
    if (!w->isHidden()) out << w;
  return out;
}

// `action`: the member of the params the button calls when pressed.
QToolButton* HomeAppBar::iconButton(std::function<void()> HomeAppBarParams::*action, const char* name) {
  // Created without a parent; the layout it is added to gives it one.
  auto* button = new QToolButton();
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setIconSize(QSize(kIconSize, kIconSize));
  button->setFixedSize(40, 40);
  button->setCursor(Qt::PointingHandCursor);
  connect(button, &QToolButton::clicked, this, [this, action] { call(params_.*action); });
  return button;
}

QWidget* HomeAppBar::buildEventBand() {
  auto* row = new QWidget();
  row->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  pagesChip_ = new QLabel(row);
  pagesChip_->setObjectName(QStringLiteral("pagesChip"));
  pagesChip_->setFixedHeight(28);
  costChip_ = new QPushButton(row);
  costChip_->setObjectName(QStringLiteral("costChip"));
  costChip_->setCursor(Qt::PointingHandCursor);
  connect(costChip_, &QPushButton::clicked, this, [this] { call(params_.onEditPrice); });
  resetEvent_ = new QPushButton(row);
  resetEvent_->setObjectName(QStringLiteral("resetEventButton"));
  resetEvent_->setProperty("variant", QStringLiteral("text"));
  resetEvent_->setCursor(Qt::PointingHandCursor);
  connect(resetEvent_, &QPushButton::clicked, this, [this] { call(params_.onResetEvent); });
  eventItems_ = {pagesChip_, costChip_, resetEvent_};
  for (QWidget* w : eventItems_) layout->addWidget(w);
  // The stretch takes the spare width, so the chips stay packed at the left.
  layout->addStretch(1);
  return row;
}

QWidget* HomeAppBar::buildActions() {
  auto* box = new QWidget();
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Zoom: more photos per row is "out", fewer is "in".
  auto* zoom = new QWidget();
  zoom->setObjectName(QStringLiteral("zoomBox"));
  auto* zoomLayout = new QHBoxLayout(zoom);
  zoomLayout->setContentsMargins(4, 0, 4, 0);
  zoomLayout->setSpacing(0);
  zoomOut_ = iconButton(&HomeAppBarParams::onZoomOut, "zoomOut");
  zoomLabel_ = new QLabel();
  zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
  zoomLabel_->setAlignment(Qt::AlignCenter);
  zoomLabel_->setMinimumWidth(36);
  zoomIn_ = iconButton(&HomeAppBarParams::onZoomIn, "zoomIn");
  zoomLayout->addWidget(zoomOut_);
  zoomLayout->addWidget(zoomLabel_);
  zoomLayout->addWidget(zoomIn_);

  history_ = iconButton(&HomeAppBarParams::onShowBatchHistory, "history");
  createFrame_ = iconButton(&HomeAppBarParams::onCreateFrame, "createFrame");
  createCollage_ = iconButton(&HomeAppBarParams::onCreateCollage, "createCollage");
  statistics_ = iconButton(&HomeAppBarParams::onOpenStatistics, "statistics");
  settings_ = iconButton(&HomeAppBarParams::onOpenSettings, "settings");
  about_ = iconButton(&HomeAppBarParams::onShowAbout, "about");
  actions_ = {zoom, history_, createFrame_, createCollage_, statistics_, settings_, about_};
  for (QWidget* w : actions_) layout->addWidget(w);

  layout->addSpacing(4);
  // The lambdas hold their own share of the actions object, which keeps it alive as long as they
  // exist.
  const std::shared_ptr<WindowActions> window = windowActions_;
  // The order matters: 0 is minimize, 1 maximize and 2 close, both for the object names below and
  // for the tooltips in restyle.
  windowButtons_ = {new WindowControlButton("remove", QString(), [window] { window->minimize(); }, false),
                    new WindowControlButton("crop_square", QString(), [this] { toggleMaximized(); }, false),
                    new WindowControlButton("close", QString(), [window] { window->close(); }, true)};
  windowButtons_[0]->setObjectName(QStringLiteral("minimize"));
  windowButtons_[1]->setObjectName(QStringLiteral("maximize"));
  windowButtons_[2]->setObjectName(QStringLiteral("close"));
  for (WindowControlButton* b : windowButtons_) {
    layout->addWidget(b);
    actions_ << b;
  }
  layout->addSpacing(4);
  return box;
}

void HomeAppBar::toggleMaximized() {
  // Asks for the state on each press instead of storing it, so a window maximized by other means
  // is still restored.
  if (windowActions_->isMaximized()) {
    windowActions_->restore();
  } else {
    windowActions_->maximize();
  }
}

// The band, back button, title and actions are siblings in content_ rather than cells of one row.
// That lets the title be centred on the whole bar instead of on the room its neighbours leave.
void HomeAppBar::build() {
  content_ = new QWidget(this);
  content_->setAttribute(Qt::WA_TranslucentBackground);

  band_ = new QScrollArea(content_);
  band_->setObjectName(QStringLiteral("eventBand"));
  band_->setFrameShape(QFrame::NoFrame);
  // The row follows the width of the band but does not shrink below its minimum. With both scroll
  // bars off, chips that do not fit are clipped at the edge of the band.
  band_->setWidgetResizable(true);
  band_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  band_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  band_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  band_->setWidget(buildEventBand());

  leading_ = new QWidget(content_);
  auto* leadingLayout = new QHBoxLayout(leading_);
  leadingLayout->setContentsMargins(8, 0, 0, 0);
  back_ = iconButton(&HomeAppBarParams::onBack, "back");
  leadingLayout->addWidget(back_);

  title_ = new QLabel(content_);
  title_->setObjectName(QStringLiteral("title"));
  title_->setAlignment(Qt::AlignCenter);
  // Presses on the title go to whatever lies beneath it, such as a chip of the band.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);

  actionsBox_ = buildActions();
  actionsBox_->setParent(content_);
  // Where layers overlap, the back button and the actions stay above the band and remain
  // clickable.
  band_->lower();
}

void HomeAppBar::restyle() {
  // Records the look being applied, against which setParams later decides whether a full restyle
  // is due.
  drawnLook_ = look();
  const AppTheme& theme = AppTheme::of(this);
  const ColorScheme& c = theme.colors;
  const QColor iconColor = theme.iconColor();
  pagesChip_->setStyleSheet(chipColours("QLabel", c.secondaryContainer, c.onSecondaryContainer));
  costChip_->setIcon(appIcon("edit", c.onTertiaryContainer, 16));
  costChip_->setStyleSheet(chipColours("QPushButton", c.tertiaryContainer, c.onTertiaryContainer, "min-height: 20px; "));
  resetEvent_->setText(loc::tr("איפוס אירוע"));
  resetEvent_->setIcon(appIcon("restart_alt", c.primary, 16));

  const auto setIcon = [&](QToolButton* button, const QIcon& icon, const QString& tooltip) {
    button->setIcon(icon);
    button->setToolTip(tooltip);
  };
  setIcon(zoomOut_, appIcon("zoom_out", iconColor, kIconSize), loc::tr("זום אאוט"));
  setIcon(zoomIn_, appIcon("zoom_in", iconColor, kIconSize), loc::tr("זום אין"));
  // The tooltip of this button depends on the batch count, so showOptionalActions sets it.
  history_->setIcon(appIcon("history", iconColor, kIconSize));
  setIcon(createFrame_, appIcon("filter_frames", iconColor, kIconSize), loc::tr("יצירת מסגרת"));
  setIcon(createCollage_, appIcon("dashboard", iconColor, kIconSize), loc::tr("יצירת קולאז׳"));
  setIcon(statistics_, appIcon("bar_chart", iconColor, kIconSize), loc::tr("סטטיסטיקות"));
  settings_->setIcon(appIcon("settings", iconColor, kIconSize));
  about_->setIcon(appIcon("info", iconColor, kIconSize));
  windowButtons_[0]->setToolTip(loc::tr("מזעור"));
  windowButtons_[1]->setToolTip(loc::tr("הגדל"));
  windowButtons_[2]->setToolTip(loc::tr("סגור"));

  // The show methods run again here because several of their texts are translated and showBack
  // also uses theme colours.
  showTitle();
  showBack();
  showEventBand();
  showZoom();
  showOptionalActions();
}

void HomeAppBar::showTitle() {
  title_->setAccessibleName(params_.title);
  // A missing or unreadable logo file leaves logo_ null, and the title is then shown as text. With
  // a logo, the title still serves as the accessible name.
  if (!logo_.isNull()) {
    title_->setPixmap(logo_.scaledToHeight(24 * devicePixelRatioF(), Qt::SmoothTransformation));
  } else {
    title_->setText(params_.title);
    title_->setFont(AppTheme::of(this).appBarTitle().font());
  }
}

void HomeAppBar::showBack() {
  back_->setVisible(bool(params_.onBack));
  // A hidden button needs no styling; setParams runs this method again once onBack is set.
  if (!params_.onBack) return;
  const AppTheme& theme = AppTheme::of(this);
  const bool prominent = params_.prominentBackButton;
  const int size = prominent ? 24 : kIconSize;
  back_->setIcon(
      appIcon("arrow_back", prominent ? theme.colors.onPrimary : theme.iconColor(), size));
  back_->setToolTip(loc::tr("חזרה"));
  back_->setIconSize(QSize(size, size));
  back_->setAutoRaise(!prominent);
  // The radius of 20 is half the button's fixed size of 40, so the background is a full circle. A
  // button that is no longer prominent has its style sheet cleared, which removes the circle.
  back_->setStyleSheet(prominent ? QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; }")
                                       .arg(theme.colors.primary.name(QColor::HexArgb))
                                 : QString());
}

void HomeAppBar::showEventBand() {
  pagesChip_->setVisible(params_.showPagesChip);
  pagesChip_->setText(loc::tr("דפים הודפסו: {0}", {QString::number(params_.eventPagesPrinted)}));
  costChip_->setVisible(params_.showCostChip);
  costChip_->setText(loc::tr("עלות: {0}{1}", {params_.currencySymbol, params_.eventCostText}));
  resetEvent_->setVisible(params_.showResetEventButton);
}

void HomeAppBar::showZoom() {
  const QString n = QString::number(params_.gridZoom);
  zoomLabel_->setText(n + QStringLiteral("×") + n);
  // A flag given in the params wins; without one the limits are 2 and 6. gridZoom counts photos
  // per row, so at 6 only zooming in is enabled, at 2 only zooming out, and at 4 both.
  zoomOut_->setEnabled(params_.zoomOutEnabled.value_or(params_.gridZoom < 6));
  zoomIn_->setEnabled(params_.zoomInEnabled.value_or(params_.gridZoom > 2));
}

void HomeAppBar::showOptionalActions() {
  // Visibility follows the callback, but being enabled follows the count: with a callback and a
  // count of 0 the button is shown greyed out, and its tooltip says there are no recent prints.
  const bool any = params_.batchHistoryCount >= 1;
  history_->setVisible(bool(params_.onShowBatchHistory));
  history_->setToolTip(any ? loc::tr("הדפסות אחרונות ({0})", {QString::number(params_.batchHistoryCount)})
                           : loc::tr("אין הדפסות אחרונות"));
  history_->setEnabled(any);
  statistics_->setVisible(bool(params_.onOpenStatistics));
}

void HomeAppBar::placeLayers() {
  // There is nothing to place until build has created the layers.
  if (!content_) return;
  content_->setGeometry(rect());
  // In a bar narrower than both margins together the band gets width 0 instead of a negative one.
  band_->setGeometry(kBandLeft, 0, std::max(0, width() - kBandLeft - kBandRight), height());
  const QSize leadingSize = leading_->sizeHint();
  leading_->setGeometry(0, 0, leadingSize.width(), height());
  const QSize actionsSize = actionsBox_->sizeHint();
  actionsBox_->setGeometry(width() - actionsSize.width(), 0, actionsSize.width(), height());
  const QSize titleSize = title_->sizeHint();
  // Centred on the full width, whatever the actions take up: a 100 wide title in an 800 wide bar
  // starts at 350.
  title_->setGeometry((width() - titleSize.width()) / 2, (height() - titleSize.height()) / 2, titleSize.width(),
                      titleSize.height());
  band_->lower();
}

void HomeAppBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeLayers();
}

void HomeAppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppTheme& theme = AppTheme::of(this);
  p.fillRect(rect(), theme.colors.surface);
  p.fillRect(QRect(0, height() - 1, width(), 1), theme.dividerColor());
}

void HomeAppBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) restyleLater_.start();
}

// Presses that reach the bar itself (not a button) move the window.
void HomeAppBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Only arms the drag. The window starts to move with the first mouse move, so a plain click
    // leaves it where it is.
    dragging_ = true;
    pressPos_ = event->position().toPoint();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void HomeAppBar::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    // Disarmed before the move is handed over, so further mouse moves of the same press do not
    // request a second one.
    dragging_ = false;
    windowActions_->startSystemMove();
    event->accept();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void HomeAppBar::mouseReleaseEvent(QMouseEvent* event) {
  // A press that ends without movement is disarmed here.
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}
