// libFuzzer target: the face detector's picture header reader never reads
// outside the bytes and always gives a usable answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/face/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const face::PictureHeader header = face::readPictureHeader(bytes);
  if (header.orientation < 1 || header.orientation > 8) std::abort();
  if (header.width < 0 || header.height < 0) std::abort();
  if (header.format == face::PictureFormat::Unknown && (header.width != 0 || header.height != 0)) std::abort();
  const int tiff = face::readTiffOrientation(bytes);
  if (tiff < 1 || tiff > 8) std::abort();
  return 0;
}
