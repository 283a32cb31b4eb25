// The effects panel's automatic enhancement: its button, strength and message, and the run itself.
#include "app/features/effects/ui/effects_sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/image_manager.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/shared/app_icon.h"
#include "app/shared/small_progress_ring.h"
#include "app/shared/value_slider.h"

// Lays out the button, the strength row and the message once. Captions, the button's icon and its
// enabled state come from rebuildEnhancement, which is run again on each change.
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
  // Dragging only stores the strength and refreshes the percentage; an enhancement is not started
  // for the values passed on the way.
  strength_->onChanged = [this](double v) {
    enhanceStrength_ = v;
    rebuild();
  };
  // Letting go of the slider repeats the enhancement with the new strength, but only once one has
  // finished before. Until then the slider just prepares the value for the button.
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

void EffectsSidebar::rebuildEnhancement(const ColorScheme& c) {
  const bool single = isSingleMode();
  if (enhancing_) {
    enhance_->setText(loc::tr("מנתח..."));
  } else {
    enhance_->setText(single ? loc::tr("עריכת \u200FAI\u200F לתמונה") : loc::tr("עריכת \u200FAI\u200F לתמונות"));
  }
  enhance_->setLayoutDirection(AppLocale::direction());
  // The icon is cleared during a run because the ring takes its place.
  enhance_->setIcon(enhancing_ ? QIcon() : appIcon("auto_fix_high", c.onPrimary, 18));
  enhance_->setEnabled(!enhancing_ && canEnhance());
  enhanceRing_->setVisible(enhancing_);
  if (enhancing_) {
    // The caption is centred, so its edges follow from its width. With a 200 pixel button and a 60
    // pixel caption the text spans 70 to 130: in English the ring starts at 70 - 24 = 46, before
    // the text, and otherwise at 130 + 8 = 138, after it. The lower bound of 4 keeps a long
    // caption from pushing the ring past the left edge.
    const int textWidth = enhance_->fontMetrics().horizontalAdvance(enhance_->text());
    const int x = AppLocale::isEnglish() ? (enhance_->width() - textWidth) / 2 - 24
                                         : (enhance_->width() + textWidth) / 2 + 8;
    enhanceRing_->move(std::max(4, x), (kEnhanceButtonHeight - enhanceRing_->height()) / 2);
  }
  strengthLabel_->setText(loc::tr("עוצמה"));
  strength_->setValue(enhanceStrength_);
  // Rounding rather than truncating matters here: 0.29 * 100 is slightly below 29 in floating
  // point and would otherwise show as 28%.
  strengthText_->setText(QString::number(std::lround(enhanceStrength_ * 100)) + QStringLiteral("%"));
  message_->setVisible(enhanceMessage_.has_value());
  message_->setText(enhanceMessage_.value_or(QString()));
}

// Tries the sources in order: the path given in the configuration if it is not empty, then the
// selected photo's own path, then the first photo's. Nothing is returned when there is no image
// service or the list is empty.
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
  // A selected photo needs a picture path to work on, while the run over all photos only needs a
  // list that is not empty.
  if (config_.selectedImageId) return enhancePicturePath().has_value();
  return !images_->images().isEmpty();
}

// The coroutine starts running at the call, so enhancing_ is already set when this returns and a
// second click or slider release stops at the guard.
void EffectsSidebar::runAutoEnhance() {
  if (enhancing_ || !canEnhance()) return;
  enhance(QPointer<EffectsSidebar>(this));
}

// Works through a guarded pointer held in the coroutine's own frame, because the panel can be
// deleted while the job is awaited. The caller must have checked canEnhance, since the services
// are used here without a test.
QCoro::Task<void> EffectsSidebar::enhance(QPointer<EffectsSidebar> self) {
  self->enhancing_ = true;
  self->enhanceMessage_.reset();
  self->rebuild();
  QPointer<EffectsManager> effects = self->effects_;
  // A copy for this run: moving the slider meanwhile changes only the next one.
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
  // From here on the panel may be gone, so this test has to come before any other use of self.
  if (!self) co_return;
  // Cleared before the visibility test; otherwise a panel hidden during the run would stay blocked
  // for good.
  self->enhancing_ = false;
  if (!self->config_.visible) co_return;
  // A job that returns no message is reported as a failed analysis.
  self->enhanceMessage_ = message.value_or(loc::tr("לא ניתן לנתח את התמונה"));
  self->hasEnhanced_ = true;
  // When the time is up the message is dropped even in a hidden panel, so it does not reappear
  // when the panel is shown again; only the rebuild depends on visibility.
  self->messageTimer_.start(kEnhanceMessageMs, [self] {
    self->enhanceMessage_.reset();
    if (self->config_.visible) self->rebuild();
  });
  self->rebuild();
  self->effectsChanged();
}
