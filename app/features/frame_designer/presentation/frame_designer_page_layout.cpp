// Builds the designer page's app bar, template choice and design interface (side panel, toolbar, status bar, canvas).
#include "app/features/frame_designer/presentation/frame_designer_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <tuple>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/navigation/page_navigator.h"
#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/frame_designer/presentation/design_asset_path.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "app/features/frame_designer/presentation/elements_panel.h"
#include "app/features/frame_designer/presentation/frame_designer_page_style.h"
#include "app/features/frame_designer/presentation/template_selector.h"
#include "app/features/frame_designer/presentation/text_tools.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/shared/app_icon.h"

namespace {

using designerpage::kGrey;
using designerpage::kIconSize;

const char* const kBannerAsset = "assets/images/promo_banner.png";

// The button comes back without a parent; the caller must put it in a layout, which hands it to
// that layout's widget.
QToolButton* iconButton(const char* name, const QString& tooltip) {
  auto* button = new QToolButton();
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(tooltip);
  button->setAutoRaise(true);
  button->setIconSize(QSize(kIconSize, kIconSize));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QFrame* divider(bool vertical) {
  auto* line = new QFrame();
  line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
  return line;
}

// The small spinning ring the export button shows while an export runs.
class BusyRing : public QWidget {
 public:
  explicit BusyRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("exportRing"));
    setFixedSize(20, 20);
    // The ring lies over the export button as its child, so clicks have to pass through it to
    // reach the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(16);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      // 8 degrees every 16 ms makes a full turn in 45 ticks, about 0.7 seconds. The remainder
      // keeps the angle below 360.
      angle_ = (angle_ + 8) % 360;
      update();
    });
  }

 protected:
  // The timer follows visibility, so showing or hiding the ring is all a caller has to do, and a
  // hidden ring costs no repaints.
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::of(this).colors.primary, 2, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, and positive angles run counter-clockwise. The
    // negated start therefore turns the ring clockwise as `angle_` grows; 270 * 16 leaves a
    // quarter of the circle open.
    p.drawArc(QRectF(1, 1, 18, 18), -angle_ * 16, 270 * 16);
  }

 private:
  QTimer timer_;
  int angle_ = 0;
};

// The promo banner: its picture, or a grey box naming the space until the
// picture is decoded and when it cannot be. The picture is decoded with the
// screen's other pictures, on their workers: the window's thread never waits
// for the file, nor for room among the decodes.
class Banner : public QWidget {
 public:
  explicit Banner(const QString& path) {
    setObjectName(QStringLiteral("promoBanner"));
    setMaximumWidth(FrameDesignerPage::kContentMaxWidth);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Needed along with hasHeightForWidth(), so that layouts ask heightForWidth() and the banner
    // keeps its ratio as the page narrows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* cache = ServiceLocator::tryGet<DecodedPictureCache>();
    // Without a cache the picture stays null and the grey box remains.
    if (!cache) return;
    const DecodedPictureCache::FileRequest request{path};
    // Set before the lookup and the connection, since the handler below compares each loaded key
    // with it.
    key_ = DecodedPictureCache::fileKey(request);
    if (const std::optional<QPixmap> found = cache->find(key_)) {
      picture_ = *found;
      return;
    }
    // Connected before the request, so that no result can be missed. The signal reports every
    // picture the cache loads, hence the key test; a load that fails leaves the grey box in place.
    connect(cache, &DecodedPictureCache::loaded, this, [this](const QString& key, const QPixmap& picture) {
      if (key != key_) return;
      picture_ = picture;
      update();
    });
    cache->request(request);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return int(w / FrameDesignerPage::kBannerRatio); }
  QSize sizeHint() const override { return {FrameDesignerPage::kContentMaxWidth, heightForWidth(800)}; }
  bool showsPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The margins leave room for the shadow: the box ends 3 above the bottom edge, and the shadow,
    // shifted down by 2, ends 1 above it.
    const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -3);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    p.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 20));  // light shadow
    // Set after the shadow is filled, because the clip would cut off the part that shows below the
    // box. From here on it rounds the picture's corners.
    p.setClipPath(shape);
    if (!picture_.isNull()) {
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      // The whole picture is stretched to the box, whatever its own proportions.
      p.drawPixmap(box, picture_, QRectF(picture_.rect()));
      return;
    }
    p.fillPath(shape, QColor(0xE0, 0xE0, 0xE0));
    QFont font = p.font();
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(QColor::fromRgba(kGrey));
    p.drawText(box, Qt::AlignCenter, loc::tr("שטח פרסומי"));
  }

 private:
  QString key_;
  QPixmap picture_;
};

