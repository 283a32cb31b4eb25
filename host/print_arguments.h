// Argument readers shared by the printing methods of `printing_channel`.
#pragma once

#include "engine/channel_value.h"
#include "engine/method_channel.h"

namespace host {

// Whole millimetres from a channel value: a 32-bit integer, or a real
// truncated toward zero; anything else (64-bit integers too) is 0.
int readMillimetres(const engine::Value* value);

// The non-empty `imagePaths` list of a map argument; otherwise answers the
// call with INVALID_ARGUMENTS or NO_IMAGES and gives null.
const engine::ValueList* requireImagePaths(const engine::Value& args, engine::MethodResult& result);

}  // namespace host
