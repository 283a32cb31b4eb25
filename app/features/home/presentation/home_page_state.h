// What the home screen remembers between rebuilds, and its actions: the
// services it reads, the grid's zoom, focus and scrolling, the effects-panel
// target, the counters of the bars, the event price, the drop highlight, and
// the pages it opens (settings, statistics, enlargements, collage, frame
// designer, full-screen editor).
//
// Photos are never copied: every rebuild reads ImageManager::images().
#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/core/models/frame_type.h"
#include "app/core/models/image_item.h"
#include "app/shared/window_actions.h"

class EffectsManager;
class EffectsSidebar;
class EventStatsService;
class FaceCopiesAction;
class FrameManager;
class HomeAppBar;
class HomeBatchHistory;
class HomeControlBar;
class HomeEmptyState;
class HomeFrameActions;
class HomeImageGrid;
class HomeKeyboardControl;
class HomeImportController;
class HomeStatusBar;
class ImageManager;
class MagnetSizeManager;
class MagnetSizeModel;
class PrintSidebar;
class QStackedWidget;

class HomePageState : public QWidget {
  Q_OBJECT
  friend class HomeImportController;  // an import raises the import counter and clears the print filter

 public:
  static constexpr const char* kVersionLabel = "v3.0 Lumera Edition";
  static constexpr const char* kCelebrationKey = "lumera_celebration_launch_count_v4";
  static constexpr int kCelebrationLaunches = 3;
  static constexpr int kPrintPanelWidth = 260;
  static constexpr int kEffectsPanelTop = 52;
  static constexpr int kMessageMs = 3000;

  explicit HomePageState(std::shared_ptr<WindowActions> windowActions = nullptr, QWidget* parent = nullptr);
  ~HomePageState() override;

  // --- fields -------------------------------------------------------------------
  bool isDragging() const { return isDragging_; }
  bool isStarredPageOpen() const { return isStarredPageOpen_; }
  double gridColumns() const { return gridColumns_; }
  bool showEffectsPanel() const { return showEffectsPanel_; }
  std::optional<QString> selectedImageId() const { return selectedImageId_; }
  std::optional<QString> focusedImageId() const { return focusedImageId_; }
  bool autoAdvanceOnCopy() const { return autoAdvanceOnCopy_; }
  bool startFromZero() const { return startFromZero_; }
  bool showCelebration() const { return showCelebration_; }
  bool showOnlyPrintable() const { return showOnlyPrintable_; }
  int starredCount() const { return starredCount_; }
  int importGeneration() const { return importGeneration_; }
  double pricePerPage() const { return pricePerPage_; }
  QString currency() const { return currency_; }

  // --- actions ------------------------------------------------------------------
  void rebuild();
  void showSnackBar(const QString& message);
  QList<ImageItem> currentDisplayedImages() const;
  void selectImage(const ImageItem& photo);
  void clearSelection();
  // Focuses a photo for the keyboard: marks it, takes the keys, scrolls to it.
  void focusImage(const QString& id);
  void scrollFocusedIntoView();
  void updateImage(const ImageItem& photo);
  void handleDuplicateCountChanged(const QString& id, int count);
  void toggleEffectsFromControlBar();
  void toggleEffectsForImage(const ImageItem& photo);
  void closeEffectsPanel();
  void toggleStar(const ImageItem& photo);
  void toggleShowOnlyPrintable();
  void zoomIn();
  void zoomOut();
  void resetAllCopies();
  void openSettings();
  void openStatistics();
  void openStarred();
  void openCollage();
  void openFrameDesigner();
  void showMagnetSizeDialog();
  void showAboutDialog();
  void showEditPriceDialog();
  void confirmResetEvent();
  void detectFaceSingle(const ImageItem& photo);
  void openFullscreenEditor(const QString& id);
  // Applies a price typed in the price dialog; false with the message when it is refused.
  bool applyPriceText(const QString& text);
  void setDragging(bool dragging);

  // The magnet-size button's label for the current size.
  static QString magnetSizeButtonText(const MagnetSizeModel& size);
  // The frame-type chips for the kind all photos share.
  QList<QWidget*> buildFrameTypeButtons(std::optional<FrameType> current);

