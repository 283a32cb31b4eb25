#include "app/features/effects/ui/effects_sidebar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/ui/effect_slider.h"
#include "app/shared/elided_label.h"
#include "app/features/effects/ui/global_position_section.h"
#include "app/shared/grayscale_toggle.h"
#include "app/shared/small_progress_ring.h"
#include "app/features/effects/ui/stroke_effect_slider.h"
#include "app/shared/toggle_switch.h"
#include "app/features/effects/ui/user_presets_panel.h"
#include "app/shared/value_slider.h"
#include "app/features/effects/ui/wb_slider_row.h"
#include "app/features/effects/ui/wb_sliders.h"
#include "app/shared/app_icon.h"

namespace {

constexpr std::array<EffectType, 5> kSliderEffects = {EffectType::exposure, EffectType::contrast, EffectType::shadow,
                                                      EffectType::highlight, EffectType::sharpness};

// The panel's background, drawn on the part that slides.
class Surface : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& c = AppTheme::of(this).colors;
    QPainter p(this);
    p.fillRect(rect(), c.surfaceContainerLow);
    p.fillRect(QRect(0, 0, 1, height()), AppTheme::withOpacity(c.outline, 0.2));
  }
};

// A round colour button; the current colour has a primary ring.
class Swatch : public QAbstractButton {
 public:
  Swatch(unsigned int argb, QWidget* parent) : QAbstractButton(parent), argb_(argb) {
    setFixedSize(EffectsSidebar::kSwatchSize, EffectsSidebar::kSwatchSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setCheckable(false);
  }
  unsigned int argb() const { return argb_; }
  void setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    setProperty("current", current);
    update();
  }
  bool isCurrent() const { return current_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& c = AppTheme::of(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double border = current_ ? 2 : 1;
    p.setPen(QPen(current_ ? c.primary : AppTheme::withOpacity(c.outline, 0.5), border));
    p.setBrush(QColor::fromRgba(argb_));
    p.drawEllipse(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2));
  }

 private:
  unsigned int argb_;
  bool current_ = false;
};

// A row that reports a click anywhere on it.
class TapRow : public QWidget {
 public:
  explicit TapRow(QWidget* parent) : QWidget(parent) {}
  std::function<void()> onTap;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
  }
};

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  return line;
}

QString hex(const QColor& color) { return color.name(QColor::HexArgb); }

}  // namespace

EffectsSidebar::EffectsSidebar(Config config, QWidget* parent, EffectsManager* effects, ImageManager* images,
                               FrameManager* frames)
    : QWidget(parent),
      config_(std::move(config)),
      effects_(effects ? effects : &ServiceLocator::get<EffectsManager>()),
      images_(images ? images : &ServiceLocator::get<ImageManager>()),
      frames_(frames ? frames : ServiceLocator::tryGet<FrameManager>()) {
  setObjectName(QStringLiteral("effectsSidebar"));
  // Laid out left to right in both languages.
  setLayoutDirection(Qt::LeftToRight);
  setFixedWidth(kWidth);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

  animation_.setDuration(kSlideMs);
  animation_.setEasingCurve(QEasingCurve::InOutCubic);
  animation_.setStartValue(1.0);
  animation_.setEndValue(0.0);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    slide_ = v.toDouble();
    placeSurface();
  });

  if (config_.selectedImageId && effects_)
    strokeValue_ = effects_->getImageEffects(*config_.selectedImageId).getEffect(EffectType::stroke);

  build();
  applyTheme();
  if (config_.visible) {
    rebuild();
    slideIn();
  } else {
    hide();
  }
}

EffectsSidebar::~EffectsSidebar() {
  // Pending border and position applies are dropped; pending effect values
  // still land (their timers hold themselves) without calling back.
  closeCallbacks();
  animation_.stop();
}

void EffectsSidebar::closeCallbacks() {
  strokeTimer_.stop();
  if (position_) position_->cancelPending();
}

