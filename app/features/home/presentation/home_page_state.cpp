#include "app/features/home/presentation/home_page_state.h"

#include <QCoro/QCoroSignal>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/core/navigation/page_navigator.h"
#include "app/features/collage/presentation/collage_page.h"
#include "app/features/editor/fullscreen_image_editor.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/frame_designer/presentation/frame_designer_page.h"
#include "app/features/home/presentation/face_copies_action.h"
#include "app/features/home/presentation/frame_type_chip.h"
#include "app/shared/home_app_bar.h"
#include "app/features/home/presentation/home_batch_history.h"
#include "app/features/home/presentation/home_control_bar.h"
#include "app/features/home/presentation/home_empty_state.h"
#include "app/features/home/presentation/home_frame_actions.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/home/presentation/home_keyboard_control.h"
#include "app/features/home/presentation/home_status_bar.h"
#include "app/features/magnet/magnet_size_dialog.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/settings/app_settings_service.h"
#include "app/features/settings/billing_settings_service.h"
#include "app/features/settings/settings_page.h"
#include "app/features/starred/starred_page.h"
#include "app/features/starred/starred_storage_service.h"
#include "app/features/stats/event_stats_service.h"
#include "app/features/stats/stats_page.h"
#include "app/shared/app_dialog.h"
#include "app/shared/app_icon.h"
#include "app/shared/dropped_files.h"
#include "app/shared/message_bar.h"
#include "app/shared/modern_progress_ring.h"
#include "app/features/printing/presentation/print_sidebar.h"

namespace {

QPushButton* dialogButton(const QString& text, const char* variant) {
  auto* button = new QPushButton(text);
  if (variant) button->setProperty("variant", QString::fromLatin1(variant));
  return button;
}

}  // namespace

HomePageState::HomePageState(std::shared_ptr<WindowActions> windowActions, QWidget* parent)
    : QWidget(parent), windowActions_(std::move(windowActions)), currency_(QStringLiteral("₪")) {
  if (!windowActions_) windowActions_ = std::make_shared<WidgetWindowActions>(this);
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
  for (const auto& c : subscriptions_) disconnect(c);
}

// --- opening -------------------------------------------------------------------

