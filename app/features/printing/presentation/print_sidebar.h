// The print settings panel beside a photo grid: printer and paper, rows and
// columns, cut grid, quality, margins and their presets, colour profile,
// gamma, the capacity of the photos and the print and export buttons. It
// renders its PrintSidebarState, which lives as long as the panel, and
// redraws on every change of it.
//
//   auto* panel = new PrintSidebar(images, showOnlyPrintable, [this] { toggleFilter(); }, this);
//   panel->setParams(images, showOnlyPrintable, onToggle);  // on each rebuild of the host
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/models/image_item.h"
#include "app/core/services/clock.h"
#include "app/features/printing/presentation/print_sidebar_state.h"

class AppDialog;
class CapacitySummary;
class ColorProfileSelector;
class CutGridOptions;
class ElidedLabel;
class ExportAction;
class GammaPromptToggle;
class LayoutControls;
class MarginPresetsContent;
class MarginsEditor;
class MarginsHeader;
class NativePaperSelector;
class PrintAction;
class Clock;
using PrintClock = Clock;
class PrintProgressDialog;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QualityPresets;
class SmallProgressRing;
class ValueSlider;

class PrintSidebar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kHeadingsFrom = 56;
  static constexpr int kButtonHeight = 36;
  static constexpr QRgb kOrange = 0xFFFF9800;
  static constexpr QRgb kGreen = 0xFF4CAF50;
  static constexpr QRgb kRed = 0xFFF44336;
  // How long the palette must stay unchanged before a theme change counts as done.
  static constexpr int kThemeSettleMs = 60;

  // `onToggleShowOnlyPrintable` empty: no filter button. `clock` null: the system clock.
  PrintSidebar(QList<ImageItem> images, bool showOnlyPrintable, std::function<void()> onToggleShowOnlyPrintable,
               QWidget* parent = nullptr, std::shared_ptr<PrintClock> clock = nullptr);
  ~PrintSidebar() override;

  // The host rebuilt: new photos or copies, the filter flag and its toggle.
  // Keeps every setting; schedules a background preparation.
  void setParams(QList<ImageItem> images, bool showOnlyPrintable, std::function<void()> onToggleShowOnlyPrintable);

  PrintSidebarState& state() const { return *state_; }

  // The parts, for tests and screenshots.
  QWidget* titleLine() const { return titleLine_; }
  QWidget* countLine() const { return countLine_; }
  QLabel* countLabel() const { return countLabel_; }
  NativePaperSelector* paperSelector() const { return paperSelector_; }
  LayoutControls* layoutControls() const { return layoutControls_; }
  CutGridOptions* cutGridOptions() const { return cutGrid_; }
  QualityPresets* qualityPresets() const { return quality_; }
  MarginsHeader* marginsHeader() const { return marginsHeader_; }
  MarginsEditor* marginsEditor() const { return marginsEditor_; }
  QPushButton* colorSectionButton() const { return colorButton_; }
  ColorProfileSelector* colorProfileSelector() const { return colorSelector_; }
  QLabel* gammaValueLabel() const { return gammaValue_; }
  QPushButton* gammaResetButton() const { return gammaReset_; }
  ValueSlider* gammaSlider() const { return gammaSlider_; }
  GammaPromptToggle* gammaPromptToggle() const { return gammaPrompt_; }
  CapacitySummary* capacitySummary() const { return capacity_; }
  QPushButton* printButton() const { return printButton_; }
  QToolButton* filterButton() const { return filterButton_; }
  QPushButton* exportButton() const { return exportButton_; }
  QScrollArea* scrollArea() const { return scroll_; }
  PrintProgressDialog& progressDialog() const { return *progress_; }
  PrintAction& printAction() const { return *printAction_; }
  ExportAction& exportAction() const { return *exportAction_; }
  // The margin presets dialog while it is open, and its body.
  AppDialog* presetsDialog() const;
  MarginPresetsContent* presetsContent() const;

  void openMarginsPresetDialog();
  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
  // The scrolled parts, made from the state in the current language and theme.
  void buildContent();
  void rebuildContent();
  QWidget* buildGamma(QWidget* parent);
  QWidget* buildButtons(QWidget* parent);
  void refresh();
  void refreshFilterButton();
  void showMessage(PrintSidebarState::MessageKind kind, const QString& text);

  // What an icon or a style sheet was last made for: a flag and its colours.
  struct Drawn {
    bool flag;
    QRgb ink;
    QRgb back = 0;
    bool operator==(const Drawn&) const = default;
  };
  // True, and `drawn` takes `now`, when they differ: the part is made again.
  static bool whenChanged(std::optional<Drawn>& drawn, const Drawn& now);

  std::unique_ptr<PrintSidebarState> state_;
  // The print and export buttons' work; they go before the state.
  std::unique_ptr<PrintProgressDialog> progress_;
  std::unique_ptr<PrintAction> printAction_;
  std::unique_ptr<ExportAction> exportAction_;
  bool showOnlyPrintable_;
  std::function<void()> onToggleShowOnlyPrintable_;

  QScrollArea* scroll_ = nullptr;
  QWidget* titleLine_ = nullptr;
  QWidget* countLine_ = nullptr;
  QLabel* countLabel_ = nullptr;
  NativePaperSelector* paperSelector_ = nullptr;
  LayoutControls* layoutControls_ = nullptr;
  CutGridOptions* cutGrid_ = nullptr;
  QualityPresets* quality_ = nullptr;
  MarginsHeader* marginsHeader_ = nullptr;
  MarginsEditor* marginsEditor_ = nullptr;
  QPushButton* colorButton_ = nullptr;
  ColorProfileSelector* colorSelector_ = nullptr;
  QLabel* gammaValue_ = nullptr;
  QPushButton* gammaReset_ = nullptr;
  ValueSlider* gammaSlider_ = nullptr;
  GammaPromptToggle* gammaPrompt_ = nullptr;
  CapacitySummary* capacity_ = nullptr;
  QPushButton* printButton_ = nullptr;
  QToolButton* filterButton_ = nullptr;
  QPushButton* exportButton_ = nullptr;
  SmallProgressRing* exportRing_ = nullptr;
  // Icons and style sheets are made again only when what they show changed.
  std::optional<Drawn> colorIconDrawn_;
  std::optional<Drawn> exportIconDrawn_;
  std::optional<Drawn> filterDrawn_;
  SingleShot themeSettled_;
  bool builtDark_ = false;
  QPointer<AppDialog> presetsDialog_;
  QPointer<MarginPresetsContent> presetsContent_;
};