QSize EffectsSidebar::sizeHint() const { return {kWidth, 600}; }

// --- building ---------------------------------------------------------------

void EffectsSidebar::build() {
  surface_ = new Surface(this);
  auto* column = new QVBoxLayout(surface_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildHeader());
  column->addWidget(divider(surface_));

  scroll_ = new QScrollArea(surface_);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget();
  content->setAutoFillBackground(false);
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(12, 12, 12, 16);
  list->setSpacing(14);

  fullscreen_ = new QPushButton(content);
  fullscreen_->setProperty("variant", QStringLiteral("outlined"));
  fullscreen_->setFocusPolicy(Qt::NoFocus);
  fullscreen_->setCursor(Qt::PointingHandCursor);
  connect(fullscreen_, &QPushButton::clicked, this, [this] {
    if (auto open = config_.onOpenFullscreen) open();
  });
  list->addWidget(fullscreen_);

  list->addWidget(buildEnhanceBlock());

  presets_ = new UserPresetsPanel([this] { return allEffectValues(); },
                                  [this](const EffectValueMap& values) { applyEffectValues(values); }, content);
  list->addWidget(presets_);

  wb_ = new WbSliders(
      0, 0, [this](double v) { handleEffectChanged(EffectType::temperature, v); },
      [this](double v) { handleEffectChanged(EffectType::wbTint, v); }, content);
  list->addWidget(wb_);

  for (EffectType effect : kSliderEffects) {
    auto* slider = new EffectSlider(
        effect, EffectTypeExtension::defaultValue(effect), [this, effect](double v) { handleEffectChanged(effect, v); },
        {}, content);
    sliders_.append(slider);
    list->addWidget(slider);
  }

  WbSliderRow::Params saturation;
  saturation.label = loc::tr("רוויה");
  saturation.value = 0.5;
  saturation.min = 0;
  saturation.max = 1;
  saturation.neutral = 0.5;
  saturation.labelWidth = 34;
  saturation.colors = {QColor(0xFF888888), QColor(0xFFAAAAAA), QColor(0xFFCCCCCC), QColor(0xFFFFB347),
                       QColor(0xFFFF4F81), QColor(0xFF9B59B6), QColor(0xFF3498DB), QColor(0xFF2ECC71)};
  saturation.displayValue = EffectTypeExtension::getDisplayValue(EffectType::saturation, 0.5);
  saturation.onChanged = [this](double v) { handleEffectChanged(EffectType::saturation, v); };
  saturation_ = new WbSliderRow(std::move(saturation), content);
  list->addWidget(saturation_);

  stroke_ = new StrokeEffectSlider(
      0, [this](double v) { handleStrokeChanged(v); }, [this] { handleStrokeDragEnd(); }, content);
  list->addWidget(stroke_);
  list->addWidget(buildStrokeColorRow());

  grayscale_ = new GrayscaleToggle(
      false, [this](bool on) { handleEffectChanged(EffectType::grayscale, on ? 1.0 : 0.0); }, content);
  list->addWidget(grayscale_);
  list->addWidget(buildCropLockRow());

  positionDivider_ = divider(content);
  list->addWidget(positionDivider_);
  position_ = new GlobalPositionSection(images_, [this] { effectsChanged(); }, content);
  list->addWidget(position_);

  list->addWidget(buildFrameSection());
  list->addStretch(1);
  scroll_->setWidget(content);
  column->addWidget(scroll_, 1);
  column->addWidget(divider(surface_));
  column->addWidget(buildFooter());
}

QWidget* EffectsSidebar::buildHeader() {
  auto* header = new QWidget(surface_);
  header->setFixedHeight(52);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 0, 8, 0);
  title_ = new ElidedLabel(QString(), header);
  QFont titleFont = font();
  titleFont.setPixelSize(16);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  row->addWidget(title_, 1);
  headerClose_ = new QToolButton(header);
  headerClose_->setAutoRaise(true);
  headerClose_->setFixedSize(32, 32);
  headerClose_->setIconSize(QSize(20, 20));
  headerClose_->setFocusPolicy(Qt::NoFocus);
  headerClose_->setCursor(Qt::PointingHandCursor);
  connect(headerClose_, &QToolButton::clicked, this, &EffectsSidebar::close);
  row->addWidget(headerClose_);
  return header;
}

