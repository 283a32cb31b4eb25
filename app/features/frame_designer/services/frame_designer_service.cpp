/*
 * Keeps one open design as an optional value and replaces it whole on an edit: the project's own
 * functions return the changed copy, which is stored here before changed() goes out. Edits to an
 * existing element look its id up first, and text edits also check its type; most then pass
 * through updateElement and apply. The selection is held twice, as marks inside the project and as
 * selectedElementId_, so code that changes one must keep the other in step. Uploaded elements live
 * in the storage member, apart from the project.
 */
#include "app/features/frame_designer/services/frame_designer_service.h"

#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "app/core/localization/app_locale.h"

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

FrameDesignerService& FrameDesignerService::instance() {
  // Kept for the life of the process: the open design outlives every screen.
  static auto* service = new FrameDesignerService();
  return *service;
}

// Takes the templates in the language of the moment, and follows later changes through the
// notifier. The stored uploads are not read here; loadCustomElements does that.
FrameDesignerService::FrameDesignerService(PreferencesStore* store, QString documentsFolder, QObject* parent)
    : QObject(parent),
      templates_(FrameTemplate::getDefaultTemplates()),
      categories_(ElementCategory::getDefaultCategories()),
      customElementsStorage_(store, std::move(documentsFolder)) {
  connect(AppLocale::notifier(), &AppLocaleNotifier::isEnglishChanged, this, &FrameDesignerService::retranslate);
}

void FrameDesignerService::retranslate() {
  // Refreshed before the check for a project, so the offered templates change language even with
  // no design open; inLanguage below reads the new names from this list.
  templates_ = FrameTemplate::getDefaultTemplates();
  if (!currentProject_) return;
  // The open design outlives its screens: the names it got from the built-in
  // templates follow the language; a file's name stays as it is.
  auto inLanguage = [&](FrameTemplate frameTemplate) {
    // Matches by id and replaces the name alone, so a template that differs from the built-in one
    // elsewhere keeps its differences. An id not in the list leaves the template as it was.
    for (const FrameTemplate& builtIn : templates_)
      if (builtIn.id == frameTemplate.id) frameTemplate.name = builtIn.name;
    return frameTemplate;
  };
  DesignProject project = currentProject_->copyWith({.frameTemplate = inLanguage(currentProject_->frameTemplate)});
  // The project's name follows the language only while it still equals the one generated for it.
  // Both are set together, so that the next change of language finds them equal again. A project
  // is created here merely to read the name it would get.
  if (nameSource_ && project.name == autoName_) {
    nameSource_ = inLanguage(*nameSource_);
    project.name = autoName_ = DesignProject::create(project.id, *nameSource_).name;
  }
  currentProject_ = project;
  emit changed();
}

// Pictures are counted under "elements" alone, so the total can exceed the other two together: two
// texts, one drawing and one picture give 4, 2 and 1.
QMap<QString, int> FrameDesignerService::getProjectStats() const {
  const auto count = [&](DesignerElementType type) {
    return currentProject_ ? currentProject_->countElementsByType(type) : 0;
  };
  return {{QStringLiteral("elements"), currentProject_ ? int(currentProject_->elements.size()) : 0},
          {QStringLiteral("textElements"), count(DesignerElementType::text)},
          {QStringLiteral("svgElements"), count(DesignerElementType::svg)}};
}

void FrameDesignerService::createNewProject(const FrameTemplate& frameTemplate) {
  currentProject_ = DesignProject::create(newId(), frameTemplate);
  // Remembered apart from the project's template, which changeTemplate may replace while the name
  // stays; retranslate needs the template the name came from.
  nameSource_ = frameTemplate;
  autoName_ = currentProject_->name;
  selectedElementId_.reset();
  resetCanvasView();
  emit changed();
}

// nameSource_ and autoName_ keep their old values: retranslate returns before reading them while
// no project is open, and createNewProject overwrites both.
void FrameDesignerService::closeProject() {
  currentProject_.reset();
  selectedElementId_.reset();
  resetCanvasView();
  emit changed();
}

void FrameDesignerService::changeTemplate(const FrameTemplate& frameTemplate) {
  if (!currentProject_) return;
  currentProject_ =
      currentProject_->copyWith({.frameTemplate = frameTemplate, .modifiedAt = QDateTime::currentDateTime()});
  emit changed();
}

void FrameDesignerService::addTextElement(const QString& text, QPointF position, QRgb strokeColor,
                                          const std::optional<ElementTextStyle>& textStyle, double strokeWidth) {
  if (!currentProject_) return;
  addElement(DesignerElement::textElement(newId(), position, text, textStyle, strokeWidth, strokeColor, nextZIndex()));
}

void FrameDesignerService::addSvgElement(const ElementAsset& asset, QPointF position) {
  if (!currentProject_) return;
  addElement(DesignerElement::svgElement(newId(), position, asset.defaultSize, asset.assetPath, nextZIndex()));
}

void FrameDesignerService::addImageElement(const ElementAsset& asset, QPointF position) {
  if (!currentProject_) return;
  addElement(DesignerElement::imageElement(newId(), asset.assetPath, position, asset.defaultSize, nextZIndex()));
}

// Expects an open project, which the three callers check before they build the element. Adding and
// selecting happen in one step, so listeners hear a single changed() and never see the new element
// unselected.
void FrameDesignerService::addElement(const DesignerElement& element) {
  currentProject_ = currentProject_->addElement(element).selectElement(element.id);
  selectedElementId_ = element.id;
  emit changed();
}

