/*
 * Creates the panel's widgets once and afterwards refreshes them in place. build() makes a header,
 * a scrolling list and a footer on one surface, applyTheme() gives them icons and colours, and
 * rebuild() fills in texts and values read from the services; the first two must run before the
 * third. A change by the operator goes from a control's callback to handleEffectChanged() or the
 * border handlers. A change by the host comes in through setConfig(), which ends in rebuild()
 * while the panel is visible. The surface moves inside the fixed-width panel according to slide_,
 * which the animation takes from 1 to 0.
 */
#include "app/features/effects/ui/effects_sidebar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/localization/tr.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/ui/effect_slider.h"
#include "app/features/effects/ui/global_position_section.h"
#include "app/features/effects/ui/stroke_effect_slider.h"
#include "app/features/effects/ui/user_presets_panel.h"
#include "app/features/effects/ui/wb_slider_row.h"
#include "app/features/effects/ui/wb_sliders.h"
#include "app/shared/app_icon.h"
#include "app/shared/elided_label.h"
#include "app/shared/grayscale_toggle.h"
#include "app/shared/small_progress_ring.h"

namespace {

// The order here is the order of the sliders in the list. White balance, saturation, border and
// grayscale have controls of their own and must stay out, or they would appear twice.
constexpr std::array<EffectType, 5> kSliderEffects = {EffectType::exposure, EffectType::contrast, EffectType::shadow,
                                                      EffectType::highlight, EffectType::sharpness};

// The panel's background, drawn on the part that slides.
class Surface : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The line on the left edge comes after the fill, which would otherwise cover it. Colours are
  // looked up on each paint, so nothing here needs renewing when the theme changes.
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& c = AppTheme::of(this).colors;
    QPainter p(this);
    p.fillRect(rect(), c.surfaceContainerLow);
    p.fillRect(QRect(0, 0, 1, height()), AppTheme::withOpacity(c.outline, 0.2));
  }
};

// Keeps the alpha in the form style sheets accept: black with alpha 128 becomes "#80000000".
QString hex(const QColor& color) { return color.name(QColor::HexArgb); }

}  // namespace

QFrame* EffectsSidebar::divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  return line;
}

// A service passed in takes precedence over the located one. The frame manager is fetched with
// tryGet, so treat frames_ as possibly null; all three are QPointers and turn null if the service
// is destroyed first.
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

  // Without a selected id the border width starts at the member's initial 0.
  if (config_.selectedImageId && effects_)
    strokeValue_ = effects_->getImageEffects(*config_.selectedImageId).getEffect(EffectType::stroke);

  // applyTheme() dereferences widgets that build() creates, so the order matters. A panel that
  // starts hidden skips rebuild(); setConfig() does it when the panel is first shown.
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

// Used on hiding and on destruction. Only the border in all-photos mode can be waiting in
// strokeTimer_, because handleStrokeChanged() writes a selected id's width at once. The timers in
// effectTimers_ are left running.
void EffectsSidebar::closeCallbacks() {
  strokeTimer_.stop();
  if (position_) position_->cancelPending();
}

QSize EffectsSidebar::sizeHint() const { return {kWidth, 600}; }

// --- building ---------------------------------------------------------------

void EffectsSidebar::build() {
  // The surface is in no layout of the panel: placeSurface() sets its geometry, which lets it
  // slide with everything on it while the panel itself keeps its place and width.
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
    // Calls a copy, because the callback may lead the host to call setConfig(), which replaces
    // config_ and would destroy the function while it is still running. close() and
    // effectsChanged() do the same.
    if (auto open = config_.onOpenFullscreen) open();
  });
  list->addWidget(fullscreen_);

  list->addWidget(buildEnhanceBlock());

  // A preset is read from the values on show and applied through applyEffectValues(), so it takes
  // the same route as a change made by hand.
  presets_ = new UserPresetsPanel([this] { return allEffectValues(); },
                                  [this](const EffectValueMap& values) { applyEffectValues(values); }, content);
  list->addWidget(presets_);

  // The zeros are placeholders until rebuild() sets the stored temperature and tint.
  wb_ = new WbSliders(
      0, 0, [this](double v) { handleEffectChanged(EffectType::temperature, v); },
      [this](double v) { handleEffectChanged(EffectType::wbTint, v); }, content);
  list->addWidget(wb_);

  // The effect is captured by value, since the callbacks outlive the loop variable. The default
  // passed here is replaced by the first rebuild(), and no end-of-drag callback is needed because
  // handleEffectChanged() does its own delaying.
  for (EffectType effect : kSliderEffects) {
    auto* slider = new EffectSlider(
        effect, EffectTypeExtension::defaultValue(effect), [this, effect](double v) { handleEffectChanged(effect, v); },
        {}, content);
    sliders_.append(slider);
    list->addWidget(slider);
  }

  // Range and neutral point are fixed here, with 0.5 in the middle of 0 to 1 as no change.
  // rebuild() later renews just the label, the value and its text.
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

  // The border has its own pair of handlers instead of handleEffectChanged(), because the end of
  // its drag must write the last width and notify the host.
  stroke_ = new StrokeEffectSlider(
      0, [this](double v) { handleStrokeChanged(v); }, [this] { handleStrokeDragEnd(); }, content);
  list->addWidget(stroke_);
  list->addWidget(buildStrokeColorRow());

  // The switch is stored as a number, 1.0 or 0.0; rebuild() reads it back as on when it is above
  // 0.5.
  grayscale_ = new GrayscaleToggle(
      false, [this](bool on) { handleEffectChanged(EffectType::grayscale, on ? 1.0 : 0.0); }, content);
  list->addWidget(grayscale_);
  list->addWidget(buildCropLockRow());

  positionDivider_ = divider(content);
  list->addWidget(positionDivider_);
  position_ = new GlobalPositionSection(images_, [this] { effectsChanged(); }, content);
  list->addWidget(position_);

  list->addWidget(buildFrameSection());
  // Keeps the sections at the top when they are shorter than the visible area.
  list->addStretch(1);
  scroll_->setWidget(content);
  // The stretch factor gives the list the height that header and footer leave, so those two stay
  // in view while it scrolls.
  column->addWidget(scroll_, 1);
  column->addWidget(divider(surface_));
  column->addWidget(buildFooter());
}