QWidget* EffectsSidebar::buildEnhanceBlock() {
  auto* block = new QWidget();
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  enhance_ = new QPushButton(block);
  enhance_->setProperty("variant", QStringLiteral("filled"));
  enhance_->setFixedHeight(kEnhanceButtonHeight);
  enhance_->setIconSize(QSize(18, 18));
  enhance_->setFocusPolicy(Qt::NoFocus);
  enhance_->setCursor(Qt::PointingHandCursor);
  // The theme's dialog-button padding leaves the English caption wider than the column.
  enhance_->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 8px; }"));
  connect(enhance_, &QPushButton::clicked, this, &EffectsSidebar::runAutoEnhance);
  // The ring stands where the icon is while an enhancement runs.
  enhanceRing_ = new SmallProgressRing(16, enhance_);
  enhanceRing_->hide();
  column->addWidget(enhance_);

  auto* strengthRow = new QHBoxLayout();
  strengthRow->setSpacing(6);
  strengthIcon_ = new QLabel(block);
  strengthIcon_->setFixedSize(16, 16);
  strengthRow->addWidget(strengthIcon_);
  strengthLabel_ = new QLabel(block);
  strengthLabel_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  QFont small = font();
  small.setPixelSize(12);
  strengthLabel_->setFont(small);
  strengthRow->addWidget(strengthLabel_);
  strength_ = new ValueSlider(block);
  ValueSlider::Look look;
  look.height = 24;
  strength_->setLook(look);
  strength_->setRange(0.1, 1.0, 18);
  strength_->setValue(enhanceStrength_);
  strength_->onChanged = [this](double v) {
    enhanceStrength_ = v;
    rebuild();
  };
  strength_->onChangeEnd = [this] {
    if (hasEnhanced_ && !enhancing_ && canEnhance()) runAutoEnhance();
  };
  strengthRow->addWidget(strength_, 1);
  strengthText_ = new QLabel(block);
  strengthText_->setFont(small);
  strengthText_->setFixedWidth(36);
  strengthText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  strengthRow->addWidget(strengthText_);
  column->addLayout(strengthRow);

  message_ = new QLabel(block);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  message_->setFont(small);
  message_->hide();
  column->addWidget(message_);
  column->addWidget(divider(block));
  return block;
}

QWidget* EffectsSidebar::buildStrokeColorRow() {
  auto* box = new QWidget();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  strokeColorLabel_ = new ElidedLabel(QString(), box);
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::Medium);
  strokeColorLabel_->setFont(f);
  row->addWidget(strokeColorLabel_, 1);
  for (unsigned int argb : kSwatches) {
    auto* swatch = new Swatch(argb, box);
    connect(swatch, &QAbstractButton::clicked, this,
            [this, argb] { handleEffectChanged(EffectType::strokeColor, static_cast<double>(argb)); });
    swatches_.append(swatch);
    row->addWidget(swatch);
  }
  return box;
}

QWidget* EffectsSidebar::buildCropLockRow() {
  auto* box = new QWidget();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  lockIcon_ = new QLabel(box);
  lockIcon_->setFixedSize(18, 18);
  row->addWidget(lockIcon_);
  lockLabel_ = new QLabel(box);
  lockLabel_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  lockLabel_->setWordWrap(true);  // a long caption takes a second line, never the column's width
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::Medium);
  lockLabel_->setFont(f);
  row->addWidget(lockLabel_, 1);
  cropLock_ = new ToggleSwitch(GrayscaleToggle::kSwitchScale, box);
  cropLock_->onToggled = [this](bool locked) { setCropLock(locked); };
  row->addWidget(cropLock_);
  return box;
}

