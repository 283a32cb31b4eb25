// The effects panel: a column 260 wide in which the operator edits the effects
// of one photo (or of one effect id such as a starred item's) or of all photos
// at once: automatic enhancement, presets, white balance, sliders, border
// width and colour, black and white, crop lock, the position section (all
// photos) and the frame adjustments.
//
// It keeps no effect values: every build reads them from EffectsManager,
// FrameManager and ImageManager, and every change is written back through
// them. Slider changes land once per 50 ms pause per effect; a pending value
// still lands after the panel is closed or deleted, but nothing calls a closed
// panel back. The host owns the panel and hands it a Config on every rebuild;
// its callbacks must not delete the panel synchronously (use deleteLater).
#pragma once

#include <QHash>
#include <array>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/services/clock.h"
#include "app/features/effects/models/effect_type.h"

struct ColorScheme;
class EffectSlider;
class EffectsManager;
class ElidedLabel;
class FrameManager;
class GlobalPositionSection;
class GrayscaleToggle;
class ImageManager;
class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class SmallProgressRing;
class StrokeEffectSlider;
class ToggleSwitch;
class UserPresetsPanel;
class ValueSlider;
class WbSliderRow;
class WbSliders;

class EffectsSidebar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kSlideMs = 300;
  static constexpr int kEffectDelayMs = 50;
  static constexpr int kStrokeDelayMs = 50;
  static constexpr int kEnhanceMessageMs = 4000;
  static constexpr int kEnhanceButtonHeight = 38;
  static constexpr double kDefaultEnhanceStrength = 0.75;
  static constexpr int kSwatchSize = 24;
  // The border colours offered: white, black, red.
  static constexpr std::array<unsigned int, 3> kSwatches = {0xFFFFFFFFu, 0xFF000000u, 0xFFFF3B30u};

  struct Config {
    // Off: the panel takes no space and shows nothing.
    bool visible = true;
    std::function<void()> onClose;
    // The photo or effect id being edited; none: all photos.
    std::optional<QString> selectedImageId;
    // Every change recentres the position section for both orientations.
    int positionResetKey = 0;
    // After the changes EffectsManager does not announce: reset, end of a
    // border drag, crop lock, end of an enhancement, position applied.
    std::function<void()> onEffectsChanged;
    // With a selected id: the list starts with the full-screen button.
    std::function<void()> onOpenFullscreen;
    // The picture of the selected id when it is no photo of the list (a
    // starred item); automatic enhancement analyses it.
    std::optional<QString> selectedPicturePath;
  };

  explicit EffectsSidebar(Config config, QWidget* parent = nullptr, EffectsManager* effects = nullptr,
                          ImageManager* images = nullptr, FrameManager* frames = nullptr);
  ~EffectsSidebar() override;

  // The host's new parameters: visibility, then the selected id, then the
  // reset key are compared with the previous ones; then the panel is rebuilt.
  void setConfig(Config config);
  const Config& config() const { return config_; }
  bool isSingleMode() const { return config_.selectedImageId.has_value(); }

  // Reads every shown value again from the services.
  void rebuild();

  // The value a control shows: the id's, or in all-photos mode the first
  // photo's value that is not the default.
  double currentEffectValue(EffectType effect) const;
  // All sixteen effects, in vocabulary order.
  EffectValueMap allEffectValues() const;
  // Every entry through handleEffectChanged, then a rebuild.
  void applyEffectValues(const EffectValueMap& values);
  // Lands `value` 50 ms after the last change of this effect.
  void handleEffectChanged(EffectType effect, double value);
  bool hasPendingEffect(EffectType effect) const;
  // A border-width change from its slider, and the end of its drag.
  void handleStrokeChanged(double value);
  void handleStrokeDragEnd();
  void setCropLock(bool locked);
  bool hasAnyEffects() const;
  void resetAllEffects();
  void runAutoEnhance();
  void setFrameEffectsExpanded(bool expanded);

  bool isEnhancing() const { return enhancing_; }
  std::optional<QString> enhanceMessage() const { return enhanceMessage_; }
  double enhanceStrength() const { return enhanceStrength_; }
  bool hasEnhanced() const { return hasEnhanced_; }
  bool frameEffectsExpanded() const { return frameExpanded_; }
  double strokeValue() const { return strokeValue_; }
  bool isStrokeApplyPending() const { return strokeTimer_.isActive(); }
  // 1: one panel width to the right; 0: in place.
  double slideOffset() const { return slide_; }
  bool isSliding() const { return animation_.state() == QAbstractAnimation::Running; }

  // "0", or the value in hundredths with its sign ("+26", "-50").
  static QString frameValueText(double value);

  ElidedLabel* title() const { return title_; }
  QToolButton* headerCloseButton() const { return headerClose_; }
  QPushButton* fullscreenButton() const { return fullscreen_; }
  QPushButton* enhanceButton() const { return enhance_; }
  ValueSlider* strengthSlider() const { return strength_; }
  QLabel* strengthText() const { return strengthText_; }
  QLabel* enhanceMessageLabel() const { return message_; }
  UserPresetsPanel* presetsPanel() const { return presets_; }
  WbSliders* wbSliders() const { return wb_; }
  EffectSlider* effectSlider(EffectType effect) const;
  WbSliderRow* saturationRow() const { return saturation_; }
  StrokeEffectSlider* strokeSlider() const { return stroke_; }
  QList<QAbstractButton*> swatches() const { return swatches_; }
  GrayscaleToggle* grayscaleToggle() const { return grayscale_; }
  ToggleSwitch* cropLockSwitch() const { return cropLock_; }
  GlobalPositionSection* positionSection() const { return position_; }
  QWidget* frameHeader() const { return frameHeader_; }
  QLabel* noFrameText() const { return noFrame_; }
  QList<WbSliderRow*> frameRows() const { return frameRows_; }
  QPushButton* resetAllButton() const { return resetAll_; }
  QPushButton* footerCloseButton() const { return footerClose_; }

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void build();
  QWidget* buildHeader();
  QWidget* buildEnhanceBlock();
  QWidget* buildStrokeColorRow();
  QWidget* buildCropLockRow();
  QWidget* buildFrameSection();
  QWidget* buildFooter();
  static QFrame* divider(QWidget* parent);
  void applyTheme();
  // Each section's part of rebuild(), in the order it shows them.
  void rebuildEnhancement(const ColorScheme& c);
  void rebuildBorder();
  void rebuildCropLock(const ColorScheme& c);
  void rebuildFrameSection(const ColorScheme& c);
  void placeSurface();
  void slideIn();
  void close();
  void closeCallbacks();
  bool canEnhance() const;
  std::optional<QString> enhancePicturePath() const;
  bool cropLockShown() const;
  unsigned int strokeColorShown() const;
  void effectsChanged();
  static QCoro::Task<void> enhance(QPointer<EffectsSidebar> self);

  Config config_;
  QPointer<EffectsManager> effects_;
  QPointer<ImageManager> images_;
  QPointer<FrameManager> frames_;

  QVariantAnimation animation_;
  double slide_ = 0;
  std::shared_ptr<Clock> clock_ = Clock::app();
  // Each pending effect value's timer, which holds itself until it fires.
  QHash<int, std::weak_ptr<std::unique_ptr<Clock::Timer>>> effectTimers_;
  double strokeValue_ = 0;
  SingleShot strokeTimer_{clock_};
  bool enhancing_ = false;
  std::optional<QString> enhanceMessage_;
  SingleShot messageTimer_{clock_};
  double enhanceStrength_ = kDefaultEnhanceStrength;
  bool hasEnhanced_ = false;
  bool frameExpanded_ = false;

  QWidget* surface_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  ElidedLabel* title_ = nullptr;
  QToolButton* headerClose_ = nullptr;
  QPushButton* fullscreen_ = nullptr;
  QPushButton* enhance_ = nullptr;
  SmallProgressRing* enhanceRing_ = nullptr;
  QLabel* strengthIcon_ = nullptr;
  QLabel* strengthLabel_ = nullptr;
  ValueSlider* strength_ = nullptr;
  QLabel* strengthText_ = nullptr;
  QLabel* message_ = nullptr;
  UserPresetsPanel* presets_ = nullptr;
  WbSliders* wb_ = nullptr;
  QList<EffectSlider*> sliders_;
  WbSliderRow* saturation_ = nullptr;
  StrokeEffectSlider* stroke_ = nullptr;
  ElidedLabel* strokeColorLabel_ = nullptr;
  QList<QAbstractButton*> swatches_;
  GrayscaleToggle* grayscale_ = nullptr;
  QLabel* lockIcon_ = nullptr;
  QLabel* lockLabel_ = nullptr;
  ToggleSwitch* cropLock_ = nullptr;
  QFrame* positionDivider_ = nullptr;
  GlobalPositionSection* position_ = nullptr;
  QWidget* frameHeader_ = nullptr;
  QLabel* frameIcon_ = nullptr;
  QLabel* frameTitle_ = nullptr;
  QLabel* frameArrow_ = nullptr;
  QLabel* noFrame_ = nullptr;
  QList<WbSliderRow*> frameRows_;
  QPushButton* resetAll_ = nullptr;
  QPushButton* footerClose_ = nullptr;
};
