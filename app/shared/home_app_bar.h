// The home screen's top bar, which is also the window's title bar: back
// button, title, event chips, side-tool buttons, grid zoom and the window
// buttons. Pressing on the bar and dragging moves the window. It keeps no state
// of its own: its owner gives it new values with setParams, and it redraws in
// place only the parts whose values changed.
#pragma once

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/shared/window_actions.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class WindowControlButton;

struct HomeAppBarParams {
  QString title;
  int eventPagesPrinted = 0;
  QString currencySymbol;
  QString eventCostText;
  std::function<void()> onOpenSettings;
  std::function<void()> onShowAbout;
  std::function<void()> onEditPrice;
  std::function<void()> onResetEvent;
  std::function<void()> onCreateFrame;
  std::function<void()> onCreateCollage;
  std::function<void()> onOpenStatistics;  // none: no statistics button
  int gridZoom = 5;                        // photos per row, 2..6
  std::function<void()> onZoomIn;
  std::function<void()> onZoomOut;
  // None: the home grid's rule (zoom-out below 6 photos per row, zoom-in above 2).
  std::optional<bool> zoomInEnabled;
  std::optional<bool> zoomOutEnabled;
  std::function<void()> onShowBatchHistory;  // none: no recent-prints button
  int batchHistoryCount = 0;
  std::function<void()> onBack;  // none: no back button
  bool showPagesChip = true;
  bool showCostChip = true;
  bool showResetEventButton = true;
  bool prominentBackButton = false;
};

class HomeAppBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 56;
  static constexpr int kBandLeft = 8;
  static constexpr int kBandRight = 120;
  static constexpr const char* kLogoAsset = "/data/assets/images/StickoraLogo.png";

  // `windowActions` null: the bar acts on its own window.
  explicit HomeAppBar(HomeAppBarParams params, std::shared_ptr<WindowActions> windowActions = nullptr,
                      QWidget* parent = nullptr);

  void setParams(HomeAppBarParams params);
  const HomeAppBarParams& params() const { return params_; }

  QSize sizeHint() const override { return {960, kHeight}; }

  // For tests and screenshots.
  QToolButton* backButton() const { return params_.onBack ? back_ : nullptr; }
  QToolButton* zoomInButton() const { return zoomIn_; }
  QToolButton* zoomOutButton() const { return zoomOut_; }
  QLabel* zoomLabel() const { return zoomLabel_; }
  QToolButton* historyButton() const { return params_.onShowBatchHistory ? history_ : nullptr; }
  // The right-hand actions shown, in order, window buttons included; each has an object name.
  QList<QWidget*> actionWidgets() const { return shown(actions_); }
  // The event chips and the reset button shown, in order.
  QList<QWidget*> eventWidgets() const { return shown(eventItems_); }
  QList<WindowControlButton*> windowButtons() const { return windowButtons_; }
  // The title picture when it loaded, else the title text.
  QLabel* titleLabel() const { return title_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The language, theme colours, title font and pixel ratio the parts are drawn in.
  struct Look {
    bool english = false;
    QList<QRgb> colours;
    QFont titleFont;
    qreal pixelRatio = 1;
    bool operator==(const Look&) const = default;
  };
  Look look() const;

  // The parts are made once (all of them, the optional ones hidden); refreshes
  // change them in place.
  void build();
  QWidget* buildEventBand();
  QWidget* buildActions();
  QToolButton* iconButton(std::function<void()> HomeAppBarParams::*action, const char* name);
  // Texts, icons and colours of every part, for the language and theme now.
  void restyle();
  void showTitle();
  void showBack();
  void showEventBand();
  void showZoom();
  void showOptionalActions();
  void placeLayers();
  void toggleMaximized();
  QList<QWidget*> shown(const QList<QWidget*>& widgets) const;

  HomeAppBarParams params_;
  std::shared_ptr<WindowActions> windowActions_;
  QWidget* content_ = nullptr;
  QScrollArea* band_ = nullptr;
  QWidget* leading_ = nullptr;
  QWidget* actionsBox_ = nullptr;
  QLabel* title_ = nullptr;
  QToolButton* back_ = nullptr;
  QToolButton* zoomIn_ = nullptr;
  QToolButton* zoomOut_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QToolButton* history_ = nullptr;
  QToolButton* createFrame_ = nullptr;
  QToolButton* createCollage_ = nullptr;
  QToolButton* statistics_ = nullptr;
  QToolButton* settings_ = nullptr;
  QToolButton* about_ = nullptr;
  QLabel* pagesChip_ = nullptr;
  QPushButton* costChip_ = nullptr;
  QPushButton* resetEvent_ = nullptr;
  QPixmap logo_;  // null without the logo file
  QList<QWidget*> actions_;
  QList<QWidget*> eventItems_;
  QList<WindowControlButton*> windowButtons_;
  bool dragging_ = false;
  QPoint pressPos_;
  Look drawnLook_;
  // Language and theme changes restyle on the next turn of the event loop,
  // once Qt has finished walking the widgets to repolish them.
  QTimer restyleLater_;
};