void HomePageState::openingSequence() {
  frameManager_ = &ServiceLocator::get<FrameManager>();
  imageManager_ = &ServiceLocator::get<ImageManager>();
  effectsManager_ = &ServiceLocator::get<EffectsManager>();
  frameManager_->resetAllFrameEffects();

  PreferencesStore* prefs = ServiceLocator::tryGet<PreferencesStore>();
  if (prefs) {
    // The welcome fireworks of the first launches.
    const qint64 launches = prefs->getInt(QString::fromLatin1(kCelebrationKey)).value_or(0);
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
  photoArea_->installEventFilter(this);
  auto* area = new QVBoxLayout(photoArea_);
  area->setContentsMargins(0, 0, 0, 0);
  area->setSpacing(0);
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
  if (!effectsSidebar_ || !body_) return;
  const int width = effectsSidebar_->sizeHint().width();
  effectsSidebar_->setGeometry(body_->width() - width, kEffectsPanelTop, width,
                               std::max(0, body_->height() - kEffectsPanelTop));
  effectsSidebar_->raise();
}

// --- rebuild -------------------------------------------------------------------

void HomePageState::rebuild() {
  framingChanged_.stop();
  refreshAppBar();
  refreshControlBar();
  refreshMainContent();
  refreshStatusBar();
  refreshPrintPanel();
  refreshEffectsPanel();
  importController_->refresh();
  photoArea_->setStyleSheet(isDragging_ ? QStringLiteral("QFrame#photoArea { border: 2px solid %1; }")
                                              .arg(AppTheme::of(this).colors.primary.name(QColor::HexArgb))
                                        : QString());
  emit rebuilt();
}

void HomePageState::refreshAppBar() {
  const int pages = eventStatsService_ ? eventStatsService_->stats().pagesPrinted : 0;
  const AppBarShown shown{pages, currency_, QString::number(pages * pricePerPage_, 'f', 2), int(gridColumns_),
                          int(imageManager_->batchHistory().size())};
  // The bar is made again only when what it shows changed (it follows language and theme itself).
  if (shown == appBarShown_) return;
  appBarShown_ = shown;
  HomeAppBarParams p;
  p.title = QStringLiteral("Stickora");
  p.eventPagesPrinted = shown.pages;
  p.currencySymbol = shown.currency;
  p.eventCostText = shown.cost;
  p.onOpenSettings = [this] { openSettings(); };
  p.onShowAbout = [this] { showAboutDialog(); };
  p.onEditPrice = [this] { showEditPriceDialog(); };
  p.onResetEvent = [this] { confirmResetEvent(); };
  p.onCreateFrame = [this] { openFrameDesigner(); };
  p.onCreateCollage = [this] { openCollage(); };
  p.onOpenStatistics = [this] { openStatistics(); };
  p.gridZoom = shown.gridZoom;
  p.onZoomIn = [this] { zoomIn(); };
  p.onZoomOut = [this] { zoomOut(); };
  p.onShowBatchHistory = [this] { batchHistory_->showBatchHistory(); };
  p.batchHistoryCount = shown.batchHistoryCount;
  appBar_->setParams(std::move(p));
}

void HomePageState::refreshControlBar() {
  ControlBarShown shown;
  shown.frameType = imageManager_->getCurrentFrameType();
  for (FrameType type : {FrameType::None, FrameType::Landscape, FrameType::Portrait, FrameType::Polaroid})
    shown.frameFiles << frameManager_->hasFrameFileForType(type);
  shown.effectsPanelOpen = showEffectsPanel_;
  shown.magnetSizeLabel =
      magnetSizeManager_ ? magnetSizeButtonText(magnetSizeManager_->currentSize()) : QString();
  shown.hasImages = !imageManager_->images().isEmpty();
  shown.starredCount = starredCount_;
  if (shown == controlBarShown_) return;
  controlBarShown_ = shown;
  HomeControlBarParams p;
  p.frameTypeButtons = buildFrameTypeButtons(shown.frameType);
  p.onDetectFaces = [this] { faceCopies_->detectFaces(); };
  p.onUploadImages = [this] { importController_->uploadImages(); };
  p.effectsPanelOpen = shown.effectsPanelOpen;
  p.onToggleEffects = [this] { toggleEffectsFromControlBar(); };
  p.onChooseMagnetSize = [this] { showMagnetSizeDialog(); };
  p.magnetSizeLabel = shown.magnetSizeLabel;
  p.onResetCopies = [this] { resetAllCopies(); };
  p.hasImages = shown.hasImages;
  p.onOpenStarred = [this] { openStarred(); };
  p.starredCount = shown.starredCount;
  controlBar_->setParams(std::move(p));
}

void HomePageState::refreshPrintPanel() {
  printPanel_->setParams(imageManager_->images(), showOnlyPrintable_, [this] { toggleShowOnlyPrintable(); });
}

void HomePageState::refreshStatusBar() {
  HomeStatusBarParams p;
  p.statistics = imageManager_->getStatistics();
  p.versionText = QString::fromLatin1(kVersionLabel);
  p.selectedImageId = selectedImageId_;
  p.onChanged = [this] { rebuild(); };
  statusBar_->setParams(std::move(p));
}

void HomePageState::refreshMainContent() {
  if (imageManager_->images().isEmpty()) {
    // Made again only when what it shows changed (it follows language and theme itself).
    const std::pair<bool, bool> shown{isDragging_, showCelebration_};
    if (shown != emptyStateShown_) {
      emptyStateShown_ = shown;
      emptyState_->setParams({isDragging_, [this] { importController_->uploadImages(); }, showCelebration_});
    }
    mainStack_->setCurrentWidget(emptyState_);
    if (grid_) {
      mainStack_->removeWidget(grid_);
      grid_->deleteLater();
      grid_ = nullptr;
    }
    return;
  }
  const QList<ImageItem> shown = currentDisplayedImages();
  if (shown.isEmpty()) {
    mainStack_->setCurrentWidget(noPrintable_);
    return;
  }
  HomeImageGridParams p;
  p.images = shown;
  p.gridZoom = gridColumns_;
  p.onSelectImage = [this](const ImageItem& photo) { selectImage(photo); };
  p.onImageUpdated = [this](const ImageItem& photo) { updateImage(photo); };
  p.onDuplicateCountChanged = [this](const QString& id, int count) { handleDuplicateCountChanged(id, count); };
  p.onToggleEffects = [this](const ImageItem& photo) { toggleEffectsForImage(photo); };
  p.onDetectFaces = [this](const ImageItem& photo) { detectFaceSingle(photo); };
  p.onToggleStar = [this](const ImageItem& photo) { toggleStar(photo); };
  p.onBackgroundTap = [this] { clearSelection(); };
  if (showEffectsPanel_) p.effectsImageId = selectedImageId_;
  p.selectedImageId = focusedImageId_;
  p.windowWidth = window() ? window()->width() : width();
  if (!grid_) {
    // Made inside the stack: its cells are styled once, not again when it is moved in.
    grid_ = new HomeImageGrid(std::move(p), mainStack_);
    mainStack_->addWidget(grid_);
  } else {
    grid_->setParams(std::move(p));
  }
  mainStack_->setCurrentWidget(grid_);
}

void HomePageState::refreshEffectsPanel() {
  EffectsSidebar::Config config;
  config.visible = showEffectsPanel_;
  config.selectedImageId = selectedImageId_;
  config.positionResetKey = importGeneration_;
  config.onClose = [this] { closeEffectsPanel(); };
  config.onEffectsChanged = [this] { rebuild(); };
  if (selectedImageId_) {
    const QString id = *selectedImageId_;
    config.onOpenFullscreen = [this, id] { openFullscreenEditor(id); };
  }
  // The panel calls back from its own handlers: never rebuild it within them.
  QPointer<EffectsSidebar> panel(effectsSidebar_);
  QTimer::singleShot(0, this, [this, panel, config = std::move(config)]() mutable {
    if (!panel) return;
    panel->setVisible(config.visible);
    panel->setConfig(std::move(config));
    placeEffectsPanel();
  });
}

// --- grid and selection --------------------------------------------------------

QList<ImageItem> HomePageState::currentDisplayedImages() const {
  QList<ImageItem> photos = imageManager_->images();
  if (showOnlyPrintable_) photos.removeIf([](const ImageItem& p) { return p.duplicateCount <= 0; });
  return photos;
}

void HomePageState::selectImage(const ImageItem& photo) {
  if (focusedImageId_ == photo.id) {
    focusedImageId_.reset();
  } else {
    focusedImageId_ = photo.id;
    setFocus(Qt::OtherFocusReason);
    scrollFocusedIntoView();
  }
  rebuild();
}

void HomePageState::focusImage(const QString& id) {
  focusedImageId_ = id;
  rebuild();
  setFocus(Qt::OtherFocusReason);
  scrollFocusedIntoView();
}

void HomePageState::clearSelection() {
  if (!focusedImageId_) return;
  focusedImageId_.reset();
  rebuild();
}

void HomePageState::scrollFocusedIntoView() {
  if (!focusedImageId_) return;
  const QString id = *focusedImageId_;
  // After the next frame, when the rebuilt grid has its cells.
  QPointer<HomePageState> self(this);
  QTimer::singleShot(0, this, [self, id] {
    if (self && self->grid_) self->grid_->scrollToCentre(id);
  });
}

void HomePageState::updateImage(const ImageItem& photo) {
  // A cell changes only its photo's framing; the rest of the copy it holds can
  // be older than the stored photo (copies set meanwhile), so only the framing
  // is taken over.
  const std::optional<ImageItem> stored = imageManager_->getImageById(photo.id);
  if (!stored) return;
  const bool editModeChanged = stored->isEditMode != photo.isEditMode;
  imageManager_->updateImage(stored->copyWith({.editorViewportSize = photo.editorViewportSize,
                                               .imageOffset = photo.imageOffset,
                                               .imageRotation = photo.imageRotation,
                                               .imageScale = photo.imageScale,
                                               .isEditMode = photo.isEditMode}));
  // The reports of one turn make one refresh (every cell built by a scroll
  // reports its size once). Framing shows only in the grid and in the print
  // panel's pages; edit mode changes the cell's size and the keys, so it
  // rebuilds the screen.
  (editModeChanged ? rebuildSoon_ : framingChanged_).start();
}

void HomePageState::refreshFraming() {
  if (rebuildSoon_.isActive()) return;  // the rebuild takes it
  refreshMainContent();
  refreshPrintPanel();
}

void HomePageState::handleDuplicateCountChanged(const QString& id, int count) {
  const Result<ImageItem> result = imageManager_->updateImageDuplicateCount(id, count);
  if (result.isFailure()) {
    showSnackBar(loc::tr("שגיאה בעדכון מספר העותקים: {0}", {result.error()->message}));
    return;
  }
  rebuild();
}

// --- effects panel -------------------------------------------------------------

void HomePageState::toggleEffectsFromControlBar() {
  if (!showEffectsPanel_) selectedImageId_.reset();
  showEffectsPanel_ = !showEffectsPanel_;
  rebuild();
}

void HomePageState::toggleEffectsForImage(const ImageItem& photo) {
  if (showEffectsPanel_ && selectedImageId_ == photo.id) {
    showEffectsPanel_ = false;
    selectedImageId_.reset();
  } else {
    selectedImageId_ = photo.id;
    showEffectsPanel_ = true;
  }
  rebuild();
}

void HomePageState::closeEffectsPanel() {
  showEffectsPanel_ = false;
  rebuild();
}

void HomePageState::openFullscreenEditor(const QString& id) { runFullscreenEditor(QPointer<HomePageState>(this), id); }

QCoro::Task<void> HomePageState::runFullscreenEditor(QPointer<HomePageState> self, QString id) {
  if (!self) co_return;
  auto editor = FullscreenImageEditor::open(self, id);
  co_await editor;
  if (self) self->rebuild();
}

// --- stars, filter, zoom, copies -------------------------------------------------

void HomePageState::toggleStar(const ImageItem& photo) {
  ImageItem changed = photo;
  changed.isStarred = !photo.isStarred;
  imageManager_->updateImage(changed);
  const Result<void> stored =
      changed.isStarred
          ? StarredStorageService::saveItem(
                changed.copyWith({.clearFrame = true, .duplicateCount = 1, .frameType = FrameType::None}))
          : StarredStorageService::removeItem(changed.path);
  if (stored.isFailure()) AppConsole::print(QStringLiteral("ERROR: HomePage - ") + stored.error()->message);
  starredCount_ = std::clamp(starredCount_ + (changed.isStarred ? 1 : -1), 0, 9999);
  rebuild();
}

void HomePageState::toggleShowOnlyPrintable() {
  showOnlyPrintable_ = !showOnlyPrintable_;
  rebuild();
}

void HomePageState::zoomOut() {
  if (gridColumns_ >= 6) return;
  gridColumns_ += 1;
  rebuild();
  PrintPreferencesService::saveHomeGridZoom(int(gridColumns_));
}

void HomePageState::zoomIn() {
  if (gridColumns_ <= 2) return;
  gridColumns_ -= 1;
  rebuild();
  PrintPreferencesService::saveHomeGridZoom(int(gridColumns_));
}

void HomePageState::resetAllCopies() {
  imageManager_->setDuplicateCountForAllImages(0);
  rebuild();
}

// --- pages ---------------------------------------------------------------------

void HomePageState::pushPage(QWidget* page, std::function<void()> onClosed) {
  PageNavigator* root = PageNavigator::of(this);
  if (!root) {
    delete page;
    return;
  }
  if (onClosed) {
    QPointer<HomePageState> self(this);
    // Runs once the page is gone, on the next turn: not inside its destruction.
    connect(page, &QObject::destroyed, this, [self, onClosed = std::move(onClosed)] {
      if (self) QTimer::singleShot(0, self, onClosed);
    });
  }
  root->push(page);
}

void HomePageState::openSettings() {
  pushPage(new SettingsPage(), [this] {
    loadAutoAdvanceSetting();
    reloadStartCopiesMode();
  });
}

void HomePageState::loadAutoAdvanceSetting() {
  autoAdvanceOnCopy_ = AppSettingsService::getAutoAdvanceOnCopy();
  rebuild();
}

void HomePageState::reloadStartCopiesMode() {
  startFromZero_ = PrintPreferencesService::loadHomeStartFromZero();
  rebuild();
}

void HomePageState::openStatistics() { pushPage(new StatsPage()); }

void HomePageState::openStarred() {
  isStarredPageOpen_ = true;
  rebuild();
  pushPage(new StarredPage(), [this] {
    isStarredPageOpen_ = false;
    starredCount_ = int(StarredStorageService::loadStarredItems().size());
    rebuild();
  });
}

void HomePageState::openCollage() { pushPage(new CollagePage()); }

void HomePageState::openFrameDesigner() { pushPage(new FrameDesignerPage()); }

// --- magnet size -----------------------------------------------------------------

QString HomePageState::magnetSizeButtonText(const MagnetSizeModel& size) {
  if (!size.isCustom) return loc::tr("{0} ס״מ", {size.name});
  return loc::tr("{0}x{1} ס״מ", {MagnetSizeDialog::sideText(size.widthCm), MagnetSizeDialog::sideText(size.heightCm)});
}

void HomePageState::showMagnetSizeDialog() {
  MagnetSizeDialog::Options options;
  if (magnetSizeManager_) options.initialSize = magnetSizeManager_->currentSize();
  options.updateCurrentSize = true;
  QPointer<HomePageState> self(this);
  options.onSizeSelected = [self](const MagnetSizeModel& size) {
    if (!self) return;
    self->rebuild();
    self->showSnackBar(loc::tr("גודל מגנט עודכן: {0}", {size.name}));
  };
  MagnetSizeDialog::open(this, std::move(options));
}

// --- frame chips -----------------------------------------------------------------

QList<QWidget*> HomePageState::buildFrameTypeButtons(std::optional<FrameType> current) {
  const QList<FrameType> types = current == FrameType::Polaroid
                                     ? QList<FrameType>{FrameType::Polaroid, FrameType::None}
                                     : QList<FrameType>{FrameType::None, FrameType::Landscape, FrameType::Portrait,
                                                        FrameType::Polaroid};
  // The actions run on the next turn: they rebuild the bar, which replaces the chip.
  QPointer<HomeFrameActions> actions(frameActions_);
  auto onSelect = [actions](FrameType type) {
    QTimer::singleShot(0, actions, [actions, type] {
      if (actions) actions->handleFrameTypeSelection(type);
    });
  };
  auto onOptions = [actions](FrameType type) {
    QTimer::singleShot(0, actions, [actions, type] {
      if (actions) actions->showFrameOptions(type);
    });
  };
  QList<QWidget*> chips;
  for (FrameType type : types) {
    chips << new FrameTypeChip(type, current == type, frameManager_->hasFrameFileForType(type), onSelect, onOptions,
                               this);
  }
  return chips;
}

// --- messages and dialogs --------------------------------------------------------

void HomePageState::showSnackBar(const QString& message) {
  MessageBar::Style style;
  style.durationMs = kMessageMs;
  style.queued = true;
  MessageBar::show(this, message, style);
}

void HomePageState::showAboutDialog() {
  const AppTheme& theme = AppTheme::of(this);
  auto* version = new QLabel(loc::tr("גרסה {0}", {QStringLiteral("3.0 Lumera Edition")}));
  version->setObjectName(QStringLiteral("version"));
  QFont versionFont = theme.text.titleMedium.font();
  versionFont.setWeight(QFont::DemiBold);
  version->setFont(versionFont);
  version->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors.primary.name(QColor::HexArgb)));
  auto* line = new QFrame();
  line->setFrameShape(QFrame::HLine);
  auto* text = new QLabel(loc::tr("פותח עבור צלמי מגנטים מקצועיים"));
  text->setFont(theme.text.bodyMedium.font());
  text->setWordWrap(true);
  auto* close = dialogButton(loc::tr("סגור"), "text");
  auto* dialog = new AppDialog(loc::tr("אודות {0}", {QStringLiteral("Stickora")}), {version, line, text}, {close},
                               window(), 400);
  dialog->setObjectName(QStringLiteral("aboutDialog"));
  dialog->setLayoutDirection(AppLocale::isEnglish() ? Qt::LeftToRight : Qt::RightToLeft);
  dialog->titleLabel()->setAlignment(Qt::AlignCenter);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  dialog->open();
}

