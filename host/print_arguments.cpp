/*
 * Turns loosely typed channel arguments into checked values: an unusable number falls back to 0,
 * while unusable image paths end the call with an error.
 */
#include "host/print_arguments.h"

#include <cmath>
#include <limits>
#include <string>

namespace host {

int readMillimetres(const engine::Value* value) {
  if (!value) return 0;
  if (const auto* i = value->getIf<int32_t>()) return *i;
  if (const auto* d = value->getIf<double>()) {
    const double t = std::trunc(*d);
    // The range is checked before the cast because converting an out-of-range double to int is
    // undefined: -2.9 gives -2, 3e9 gives 0.
    if (std::isfinite(t) && t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max())
      return static_cast<int>(t);
  }
  return 0;
}

// Null means the call is already answered, so the caller must return without answering again.
const engine::ValueList* requireImagePaths(const engine::Value& args, engine::MethodResult& result) {
  if (!args.is<engine::ValueMap>()) {
    result.error("INVALID_ARGUMENTS", std::string("Expected map of arguments"));
    return nullptr;
  }
  const engine::Value* paths = args.find("imagePaths");
  if (!paths || !paths->is<engine::ValueList>()) {
    result.error("INVALID_ARGUMENTS", std::string("Missing imagePaths"));
    return nullptr;
  }
  const auto* list = paths->getIf<engine::ValueList>();
  if (list->empty()) {
    result.error("NO_IMAGES", std::string("No images to print"));
    return nullptr;
  }
  return list;
}

}  // namespace host
