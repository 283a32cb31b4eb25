// The frame designer's screen: the template choice while FrameDesignerService
// holds no project, else the design interface (side panel with the elements
// and text tools, toolbar, design canvas, status bar), with the export of the
// design as a PNG frame picture and the eyedropper of the text tools. The
// project, selection and view live in the service; the page keeps screen state.
#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

#include "app/features/frame_designer/models/element_asset.h"
#include "app/features/frame_designer/models/element_text_style.h"
#include "app/features/frame_designer/models/frame_template.h"
#include "app/features/frame_designer/presentation/text_tools.h"

class DesignCanvas;
class ElementsPanel;
class FileWorkPool;
class FrameDesignerService;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

class FrameDesignerPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSidePanelWidth = 280;
  static constexpr int kToolbarHeight = 50;
  static constexpr int kStatusBarHeight = 30;
  static constexpr int kContentMaxWidth = 800;
  static constexpr double kBannerRatio = 512.0 / 127.0;
  // The eyedropper's capture: device pixels per canvas pixel.
  static constexpr double kCaptureScale = 2;
  // The template of a new text or element without an open project.
  static constexpr QSizeF kDefaultTemplateSize{1875, 2500};

  // Without a service the process's instance.
  explicit FrameDesignerPage(FrameDesignerService* service = nullptr, QWidget* parent = nullptr);
  ~FrameDesignerPage() override;

  // The operator's actions, for the page's buttons and for tests.
  void createNewProject(const FrameTemplate& frameTemplate);
  QCoro::Task<void> uploadCustomFrame();
  void addTextToCanvas(const QString& text, const ElementTextStyle& style, double strokeWidth, QRgb strokeColor);
  void addElementFromPanel(const ElementAsset& asset);
  void addElementToCanvas(const ElementAsset& asset, QPointF position);
  void showTemplateSelector();
  void showCloseProjectDialog();
  // Runs the template change: the canvas is absent for two event-loop turns,
  // the template replaced between them.
  void changeTemplate(const FrameTemplate& frameTemplate);
  QCoro::Task<void> exportProject();
  // The eyedropper: a colour sampled from the design, or none.
  QCoro::Task<std::optional<QRgb>> pickColorFromFrame();
  void showElementsTab(bool elements);

  // The design as the canvas shows it, without grid, selection or backdrop,
  // at kCaptureScale device pixels per canvas pixel; null without a canvas.
  QImage captureCanvas() const;

  // "HH:mm" of a local time.
  static QString formatTime(const QDateTime& time);

  // State and parts, for tests; parts are null when not shown.
  bool isExporting() const { return isExporting_; }
  bool isChangingTemplate() const { return isChangingTemplate_; }
  bool showsElementsTab() const { return showElementsPanel_; }
  QLabel* titleLabel() const { return title_; }
  QToolButton* backButton() const { return back_; }
  // The app bar's actions; hidden without a project.
  QWidget* actions() const { return actions_; }
  QToolButton* gridButton() const { return grid_; }
  QToolButton* exportButton() const { return export_; }
  QWidget* exportRing() const { return exportRing_; }
  QWidget* templateChoice() const { return templateChoice_; }
  QWidget* designInterface() const { return design_; }
  DesignCanvas* canvas() const { return canvas_; }
  ElementsPanel* elementsPanel() const { return elementsPanel_; }
  TextTools* textTools() const { return textTools_; }
  // Select, duplicate, delete, front, back.
  QList<QToolButton*> toolButtons() const { return tools_; }
  QLabel* zoomLabel() const { return zoom_; }
  // Elements, texts, icons, updated.
  QList<QLabel*> statusLabels() const { return status_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void buildAppBar();
  QWidget* buildTemplateChoice();
  QWidget* buildBanner();
  QWidget* buildDesignInterface();
  QWidget* buildSidePanel();
  QWidget* buildToolbar();
  QWidget* buildStatusBar();
  void buildCanvas();
  void refreshAppBar();
  void refreshDesign();
  void styleTabs();
  void styleZoomBadge();
  void showMessage(const QString& text, bool error = false);
  QCoro::Task<std::optional<ElementAsset>> uploadAndAddElement(QString sourcePath, QString name, QSizeF defaultSize);
  QCoro::Task<bool> confirmReplace(QString path);
  QSizeF templateSize() const;

  QPointer<FrameDesignerService> service_;
  bool showElementsPanel_ = true;
  bool isExporting_ = false;
  bool isChangingTemplate_ = false;

  QVBoxLayout* column_;
  QLabel* title_ = nullptr;
  QToolButton* back_ = nullptr;
  QWidget* actions_ = nullptr;
  QToolButton* grid_ = nullptr;
  QToolButton* export_ = nullptr;
  QWidget* exportRing_ = nullptr;
  QWidget* templateChoice_ = nullptr;
  QWidget* design_ = nullptr;
  QList<QPushButton*> tabs_;
  QStackedWidget* panels_ = nullptr;
  ElementsPanel* elementsPanel_ = nullptr;
  TextTools* textTools_ = nullptr;
  TextTools::Callbacks textCallbacks_;
  std::optional<bool> styledTab_;  // the tab the tabs were last styled for
  std::optional<std::pair<bool, bool>> appBarShows_;  // grid shown, exporting
  QList<QToolButton*> tools_;
  QLabel* zoom_ = nullptr;
  QVBoxLayout* canvasArea_ = nullptr;
  DesignCanvas* canvas_ = nullptr;
  QList<QLabel*> status_;
  // The custom frame's reads and the exports: a file on a share that stopped
  // answering holds neither the window nor the page's end.
  std::unique_ptr<FileWorkPool> files_;
};