void HomePageState::showEditPriceDialog() { runEditPrice(QPointer<HomePageState>(this)); }

bool HomePageState::applyPriceText(const QString& text) {
  QString normalised = text;
  normalised.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = QLocale::c().toDouble(normalised.trimmed(), &ok);
  // Refused: text that is no number, negatives, and "nan" or "inf".
  if (!ok || !std::isfinite(value) || value < 0) {
    showSnackBar(loc::tr("ערך מחיר לא תקין"));
    return false;
  }
  const Result<void> saved = BillingSettingsService::setPricePerPage(value);
  if (saved.isFailure()) {
    showSnackBar(loc::tr("ערך מחיר לא תקין"));
    return false;
  }
  pricePerPage_ = value;
  rebuild();
  return true;
}

QCoro::Task<void> HomePageState::runEditPrice(QPointer<HomePageState> self) {
  if (!self) co_return;
  const AppTheme& theme = AppTheme::of(self);
  auto* field = new QLineEdit(QString::number(self->pricePerPage_, 'f', 2));
  field->setObjectName(QStringLiteral("priceField"));
  field->setPlaceholderText(loc::tr("מחיר לדף"));
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field->addAction(appIcon("attach_money", theme.colors.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
  auto* label = new QLabel(loc::tr("מחיר לדף"));
  auto* cancel = dialogButton(loc::tr("ביטול"), "text");
  auto* save = dialogButton(loc::tr("שמור"), "filled");
  QPointer<AppDialog> dialog = new AppDialog(loc::tr("הגדרת מחיר לדף"), {label, field}, {cancel, save},
                                             self->window(), 360);
  dialog->setObjectName(QStringLiteral("priceDialog"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(0); });
  QObject::connect(save, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(1); });
  QObject::connect(field, &QLineEdit::returnPressed, dialog, [d = dialog.data()] { d->done(1); });
  dialog->open();
  field->setFocus();
  field->selectAll();
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int result = co_await finished;
  if (!dialog) co_return;
  const QString text = field->text();
  dialog->deleteLater();
  if (result != 1 || !self) co_return;
  self->applyPriceText(text);
}

void HomePageState::confirmResetEvent() { runResetEvent(QPointer<HomePageState>(this)); }

QCoro::Task<void> HomePageState::runResetEvent(QPointer<HomePageState> self) {
  if (!self) co_return;
  auto* text = new QLabel(loc::tr("לאפס את מונה הדפים והזמן מהתחלה?"));
  text->setWordWrap(true);
  auto* cancel = dialogButton(loc::tr("ביטול"), "text");
  auto* reset = dialogButton(loc::tr("איפוס"), nullptr);
  reset->setObjectName(QStringLiteral("confirmReset"));
  QPointer<AppDialog> dialog = new AppDialog(loc::tr("איפוס אירוע"), {text}, {cancel, reset}, self->window(), 400);
  dialog->setObjectName(QStringLiteral("resetEventDialog"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(0); });
  QObject::connect(reset, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(1); });
  dialog->open();
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int result = co_await finished;
  if (dialog) dialog->deleteLater();
  if (result != 1 || !self || !self->eventStatsService_) co_return;
  self->eventStatsService_->resetEvent();
  if (self) self->rebuild();
}

