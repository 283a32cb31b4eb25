/*
 * Gives each frame kind its label, cache key and JSON name through one switch apiece. Reading a
 * name back searches the output of the writing switch, so the two directions share one table.
 */
#include "app/core/models/frame_type.h"

#include "app/core/localization/tr.h"

const char* frameTypeLabel(FrameType type) {
  switch (type) {
    case FrameType::None: return "ללא מסגרת";
    case FrameType::Portrait: return "לאורך";
    case FrameType::Landscape: return "לרוחב";
    case FrameType::Polaroid: return "פולארויד";
    case FrameType::Strips: return "רצועות";
  }
  // Reached only by a value outside the enum, such as a cast integer.
  return "";
}

QString frameTypeDisplayName(FrameType type) { return loc::tr(frameTypeLabel(type)); }

std::string_view frameTypeKey(FrameType type) {
  switch (type) {
    case FrameType::None: return "n";
    case FrameType::Portrait: return "p";
    case FrameType::Landscape: return "l";
    case FrameType::Polaroid: return "pol";
    case FrameType::Strips: return "str";
  }
  return "";
}

std::string_view frameTypeName(FrameType type) {
  switch (type) {
    case FrameType::None: return "none";
    case FrameType::Portrait: return "portrait";
    case FrameType::Landscape: return "landscape";
    case FrameType::Polaroid: return "polaroid";
    case FrameType::Strips: return "strips";
  }
  return "none";
}

FrameType frameTypeFromName(std::string_view name) {
  // A kind left out of kAllFrameTypes would still be written by frameTypeName but read back as
  // None.
  for (FrameType t : kAllFrameTypes)
    if (frameTypeName(t) == name) return t;
  return FrameType::None;
}
