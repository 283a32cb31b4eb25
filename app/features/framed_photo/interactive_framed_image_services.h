// The effects manager the framed photo cell's pieces read, if one is registered.
#pragma once

#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"

namespace framedimage {

inline EffectsManager* effectsManager() { return ServiceLocator::tryGet<EffectsManager>(); }

}  // namespace framedimage
