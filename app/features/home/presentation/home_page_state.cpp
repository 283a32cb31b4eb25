// The home screen's state: its opening, its layout, the drop highlight and its window events.
#include "app/features/home/presentation/home_page_state.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/localization/tr.h"
#include "app/core/services/billing_settings_service.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/home/presentation/face_copies_action.h"
#include "app/features/home/presentation/home_batch_history.h"
#include "app/features/home/presentation/home_control_bar.h"
#include "app/features/home/presentation/home_empty_state.h"
#include "app/features/home/presentation/home_frame_actions.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/home/presentation/home_keyboard_control.h"
#include "app/features/home/presentation/home_status_bar.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/settings/app_settings_service.h"
#include "app/features/starred/starred_storage_service.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/app_icon.h"
#include "app/shared/dropped_files.h"
#include "app/shared/home_app_bar.h"

// The order of the steps matters. The services come first because buildLayout reads the photos
// from imageManager_; the layout comes before the helpers because the import controller is given
// body_; and the first rebuild() comes last because it calls importController_ and builds chips
// that hold a pointer to frameActions_.
HomePageState::HomePageState(std::shared_ptr<WindowActions> windowActions, QWidget* parent)
    : QWidget(parent), windowActions_(std::move(windowActions)), currency_(QStringLiteral("₪")) {
  if (!windowActions_) windowActions_ = std::make_shared<WidgetWindowActions>(this);
  // The three timers work alike: a single shot at interval 0 fires once when the event loop comes
  // round again, and starting it while it is active only restarts it. Ten starts within one turn
  // therefore make one call.
  languageChanged_.setSingleShot(true);
  languageChanged_.setInterval(0);
  connect(&languageChanged_, &QTimer::timeout, this, [this] { onLanguageChanged(); });
  rebuildSoon_.setSingleShot(true);
  rebuildSoon_.setInterval(0);
  connect(&rebuildSoon_, &QTimer::timeout, this, [this] { rebuild(); });
  framingChanged_.setSingleShot(true);
  framingChanged_.setInterval(0);
  connect(&framingChanged_, &QTimer::timeout, this, [this] { refreshFraming(); });
  openingSequence();
  buildLayout();
  keyboard_ = new HomeKeyboardControl(*this);
  frameActions_ = new HomeFrameActions(*this);
  faceCopies_ = new FaceCopiesAction(*this);
  batchHistory_ = new HomeBatchHistory(*this);
  importController_ = new HomeImportController(*this, body_);
  rebuild();
}

HomePageState::~HomePageState() {
  // The services can outlive this screen. QObject cuts connections only in its own destructor,
  // after the members of this class are gone, so a changed signal arriving in between would call
  // rebuild() on a half-destroyed object.
  for (const auto& c : subscriptions_) disconnect(c);
}

// --- opening -------------------------------------------------------------------

void HomePageState::openingSequence() {
  // These three services are required and are used later without a test. Those fetched with tryGet
  // below may be missing, so each use of them has to test the pointer.
  frameManager_ = &ServiceLocator::get<FrameManager>();
  imageManager_ = &ServiceLocator::get<ImageManager>();
  effectsManager_ = &ServiceLocator::get<EffectsManager>();
  frameManager_->resetAllFrameEffects();

  PreferencesStore* prefs = ServiceLocator::tryGet<PreferencesStore>();
  if (prefs) {
    // The welcome fireworks of the first launches.
    const qint64 launches = prefs->getInt(QString::fromLatin1(kCelebrationKey)).value_or(0);
    // A counter that was never stored reads as 0. The fireworks show while it is below
    // kCelebrationLaunches, and each such opening raises it by one. Once it reaches the limit it
    // is no longer written, so it cannot grow without end.
    if (launches < kCelebrationLaunches) {
      prefs->setInt(QString::fromLatin1(kCelebrationKey), launches + 1);
      showCelebration_ = true;
    }
  }
  autoAdvanceOnCopy_ = AppSettingsService::getAutoAdvanceOnCopy();
  gridColumns_ = PrintPreferencesService::loadHomeGridZoom();
  startFromZero_ = PrintPreferencesService::loadHomeStartFromZero();
  starredCount_ = int(StarredStorageService::loadStarredItems().size());

  eventStatsService_ = ServiceLocator::tryGet<EventStatsService>();
  if (eventStatsService_) {
    // The connection is kept in subscriptions_ so that the destructor can cut it; any further
    // connection to a service should be added there too.
    subscriptions_ << connect(eventStatsService_, &EventStatsService::changed, this, [this] { rebuild(); });
  }
  magnetSizeManager_ = ServiceLocator::tryGet<MagnetSizeManager>();
  if (magnetSizeManager_) {
    subscriptions_ << connect(magnetSizeManager_, &MagnetSizeManager::changed, this, [this] { rebuild(); });
  }
  pricePerPage_ = BillingSettingsService::getPricePerPage();
  currency_ = BillingSettingsService::getCurrency();
}

