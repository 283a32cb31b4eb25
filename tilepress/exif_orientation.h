// Reads the EXIF orientation tag (274) from the first segments of a JPEG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tilepress {

// How many leading bytes of a file are searched for the tag.
inline constexpr std::size_t kExifSearchBytes = 65536;

// Orientation 1..8 found in the bytes of a JPEG file's start; 1 for anything
// else (not a JPEG, no Exif segment, no tag, damaged lengths, value out of range).
int exifOrientationFromBytes(const std::uint8_t* bytes, std::size_t size);

// The orientation of the picture file at `path` (bytes, used as written); 1
// when it cannot be read.
int readExifOrientation(const std::string& path);

}  // namespace tilepress