void HomePageState::detectFaceSingle(const ImageItem& photo) {
  runDetectFaceSingle(QPointer<HomePageState>(this), photo);
}

QCoro::Task<void> HomePageState::runDetectFaceSingle(QPointer<HomePageState> self, ImageItem photo) {
  if (!self) co_return;
  auto* ring = new ModernProgressRing();
  auto* text = new QLabel(loc::tr("🔍 מזהה פרצופים..."));
  text->setAlignment(Qt::AlignCenter);
  QPointer<AppDialog> dialog = new AppDialog(QString(), {ring, text}, {}, self->window(), 320);
  dialog->setObjectName(QStringLiteral("faceProgressDialog"));
  dialog->open();
  ImageManager* images = self->imageManager_;
  auto detection = images->detectFacesInImage(photo.id);
  const Result<ImageItem> result = co_await detection;
  if (dialog) {
    dialog->close();
    dialog->deleteLater();
  }
  if (!self) co_return;
  if (result.isFailure()) {
    self->showSnackBar(loc::tr("שגיאה בזיהוי פרצופים: {0}", {result.error()->message}));
    co_return;
  }
  self->rebuild();
  const int faces = result.data()->detectedFacesCount.value_or(0);
  if (faces < 1) {
    self->showSnackBar(loc::tr("לא נמצאו פרצופים — עותקים הוגדרו ל-1"));
  } else {
    self->showSnackBar(loc::tr("נמצאו {0} פרצופים — עותקים עודכנו ל-{1}", {QString::number(faces), QString::number(faces)}));
  }
}

// --- drop highlight ----------------------------------------------------------------

void HomePageState::setDragging(bool dragging) {
  if (isDragging_ == dragging) return;
  isDragging_ = dragging;
  rebuild();
}

bool HomePageState::eventFilter(QObject* watched, QEvent* event) {
  if (watched == photoArea_) {
    switch (event->type()) {
      case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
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
  placeEffectsPanel();
}

void HomePageState::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) languageChanged_.start();
  // Chips take the theme's colours when made: the next rebuild makes them again.
  if (event->type() == QEvent::PaletteChange) controlBarShown_.reset();
}

// The no-printable message is made once; its texts follow the language.
void HomePageState::onLanguageChanged() {
  const bool showing = mainStack_->currentWidget() == noPrintable_;
  mainStack_->removeWidget(noPrintable_);
  noPrintable_->deleteLater();
  noPrintable_ = buildNoPrintableMessage();
  mainStack_->addWidget(noPrintable_);
  if (showing) mainStack_->setCurrentWidget(noPrintable_);
  // The texts the bars were given (the magnet size's label) are in the old language.
  appBarShown_.reset();
  controlBarShown_.reset();
  rebuild();
}