// --- layout --------------------------------------------------------------------

void HomePageState::buildLayout() {
  // The main column reads left to right in both languages.
  setLayoutDirection(Qt::LeftToRight);
  // The keyboard's home: a click anywhere on the screen that no control takes gives it the keys.
  setFocusPolicy(Qt::ClickFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The bars are made with empty params here. Their contents and callbacks come from the rebuild()
  // at the end of the constructor, when the helpers that the callbacks use exist.
  appBar_ = new HomeAppBar(HomeAppBarParams{}, windowActions_);
  column->addWidget(appBar_);

  body_ = new QWidget();
  body_->setObjectName(QStringLiteral("homeBody"));
  column->addWidget(body_, 1);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);

  controlBar_ = new HomeControlBar(HomeControlBarParams{});
  bodyColumn->addWidget(controlBar_);
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  bodyColumn->addLayout(row, 1);

  photoArea_ = new QFrame();
  photoArea_->setObjectName(QStringLiteral("photoArea"));
  photoArea_->setAcceptDrops(true);
  // Drag and drop events go to the frame, not to this screen, so they are caught in eventFilter.
  // Without setAcceptDrops the frame would not receive them at all.
  photoArea_->installEventFilter(this);
  auto* area = new QVBoxLayout(photoArea_);
  area->setContentsMargins(0, 0, 0, 0);
  area->setSpacing(0);
  // The stack starts with the empty state and the no-printable message, added below. The grid
  // joins it in the first refreshMainContent, which also chooses the page to show.
  mainStack_ = new QStackedWidget();
  area->addWidget(mainStack_, 1);
  statusBar_ = new HomeStatusBar(HomeStatusBarParams{});
  area->addWidget(statusBar_);
  row->addWidget(photoArea_, 1);

  printPanel_ = new PrintSidebar(imageManager_->images(), showOnlyPrintable_, [this] { toggleShowOnlyPrintable(); });
  printPanel_->setObjectName(QStringLiteral("printColumn"));
  printPanel_->setFixedWidth(kPrintPanelWidth);
  row->addWidget(printPanel_);

  emptyState_ = new HomeEmptyState({false, [] {}, false});
  mainStack_->addWidget(emptyState_);
  noPrintable_ = buildNoPrintableMessage();
  mainStack_->addWidget(noPrintable_);

  EffectsSidebar::Config config;
  config.visible = false;
  // The panel is a child of body_ but is in none of its layouts, so it floats over the photos and
  // the print panel instead of taking room from them. Nothing moves it except placeEffectsPanel.
  effectsSidebar_ = new EffectsSidebar(config, body_);
  effectsSidebar_->hide();
}

