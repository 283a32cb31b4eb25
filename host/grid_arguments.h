// Decodes the argument map of the page-grid methods into a GridRequest.
#pragma once

#include <optional>
#include <string>

#include "engine/channel_value.h"
#include "host/grid_request.h"

namespace host {

// The asynchronous method and the synchronous pair read a few values differently.
enum class GridCall { Async, Sync };

// The request, or none with the INVALID_ARGUMENTS message in `error`.
std::optional<GridRequest> decodeGridRequest(const engine::Value& args, GridCall call, std::string& error);

// One picture's effect values from its map; keys that are absent or of
// another kind keep their neutral values.
EffectSettings decodeEffectSettings(const engine::Value& entry, GridCall call);

}  // namespace host