// A column that keeps its content at most kContentMaxWidth wide, centred.
class CentredColumn : public QWidget {
 public:
  CentredColumn() { column_ = new QVBoxLayout(this); }
  QVBoxLayout* column() const { return column_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // Spare width is split between the two sides, but never below 24. A widget 200 wider than the
    // limit gets 100 on each side; one 30 wider would get 15, so 24 applies and the content ends
    // up 18 narrower than the limit.
    const int side = std::max(24, (width() - FrameDesignerPage::kContentMaxWidth) / 2);
    column_->setContentsMargins(side, 24, side, 24);
    QWidget::resizeEvent(event);
  }

 private:
  QVBoxLayout* column_;
};

}  // namespace

// Builds the bar and appends it, with a line below, to the page's `column_`, which must exist by
// then. The title's text and the icons of the grid and export buttons are not set here.
void FrameDesignerPage::buildAppBar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("frameDesignerAppBar"));
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 4);
  const QColor ink = AppTheme::of(this).iconColor();

  back_ = iconButton("backButton", loc::tr("חזרה"));
  back_->setIcon(appIcon("arrow_back", ink, kIconSize, IconStyle::filled, AppLocale::direction() == Qt::RightToLeft));
  connect(back_, &QToolButton::clicked, this, [this] {
    PageNavigator* root = PageNavigator::of(this);
    // Pops only while this page is on top; otherwise the pop would take away some other page.
    if (root && root->currentPage() == this) root->pop();
  });
  title_ = new QLabel();
  title_->setObjectName(QStringLiteral("title"));
  QFont bold = AppTheme::of(this).text.titleLarge.font();
  bold.setWeight(QFont::Bold);
  title_->setFont(bold);

  actions_ = new QWidget();
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  auto* swap = iconButton("changeTemplate", loc::tr("החלף תבנית"));
  swap->setIcon(appIcon("swap_horiz", ink, kIconSize));
  connect(swap, &QToolButton::clicked, this, &FrameDesignerPage::showTemplateSelector);
  grid_ = iconButton("toggleGrid", {});
  connect(grid_, &QToolButton::clicked, this, [this] { service_->toggleGrid(); });
  export_ = iconButton("exportPng", loc::tr("ייצוא PNG"));
  // The returned task is dropped, yet the coroutine runs on to its end. exportProject itself turns
  // away a click made while an export is running.
  connect(export_, &QToolButton::clicked, this, [this] { exportProject(); });
  // Parented to the button and in no layout, so it draws over the button without changing its
  // size.
  exportRing_ = new BusyRing(export_);
  exportRing_->hide();
  auto* close = iconButton("closeProject", loc::tr("סגור פרוייקט"));
  close->setIcon(appIcon("close", ink, kIconSize));
  connect(close, &QToolButton::clicked, this, &FrameDesignerPage::showCloseProjectDialog);
  actionRow->addWidget(swap);
  actionRow->addWidget(grid_);
  actionRow->addWidget(divider(true));
  actionRow->addWidget(export_);
  actionRow->addWidget(close);

  row->addWidget(back_);
  // The stretch gives the title all the spare width and pushes the actions to the far end.
  row->addWidget(title_, 1);
  row->addWidget(actions_);
  column_->addWidget(bar);
  column_->addWidget(divider(false));
}

QWidget* FrameDesignerPage::buildBanner() {
  return new Banner(DesignAssetPath::localPath(QString::fromLatin1(kBannerAsset)));
}

// The screen for starting a project. Its two ways in, a template from the selector and a picture
// from the computer, both end in createNewProject().
QWidget* FrameDesignerPage::buildTemplateChoice() {
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("templateChoice"));
  // Lets the content follow the viewport's width, which is what CentredColumn works its margins
  // out from.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new CentredColumn();
  QVBoxLayout* column = content->column();
  column->setSpacing(12);
  column->addWidget(buildBanner());
  column->addSpacing(8);
  const AppTheme& theme = AppTheme::of(this);
  auto* heading = new QLabel(loc::tr("בחר תבנית מסגרת"));
  QFont headingFont = theme.text.headlineSmall.font();
  headingFont.setWeight(QFont::Bold);
  heading->setFont(headingFont);
  heading->setAlignment(Qt::AlignCenter);
  auto* line = new QLabel(loc::tr("בחר את סוג המסגרת שתרצה לעצב ולהתאים אישית"));
  line->setAlignment(Qt::AlignCenter);
  line->setStyleSheet(QStringLiteral("color: #757575;"));
  auto* selector = new TemplateSelector(
      service_->availableTemplates(), [this](const FrameTemplate& t) { createNewProject(t); });
  selector->setObjectName(QStringLiteral("templateSelector"));
  auto* upload = new QPushButton(loc::tr("העלאת מסגרת מהמחשב"));
  upload->setObjectName(QStringLiteral("uploadFrame"));
  upload->setProperty("variant", QStringLiteral("outlined"));
  upload->setIcon(appIcon("upload", theme.colors.primary, 18));
  upload->setCursor(Qt::PointingHandCursor);
  connect(upload, &QPushButton::clicked, this, [this] { uploadCustomFrame(); });
  column->addWidget(heading);
  column->addWidget(line);
  column->addWidget(selector);
  column->addWidget(upload, 0, Qt::AlignHCenter);
  // Takes up the spare height, so the items stay together at the top on a tall window.
  column->addStretch(1);
  scroll->setWidget(content);
  return scroll;
}