void FrameDesignerService::selectElement(const std::optional<QString>& id) {
  if (!currentProject_) return;
  if (!id) {
    currentProject_ = currentProject_->deselectAllElements();
  } else {
    // A selection naming no element would leave later "selected" operations
    // pointing at nothing.
    if (!element(*id)) return;
    currentProject_ = currentProject_->selectElement(*id);
  }
  // Set only after the project's marks have changed, and not reached for an unknown id, so both
  // records of the selection agree when changed() is emitted.
  selectedElementId_ = id;
  emit changed();
}

void FrameDesignerService::moveElement(const QString& id, QPointF position) {
  if (const auto e = element(id)) updateElement(e->copyWith({.position = position}));
}

void FrameDesignerService::updateElement(const DesignerElement& edited) {
  if (!element(edited.id)) return;
  apply(Success{currentProject_->updateElement(edited)});
}

void FrameDesignerService::updateElementText(const QString& id, const QString& text) {
  const auto e = element(id);
  if (e && e->type == DesignerElementType::text) updateElement(e->copyWith({.text = text}));
}

void FrameDesignerService::updateElementTextStyle(const QString& id, const ElementTextStyle& textStyle) {
  const auto e = element(id);
  if (e && e->type == DesignerElementType::text) {
    // The colour is held in the style and on the element. A style with a colour sets both; one
    // without leaves the element's colour as it is.
    updateElement(e->copyWith({.textStyle = textStyle, .color = textStyle.color.value_or(e->color)}));
  }
}

void FrameDesignerService::updateElementStroke(const QString& id, std::optional<double> strokeWidth,
                                               std::optional<QRgb> strokeColor) {
  const auto e = element(id);
  if (e && e->type == DesignerElementType::text) {
    updateElement(e->copyWith({.strokeWidth = strokeWidth, .strokeColor = strokeColor}));
  }
}

void FrameDesignerService::deleteElement(const QString& id) {
  if (!element(id)) return;
  currentProject_ = currentProject_->removeElement(id);
  // The last use of `id`: deleteSelectedElement passes a reference into selectedElementId_ itself,
  // which this reset destroys. Reading `id` after it would be invalid.
  if (selectedElementId_ == id) selectedElementId_.reset();
  emit changed();
}

void FrameDesignerService::deleteSelectedElement() {
  if (selectedElementId_) deleteElement(*selectedElementId_);
}

void FrameDesignerService::duplicateElement(const QString& id) {
  if (currentProject_) apply(currentProject_->duplicateElement(id));
}

void FrameDesignerService::duplicateSelectedElement() {
  if (selectedElementId_) duplicateElement(*selectedElementId_);
}

void FrameDesignerService::bringToFront(const QString& id) {
  if (currentProject_) apply(currentProject_->moveElementToFront(id));
}

void FrameDesignerService::sendToBack(const QString& id) {
  if (currentProject_) apply(currentProject_->moveElementToBack(id));
}

// Values outside the range are pulled to its ends: 7.5 becomes 5.0 and 0.02 becomes 0.1. One that
// is not finite keeps the current zoom.
void FrameDesignerService::setCanvasZoom(double zoom) {
  // A zoom that is not a number would pass the clamp and break every later view transform.
  if (std::isfinite(zoom)) canvasZoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  emit changed();
}

void FrameDesignerService::setCanvasOffset(QPointF offset) {
  canvasOffset_ = offset;
  emit changed();
}

void FrameDesignerService::toggleGrid() {
  showGrid_ = !showGrid_;
  emit changed();
}

void FrameDesignerService::loadCustomElements() {
  customElementsStorage_.load();
  emit changed();
}

QCoro::Task<Result<ElementAsset>> FrameDesignerService::addCustomElementFromFile(QSizeF defaultSize, QString name,
                                                                                 QString sourcePath) {
  // The service may be destroyed while the copy is awaited, so the signal goes out through this
  // guarded pointer. The result is held by the coroutine and returned either way.
  QPointer<FrameDesignerService> self(this);
  Result<ElementAsset> added =
      co_await customElementsStorage_.addFromFile(defaultSize, std::move(name), std::move(sourcePath));
  if (self && added.isSuccess()) emit self->changed();
  co_return added;
}

// The open design is not touched, so elements already placed from this asset stay in it.
Result<void> FrameDesignerService::removeCustomElement(const QString& id) {
  Result<void> removed = customElementsStorage_.remove(id);
  if (removed.isSuccess()) emit changed();
  return removed;
}

std::optional<DesignerElement> FrameDesignerService::element(const QString& id) const {
  return currentProject_ ? currentProject_->findElement(id) : std::nullopt;
}

// A failure is dropped silently: the project stays as it was and no signal is sent, so callers
// such as duplicateElement learn nothing of it.
void FrameDesignerService::apply(const Result<DesignProject>& next) {
  if (next.isFailure()) return;
  currentProject_ = next.value();
  emit changed();
}

// Emits nothing itself; its callers signal once when the rest of their state is set too.
void FrameDesignerService::resetCanvasView() {
  canvasZoom_ = 1;
  canvasOffset_ = QPointF();
  showGrid_ = true;
}

// One above the highest in use, so a new element lies on top: indexes 0, 1 and 5 give 6, and gaps
// are not filled. An empty project starts at 0.
int FrameDesignerService::nextZIndex() const {
  if (!currentProject_ || currentProject_->isEmpty()) return 0;
  return std::ranges::max_element(currentProject_->elements, {}, &DesignerElement::zIndex)->zIndex + 1;
}