QWidget* EffectsSidebar::buildFrameSection() {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* header = new TapRow(box);
  header->onTap = [this] {
    if (frames_ && !frames_->getFrameTypesWithFiles().isEmpty()) setFrameEffectsExpanded(!frameExpanded_);
  };
  frameHeader_ = header;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(8);
  frameIcon_ = new QLabel(header);
  frameIcon_->setFixedSize(18, 18);
  row->addWidget(frameIcon_);
  frameTitle_ = new QLabel(header);
  frameTitle_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  frameTitle_->setWordWrap(true);
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::DemiBold);
  frameTitle_->setFont(f);
  row->addWidget(frameTitle_, 1);
  frameArrow_ = new QLabel(header);
  frameArrow_->setFixedSize(20, 20);
  row->addWidget(frameArrow_);
  noFrame_ = new QLabel(header);
  QFont small = font();
  small.setPixelSize(11);
  noFrame_->setFont(small);
  row->addWidget(noFrame_);
  column->addWidget(header);

  struct FrameRow {
    const char* label;
    bool translated;
    QList<QColor> colors;
    void (FrameManager::*set)(double);
  };
  const FrameRow kinds[] = {
      {"בהירות", true, {QColor(0xFF000000), QColor(0xFF555555), QColor(0xFFAAAAAA), QColor(0xFFFFFFFF)},
       &FrameManager::setAllFramesBrightness},
      {"רוויה", true, {QColor(0xFF808080), QColor(0xFF80C080), QColor(0xFF40E040), QColor(0xFF00FF00)},
       &FrameManager::setAllFramesSaturation},
      {"WB", false, {QColor(0xFF4488FF), QColor(0xFF88AAEE), QColor(0xFFFFCC88), QColor(0xFFFF8822)},
       &FrameManager::setAllFramesTemperature},
  };
  for (const FrameRow& kind : kinds) {
    WbSliderRow::Params params;
    params.label = kind.translated ? loc::tr(kind.label) : QString::fromLatin1(kind.label);
    params.colors = kind.colors;
    params.labelWidth = 52;
    params.displayValue = frameValueText(0);
    auto set = kind.set;
    params.onChanged = [this, set](double v) {
      if (!frames_) return;
      (frames_.data()->*set)(v);
      rebuild();
    };
    auto* frameRow = new WbSliderRow(std::move(params), box);
    frameRows_.append(frameRow);
    column->addWidget(frameRow);
  }
  return box;
}

QWidget* EffectsSidebar::buildFooter() {
  auto* footer = new QWidget(surface_);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(8);
  resetAll_ = new QPushButton(footer);
  resetAll_->setProperty("variant", QStringLiteral("text"));
  resetAll_->setFocusPolicy(Qt::NoFocus);
  resetAll_->setCursor(Qt::PointingHandCursor);
  connect(resetAll_, &QPushButton::clicked, this, &EffectsSidebar::resetAllEffects);
  row->addWidget(resetAll_);
  row->addStretch(1);
  footerClose_ = new QPushButton(footer);
  footerClose_->setFocusPolicy(Qt::NoFocus);
  footerClose_->setCursor(Qt::PointingHandCursor);
  connect(footerClose_, &QPushButton::clicked, this, &EffectsSidebar::close);
  row->addWidget(footerClose_);
  return footer;
}

void EffectsSidebar::applyTheme() {
  const AppTheme& theme = AppTheme::of(this);
  const ColorScheme& c = theme.colors;
  headerClose_->setIcon(appIcon("close", c.onSurface, 20));
  fullscreen_->setIcon(appIcon("fullscreen", c.primary, 18));
  strengthIcon_->setPixmap(appIcon("tune", c.onSurfaceVariant, 16).pixmap(16, 16));
  enhanceRing_->setColor(c.onPrimary);
  scroll_->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { width: 6px; background: transparent; margin: 2px 0; }"
                     "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
          .arg(hex(AppTheme::withOpacity(c.onSurface, 0.25))));
  message_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 8px; }")
                              .arg(hex(c.secondaryContainer), hex(c.onSecondaryContainer)));
  strengthText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(hex(c.primary)));
  noFrame_->setStyleSheet(QStringLiteral("color: %1;").arg(hex(AppTheme::withOpacity(c.onSurface, 0.45))));
}

