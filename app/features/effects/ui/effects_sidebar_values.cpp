// The effects panel's values: read from the services, written back after a pause, and reset.
#include "app/features/effects/ui/effects_sidebar.h"

#include "app/core/services/image_manager.h"
#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/services/effects_manager.h"

// A selected photo gives its own value. For all photos, the first value in list order that differs
// from the default is shown: with a default of 0 and photos at 0, 0.3 and 0.5 the result is 0.3.
// The default is returned when no photo differs or a service is missing.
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

// Delays the write separately for each effect: a newer value for the same effect replaces the
// waiting one, while other effects keep their own timers.
void EffectsSidebar::handleEffectChanged(EffectType effect, double value) {
  if (!effects_) return;
  const int key = static_cast<int>(effect);
  // The map holds weak references only. Emptying the shared holder cancels the old timer and
  // releases the callback that kept it alive.
  if (const auto pending = effectTimers_.take(key).lock()) pending->reset();
  // The timer holds itself until it fires, so the value still lands when the
  // panel is gone; the target is the one the operator was editing.
  auto timer = std::make_shared<std::unique_ptr<Clock::Timer>>();
  const std::optional<QString> id = config_.selectedImageId;
  QPointer<EffectsSidebar> self(this);
  QPointer<ImageManager> images(images_);
  QPointer<EffectsManager> manager(effects_);
  *timer = clock_->singleShot(kEffectDelayMs, [timer, self, images, manager, id, effect, value, key] {
    // Taking the timer out of its holder ends the self-reference and makes hasPendingEffect report
    // false; the timer itself lives until the callback returns.
    const std::unique_ptr<Clock::Timer> fired = std::move(*timer);
    // The entry is removed only if it still belongs to this timer, so that a newer one for the
    // same effect stays registered.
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

// Not pending covers both an expired reference and a holder already emptied by firing or
// replacement.
bool EffectsSidebar::hasPendingEffect(EffectType effect) const {
  const auto timer = effectTimers_.value(static_cast<int>(effect)).lock();
  return timer && *timer;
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
