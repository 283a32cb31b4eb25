// The frame kinds of a photo, in their index order, with label, key and JSON name.
#pragma once

#include <QString>
#include <array>
#include <string_view>

enum class FrameType { None, Portrait, Landscape, Polaroid, Strips };

inline constexpr std::array<FrameType, 5> kAllFrameTypes = {
    FrameType::None, FrameType::Portrait, FrameType::Landscape, FrameType::Polaroid, FrameType::Strips};
// The kinds that can have a frame file, in their order.
inline constexpr std::array<FrameType, 4> kFramedFrameTypes = {
    FrameType::Portrait, FrameType::Landscape, FrameType::Polaroid, FrameType::Strips};

// The untranslated Hebrew label of the kind (a row of the translation table).
const char* frameTypeLabel(FrameType type);
// The label translated for the current language.
QString frameTypeDisplayName(FrameType type);
// A short identifier of the kind, part of the print cache keys.
std::string_view frameTypeKey(FrameType type);
// The enum name JSON stores: "none", "portrait", "landscape", "polaroid", "strips".
std::string_view frameTypeName(FrameType type);
// The kind whose enum name equals `name`; None for any other text.
FrameType frameTypeFromName(std::string_view name);
