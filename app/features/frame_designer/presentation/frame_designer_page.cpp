#include "app/features/frame_designer/presentation/frame_designer_page.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <tuple>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/file_bytes.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/picture_encoder.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/core/navigation/page_navigator.h"
#include "app/features/frame_designer/presentation/colour_sampling_dialog.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "app/features/frame_designer/presentation/design_canvas_painter.h"
#include "app/features/frame_designer/presentation/elements_panel.h"
#include "app/features/frame_designer/presentation/template_selector.h"
#include "app/features/frame_designer/presentation/text_tools.h"
#include "app/shared/font_resolver.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/features/frame_designer/services/frame_png_export.h"
#include "app/shared/app_dialog.h"
#include "app/shared/app_icon.h"
#include "app/shared/file_dialogs.h"
#include "app/shared/message_bar.h"

namespace {


constexpr int kIconSize = 22;
constexpr QRgb kGrey = 0xFF757575;
constexpr int kSavedMessageMs = 5000;
const char* const kBannerAsset = "assets/images/promo_banner.png";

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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(16);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 8) % 360;
      update();
    });
  }

 protected:
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::of(this).colors.primary, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(1, 1, 18, 18), -angle_ * 16, 270 * 16);
  }

 private:
  QTimer timer_;
  int angle_ = 0;
};

// The promo banner: its picture, or a grey box naming the space.
class Banner : public QWidget {
 public:
  explicit Banner(QImage picture) : picture_(std::move(picture)) {
    setObjectName(QStringLiteral("promoBanner"));
    setMaximumWidth(FrameDesignerPage::kContentMaxWidth);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return int(w / FrameDesignerPage::kBannerRatio); }
  QSize sizeHint() const override { return {FrameDesignerPage::kContentMaxWidth, heightForWidth(800)}; }
  bool showsPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -3);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    p.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 20));  // light shadow
    p.setClipPath(shape);
    if (!picture_.isNull()) {
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(box, picture_);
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
  QImage picture_;
};

// A question with "ביטול" (rejects) and a raised `confirm` button (accepts);
// `names` are the two buttons' object names.
AppDialog* questionDialog(const QString& title, const QString& question, std::pair<const char*, const char*> names,
                          const QString& confirm, QWidget* parent) {
  auto* text = new QLabel(question);
  text->setWordWrap(true);
  auto* cancelButton = new QPushButton(loc::tr("ביטול"));
  cancelButton->setObjectName(QString::fromLatin1(names.first));
  cancelButton->setProperty("variant", QStringLiteral("text"));
  auto* confirmButton = new QPushButton(confirm);
  confirmButton->setObjectName(QString::fromLatin1(names.second));
  auto* dialog = new AppDialog(title, {text}, {cancelButton, confirmButton}, parent);
  QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(confirmButton, &QPushButton::clicked, dialog, &QDialog::accept);
  return dialog;
}

// A column that keeps its content at most kContentMaxWidth wide, centred.
class CentredColumn : public QWidget {
 public:
  CentredColumn() { column_ = new QVBoxLayout(this); }
  QVBoxLayout* column() const { return column_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    const int side = std::max(24, (width() - FrameDesignerPage::kContentMaxWidth) / 2);
    column_->setContentsMargins(side, 24, side, 24);
    QWidget::resizeEvent(event);
  }

 private:
  QVBoxLayout* column_;
};

// A font table for a worker: every face the design's texts ask for, looked up
// once on the UI thread (the font services live there).
DesignText::FontLookup fontSnapshot(const DesignProject& project, const DesignText::FontLookup& live) {
  auto key = [](const QString& family, int weight, bool italic) {
    return QStringLiteral("%1\n%2\n%3").arg(family).arg(weight).arg(italic);
  };
  auto table = std::make_shared<QHash<QString, QFont>>();
  const DesignText::FontLookup recording = [&](const QString& family, int weight, bool italic) {
    const QFont font = live ? live(family, weight, italic) : QFont();
    table->insert(key(family, weight, italic), font);
    return font;
  };
  for (const DesignerElement& e : project.elements) {
    if (e.type == DesignerElementType::text) DesignText::font(e, recording);
  }
  return [table, key](const QString& family, int weight, bool italic) {
    return table->value(key(family, weight, italic), QFont());
  };
}