// Puts the side panel beside a column of toolbar, canvas area and status bar. The canvas area is
// left empty and only its layout is kept in `canvasArea_`; buildCanvas() fills it and does nothing
// if it runs before this.
QWidget* FrameDesignerPage::buildDesignInterface() {
  auto* design = new QWidget();
  design->setObjectName(QStringLiteral("designInterface"));
  auto* row = new QHBoxLayout(design);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(buildSidePanel());
  row->addWidget(divider(true));
  auto* work = new QWidget();
  auto* column = new QVBoxLayout(work);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildToolbar());
  column->addWidget(divider(false));
  auto* area = new QWidget();
  area->setObjectName(QStringLiteral("canvasArea"));
  canvasArea_ = new QVBoxLayout(area);
  canvasArea_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(area, 1);
  column->addWidget(divider(false));
  column->addWidget(buildStatusBar());
  row->addWidget(work, 1);
  return design;
}

QWidget* FrameDesignerPage::buildSidePanel() {
  auto* panel = new QWidget();
  panel->setObjectName(QStringLiteral("sidePanel"));
  panel->setFixedWidth(kSidePanelWidth);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* tabRow = new QHBoxLayout();
  tabRow->setSpacing(0);
  // Drops pointers from an earlier build. The loop then adds the elements tab first and the text
  // tab second, an order that code indexing `tabs_` depends on.
  tabs_.clear();
  for (bool elements : {true, false}) {
    auto* tab = new QPushButton(elements ? loc::tr("אלמנטים") : loc::tr("טקסט"));
    tab->setObjectName(elements ? QStringLiteral("elementsTab") : QStringLiteral("textTab"));
    tab->setCursor(Qt::PointingHandCursor);
    tab->setIconSize(QSize(18, 18));
    tab->setMinimumHeight(48);
    // `elements` is captured by value, so each button keeps its own side of the choice.
    connect(tab, &QPushButton::clicked, this, [this, elements] { showElementsTab(elements); });
    tabRow->addWidget(tab, 1);
    tabs_ << tab;
  }
  column->addLayout(tabRow);
  column->addWidget(divider(false));

  panels_ = new QStackedWidget();
  ElementsPanel::Callbacks elementCallbacks;
  elementCallbacks.onAddElement = [this](const ElementAsset& asset) { addElementFromPanel(asset); };
  // Holds the service and not the page. The coroutine never waits, so it is done by the time it
  // returns, and the result of the removal is deliberately ignored.
  elementCallbacks.onRemoveElement = [service = service_](ElementAsset asset) -> QCoro::Task<void> {
    if (service) std::ignore = service->removeCustomElement(asset.id);
    co_return;
  };
  // Hands the task on, so the panel can await the new element, or an empty result when the upload
  // failed.
  elementCallbacks.onUploadElement = [this](QString path, QString name, QSizeF size) {
    return uploadAndAddElement(path, name, size);
  };
  // The template size is passed as it is at this moment; the panel is not told here of later
  // changes.
  elementsPanel_ = new ElementsPanel(service_->customElements(), elementCallbacks, templateSize());
  TextTools::Callbacks textCallbacks;
  textCallbacks.onAddText = [this](QString text, ElementTextStyle style, double strokeWidth, QRgb strokeColor) {
    addTextToCanvas(text, style, strokeWidth, strokeColor);
  };
  textCallbacks.onTextChanged = [this](QString id, QString text) { service_->updateElementText(id, text); };
  textCallbacks.onStyleChanged = [this](QString id, ElementTextStyle style) {
    service_->updateElementTextStyle(id, style);
  };
  textCallbacks.onStrokeChanged = [this](QString id, double width, QRgb colour) {
    service_->updateElementStroke(id, width, colour);
  };
  textCallbacks.onPickColor = [this] { return pickColorFromFrame(); };
  // No TextTools is created here, and only the elements panel goes into the stack. The callbacks
  // are kept so that a text panel can be made with them later.
  textCallbacks_ = textCallbacks;
  panels_->addWidget(elementsPanel_);
  column->addWidget(panels_, 1);
  return panel;
}

