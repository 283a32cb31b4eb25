// The home screen's rebuild: what the bars, the photo area and the print and effects panels are given.
#include "app/features/home/presentation/home_page_state.h"

#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/home/presentation/face_copies_action.h"
#include "app/features/home/presentation/frame_type_chip.h"
#include "app/features/home/presentation/home_batch_history.h"
#include "app/features/home/presentation/home_control_bar.h"
#include "app/features/home/presentation/home_empty_state.h"
#include "app/features/home/presentation/home_frame_actions.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/home/presentation/home_status_bar.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/home_app_bar.h"

// --- rebuild -------------------------------------------------------------------

void HomePageState::rebuild() {
  // A full rebuild refreshes the grid and the print panel too, so a framing refresh still waiting
  // for its turn would only repeat that work.
  framingChanged_.stop();
  refreshAppBar();
  refreshControlBar();
  refreshMainContent();
  refreshStatusBar();
  refreshPrintPanel();
  refreshEffectsPanel();
  importController_->refresh();
  // The selector names the object name set in buildLayout, which keeps the border off the widgets
  // inside the area. An empty sheet takes the border away again when the drag ends.
  photoArea_->setStyleSheet(isDragging_ ? QStringLiteral("QFrame#photoArea { border: 2px solid %1; }")
                                              .arg(AppTheme::of(this).colors.primary.name(QColor::HexArgb))
                                        : QString());
  emit rebuilt();
}

void HomePageState::refreshAppBar() {
  // Without the statistics service the bar shows 0 pages. The cost is formatted here so that the
  // comparison below sees the text itself: 12 pages at 2.5 give "30.00", and a new price or
  // currency counts as a change even when the page count stays the same.
  const int pages = eventStatsService_ ? eventStatsService_->stats().pagesPrinted : 0;
  const AppBarShown shown{pages, currency_, QString::number(pages * pricePerPage_, 'f', 2), int(gridColumns_),
                          int(imageManager_->batchHistory().size())};
  // The bar is made again only when what it shows changed (it follows language and theme itself).
  if (shown == appBarShown_) return;
  appBarShown_ = shown;
  // The callbacks take no part in the comparison. They capture only this and read the state when
  // they run, so those of a bar that is kept do not go stale.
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
  // These flags are not passed on in the params. They are in the snapshot because
  // buildFrameTypeButtons asks the same question for each chip, so a frame file that appears or
  // goes must count as a change to the bar.
  for (FrameType type : {FrameType::None, FrameType::Landscape, FrameType::Portrait, FrameType::Polaroid})
    shown.frameFiles << frameManager_->hasFrameFileForType(type);
  shown.effectsPanelOpen = showEffectsPanel_;
  shown.magnetSizeLabel =
      magnetSizeManager_ ? magnetSizeButtonText(magnetSizeManager_->currentSize()) : QString();
  shown.hasImages = !imageManager_->images().isEmpty();
  shown.starredCount = starredCount_;
  // This return has to come before buildFrameTypeButtons, which makes new chip widgets on each
  // call. A rebuild that changes nothing in the bar keeps the chips in use, and one that does
  // change it makes a complete new set.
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
  // The panel gets the full list together with the filter flag, unlike the grid, which gets the
  // list already filtered by currentDisplayedImages.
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
  const bool noPhotos = imageManager_->images().isEmpty();
  const QList<ImageItem> shown = noPhotos ? QList<ImageItem>{} : currentDisplayedImages();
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
  // closeEffectsPanel leaves selectedImageId_ set, so the id is passed on only while the panel is
  // open. Otherwise the grid would still be given an effects photo after the panel was closed.
  if (showEffectsPanel_) p.effectsImageId = selectedImageId_;
  // Two ids are kept apart: focusedImageId_ is set by selecting a photo and is what the grid calls
  // selected, while selectedImageId_ is the photo the effects panel works on. Changing one does
  // not change the other.
  p.selectedImageId = focusedImageId_;
  p.windowWidth = window() ? window()->width() : width();
  if (!grid_) {
    // Made inside the stack and kept while there are no photos: its cells are
    // styled once, not again when it is moved in, and the cells it makes ahead
    // while it waits serve the first import.
    grid_ = new HomeImageGrid(std::move(p), mainStack_);
    mainStack_->addWidget(grid_);
  } else {
    grid_->setParams(std::move(p));
  }
  if (noPhotos) {
    // Made again only when what it shows changed (it follows language and theme itself).
    const std::pair<bool, bool> state{isDragging_, showCelebration_};
    if (state != emptyStateShown_) {
      emptyStateShown_ = state;
      emptyState_->setParams({isDragging_, [this] { importController_->uploadImages(); }, showCelebration_});
    }
    mainStack_->setCurrentWidget(emptyState_);
  } else {
    // Having no photos and having none to show are different cases. With three photos that all
    // have 0 copies and the filter on, noPhotos is false but shown is empty, so the message with
    // the button that lifts the filter appears instead of the empty state.
    mainStack_->setCurrentWidget(shown.isEmpty() ? noPrintable_ : static_cast<QWidget*>(grid_));
  }
}

void HomePageState::refreshEffectsPanel() {
  EffectsSidebar::Config config;
  config.visible = showEffectsPanel_;
  config.selectedImageId = selectedImageId_;
  config.positionResetKey = importGeneration_;
  config.onClose = [this] { closeEffectsPanel(); };
  config.onEffectsChanged = [this] { rebuild(); };
  if (selectedImageId_) {
    // The id is copied into the action, so it opens the photo this config was made for even if the
    // selection changes before it is used.
    const QString id = *selectedImageId_;
    config.onOpenFullscreen = [this, id] { openFullscreenEditor(id); };
  }
  // The panel calls back from its own handlers: never rebuild it within them.
  QPointer<EffectsSidebar> panel(effectsSidebar_);
  QTimer::singleShot(0, this, [this, panel, config = std::move(config)]() mutable {
    // The config was filled in during the rebuild but is applied a turn later, so the panel may
    // have been destroyed in between.
    if (!panel) return;
    panel->setVisible(config.visible);
    panel->setConfig(std::move(config));
    // Placed last, so that the width taken from the panel's size hint is read after the new config
    // has been applied.
    placeEffectsPanel();
  });
}

void HomePageState::refreshFraming() {
  if (rebuildSoon_.isActive()) return;  // the rebuild takes it
  refreshMainContent();
  refreshPrintPanel();
}

// --- frame chips -----------------------------------------------------------------

QList<QWidget*> HomePageState::buildFrameTypeButtons(std::optional<FrameType> current) {
  // While Polaroid is current only its own chip and None are offered, so the other two types are
  // reached by way of None. With no current type all four chips are made and none is marked,
  // because an empty optional equals no FrameType.
  const QList<FrameType> types = current == FrameType::Polaroid
                                     ? QList<FrameType>{FrameType::Polaroid, FrameType::None}
                                     : QList<FrameType>{FrameType::None, FrameType::Landscape, FrameType::Portrait,
                                                        FrameType::Polaroid};
  // The actions run on the next turn: they rebuild the bar, which replaces the chip.
  QPointer<HomeFrameActions> actions(frameActions_);
  // The lambda holds only the guarded pointer, not the chip or this screen, so it stays valid when
  // the chip that called it has been replaced before the timer fires.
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
    // The chips have this screen as their parent from the start, so they are owned even before the
    // control bar receives them.
    chips << new FrameTypeChip(type, current == type, frameManager_->hasFrameFileForType(type), onSelect, onOptions,
                               this);
  }
  return chips;
}