  // The pieces, for tests and screenshots.
  HomeAppBar* appBar() const { return appBar_; }
  HomeControlBar* controlBar() const { return controlBar_; }
  HomeStatusBar* statusBar() const { return statusBar_; }
  HomeImageGrid* grid() const { return grid_; }
  HomeEmptyState* emptyState() const { return emptyState_; }
  QWidget* noPrintableMessage() const { return noPrintable_; }
  PrintSidebar* printPanel() const { return printPanel_; }
  EffectsSidebar* effectsSidebar() const { return effectsSidebar_; }
  QWidget* photoArea() const { return photoArea_; }
  HomeFrameActions* frameActions() const { return frameActions_; }
  FaceCopiesAction* faceCopiesAction() const { return faceCopies_; }
  HomeBatchHistory* batchHistory() const { return batchHistory_; }
  HomeImportController* importController() const { return importController_; }

 signals:
  // After every rebuild.
  void rebuilt();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openingSequence();
  void onLanguageChanged();
  void buildLayout();
  void placeEffectsPanel();
  void refreshAppBar();
  void refreshControlBar();
  void refreshStatusBar();
  void refreshPrintPanel();
  void refreshMainContent();
  void refreshEffectsPanel();
  void refreshFraming();
  QWidget* buildNoPrintableMessage();
  void loadAutoAdvanceSetting();
  void reloadStartCopiesMode();
  static QCoro::Task<void> runEditPrice(QPointer<HomePageState> self);
  static QCoro::Task<void> runResetEvent(QPointer<HomePageState> self);
  static QCoro::Task<void> runDetectFaceSingle(QPointer<HomePageState> self, ImageItem photo);
  static QCoro::Task<void> runFullscreenEditor(QPointer<HomePageState> self, QString id);
  void pushPage(QWidget* page, std::function<void()> onClosed = {});

  // Services, looked up once when the screen opens.
  FrameManager* frameManager_ = nullptr;
  ImageManager* imageManager_ = nullptr;
  EffectsManager* effectsManager_ = nullptr;
  EventStatsService* eventStatsService_ = nullptr;
  MagnetSizeManager* magnetSizeManager_ = nullptr;
  QList<QMetaObject::Connection> subscriptions_;
  std::shared_ptr<WindowActions> windowActions_;

  // What the bars were last given: a rebuild that changes none of it leaves them be.
  struct AppBarShown {
    int pages = 0;
    QString currency;
    QString cost;
    int gridZoom = 0;
    int batchHistoryCount = 0;
    bool operator==(const AppBarShown&) const = default;
  };
  struct ControlBarShown {
    std::optional<FrameType> frameType;
    QList<bool> frameFiles;  // a frame file for each kind
    bool effectsPanelOpen = false;
    QString magnetSizeLabel;
    bool hasImages = false;
    int starredCount = 0;
    bool operator==(const ControlBarShown&) const = default;
  };
  std::optional<AppBarShown> appBarShown_;
  std::optional<ControlBarShown> controlBarShown_;
  std::optional<std::pair<bool, bool>> emptyStateShown_;  // dragging, celebration

  bool isDragging_ = false;
  bool isStarredPageOpen_ = false;
  double gridColumns_ = 5.0;
  bool showEffectsPanel_ = false;
  std::optional<QString> selectedImageId_;
  std::optional<QString> focusedImageId_;
  bool autoAdvanceOnCopy_ = true;
  bool startFromZero_ = true;
  bool showCelebration_ = false;
  bool showOnlyPrintable_ = false;
  int starredCount_ = 0;
  int importGeneration_ = 0;
  double pricePerPage_ = 0.0;
  QString currency_;

  HomeAppBar* appBar_ = nullptr;
  HomeControlBar* controlBar_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* photoArea_ = nullptr;
  QStackedWidget* mainStack_ = nullptr;
  HomeEmptyState* emptyState_ = nullptr;
  HomeImageGrid* grid_ = nullptr;
  QWidget* noPrintable_ = nullptr;
  HomeStatusBar* statusBar_ = nullptr;
  PrintSidebar* printPanel_ = nullptr;
  EffectsSidebar* effectsSidebar_ = nullptr;
  HomeKeyboardControl* keyboard_ = nullptr;
  HomeFrameActions* frameActions_ = nullptr;
  FaceCopiesAction* faceCopies_ = nullptr;
  HomeBatchHistory* batchHistory_ = nullptr;
  HomeImportController* importController_ = nullptr;
  // A language change rebuilds on the next turn: Qt is still walking the widgets.
  QTimer languageChanged_;
  QTimer rebuildSoon_;
  QTimer framingChanged_;
};