// --- host updates -----------------------------------------------------------

void EffectsSidebar::setConfig(Config config) {
  const Config old = config_;
  config_ = std::move(config);
  if (config_.visible != old.visible) {
    if (config_.visible) {
      show();
      slideIn();
    } else {
      // Shows nothing from now on; a pending border or position apply is dropped.
      animation_.stop();
      closeCallbacks();
      hide();
    }
  }
  if (config_.selectedImageId != old.selectedImageId) {
    strokeValue_ = config_.selectedImageId && effects_
                       ? effects_->getImageEffects(*config_.selectedImageId).getEffect(EffectType::stroke)
                       : 0.0;
    hasEnhanced_ = false;
  }
  if (config_.positionResetKey != old.positionResetKey) position_->resetPositions();
  if (config_.visible) rebuild();
}

void EffectsSidebar::slideIn() {
  animation_.stop();
  slide_ = 1.0;
  placeSurface();
  animation_.start();
}

void EffectsSidebar::placeSurface() {
  if (!surface_) return;
  surface_->setGeometry(static_cast<int>(std::lround(slide_ * width())), 0, width(), height());
}

void EffectsSidebar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSurface();
}

void EffectsSidebar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) rebuild();
  if (event->type() == QEvent::PaletteChange) {
    applyTheme();
    rebuild();
  }
  QWidget::changeEvent(event);
}

void EffectsSidebar::close() {
  if (auto onClose = config_.onClose) onClose();
}

void EffectsSidebar::effectsChanged() {
  if (auto changed = config_.onEffectsChanged) changed();
}

// --- values -----------------------------------------------------------------

double EffectsSidebar::currentEffectValue(EffectType effect) const {
  const double fallback = EffectTypeExtension::defaultValue(effect);
  if (!effects_) return fallback;
  if (config_.selectedImageId) return effects_->getImageEffects(*config_.selectedImageId).getEffect(effect);
  if (!images_) return fallback;
  for (const ImageItem& photo : images_->images()) {
    const double v = effects_->getImageEffects(photo.id).getEffect(effect);
    if (!(v == fallback)) return v;
  }
  return fallback;
}

EffectValueMap EffectsSidebar::allEffectValues() const {
  EffectValueMap values;
  for (EffectType effect : kAllEffectTypes) values[effect] = currentEffectValue(effect);
  return values;
}

void EffectsSidebar::applyEffectValues(const EffectValueMap& values) {
  for (const auto& [effect, value] : values) handleEffectChanged(effect, value);
  rebuild();
}

void EffectsSidebar::handleEffectChanged(EffectType effect, double value) {
  if (!effects_) return;
  const int key = static_cast<int>(effect);
  if (const auto pending = effectTimers_.take(key).lock()) pending->reset();
  // The timer holds itself until it fires, so the value still lands when the
  // panel is gone; the target is the one the operator was editing.
  auto timer = std::make_shared<std::unique_ptr<Clock::Timer>>();
  const std::optional<QString> id = config_.selectedImageId;
  QPointer<EffectsSidebar> self(this);
  QPointer<ImageManager> images(images_);
  QPointer<EffectsManager> manager(effects_);
  *timer = clock_->singleShot(kEffectDelayMs, [timer, self, images, manager, id, effect, value, key] {
    const std::unique_ptr<Clock::Timer> fired = std::move(*timer);
    if (self && self->effectTimers_.value(key).lock() == timer) self->effectTimers_.remove(key);
    if (!manager) return;
    if (id) {
      manager->applyEffectToImage(*id, effect, value);
    } else if (images) {
      manager->applyEffectToAllImages(images->images(), effect, value);
    }
    if (self && self->config_.visible && effect != EffectType::stroke && effect != EffectType::strokeColor)
      self->rebuild();
  });
  effectTimers_.insert(key, timer);
}