struct ExportOutcome {
  enum class Kind { Saved, NoPicture, Failed } kind = Kind::Failed;
  QString reason;
};

ExportOutcome renderAndWrite(const DesignProject& project, const DesignText::FontLookup& fonts, const QString& path) {
  const QImage image = FramePngExport::render(project, fonts);
  const QByteArray png = image.isNull() ? QByteArray() : PictureEncoder::encode(image, "png");
  if (png.isEmpty()) return {ExportOutcome::Kind::NoPicture, {}};
  const Result<void> written = writeFileBytes(path, png);
  if (written.isFailure()) return {ExportOutcome::Kind::Failed, written.error()->message};
  return {ExportOutcome::Kind::Saved, {}};
}

// The full pixel size of a PNG template that decodes; none otherwise.
std::optional<QSize> readTemplatePicture(const QString& path) {
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(path);
  if (!info || info->size.isEmpty()) return std::nullopt;
  // Decoded (scaled when very large) to prove it is a whole picture, then released.
  if (DesignPictures::decodePicture(path).isNull()) return std::nullopt;
  return info->size;
}

}  // namespace

FrameDesignerPage::FrameDesignerPage(FrameDesignerService* service, QWidget* parent)
    : QWidget(parent), service_(service ? service : &FrameDesignerService::instance()) {
  setObjectName(QStringLiteral("frameDesignerPage"));
  setAutoFillBackground(true);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  buildAppBar();
  connect(service_, &FrameDesignerService::changed, this, &FrameDesignerPage::refresh);
  refresh();
  service_->loadCustomElements();
}

FrameDesignerPage::~FrameDesignerPage() = default;

QSizeF FrameDesignerPage::templateSize() const {
  const auto& project = service_->currentProject();
  return project ? project->frameTemplate.size : kDefaultTemplateSize;
}

QString FrameDesignerPage::formatTime(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

void FrameDesignerPage::showMessage(const QString& text, bool error) {
  MessageBar::Style style;
  if (error) style.background = AppTheme::of(this).colors.error;
  MessageBar::show(this, text, style);
}

// ---- Building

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
  connect(export_, &QToolButton::clicked, this, [this] { exportProject(); });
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
  row->addWidget(title_, 1);
  row->addWidget(actions_);
  column_->addWidget(bar);
  column_->addWidget(divider(false));
}

QWidget* FrameDesignerPage::buildBanner() {
  const QString path = DesignAssetPath::localPath(QString::fromLatin1(kBannerAsset));
  return new Banner(QFileInfo::exists(path) ? DesignPictures::decodePicture(path) : QImage());
}

QWidget* FrameDesignerPage::buildTemplateChoice() {
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("templateChoice"));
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
  column->addStretch(1);
  scroll->setWidget(content);
  return scroll;
}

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
  tabs_.clear();
  for (bool elements : {true, false}) {
    auto* tab = new QPushButton(elements ? loc::tr("אלמנטים") : loc::tr("טקסט"));
    tab->setObjectName(elements ? QStringLiteral("elementsTab") : QStringLiteral("textTab"));
    tab->setCursor(Qt::PointingHandCursor);
    tab->setIconSize(QSize(18, 18));
    tab->setMinimumHeight(48);
    connect(tab, &QPushButton::clicked, this, [this, elements] { showElementsTab(elements); });
    tabRow->addWidget(tab, 1);
    tabs_ << tab;
  }
  column->addLayout(tabRow);
  column->addWidget(divider(false));

  panels_ = new QStackedWidget();
  ElementsPanel::Callbacks elementCallbacks;
  elementCallbacks.onAddElement = [this](const ElementAsset& asset) { addElementFromPanel(asset); };
  elementCallbacks.onRemoveElement = [service = service_](ElementAsset asset) -> QCoro::Task<void> {
    if (service) std::ignore = service->removeCustomElement(asset.id);
    co_return;
  };
  elementCallbacks.onUploadElement = [this](QString path, QString name, QSizeF size) {
    return uploadAndAddElement(path, name, size);
  };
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
  auto tool = [&](const char* name, const char* tooltip, QIcon icon, std::function<void()> action) {
    QToolButton* button = iconButton(name, loc::tr(tooltip));
    button->setIcon(icon);
    if (action) connect(button, &QToolButton::clicked, this, action);
    tools_ << button;
    row->addWidget(button);
  };
  tools_.clear();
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
  zoom_->setStyleSheet(QStringLiteral("background: #EEEEEE; border-radius: 6px; padding: 4px 10px;"));
  row->addWidget(zoom_, 0, Qt::AlignVCenter);
  return bar;
}

