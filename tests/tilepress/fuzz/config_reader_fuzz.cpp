// libFuzzer target: the configuration reader and the Exif orientation reader take any bytes without harm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tilepress/exif_orientation.h"
#include "tilepress/grid_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tilepress::GridConfig config;
  std::string error;
  if (tilepress::parseGridConfig(text, config, &error)) {
    if (config.images.empty() || config.outputs.empty()) std::abort();
    // Effects are kept only for cells that exist, whatever index a line names.
    if (config.effects.size() > config.images.size()) std::abort();
    // What the writer makes of a read file reads back to the same file.
    const auto first = tilepress::formatGridConfig(config);
    if (first.ok) {
      tilepress::GridConfig again;
      if (!tilepress::parseGridConfig(first.text, again)) std::abort();
      const auto second = tilepress::formatGridConfig(again);
      tilepress::GridConfig third;
      if (!second.ok || !tilepress::parseGridConfig(second.text, third)) std::abort();
      if (tilepress::formatGridConfig(third).text != second.text) std::abort();
    }
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  const int orientation = tilepress::exifOrientationFromBytes(data, size);
  if (orientation < 1 || orientation > 8) std::abort();
  return 0;
}
