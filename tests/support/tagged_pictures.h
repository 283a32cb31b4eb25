// Pictures whose file carries a colour profile other than sRGB, each of one
// flat colour, with the sRGB colour that profile gives it (worked out by
// LittleCMS here, apart from the program's own conversion).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

struct TaggedPicture {
  std::string name;                  // what the row is, for the failure message
  std::string file;                  // the file written
  std::array<int, 3> expected{};     // the sRGB colour the profile gives them
  bool heif = false;                 // HEIF, which only the application reads
};

// Writes the pictures (`width` × `height`) into `folder`: JPEGs tagged ProPhoto
// RGB, Adobe RGB, Display P3, sRGB and a damaged profile; PNGs with an iCCP
// chunk of ProPhoto RGB and of a profile built of tables; a CMYK JPEG of a
// table profile; a HEIF described as Display P3. Empty when one cannot be written.
std::vector<TaggedPicture> writeTaggedPictures(const std::string& folder, int width = 64, int height = 48);

}  // namespace testutil