QWidget* FrameDesignerPage::buildStatusBar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("designStatusBar"));
  bar->setFixedHeight(kStatusBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(16);
  status_.clear();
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
  connect(canvas_, &DesignCanvas::assetDropped, this, &FrameDesignerPage::addElementToCanvas);
  canvas_->setShowGrid(service_->showGrid());
  canvas_->setCanvasZoom(service_->canvasZoom());
  canvas_->setCanvasOffset(service_->canvasOffset());
  canvas_->setProject(*project);
  canvasArea_->addWidget(canvas_);
}

// ---- Refreshing

void FrameDesignerPage::refresh() {
  if (!service_) return;
  const bool open = service_->currentProject().has_value();
  // The part that goes may be running the click that got here: it leaves later.
  if (open && !design_) {
    if (templateChoice_) {
      templateChoice_->hide();
      templateChoice_->deleteLater();
      templateChoice_ = nullptr;
    }
    showElementsPanel_ = true;
    styledTab_.reset();
    design_ = buildDesignInterface();
    column_->addWidget(design_, 1);
    if (!isChangingTemplate_) buildCanvas();
  } else if (!open && !templateChoice_) {
    if (design_) {
      design_->hide();
      design_->deleteLater();
      design_ = nullptr;
      elementsPanel_ = nullptr;
      textTools_ = nullptr;
      panels_ = nullptr;
      canvasArea_ = nullptr;
      canvas_ = nullptr;
      zoom_ = nullptr;
      tabs_.clear();
      tools_.clear();
      status_.clear();
    }
    templateChoice_ = buildTemplateChoice();
    column_->addWidget(templateChoice_, 1);
  }
  refreshAppBar();
  if (design_) refreshDesign();
}

void FrameDesignerPage::refreshAppBar() {
  const auto& project = service_->currentProject();
  title_->setText(project ? loc::tr("מעצב מסגרות - {0}", project->name) : loc::tr("מעצב מסגרות"));
  actions_->setVisible(project.has_value());
  const bool gridShown = service_->showGrid();
  if (std::exchange(appBarShows_, std::pair{gridShown, isExporting_}) == std::pair{gridShown, isExporting_}) return;
  const QColor ink = AppTheme::of(this).iconColor();
  grid_->setIcon(appIcon(gridShown ? "grid_on" : "grid_off", ink, kIconSize));
  grid_->setToolTip(gridShown ? loc::tr("הסתר רשת") : loc::tr("הצג רשת"));
  export_->setIcon(isExporting_ ? QIcon() : appIcon("download", ink, kIconSize));
  exportRing_->move((export_->width() - exportRing_->width()) / 2, (export_->height() - exportRing_->height()) / 2);
  exportRing_->setVisible(isExporting_);
  export_->setEnabled(!isExporting_);
}

void FrameDesignerPage::refreshDesign() {
  const DesignProject& project = *service_->currentProject();
  const std::optional<QString>& selectedId = service_->selectedElementId();

  // A drag sends a notification on every pointer move: what did not change is
  // left alone, so only the canvas and the status line are redone then.
  if (styledTab_ != showElementsPanel_) {
    styledTab_ = showElementsPanel_;
    styleTabs();
    panels_->setCurrentWidget(showElementsPanel_ ? static_cast<QWidget*>(elementsPanel_) : textTools_);
  }
  elementsPanel_->setElements(service_->customElements());
  elementsPanel_->setCanvasSize(project.frameTemplate.size);
  if (textTools_) textTools_->setSelectedElement(selectedId ? project.findElement(*selectedId) : std::nullopt);

  for (int i = 1; i < tools_.size(); ++i) tools_[i]->setEnabled(selectedId.has_value());
  zoom_->setText(QString::number(std::lround(service_->canvasZoom() * 100)) + QLatin1Char('%'));

  if (canvas_) {
    canvas_->setProject(project);
    canvas_->setShowGrid(service_->showGrid());
    canvas_->setCanvasZoom(service_->canvasZoom());
    canvas_->setCanvasOffset(service_->canvasOffset());
  }

  const QMap<QString, int> stats = service_->getProjectStats();
  status_[0]->setText(loc::tr("אלמנטים: {0}", stats.value(QStringLiteral("elements"))));
  status_[1]->setText(loc::tr("טקסטים: {0}", stats.value(QStringLiteral("textElements"))));
  status_[2]->setText(loc::tr("אייקונים: {0}", stats.value(QStringLiteral("svgElements"))));
  status_[3]->setText(loc::tr("עודכן: {0}", formatTime(project.modifiedAt)));
}