QWidget* FrameDesignerPage::buildToolbar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("designToolbar"));
  bar->setFixedHeight(kToolbarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 8, 0);
  const QColor ink = AppTheme::of(this).iconColor();
  // Makes one button, adds it to the row and records it in `tools_`. With an empty action nothing
  // is connected, as for the select tool.
  auto tool = [&](const char* name, const char* tooltip, QIcon icon, std::function<void()> action) {
    QToolButton* button = iconButton(name, loc::tr(tooltip));
    button->setIcon(icon);
    if (action) connect(button, &QToolButton::clicked, this, action);
    tools_ << button;
    row->addWidget(button);
  };
  // Has to come before the first tool() call. The buttons then stand in `tools_` as select,
  // duplicate, delete, front and back, at 0 to 4; dividers are not counted.
  tools_.clear();
  // Read when a button is clicked, not when the toolbar is built. With nothing selected the
  // service is given an empty id. The lambdas below copy it, since this local is gone by the time
  // they run.
  auto selected = [this] { return service_->selectedElementId().value_or(QString()); };
  tool("selectTool", "כלי בחירה", appIcon("near_me", ink, kIconSize), {});
  row->addWidget(divider(true));
  tool("duplicate", "שכפל", appIcon("content_copy", ink, kIconSize), [this] { service_->duplicateSelectedElement(); });
  tool("delete", "מחק", appIcon("delete", ink, kIconSize), [this] { service_->deleteSelectedElement(); });
  row->addWidget(divider(true));
  tool("bringToFront", "הבא לחזית", appIcon("flip_to_front", ink, kIconSize),
       [this, selected] { service_->bringToFront(selected()); });
  tool("sendToBack", "שלח לרקע", appIcon("flip_to_back", ink, kIconSize),
       [this, selected] { service_->sendToBack(selected()); });
  row->addStretch(1);
  zoom_ = new QLabel();
  zoom_->setObjectName(QStringLiteral("zoomLabel"));
  QFont bold = zoom_->font();
  bold.setBold(true);
  zoom_->setFont(bold);
  // Must follow the creation of `zoom_`, without which it returns at once.
  styleZoomBadge();
  row->addWidget(zoom_, 0, Qt::AlignVCenter);
  return bar;
}

void FrameDesignerPage::styleZoomBadge() {
  // Allows a call before the toolbar exists. The colours are written into the style sheet as text,
  // so this has to run again for the badge to follow a change of theme.
  if (!zoom_) return;
  // The theme's raised surface and its ink: a quiet pill that reads in light and in dark.
  const ColorScheme& c = AppTheme::of(this).colors;
  zoom_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 4px 10px;")
                           .arg(c.surfaceContainerHighest.name(), c.onSurface.name()));
}

QWidget* FrameDesignerPage::buildStatusBar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("designStatusBar"));
  bar->setFixedHeight(kStatusBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(16);
  status_.clear();
  // Labels 0 to 2 stand together at the start. The stretch added before label 3 moves that one, in
  // grey, to the far end. `status_` keeps the same order.
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel();
    QFont small = label->font();
    small.setPixelSize(12);
    label->setFont(small);
    if (i == 3) {
      row->addStretch(1);
      label->setStyleSheet(QStringLiteral("color: #757575;"));
    }
    row->addWidget(label);
    status_ << label;
  }
  return bar;
}

// Creates the canvas once: without a project or a canvas area, or with a canvas already there, it
// returns unchanged. The canvas reports selections, edits, zoom and offset to the service, which
// holds the design's state.
void FrameDesignerPage::buildCanvas() {
  const auto& project = service_->currentProject();
  if (!project || !canvasArea_ || canvas_) return;
  canvas_ = new DesignCanvas();
  canvas_->setObjectName(QStringLiteral("designCanvas"));
  FrameDesignerService* s = service_;
  connect(canvas_, &DesignCanvas::elementSelected, s, &FrameDesignerService::selectElement);
  connect(canvas_, &DesignCanvas::elementUpdated, s, &FrameDesignerService::updateElement);
  connect(canvas_, &DesignCanvas::elementMoved, s, &FrameDesignerService::moveElement);
  connect(canvas_, &DesignCanvas::elementDeleted, s, &FrameDesignerService::deleteElement);
  connect(canvas_, &DesignCanvas::zoomChanged, s, &FrameDesignerService::setCanvasZoom);
  connect(canvas_, &DesignCanvas::offsetChanged, s, &FrameDesignerService::setCanvasOffset);
  // A drop goes through the page, because addElementToCanvas() decides between an SVG and an image
  // element.
  connect(canvas_, &DesignCanvas::assetDropped, this, &FrameDesignerPage::addElementToCanvas);
  canvas_->setShowGrid(service_->showGrid());
  // Zoom and offset come from the service, so a new canvas takes up the view stored there.
  canvas_->setCanvasZoom(service_->canvasZoom());
  canvas_->setCanvasOffset(service_->canvasOffset());
  canvas_->setProject(*project);
  canvasArea_->addWidget(canvas_);
}
