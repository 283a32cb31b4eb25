// The fixed panel of collage settings beside the canvas: magnet size, rows and
// columns, spacing, margin, corner radius and divider colour, the effects
// button, captions and the PNG export. Every change goes through the
// CollageService; the panel keeps no copy of the project and shows the
// service's project again after each change.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/features/collage/models/collage_project.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class CollageCaptionEditor;
class CollageService;
class CollageSwatchRow;
class MagnetSizeManager;
class ValueSlider;

class CollageSettingsSidebar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr double kPixelsPerCm = 118.11023622047244;  // 300 dpi

  CollageSettingsSidebar(CollageService& service, std::function<void()> onOpenEffects, QWidget* parent = nullptr);
  ~CollageSettingsSidebar() override;

  // Shows the service's project again; hidden, taking no room, without one.
  void rebuild();

  // The export's pixel size: each side in cm at 300 dpi, cut toward zero.
  static QSize exportPixelSize(const MagnetSizeModel& size);

  // The operator's actions, for the buttons and for tests.
  void openSizeDialog();
  void stepRows(int delta);
  void stepCols(int delta);
  // Opens the add-caption dialog; the caption is added when it closes with text.
  QCoro::Task<void> addTextItem();
  QCoro::Task<void> exportPng();

  enum class Slider { Spacing, OuterMargin, CornerRadius };
  // Parts, for tests.
  ValueSlider* slider(Slider which) const;
  QLabel* sliderValueLabel(Slider which) const;
  CollageSwatchRow* dividerColors() const { return dividerColors_; }
  QLabel* sizeInfo() const { return sizeInfo_; }
  QLabel* rowsLabel() const { return rowsLabel_; }
  QLabel* colsLabel() const { return colsLabel_; }
  QAbstractButton* stepButton(bool rows, bool plus) const;
  QPushButton* addCaptionButton() const { return addCaption_; }
  QPushButton* exportButton() const { return export_; }
  QLabel* captionHint() const { return captionHint_; }
  QLabel* gridHint() const { return gridHint_; }
  CollageCaptionEditor* captionEditor() const { return captionEditor_; }
  const QStringList& systemFonts() const { return systemFonts_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct SliderRow;
  class LineBreaker;
  QCoro::Task<void> loadSystemFonts();
  QCoro::Task<void> chooseFont(std::optional<QString> family);
  void updateProject(const CollageProject::Changes& changes);
  void changeSelectedCaption(const CollageTextItem::Changes& changes);
  void retranslate();
  QWidget* buildContent();

  QPointer<CollageService> service_;
  std::function<void()> onOpenEffects_;
  QPointer<MagnetSizeManager> magnetSizeManager_;
  QStringList systemFonts_;

  QScrollArea* scroll_ = nullptr;
  QLabel* header_ = nullptr;
  QList<QPair<QLabel*, const char*>> titles_;
  QList<QPair<QLabel*, const char*>> rowIcons_;  // the icons at the start of label rows
  QHBoxLayout* iconRow(QWidget* content, const char* icon, QLabel* label);
  QLabel* sizeInfo_ = nullptr;
  QPushButton* sizeButton_ = nullptr;
  QLabel* rowsLabel_ = nullptr;
  QLabel* colsLabel_ = nullptr;
  QAbstractButton* rowsMinus_ = nullptr;
  QAbstractButton* rowsPlus_ = nullptr;
  QAbstractButton* colsMinus_ = nullptr;
  QAbstractButton* colsPlus_ = nullptr;
  QLabel* gridHint_ = nullptr;
  LineBreaker* gridHintLines_ = nullptr;
  QList<SliderRow*> sliders_;
  QLabel* colorTitle_ = nullptr;
  CollageSwatchRow* dividerColors_ = nullptr;
  QPushButton* effects_ = nullptr;
  QPushButton* addCaption_ = nullptr;
  QLabel* captionHint_ = nullptr;
  CollageCaptionEditor* captionEditor_ = nullptr;
  QPushButton* export_ = nullptr;
};