bool EffectsSidebar::hasPendingEffect(EffectType effect) const {
  const auto timer = effectTimers_.value(static_cast<int>(effect)).lock();
  return timer && *timer;
}

void EffectsSidebar::handleStrokeChanged(double value) {
  strokeValue_ = value;
  if (config_.selectedImageId) {
    if (effects_) effects_->applyEffectToImage(*config_.selectedImageId, EffectType::stroke, value);
    return;
  }
  strokeTimer_.start(kStrokeDelayMs, [this] {
    if (!effects_ || !images_) return;
    const QList<ImageItem> photos = images_->images();
    if (!photos.isEmpty()) effects_->applyEffectToAllImages(photos, EffectType::stroke, strokeValue_);
  });
}

void EffectsSidebar::handleStrokeDragEnd() {
  strokeTimer_.stop();
  if (!config_.selectedImageId && effects_ && images_) {
    const QList<ImageItem> photos = images_->images();
    if (!photos.isEmpty()) effects_->applyEffectToAllImages(photos, EffectType::stroke, strokeValue_);
  }
  if (config_.visible) rebuild();
  effectsChanged();
}

bool EffectsSidebar::cropLockShown() const {
  if (!images_) return false;
  const QList<ImageItem> photos = images_->images();
  if (config_.selectedImageId) {
    if (const auto photo = images_->getImageById(*config_.selectedImageId)) return photo->cropLocked;
  }
  return photos.isEmpty() ? false : photos.first().cropLocked;
}

void EffectsSidebar::setCropLock(bool locked) {
  if (!images_) return;
  if (config_.selectedImageId) {
    images_->setCropLocked(*config_.selectedImageId, locked);
  } else {
    images_->setCropLockedAll(locked);
  }
  rebuild();
  effectsChanged();
}

unsigned int EffectsSidebar::strokeColorShown() const {
  double v = EffectTypeExtension::defaultValue(EffectType::strokeColor);
  if (effects_) {
    if (config_.selectedImageId) {
      v = effects_->getImageEffects(*config_.selectedImageId).getEffect(EffectType::strokeColor);
    } else if (images_ && !images_->images().isEmpty()) {
      // The first photo's colour, not the first that differs.
      v = effects_->getImageEffects(images_->images().first().id).getEffect(EffectType::strokeColor);
    }
  }
  const auto argb = std::isfinite(v) ? static_cast<long long>(v) : 0LL;
  return argb == 0 ? 0xFFFFFFFFu : static_cast<unsigned int>(argb & 0xFFFFFFFFLL);
}

bool EffectsSidebar::hasAnyEffects() const {
  if (!effects_) return false;
  if (config_.selectedImageId) return effects_->imageHasEffects(*config_.selectedImageId);
  if (!images_) return false;
  for (const ImageItem& photo : images_->images())
    if (effects_->imageHasEffects(photo.id)) return true;
  return false;
}

void EffectsSidebar::resetAllEffects() {
  if (!effects_) return;
  if (config_.selectedImageId) {
    effects_->setImageEffects(*config_.selectedImageId, ImageEffectsModel());
    effects_->resetImageStylePreset(*config_.selectedImageId);
  } else {
    effects_->resetAllEffectsHard();
  }
  rebuild();
  effectsChanged();
}

void EffectsSidebar::setFrameEffectsExpanded(bool expanded) {
  frameExpanded_ = expanded;
  rebuild();
}