QWidget* EffectsSidebar::buildHeader() {
  auto* header = new QWidget(surface_);
  header->setFixedHeight(52);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 0, 8, 0);
  // Left empty here; rebuild() sets the title, which depends on the mode, and applyTheme() sets
  // the close button's icon.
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

// Icons are rendered in a fixed colour and style sheets contain literal colours, so neither
// follows a new palette by itself. changeEvent() therefore calls this again.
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
  // The old values are kept for the comparisons below, while config_ is replaced first so that
  // everything called from here on already sees the new one.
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
    // Reads the width stored for the new id, or goes back to 0 for all photos, so that the shown
    // state does not start from the previous photo's width.
    strokeValue_ = config_.selectedImageId && effects_
                       ? effects_->getImageEffects(*config_.selectedImageId).getEffect(EffectType::stroke)
                       : 0.0;
    hasEnhanced_ = false;
  }
  // Any difference counts, not just an increase: 3 to 4 and 4 to 0 both reset.
  if (config_.positionResetKey != old.positionResetKey) position_->resetPositions();
  // A hidden panel is not refreshed. Since showing it also passes through here, changes made in
  // the meantime are picked up then.
  if (config_.visible) rebuild();
}

// Moves the surface out to the right before starting, so it is not seen in its final place before
// the first animation step. A call during a slide starts over.
void EffectsSidebar::slideIn() {
  animation_.stop();
  slide_ = 1.0;
  placeSurface();
  animation_.start();
}

void EffectsSidebar::placeSurface() {
  // A resize can arrive before build() has created the surface.
  if (!surface_) return;
  // At width 260 an offset of 1 puts the left edge at 260, where the panel clips it completely;
  // 0.25 puts it at 65 and 0 in place.
  surface_->setGeometry(static_cast<int>(std::lround(slide_ * width())), 0, width(), height());
}

void EffectsSidebar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSurface();
}

// A new language needs only the texts and values again. A new palette needs applyTheme() too, and
// still rebuild(), which hands the colours to the enhancement, crop lock and frame sections.
void EffectsSidebar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) rebuild();
  if (event->type() == QEvent::PaletteChange) {
    applyTheme();
    rebuild();
  }
  QWidget::changeEvent(event);
}

// Only asks the host. The panel stays up until setConfig() brings visible as false or the host
// removes it.
void EffectsSidebar::close() {
  if (auto onClose = config_.onClose) onClose();
}

void EffectsSidebar::effectsChanged() {
  if (auto changed = config_.onEffectsChanged) changed();
}

// --- showing ----------------------------------------------------------------

EffectSlider* EffectsSidebar::effectSlider(EffectType effect) const {
  // Gives null for an effect outside kSliderEffects, such as temperature or stroke, so callers
  // must check.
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

  // Needs both a selected id and a callback; otherwise the button would have nothing to open.
  fullscreen_->setVisible(single && static_cast<bool>(config_.onOpenFullscreen));
  fullscreen_->setText(loc::tr("עריכה במסך מלא"));

  rebuildEnhancement(c);

  // Effects.
  wb_->setValues(currentEffectValue(EffectType::temperature), currentEffectValue(EffectType::wbTint));
  for (EffectSlider* slider : sliders_) slider->setValue(currentEffectValue(slider->effect()));
  saturation_->setLabel(loc::tr("רוויה"));
  // Read once, so that the knob and the text beside it come from the same value.
  const double saturation = currentEffectValue(EffectType::saturation);
  saturation_->setValue(saturation, EffectTypeExtension::getDisplayValue(EffectType::saturation, saturation));
  rebuildBorder();
  grayscale_->setValue(currentEffectValue(EffectType::grayscale) > 0.5);
  rebuildCropLock(c);

  // Position (all photos only).
  positionDivider_->setVisible(!single);
  position_->setVisible(!single);

  rebuildFrameSection(c);

  // Footer.
  resetAll_->setText(loc::tr("איפוס הכל"));
  resetAll_->setEnabled(hasAnyEffects());
  footerClose_->setText(loc::tr("סגור"));
}