void FrameDesignerPage::styleTabs() {
  const QColor black(Qt::black), grey = QColor::fromRgba(kGrey);
  for (int i = 0; i < tabs_.size(); ++i) {
    const bool open = (i == 0) == showElementsPanel_;
    tabs_[i]->setIcon(appIcon(i == 0 ? "category" : "text_fields", open ? black : grey, 18));
    tabs_[i]->setStyleSheet(
        open ? QStringLiteral("QPushButton { background: #F5F5F5; color: black; font-weight: bold; border: none;"
                              " border-bottom: 2px solid black; border-radius: 0; }")
             : QStringLiteral("QPushButton { background: transparent; color: #757575; border: none;"
                              " border-bottom: 2px solid transparent; border-radius: 0; }"));
  }
}

void FrameDesignerPage::showElementsTab(bool elements) {
  if (!design_) {
    showElementsPanel_ = elements;
    return;
  }
  // The text tools are made anew on every opening of their tab and dropped
  // when the other tab opens: they start from their first values and then
  // take the selected text's.
  if (elements == showElementsPanel_ && (elements || textTools_)) return;  // already open
  if (textTools_) {
    panels_->removeWidget(textTools_);
    textTools_->hide();
    textTools_->deleteLater();
    textTools_ = nullptr;
  }
  if (!elements) {
    const DesignProject& project = *service_->currentProject();
    const std::optional<QString>& selectedId = service_->selectedElementId();
    textTools_ = new TextTools(textCallbacks_, selectedId ? project.findElement(*selectedId) : std::nullopt);
    panels_->addWidget(textTools_);
  }
  showElementsPanel_ = elements;
  styledTab_.reset();
  refreshDesign();
}

// ---- Project and elements

void FrameDesignerPage::createNewProject(const FrameTemplate& frameTemplate) {
  service_->createNewProject(frameTemplate);
}

QCoro::Task<void> FrameDesignerPage::uploadCustomFrame() {
  QPointer<FrameDesignerPage> self(this);
  OpenFilesRequest request;
  request.title = loc::tr("בחר קובץ PNG למסגרת");
  request.nameFilters = {QStringLiteral("PNG (*.png *.PNG)")};
  QCoro::Task<FileDialogAnswer> asking = FileDialogs::current().openFiles(QPointer<QWidget>(window()), request);
  const FileDialogAnswer answer = co_await asking;
  if (!self) co_return;
  if (answer.status == FileDialogAnswer::Status::Unavailable) {
    showMessage(loc::tr("שגיאה בטעינת קובץ התמונה"), true);
    co_return;
  }
  if (!answer.chosen() || answer.paths.front().isEmpty()) co_return;
  const QString path = answer.paths.front();
  QFuture<std::optional<QSize>> reading = QtConcurrent::run(&pool_, readTemplatePicture, path);
  const std::optional<QSize> size = co_await reading;
  if (!self) co_return;
  if (!size) {
    showMessage(loc::tr("שגיאה בטעינת קובץ התמונה"), true);
    co_return;
  }
  FrameTemplate custom;
  custom.id = QStringLiteral("custom_%1").arg(QDateTime::currentMSecsSinceEpoch());
  custom.type = FrameTemplateType::custom;
  custom.name = QFileInfo(path).fileName();
  custom.size = QSizeF(*size);
  custom.backgroundColor = 0x00000000;
  custom.customImagePath = path;
  custom.hasTransparentInterior = true;
  createNewProject(custom);
}

