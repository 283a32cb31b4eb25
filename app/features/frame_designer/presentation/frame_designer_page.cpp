// The designer page's construction and its refresh: the part shown, the app bar, the tabs, tools and status line.
#include "app/features/frame_designer/presentation/frame_designer_page.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "app/features/frame_designer/presentation/elements_panel.h"
#include "app/features/frame_designer/presentation/frame_designer_page_style.h"
#include "app/features/frame_designer/presentation/text_tools.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/shared/app_icon.h"
#include "app/shared/message_bar.h"
#include "app/shared/page_file_work.h"

using designerpage::kGrey;
using designerpage::kIconSize;

// The app bar is built before the first refresh() because refreshAppBar() uses its label and
// buttons without a null check. The direct refresh() call creates the first part shown, since the
// signal only reports later changes. The connection stands before loadCustomElements(), so a
// change reported while loading already reaches the page.
FrameDesignerPage::FrameDesignerPage(FrameDesignerService* service, QWidget* parent)
    : QWidget(parent),
      service_(service ? service : &FrameDesignerService::instance()),
      files_(pageFileWork(FileWorkLane::DesignerFiles)) {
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

void FrameDesignerPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) styleZoomBadge();
}

QSizeF FrameDesignerPage::templateSize() const {
  const auto& project = service_->currentProject();
  return project ? project->frameTemplate.size : kDefaultTemplateSize;
}

// The time is converted before formatting, so a stamp of 12:05 UTC reads "14:05" on a machine two
// hours ahead of UTC.
QString FrameDesignerPage::formatTime(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

void FrameDesignerPage::showMessage(const QString& text, bool error) {
  MessageBar::Style style;
  if (error) style.background = AppTheme::of(this).colors.error;
  MessageBar::show(this, text, style);
}

// ---- Refreshing

void FrameDesignerPage::refresh() {
  // service_ is a QPointer and turns null once the service object is destroyed; a refresh after
  // that leaves the page as it stands.
  if (!service_) return;
  // At most one of design_ and templateChoice_ is set. Whichever does not match the project state
  // is replaced below; when the right part already stands, neither branch runs and only its
  // contents are refreshed. On the first call both are null, so one of the two is built.
  const bool open = service_->currentProject().has_value();
  // The part that goes may be running the click that got here: it leaves later.
  if (open && !design_) {
    if (templateChoice_) {
      templateChoice_->hide();
      templateChoice_->deleteLater();
      templateChoice_ = nullptr;
    }
    // A fresh design interface opens on the elements tab. The empty styledTab_ equals neither true
    // nor false, so refreshDesign() is certain to style the new tab buttons.
    showElementsPanel_ = true;
    styledTab_.reset();
    design_ = buildDesignInterface();
    column_->addWidget(design_, 1);
    // During a template change the canvas stays out; the last step of changeTemplate() builds it.
    if (!isChangingTemplate_) buildCanvas();
  } else if (!open && !templateChoice_) {
    // The pointers into the design interface are cleared together with it. Its widgets live on
    // until the event loop deletes them, and the null checks on design_, canvas_ and textTools_
    // elsewhere must not find them meanwhile.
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
  // exchange() stores the new pair and returns the previous one, so equal states end here and
  // icons are not rebuilt on each notification. The first call compares an empty optional with a
  // pair and goes on. The title is set above this check because the project can change while both
  // flags stay the same.
  if (std::exchange(appBarShows_, std::pair{gridShown, isExporting_}) == std::pair{gridShown, isExporting_}) return;
  const QColor ink = AppTheme::of(this).iconColor();
  grid_->setIcon(appIcon(gridShown ? "grid_on" : "grid_off", ink, kIconSize));
  grid_->setToolTip(gridShown ? loc::tr("הסתר רשת") : loc::tr("הצג רשת"));
  export_->setIcon(isExporting_ ? QIcon() : appIcon("download", ink, kIconSize));
  // The ring takes the place of the removed icon, centred by halving the spare width and height;
  // the disabled button accepts no second click while the export runs.
  exportRing_->move((export_->width() - exportRing_->width()) / 2, (export_->height() - exportRing_->height()) / 2);
  exportRing_->setVisible(isExporting_);
  export_->setEnabled(!isExporting_);
}

// Needs an open project and a built design interface, as the optional project is dereferenced
// unchecked. refresh() ensures both by swapping the parts first.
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
  // The text tools exist only while their tab is open, so a missing one is normal here. Without a
  // selection they receive no element.
  if (textTools_) textTools_->setSelectedElement(selectedId ? project.findElement(*selectedId) : std::nullopt);

  // Counting starts at 1 because the first tool, select, works without a selection; the others act
  // on the selected element.
  for (int i = 1; i < tools_.size(); ++i) tools_[i]->setEnabled(selectedId.has_value());
  // The zoom factor is rounded to a whole percentage: 0.666 gives 66.6 and is shown as "67%".
  zoom_->setText(QString::number(std::lround(service_->canvasZoom() * 100)) + QLatin1Char('%'));

  // The canvas is null between the two steps of a template change, and notifications can arrive
  // then.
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
    // Tab 0 is open when the flag is true and tab 1 when it is false: for i = 1 and a false flag,
    // false == false marks the text tab as open.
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
  // removeWidget() only takes the tools out of the stack without deleting them. They are hidden at
  // once and deleted later, since one of their own signals may still be running.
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
  // Forces the restyling in refreshDesign(), which also makes the panel current. Without it, text
  // tools created while the flag was already false would be added to the stack but not brought to
  // the front.
  styledTab_.reset();
  refreshDesign();
}