QWidget* HomePageState::buildNoPrintableMessage() {
  const AppTheme& theme = AppTheme::of(this);
  auto* box = new QWidget();
  box->setObjectName(QStringLiteral("noPrintableMessage"));
  auto* column = new QVBoxLayout(box);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(12);
  auto* icon = new QLabel();
  icon->setPixmap(appIcon("filter_alt_off", theme.colors.outline, 48).pixmap(48, 48));
  icon->setAlignment(Qt::AlignCenter);
  auto* title = new QLabel(loc::tr("אין תמונות עם עותקים להדפסה"));
  QFont titleFont = theme.text.titleMedium.font();
  title->setFont(titleFont);
  // HexArgb keeps the alpha value in the colour's name. The default format drops it, and the text
  // would then be drawn at full strength.
  title->setStyleSheet(QStringLiteral("color: %1;")
                           .arg(AppTheme::withOpacity(theme.colors.onSurface, 0.7).name(QColor::HexArgb)));
  auto* hint = new QLabel(loc::tr("הוסף עותקים לתמונות או בטל את הסינון"));
  hint->setFont(theme.text.bodySmall.font());
  hint->setStyleSheet(QStringLiteral("color: %1;")
                          .arg(AppTheme::withOpacity(theme.colors.onSurface, 0.5).name(QColor::HexArgb)));
  auto* showAll = new QPushButton(loc::tr("הצג את כל התמונות"));
  showAll->setObjectName(QStringLiteral("showAll"));
  showAll->setProperty("variant", QStringLiteral("outlined"));
  showAll->setIcon(appIcon("visibility", theme.colors.primary, 18));
  connect(showAll, &QPushButton::clicked, this, [this] {
    // Set to false rather than toggled, so the button can only lift the filter, whatever state it
    // was in.
    showOnlyPrintable_ = false;
    rebuild();
  });
  for (QLabel* l : {icon, title, hint}) {
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
  }
  column->addWidget(showAll, 0, Qt::AlignHCenter);
  return box;
}

void HomePageState::placeEffectsPanel() {
  // A resize can arrive before buildLayout has made the two widgets, so both are tested.
  if (!effectsSidebar_ || !body_) return;
  const int width = effectsSidebar_->sizeHint().width();
  // The panel is held against the right edge: with a body 1200 wide and a hint of 320 it starts at
  // x = 880. A body shorter than kEffectsPanelTop gives height 0 instead of a negative one.
  effectsSidebar_->setGeometry(body_->width() - width, kEffectsPanelTop, width,
                               std::max(0, body_->height() - kEffectsPanelTop));
  effectsSidebar_->raise();
}

// --- drop highlight ----------------------------------------------------------------

void HomePageState::setDragging(bool dragging) {
  // An unchanged value stops here, so repeated drag events do not each cost a full rebuild.
  if (isDragging_ == dragging) return;
  isDragging_ = dragging;
  rebuild();
}

bool HomePageState::eventFilter(QObject* watched, QEvent* event) {
  if (watched == photoArea_) {
    switch (event->type()) {
      case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        // Only drags that carry URLs are accepted. Others go on to the base class and leave the
        // highlight off. Accepting the enter event is what makes Qt send the later events of the
        // same drag, the drop among them.
        if (drag->mimeData()->hasUrls()) {
          drag->acceptProposedAction();
          setDragging(true);
          return true;
        }
        break;
      }
      case QEvent::DragLeave:
        setDragging(false);
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        drop->acceptProposedAction();
        // Qt sends no DragLeave after a drop, so the highlight has to be cleared here as well. It
        // is done before the files are handed to the import controller.
        setDragging(false);
        importController_->handleDroppedFiles(DroppedFiles::localPaths(drop->mimeData()));
        return true;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void HomePageState::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout moves the effects panel, so it has to be placed again by hand each time the screen's
  // size changes.
  placeEffectsPanel();
}

void HomePageState::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt passes the language event down the widget tree, so the work waits for the next turn instead
  // of replacing child widgets while they are still being told.
  if (event->type() == QEvent::LanguageChange) languageChanged_.start();
  // Chips take the theme's colours when made: the next rebuild makes them again.
  if (event->type() == QEvent::PaletteChange) controlBarShown_.reset();
}

// The no-printable message is made once; its texts follow the language.
void HomePageState::onLanguageChanged() {
  // Read before the removal, because taking the current page out of the stack makes another page
  // current. The stack does not delete what it gives up, hence the deleteLater.
  const bool showing = mainStack_->currentWidget() == noPrintable_;
  mainStack_->removeWidget(noPrintable_);
  noPrintable_->deleteLater();
  noPrintable_ = buildNoPrintableMessage();
  mainStack_->addWidget(noPrintable_);
  if (showing) mainStack_->setCurrentWidget(noPrintable_);
  // The texts the bars were given (the magnet size's label) are in the old language.
  appBarShown_.reset();
  controlBarShown_.reset();
  // With both snapshots empty the comparisons in refreshAppBar and refreshControlBar fail, so both
  // bars are given new params even if their values are the same.
  rebuild();
}