QString EffectsSidebar::frameValueText(double value) {
  if (value == 0) return QStringLiteral("0");
  const long long n = std::isfinite(value) ? std::llround(value * 100) : 0;
  return n > 0 ? QStringLiteral("+") + QString::number(n) : QString::number(n);
}

// --- automatic enhancement --------------------------------------------------

std::optional<QString> EffectsSidebar::enhancePicturePath() const {
  if (config_.selectedPicturePath && !config_.selectedPicturePath->isEmpty()) return config_.selectedPicturePath;
  if (!images_) return std::nullopt;
  if (config_.selectedImageId) {
    if (const auto photo = images_->getImageById(*config_.selectedImageId)) return photo->path;
  }
  // An id without a picture of its own: the first photo's picture.
  const QList<ImageItem> photos = images_->images();
  if (photos.isEmpty()) return std::nullopt;
  return photos.first().path;
}

bool EffectsSidebar::canEnhance() const {
  if (!effects_ || !images_) return false;
  if (config_.selectedImageId) return enhancePicturePath().has_value();
  return !images_->images().isEmpty();
}

void EffectsSidebar::runAutoEnhance() {
  if (enhancing_ || !canEnhance()) return;
  enhance(QPointer<EffectsSidebar>(this));
}

QCoro::Task<void> EffectsSidebar::enhance(QPointer<EffectsSidebar> self) {
  self->enhancing_ = true;
  self->enhanceMessage_.reset();
  self->rebuild();
  QPointer<EffectsManager> effects = self->effects_;
  const double strength = self->enhanceStrength_;
  std::optional<QString> message;
  if (self->config_.selectedImageId) {
    const QString id = *self->config_.selectedImageId;
    const QString path = self->enhancePicturePath().value_or(QString());
    auto job = effects->autoEnhanceImage(id, path, strength);
    message = co_await job;
  } else {
    const QList<ImageItem> photos = self->images_->images();
    auto job = effects->autoEnhanceAllImages(photos, strength);
    message = co_await job;
  }
  if (!self) co_return;
  self->enhancing_ = false;
  if (!self->config_.visible) co_return;
  self->enhanceMessage_ = message.value_or(loc::tr("לא ניתן לנתח את התמונה"));
  self->hasEnhanced_ = true;
  self->messageTimer_.start(kEnhanceMessageMs, [self] {
    self->enhanceMessage_.reset();
    if (self->config_.visible) self->rebuild();
  });
  self->rebuild();
  self->effectsChanged();
}

// --- showing ----------------------------------------------------------------

EffectSlider* EffectsSidebar::effectSlider(EffectType effect) const {
  for (EffectSlider* slider : sliders_)
    if (slider->effect() == effect) return slider;
  return nullptr;
}

