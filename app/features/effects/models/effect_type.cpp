/*
 * Answers range, name and slider queries from one constant table and builds the texts the panel
 * shows. Table lookups go through traits(), which takes the enum's numeric value as the row.
 * Stored numbers use a different scale per type, so getDisplayValue first picks the scale and then
 * one of the small formatters above it. Nothing here keeps state, so calls may come in any order.
 */
#include "app/features/effects/models/effect_type.h"

#include <cmath>
#include <cstdint>

#include "app/core/localization/tr.h"

namespace {

struct Traits {
  const char* name;
  double defaultValue;
  double minValue;
  double maxValue;
  int divisions;  // 0: no slider
};

// Indexed by EffectType.
constexpr std::array<Traits, 16> kTraits = {{
    {"exposure", 0, -100, 100, 400},
    {"brightness", 0.5, 0, 0.6, 100},
    {"contrast", 0, -1, 1, 100},
    {"grayscale", 0, 0, 1, 50},
    {"saturation", 0.5, 0, 1, 100},
    {"hue", 0, 0, 1, 72},
    {"sharpness", 0, 0, 1, 19},
    {"blur", 0, 0, 1, 50},
    {"shadow", 0, -1, 1, 100},
    {"highlight", 0, -1, 1, 100},
    {"stroke", 0, 0, 1, 20},
    {"strokeColor", 4294967295.0, 0, 4294967295.0, 0},
    {"strokeExternal", 1, 0, 1, 0},
    {"vignette", 0, 0, 1, 100},
    {"temperature", 0, -1, 1, 100},
    {"wbTint", 0, -1, 1, 100},
}};

// Rows and enumerators must stay in the same order: swapping two rows would silently give each
// type the other's name and range.
const Traits& traits(EffectType type) { return kTraits[static_cast<std::size_t>(type)]; }

// Halves away from zero; a value that is no number shows as 0.
long long rounded(double v) {
  // Infinities end here too, because llround has no defined result for them or for NaN.
  if (!std::isfinite(v)) return 0;
  return std::llround(v);
}

QString signedText(long long n) {
  if (n > 0) return QStringLiteral("+") + QString::number(n);
  return QString::number(n);
}

QString exposureText(double v) {
  // Rounds to the nearest half: 12.3 doubles to 24.6, rounds to 25 and halves to 12.5.
  const double c = std::round(v * 2) / 2;
  // NaN and infinity must leave before the integer cast below, which is undefined for them.
  if (c == 0 || !std::isfinite(c)) return QStringLiteral("0");
  const QString sign = c > 0 ? QStringLiteral("+") : QString();
  // Whole values drop the decimal, so 5 gives "+5" while 12.5 gives "+12.5".
  if (c == std::trunc(c)) return sign + QString::number(static_cast<long long>(c));
  return sign + QString::number(c, 'f', 1);
}

QString argbText(double v) {
  // The colour is a 32-bit number kept in a double, which holds it exactly. It needs 64 signed
  // bits because values reach 4294967295; 4294916912 gives ARGB(255,255,59,48).
  const std::int64_t c = std::isfinite(v) ? static_cast<std::int64_t>(v) : 0;
  return QStringLiteral("ARGB(%1,%2,%3,%4)")
      .arg((c >> 24) & 255)
      .arg((c >> 16) & 255)
      .arg((c >> 8) & 255)
      .arg(c & 255);
}

}  // namespace

double EffectTypeExtension::defaultValue(EffectType type) { return traits(type).defaultValue; }
double EffectTypeExtension::minValue(EffectType type) { return traits(type).minValue; }
double EffectTypeExtension::maxValue(EffectType type) { return traits(type).maxValue; }

std::optional<int> EffectTypeExtension::divisions(EffectType type) {
  const int d = traits(type).divisions;
  // The table's 0 becomes an empty optional, so callers never receive a division count of 0.
  if (d == 0) return std::nullopt;
  return d;
}

QString EffectTypeExtension::displayName(EffectType type) {
  switch (type) {
    case EffectType::exposure: return loc::tr("חשיפה");
    case EffectType::brightness: return loc::tr("בהירות");
    case EffectType::contrast: return loc::tr("ניגודיות");
    case EffectType::grayscale: return loc::tr("שחור לבן");
    case EffectType::saturation: return loc::tr("רוויה");
    case EffectType::hue: return loc::tr("גוון");
    case EffectType::sharpness: return loc::tr("חדות");
    case EffectType::blur: return loc::tr("טשטוש");
    case EffectType::shadow: return loc::tr("צללים");
    case EffectType::highlight: return loc::tr("היילייט");
    case EffectType::stroke: return loc::tr("עובי מסגרת");
    case EffectType::strokeColor: return loc::tr("צבע מסגרת");
    case EffectType::strokeExternal: return loc::tr("מסגרת חיצונית");
    case EffectType::vignette: return loc::tr("וינייט");
    case EffectType::temperature: return loc::tr("טמפרטורה");
    case EffectType::wbTint: return loc::tr("גוון WB");
  }
  return {};
}

QString EffectTypeExtension::getDisplayValue(EffectType type, double v) {
  switch (type) {
    case EffectType::exposure: return exposureText(v);
    case EffectType::brightness:
    // Neutral is 0.5 and must read as 0: 0.75 gives "+50", and brightness at its maximum of 0.6
    // gives "+20".
    case EffectType::saturation: return signedText(rounded((v - 0.5) * 200));
    case EffectType::contrast:
    case EffectType::shadow:
    case EffectType::highlight:
    case EffectType::temperature:
    // Here 0 is neutral, so only the scale changes: -0.25 gives "-25".
    case EffectType::wbTint: return signedText(rounded(v * 100));
    case EffectType::grayscale:
    case EffectType::vignette: return QString::number(rounded(v * 100)) + QStringLiteral("%");
    // The range 0 to 1 is one full turn, so 0.5 reads 180° and each of the 72 slider steps is 5°.
    case EffectType::hue: return QString::number(rounded(v * 360)) + QStringLiteral("°");
    case EffectType::sharpness: {
      const long long n = rounded(v * 100);
      return n == 0 ? QStringLiteral("0") : QStringLiteral("+") + QString::number(n);
    }
    case EffectType::blur: return QString::number(rounded(v * 10)) + QStringLiteral("px");
    // The full range is 20 px over 20 divisions, so one slider step is one pixel.
    case EffectType::stroke: return QString::number(rounded(v * 20)) + QStringLiteral("px");
    case EffectType::strokeColor: return argbText(v);
    // The flag is stored as a number, so 0.5 is the dividing point and itself counts as external.
    case EffectType::strokeExternal: return v >= 0.5 ? loc::tr("חיצונית") : loc::tr("פנימית");
  }
  return {};
}

QString EffectTypeExtension::name(EffectType type) { return QString::fromLatin1(traits(type).name); }

std::optional<EffectType> EffectTypeExtension::fromName(const QString& name) {
  for (EffectType type : kAllEffectTypes) {
    // The match is exact and case-sensitive; an unknown key yields nullopt, which
    // UserPreset::fromJson uses to skip the entry.
    if (name == QLatin1String(traits(type).name)) return type;
  }
  return std::nullopt;
}

double EffectTypeExtension::clampToRange(EffectType type, double value) {
  if (std::isnan(value)) return value;
  const Traits& s = traits(type);
  // Infinities land on a bound, and a brightness of 0.9 becomes 0.6.
  return value < s.minValue ? s.minValue : (value > s.maxValue ? s.maxValue : value);
}
