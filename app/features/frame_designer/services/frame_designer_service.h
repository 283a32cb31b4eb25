// The frame designer's state that outlives its screen: the open design, the
// selection, the canvas view, the offered templates and the uploaded elements.
//
// One instance per process, made on first use (instance()). Every operation
// that changes the state emits changed() once afterwards. Operations given an
// element id that the open project does not hold change nothing and emit
// nothing.
#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <optional>

#include "app/core/models/result.h"
#include "app/features/frame_designer/models/design_project.h"
#include "app/features/frame_designer/models/element_asset.h"
#include "app/features/frame_designer/models/element_category.h"
#include "app/features/frame_designer/models/frame_template.h"
#include "app/features/frame_designer/services/custom_elements_storage.h"

class PreferencesStore;

class FrameDesignerService : public QObject {
  Q_OBJECT
 public:
  static constexpr double kMinZoom = 0.1;
  static constexpr double kMaxZoom = 5.0;

  // The process's instance, over the registered preferences store and the
  // user's documents folder; never deleted.
  static FrameDesignerService& instance();

  // Tests make their own, over their own store and folder.
  explicit FrameDesignerService(PreferencesStore* store = nullptr, QString documentsFolder = {},
                                QObject* parent = nullptr);

  const std::optional<DesignProject>& currentProject() const { return currentProject_; }
  const std::optional<QString>& selectedElementId() const { return selectedElementId_; }
  bool showGrid() const { return showGrid_; }
  // Logical pixels per template pixel, within kMinZoom..kMaxZoom.
  double canvasZoom() const { return canvasZoom_; }
  // Where the canvas draws the template's top-left corner.
  QPointF canvasOffset() const { return canvasOffset_; }
  QList<FrameTemplate> availableTemplates() const { return templates_; }
  QList<ElementCategory> categories() const { return categories_; }
  QList<ElementAsset> customElements() const { return customElementsStorage_.elements(); }
  // "elements", "textElements" and "svgElements"; all 0 without a project.
  QMap<QString, int> getProjectStats() const;

  // Project
  void createNewProject(const FrameTemplate& frameTemplate);
  void closeProject();
  // Keeps the elements, the name, the selection and the view.
  void changeTemplate(const FrameTemplate& frameTemplate);

  // Adding: the new element is the only one selected. Nothing without a project.
  void addTextElement(const QString& text, QPointF position, QRgb strokeColor,
                      const std::optional<ElementTextStyle>& textStyle, double strokeWidth);
  void addSvgElement(const ElementAsset& asset, QPointF position);
  void addImageElement(const ElementAsset& asset, QPointF position);

  // None clears every mark. An id no element has is refused like any other.
  void selectElement(const std::optional<QString>& id);

  // Editing
  void moveElement(const QString& id, QPointF position);
  void updateElement(const DesignerElement& element);
  // The next three change text elements only.
  void updateElementText(const QString& id, const QString& text);
  void updateElementTextStyle(const QString& id, const ElementTextStyle& textStyle);
  void updateElementStroke(const QString& id, std::optional<double> strokeWidth, std::optional<QRgb> strokeColor);
  void deleteElement(const QString& id);
  void deleteSelectedElement();
  // The selection stays on the source.
  void duplicateElement(const QString& id);
  void duplicateSelectedElement();
  void bringToFront(const QString& id);
  void sendToBack(const QString& id);

  // Canvas view
  void setCanvasZoom(double zoom);
  void setCanvasOffset(QPointF offset);
  void toggleGrid();

  // Uploaded elements
  void loadCustomElements();
  // The failure of the copy or the store reaches the caller; nothing is emitted then.
  QCoro::Task<Result<ElementAsset>> addCustomElementFromFile(QSizeF defaultSize, QString name, QString sourcePath);
  Result<void> removeCustomElement(const QString& id);

 signals:
  void changed();

 private:
  // The element of the open project with this id, or none.
  std::optional<DesignerElement> element(const QString& id) const;
  void addElement(const DesignerElement& element);
  // Replaces the project with a changed one, when there is one, and notifies.
  void apply(const Result<DesignProject>& next);
  void resetCanvasView();
  int nextZIndex() const;
  // On a change of language: the built-in templates, and the open project's
  // template and the name it was given after its first template.
  void retranslate();

  std::optional<DesignProject> currentProject_;
  std::optional<QString> selectedElementId_;
  bool showGrid_ = true;
  double canvasZoom_ = 1;
  QPointF canvasOffset_;
  QList<FrameTemplate> templates_;
  QList<ElementCategory> categories_;
  CustomElementsStorage customElementsStorage_;
  // The template the open project was named after, and that name.
  std::optional<FrameTemplate> nameSource_;
  QString autoName_;
};