void EffectsSidebar::rebuild() {
  const AppTheme& theme = AppTheme::of(this);
  const ColorScheme& c = theme.colors;
  const bool single = isSingleMode();

  title_->setText(single ? loc::tr("אפקטים לתמונה בודדת") : loc::tr("אפקטים"));
  headerClose_->setToolTip(loc::tr("סגור"));

  fullscreen_->setVisible(single && static_cast<bool>(config_.onOpenFullscreen));
  fullscreen_->setText(loc::tr("עריכה במסך מלא"));

  // Automatic enhancement.
  if (enhancing_) {
    enhance_->setText(loc::tr("מנתח..."));
  } else {
    enhance_->setText(single ? loc::tr("עריכת \u200FAI\u200F לתמונה") : loc::tr("עריכת \u200FAI\u200F לתמונות"));
  }
  enhance_->setLayoutDirection(AppLocale::direction());
  enhance_->setIcon(enhancing_ ? QIcon() : appIcon("auto_fix_high", c.onPrimary, 18));
  enhance_->setEnabled(!enhancing_ && canEnhance());
  enhanceRing_->setVisible(enhancing_);
  if (enhancing_) {
    const int textWidth = enhance_->fontMetrics().horizontalAdvance(enhance_->text());
    const int x = AppLocale::isEnglish() ? (enhance_->width() - textWidth) / 2 - 24
                                         : (enhance_->width() + textWidth) / 2 + 8;
    enhanceRing_->move(std::max(4, x), (kEnhanceButtonHeight - enhanceRing_->height()) / 2);
  }
  strengthLabel_->setText(loc::tr("עוצמה"));
  strength_->setValue(enhanceStrength_);
  strengthText_->setText(QString::number(std::lround(enhanceStrength_ * 100)) + QStringLiteral("%"));
  message_->setVisible(enhanceMessage_.has_value());
  message_->setText(enhanceMessage_.value_or(QString()));

  // Effects.
  wb_->setValues(currentEffectValue(EffectType::temperature), currentEffectValue(EffectType::wbTint));
  for (EffectSlider* slider : sliders_) slider->setValue(currentEffectValue(slider->effect()));
  saturation_->setLabel(loc::tr("רוויה"));
  const double saturation = currentEffectValue(EffectType::saturation);
  saturation_->setValue(saturation, EffectTypeExtension::getDisplayValue(EffectType::saturation, saturation));
  stroke_->setValue(currentEffectValue(EffectType::stroke));
  strokeColorLabel_->setText(EffectTypeExtension::displayName(EffectType::strokeColor));
  const unsigned int strokeColor = strokeColorShown();
  for (QAbstractButton* b : swatches_) {
    auto* swatch = static_cast<Swatch*>(b);
    swatch->setCurrent(swatch->argb() == strokeColor);
  }
  grayscale_->setValue(currentEffectValue(EffectType::grayscale) > 0.5);

  // Crop lock.
  const bool locked = cropLockShown();
  cropLock_->setChecked(locked);
  lockIcon_->setPixmap(appIcon(locked ? "lock" : "lock_open",
                               locked ? c.primary : AppTheme::withOpacity(c.onSurface, 0.45), 18)
                           .pixmap(18, 18));
  lockLabel_->setText(loc::tr("נעל קרופ"));

  // Position (all photos only).
  positionDivider_->setVisible(!single);
  position_->setVisible(!single);

  // Frame adjustments.
  const QList<FrameType> frameTypes = frames_ ? frames_->getFrameTypesWithFiles() : QList<FrameType>();
  const bool hasFrames = !frameTypes.isEmpty();
  const QColor frameFg = hasFrames ? c.onSurface : AppTheme::withOpacity(c.onSurface, 0.4);
  frameIcon_->setPixmap(appIcon("filter_frames", frameFg, 18).pixmap(18, 18));
  frameTitle_->setText(loc::tr("אפקטי מסגרת"));
  frameTitle_->setStyleSheet(QStringLiteral("color: %1;").arg(hex(frameFg)));
  frameArrow_->setVisible(hasFrames);
  frameArrow_->setPixmap(
      appIcon(frameExpanded_ ? "expand_less" : "expand_more", c.onSurfaceVariant, 20).pixmap(20, 20));
  noFrame_->setVisible(!hasFrames);
  noFrame_->setText(loc::tr("אין מסגרת"));
  frameHeader_->setCursor(hasFrames ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const bool showRows = hasFrames && frameExpanded_;
  if (showRows) {
    const FrameType first = frameTypes.first();
    const double values[] = {frames_->getFrameBrightness(first), frames_->getFrameSaturation(first),
                             frames_->getFrameTemperature(first)};
    frameRows_[0]->setLabel(loc::tr("בהירות"));
    frameRows_[1]->setLabel(loc::tr("רוויה"));
    for (int i = 0; i < frameRows_.size(); ++i) frameRows_[i]->setValue(values[i], frameValueText(values[i]));
  }
  for (WbSliderRow* row : frameRows_) row->setVisible(showRows);

  // Footer.
  resetAll_->setText(loc::tr("איפוס הכל"));
  resetAll_->setEnabled(hasAnyEffects());
  footerClose_->setText(loc::tr("סגור"));
}
