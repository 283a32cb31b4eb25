// The collage maker's screen: the shared top bar over the setup view while the
// CollageService holds no project, else the workspace (information strip with
// the project actions, settings sidebar, zoomed canvas, effects panel and
// starred picker). The project lives in the service; the page keeps view state.
#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/core/theme/app_theme.h"
#include "app/features/magnet/magnet_size_model.h"

class CollageCanvas;
class CollageEffectsSidebar;
class CollageService;
class CollageSettingsSidebar;
class CollageStarredPicker;
class GridSelectorWidget;
class HomeAppBar;
class MagnetSizeManager;
class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

class CollagePage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinPickerValue = 1;
  static constexpr int kMaxPickerValue = 20;
  static constexpr int kMinZoom = 2;
  static constexpr int kMaxZoom = 6;
  static constexpr int kStripHeight = 60;
  static constexpr int kMinExportSide = 64;
  static constexpr int kMaxExportSide = 12000;
  static constexpr int kSavedMessageMs = 5000;

  CollagePage();
  ~CollagePage() override;

  // "name (w×h cm)" of the current magnet size, and "name w×h cm" of `size`.
  QString currentSizeText() const;
  static QString sizeText(const MagnetSizeModel& size);
  // The export's pixel size: each side at 300 dpi, rounded, limited to 64..12000.
  static QSize exportPixelSize(const MagnetSizeModel& size);

  // The operator's actions, for the buttons and for tests.
  void createNewCollage(const QString& name, int rows, int cols);
  void createNewFromSetup();
  void stepSetupRows(int delta);
  void stepSetupCols(int delta);
  void selectCollageSize();
  QCoro::Task<void> addPhotos();
  QCoro::Task<void> addStarredPaths(QStringList paths);
  void pullFromStarred();
  QCoro::Task<void> exportCollage();
  void showProjectOptions();
  void confirmExitProject();
  void zoomInTop();
  void zoomOutTop();

  int setupRows() const { return setupRows_; }
  int setupCols() const { return setupCols_; }
  int topZoom() const { return topZoom_; }
  bool showEffects() const { return showEffects_; }
  bool showStarredPicker() const { return showStarredPicker_; }
  // Places still free in the project (a merged cell is one), and its fill in whole percent.
  int freePlaces() const;
  int fillPercent() const;

  // Parts, for tests; null when not shown.
  HomeAppBar* appBar() const { return appBar_; }
  QWidget* setupView() const { return setup_; }
  QWidget* workspace() const { return workspace_; }
  GridSelectorWidget* gridSelector() const { return selector_; }
  QAbstractButton* setupStepButton(bool rows, bool plus) const;
  QLabel* setupRowsValue() const { return setupRowsValue_; }
  QLabel* setupColsValue() const { return setupColsValue_; }
  QPushButton* sizeButton() const { return sizeButton_; }
  QLabel* stripTitle() const { return stripTitle_; }
  QLabel* stripInfo() const { return stripInfo_; }
  QAbstractButton* stripButton(const QString& objectName) const;
  QPushButton* exportButton() const { return export_; }
  CollageCanvas* canvas() const { return canvas_; }
  CollageSettingsSidebar* settingsSidebar() const { return settings_; }
  CollageEffectsSidebar* effectsSidebar() const { return effects_; }
  CollageStarredPicker* starredPicker() const { return starred_; }
  // The project-options sheet while it is open.
  QDialog* optionsSheet() const { return sheet_; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void refreshAppBar();
  QWidget* buildSetupView();
  QWidget* buildWorkspace();
  QWidget* buildStrip();
  // The strip's border and icons in the theme's colours now.
  void restyleStrip();
  void refreshWorkspace();
  void dropWorkspace();
  void placeOverlays();
  void pushPage(QWidget* page);
  void closePage();
  void showAbout();

  QPointer<CollageService> service_;
  QPointer<MagnetSizeManager> magnetSizeManager_;
  int setupRows_ = 2;
  int setupCols_ = 2;
  int topZoom_ = 5;
  bool showEffects_ = false;
  bool showStarredPicker_ = false;

  QVBoxLayout* column_ = nullptr;
  HomeAppBar* appBar_ = nullptr;
  QWidget* setup_ = nullptr;
  GridSelectorWidget* selector_ = nullptr;
  QPushButton* sizeButton_ = nullptr;
  QLabel* setupRowsValue_ = nullptr;
  QLabel* setupColsValue_ = nullptr;
  QList<QAbstractButton*> setupSteps_;  // rows −, rows +, columns −, columns +

  QWidget* workspace_ = nullptr;
  QWidget* body_ = nullptr;  // the row of sidebar and canvas; the panels lie over it
  QWidget* strip_ = nullptr;
  // An icon of the strip and the theme colour it is drawn in.
  struct StripIcon {
    QAbstractButton* button;
    const char* name;
    QColor ColorScheme::*color;
    int size;
  };
  QList<StripIcon> stripIcons_;
  QLabel* stripTitle_ = nullptr;
  QLabel* stripInfo_ = nullptr;
  QLabel* stripRows_ = nullptr;
  QLabel* stripCols_ = nullptr;
  QPushButton* export_ = nullptr;
  CollageCanvas* canvas_ = nullptr;
  CollageSettingsSidebar* settings_ = nullptr;
  CollageEffectsSidebar* effects_ = nullptr;
  CollageStarredPicker* starred_ = nullptr;
  QPointer<QDialog> sheet_;
};
