/*
 * Turns the loosely typed argument map of a grid call into a `GridRequest`, or into an error text
 * at the first value it must refuse. `decodeGridRequest` checks the required lists and integers
 * first and the optional values after them, handing each picture's effects to
 * `decodeEffectSettings`. Layout values are strict, while effect values of the wrong kind are
 * passed over. `GridCall` decides, for a few keys, whether another kind of number is accepted,
 * ignored or refused.
 */
#include "host/grid_arguments.h"

#include <cmath>
#include <limits>

namespace host {
namespace {

constexpr const char* kMissing = "Missing required parameters";

// NaN fails both comparisons and stays NaN; 1e39 becomes infinity.
float toFloat(double v) {
  // Out of the float range a value becomes an infinity instead of undefined behaviour.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// A real that fits a 64-bit integer after truncation toward zero.
std::optional<std::int64_t> truncatedInt64(double v) {
  // The bounds lie a little inside the 64-bit range (about 9.223e18), so the cast is defined for
  // each value that passes. NaN and infinities are turned away by `isfinite`.
  if (!std::isfinite(v) || v <= -9.2e18 || v >= 9.2e18) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

// Absent and Invalid are kept apart because a missing optional list is fine while a malformed one
// is refused, and because the two give different messages for a required list.
enum class Texts { Ok, Absent, Invalid };

// On Invalid, `out` may already hold the texts before the bad element; use it only after Ok. An
// empty list is Ok.
Texts readTexts(const engine::Value* value, std::vector<std::string>& out) {
  if (!value) return Texts::Absent;
  const auto* list = value->getIf<engine::ValueList>();
  if (!list) return Texts::Invalid;
  out.reserve(list->size());
  for (const auto& item : *list) {
    const auto* text = item.getIf<std::string>();
    if (!text) return Texts::Invalid;
    out.push_back(*text);
  }
  return Texts::Ok;
}

}  // namespace

// An entry that is no map yields the default settings instead of an error, so the entries after it
// keep their position in `effects`.
EffectSettings decodeEffectSettings(const engine::Value& entry, GridCall call) {
  EffectSettings e;
  if (!entry.is<engine::ValueMap>()) return e;
  // A 32-bit integer counts as a real only for Async: `brightness` sent as the integer 1 is read
  // as 1.0 there, while Sync leaves the default.
  auto real = [&](const char* key) -> std::optional<double> {
    const engine::Value* v = entry.find(key);
    if (!v) return std::nullopt;
    if (const auto* d = v->getIf<double>()) return *d;
    if (call == GridCall::Async) {
      if (const auto* i = v->getIf<std::int32_t>()) return static_cast<double>(*i);
    }
    return std::nullopt;
  };
  // Pairs a map key with the member it fills, so another real-valued setting needs just one more
  // row in the table.
  struct RealKey {
    const char* name;
    float EffectSettings::*field;
  };
  static constexpr RealKey kReals[] = {
      {"brightness", &EffectSettings::brightness},
      {"contrast", &EffectSettings::contrast},
      {"saturation", &EffectSettings::saturation},
      {"exposure", &EffectSettings::exposure},
      {"grayscale", &EffectSettings::grayscale},
      {"temperature", &EffectSettings::temperature},
      {"sharpness", &EffectSettings::sharpness},
      {"wbTint", &EffectSettings::wbTint},
      {"shadow", &EffectSettings::shadow},
      {"highlight", &EffectSettings::highlight},
      {"scale", &EffectSettings::scale},
      {"offsetX", &EffectSettings::offsetX},
      {"offsetY", &EffectSettings::offsetY},
      {"viewportWidth", &EffectSettings::viewportWidth},
      {"viewportHeight", &EffectSettings::viewportHeight},
      {"stroke", &EffectSettings::stroke},
      {"strokeScale", &EffectSettings::strokeScale},
      {"gamma", &EffectSettings::gamma},
  };
  for (const auto& key : kReals) {
    if (auto v = real(key.name)) e.*(key.field) = toFloat(*v);
  }
  // Colour and side of the stroke travel as reals only, in both methods.
  if (const auto* v = entry.find("strokeColor"); v && v->is<double>()) {
    // Goes through a 64-bit integer because converting a negative real straight to unsigned is
    // undefined. The second cast wraps modulo 2^32, so 4278190080.0 and -16777216.0 both give
    // 0xFF000000.
    if (auto whole = truncatedInt64(*v->getIf<double>())) e.strokeColor = static_cast<std::uint32_t>(*whole);
  }
  if (const auto* v = entry.find("strokeExternal"); v && v->is<double>()) {
    e.strokeExternal = *v->getIf<double>() >= 0.5;
  }
  return e;
}

// `error` is written only on refusal. Checks run in a fixed order, so with several bad values the
// caller learns of the first one only.
std::optional<GridRequest> decodeGridRequest(const engine::Value& args, GridCall call, std::string& error) {
  auto refuse = [&](std::string why) -> std::optional<GridRequest> {
    error = std::move(why);
    return std::nullopt;
  };
  if (!args.is<engine::ValueMap>()) return refuse("Expected map of arguments");

  GridRequest r;
  for (auto [key, list] : {std::pair{"imagePaths", &r.imagePaths}, std::pair{"outputPaths", &r.outputPaths}}) {
    switch (readTexts(args.find(key), *list)) {
      case Texts::Ok:
        break;
      case Texts::Absent:
        return refuse(kMissing);
      case Texts::Invalid:
        return refuse(std::string("Expected list of strings for ") + key);
    }
  }
  // Absent frames are allowed and leave `framePaths` empty.
  if (readTexts(args.find("framePaths"), r.framePaths) == Texts::Invalid) {
    return refuse("Expected list of strings for framePaths");
  }

  struct IntKey {
    const char* name;
    int GridRequest::*field;
  };
  static constexpr IntKey kRequired[] = {
      {"rows", &GridRequest::rows},           {"columns", &GridRequest::columns},
      {"pageWidth", &GridRequest::pageWidth}, {"pageHeight", &GridRequest::pageHeight},
      {"marginLeft", &GridRequest::marginLeft}, {"marginRight", &GridRequest::marginRight},
      {"marginTop", &GridRequest::marginTop}, {"marginBottom", &GridRequest::marginBottom},
  };
  for (const auto& key : kRequired) {
    const engine::Value* v = args.find(key.name);
    if (!v) return refuse(kMissing);
    // Only the 32-bit integer kind is taken, for both calls; a real such as 3.0 is refused, not
    // rounded.
    const auto* i = v->getIf<std::int32_t>();
    if (!i) return refuse(std::string("Expected 32-bit integer for ") + key.name);
    r.*(key.field) = *i;
  }
  // Every page divides its inner width and height by these.
  if (r.rows < 1 || r.columns < 1) {
    return refuse("Rows and columns must be at least 1 (rows=" + std::to_string(r.rows) +
                  ", columns=" + std::to_string(r.columns) + ")");
  }

  if (const auto* v = args.find("jpegQuality")) {
    const auto* i = v->getIf<std::int32_t>();
    if (!i) return refuse("Expected 32-bit integer for jpegQuality");
    // Stored as sent; `GridComposer` limits it to 1..100 when it writes the pages.
    r.jpegQuality = *i;
  }
  // A value of an unsuitable kind is ignored here, not refused. An integer works as a flag for
  // Sync only, where any non-zero number means true.
  if (const auto* v = args.find("showCutGrid")) {
    if (const auto* b = v->getIf<bool>()) {
      r.showCutGrid = *b;
    } else if (const auto* i = v->getIf<std::int32_t>(); i && call == GridCall::Sync) {
      r.showCutGrid = *i != 0;
    }
  }
  if (const auto* v = args.find("cutGridWidthMm")) {
    const auto* d = v->getIf<double>();
    // An integer is refused too, so a whole width has to arrive as 1.0.
    if (!d || !std::isfinite(*d)) return refuse("Expected a finite real for cutGridWidthMm");
    r.cutGridWidthMm = *d;
  }
  if (const auto* v = args.find("cutGridColor")) {
    const auto* s = v->getIf<std::string>();
    if (!s) return refuse("Expected string for cutGridColor");
    r.cutGridColor = *s;
  }
  // Something other than a list is refused for Async but ignored for Sync, which then goes on
  // without effects.
  if (const auto* v = args.find("imageEffects")) {
    if (const auto* list = v->getIf<engine::ValueList>()) {
      r.effects.reserve(list->size());
      for (const auto& entry : *list) r.effects.push_back(decodeEffectSettings(entry, call));
    } else if (call == GridCall::Async) {
      return refuse("Expected list of maps for imageEffects");
    }
  }
  // Sync does not read this key at all. For Async a value that is no real is ignored, but an
  // infinity or NaN is refused.
  if (call == GridCall::Async) {
    if (const auto* v = args.find("magnetAspectRatio")) {
      if (const auto* d = v->getIf<double>()) {
        if (!std::isfinite(*d)) return refuse("Expected a finite real for magnetAspectRatio");
        r.magnetAspectRatio = *d;
      }
    }
  }
  if (const auto* v = args.find("dpi")) {
    if (const auto* i = v->getIf<std::int32_t>()) {
      r.dpi = *i;
    } else if (const auto* d = v->getIf<double>()) {
      // The limits are one beyond the int range and exclusive because the cast drops the fraction:
      // 2147483647.9 still fits as 2147483647, while 2147483648.0 does not. Within them 299.9
      // becomes 299. A `dpi` that is neither integer nor real keeps the default.
      if (!std::isfinite(*d) || *d <= std::numeric_limits<int>::min() - 1.0 ||
          *d >= std::numeric_limits<int>::max() + 1.0) {
        return refuse("dpi is out of range");
      }
      r.dpi = static_cast<int>(*d);
    }
  }
  return r;
}

}  // namespace host