void FrameDesignerPage::addTextToCanvas(const QString& text, const ElementTextStyle& style, double strokeWidth,
                                        QRgb strokeColor) {
  const QSizeF t = templateSize();
  service_->addTextElement(text, QPointF(t.width() / 2 - 200, t.height() / 2 - 50), strokeColor, style, strokeWidth);
}

void FrameDesignerPage::addElementFromPanel(const ElementAsset& asset) {
  const QSizeF t = templateSize(), s = asset.defaultSize;
  addElementToCanvas(asset, QPointF(t.width() / 2 - s.width() / 2, t.height() / 2 - s.height() / 2));
}

void FrameDesignerPage::addElementToCanvas(const ElementAsset& asset, QPointF position) {
  const QString path = asset.assetPath.toLower();
  const bool picture = path.endsWith(QLatin1String(".png")) || path.endsWith(QLatin1String(".jpg")) ||
                       path.endsWith(QLatin1String(".jpeg"));
  if (!picture && path.endsWith(QLatin1String(".svg"))) {
    service_->addSvgElement(asset, position);
  } else {
    service_->addImageElement(asset, position);
  }
}

QCoro::Task<std::optional<ElementAsset>> FrameDesignerPage::uploadAndAddElement(QString sourcePath, QString name,
                                                                               QSizeF defaultSize) {
  QPointer<FrameDesignerPage> self(this);
  QCoro::Task<Result<ElementAsset>> adding = service_->addCustomElementFromFile(defaultSize, name, sourcePath);
  const Result<ElementAsset> added = co_await adding;
  if (added.isSuccess()) co_return added.value();
  if (self) showMessage(loc::tr("שגיאה בהעלאת האלמנט"), true);
  co_return std::nullopt;
}

// ---- Dialogs

void FrameDesignerPage::showTemplateSelector() {
  auto* area = new QWidget();
  area->setFixedSize(600, 420);
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* dialog = new AppDialog(loc::tr("החלף תבנית"), {area}, {}, this, 600 + 2 * AppDialog::kPadding, 0.9);
  dialog->setObjectName(QStringLiteral("changeTemplateDialog"));
  QPointer<AppDialog> guard(dialog);
  auto* selector = new TemplateSelector(
      service_->availableTemplates(),
      [this, guard](const FrameTemplate& t) {
        if (guard) guard->accept();
        changeTemplate(t);
      },
      TemplateSelector::Height::Bounded);
  layout->addWidget(selector);
  AppDialog::closeOnOutsideClick(dialog);
  connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  dialog->open();
}

void FrameDesignerPage::changeTemplate(const FrameTemplate& frameTemplate) {
  isChangingTemplate_ = true;
  if (canvas_) {
    canvas_->hide();
    canvas_->deleteLater();
    canvas_ = nullptr;
  }
  // The template changes only while no canvas is shown; a new canvas fits it.
  QTimer::singleShot(0, this, [this, frameTemplate] {
    service_->changeTemplate(frameTemplate);
    QTimer::singleShot(0, this, [this] {
      isChangingTemplate_ = false;
      buildCanvas();
    });
  });
}

void FrameDesignerPage::showCloseProjectDialog() {
  AppDialog* dialog = questionDialog(loc::tr("סגור פרוייקט"),
                                     loc::tr("האם ברצונך לסגור את הפרוייקט? שינויים שלא נשמרו יאבדו."),
                                     {"cancelClose", "confirmClose"}, loc::tr("סגור"), this);
  dialog->setObjectName(QStringLiteral("closeProjectDialog"));
  connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
    dialog->deleteLater();
    if (result == QDialog::Accepted && service_) service_->closeProject();
  });
  dialog->open();
}

QCoro::Task<bool> FrameDesignerPage::confirmReplace(QString path) {
  QPointer<AppDialog> dialog =
      questionDialog(loc::tr("הקובץ כבר קיים"), loc::tr("הקובץ {0} כבר קיים. להחליף אותו?", QFileInfo(path).fileName()),
                     {"keepFile", "replaceFile"}, loc::tr("החלף"), this);
  dialog->setObjectName(QStringLiteral("replaceFileDialog"));
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (dialog) dialog->deleteLater();
  co_return result == QDialog::Accepted;
}

// ---- Export and colour sampling

QCoro::Task<void> FrameDesignerPage::exportProject() {
  QPointer<FrameDesignerPage> self(this);
  if (!service_->currentProject() || isExporting_) co_return;
  SaveFileRequest request;
  request.title = loc::tr("בחר מיקום לשמירת הקובץ");
  request.fileName = FramePngExport::suggestedFileName(service_->currentProject()->name);
  request.nameFilters = {QStringLiteral("PNG (*.png)")};
  request.defaultSuffix = QStringLiteral("png");
  QCoro::Task<FileDialogAnswer> asking = FileDialogs::current().saveFile(QPointer<QWidget>(window()), request);
  const FileDialogAnswer answer = co_await asking;
  if (!self) co_return;
  if (answer.status == FileDialogAnswer::Status::Unavailable) {
    showMessage(loc::tr("שגיאה בייצוא: {0}", QStringLiteral("the save dialog could not be shown")), true);
    co_return;
  }
  if (!answer.chosen()) {
    showMessage(loc::tr("הייצוא בוטל"));
    co_return;
  }
  const QString chosen = answer.paths.front();
  const QString path = FramePngExport::withPngSuffix(chosen);
  // The dialog asked about the name it returned, not about the one with the suffix.
  if (path != chosen && QFileInfo::exists(path)) {
    QCoro::Task<bool> asked = confirmReplace(path);
    const bool replace = co_await asked;
    if (!self) co_return;
    if (!replace) {
      showMessage(loc::tr("הייצוא בוטל"));
      co_return;
    }
  }
  if (!service_->currentProject() || isExporting_) co_return;
  // A snapshot: edits made while the export runs belong to the next one.
  const DesignProject project = *service_->currentProject();
  DesignText::FontLookup live;
  if (FontResolver* resolver = ServiceLocator::tryGet<FontResolver>()) {
    live = [resolver](const QString& family, int weight, bool italic) { return resolver->font(family, weight, italic); };
  }
  const DesignText::FontLookup fonts = fontSnapshot(project, live);
  isExporting_ = true;
  refreshAppBar();
  QFuture<ExportOutcome> exporting = QtConcurrent::run(&pool_, renderAndWrite, project, fonts, path);
  const ExportOutcome outcome = co_await exporting;
  if (!self) co_return;
  isExporting_ = false;
  refreshAppBar();
  switch (outcome.kind) {
    case ExportOutcome::Kind::Saved: {
      MessageBar::Style style;
      style.durationMs = kSavedMessageMs;
      MessageBar::show(this, loc::tr("הקובץ נשמר בהצלחה: {0}", path), style);
      break;
    }
    case ExportOutcome::Kind::NoPicture:
      showMessage(loc::tr("שגיאה ביצירת תמונה מהקנבס"), true);
      break;
    case ExportOutcome::Kind::Failed:
      showMessage(loc::tr("שגיאה בייצוא: {0}", outcome.reason), true);
      break;
  }
}

QImage FrameDesignerPage::captureCanvas() const {
  if (!canvas_ || !canvas_->project() || canvas_->size().isEmpty()) return {};
  QImage image(canvas_->size() * kCaptureScale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  DesignCanvasPainter design = canvas_->designPainter();
  design.showGrid = false;
  design.showSelection = false;
  design.showBackground = false;
  QPainter painter(&image);
  painter.scale(kCaptureScale, kCaptureScale);
  painter.translate(canvas_->canvasOffset());
  painter.scale(canvas_->canvasZoom(), canvas_->canvasZoom());
  design.paint(painter);
  return image;
}

QCoro::Task<std::optional<QRgb>> FrameDesignerPage::pickColorFromFrame() {
  QPointer<FrameDesignerPage> self(this);
  const QImage capture = captureCanvas();
  if (capture.isNull()) co_return std::nullopt;
  QPointer<ColourSamplingDialog> dialog = new ColourSamplingDialog(capture, this);
  AppDialog::closeOnOutsideClick(dialog);
  dialog->open();
  co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return std::nullopt;
  const std::optional<QRgb> colour = dialog->colour();
  dialog->deleteLater();
  if (!self) co_return std::nullopt;
  co_return colour;
}
