/*
 * Builds a QFont from a family name, weight and slant, asking the web fonts for names they claim
 * and the loaded installed faces for the rest. When neither yields a face, the default font stays,
 * and weight and slant are still set on it.
 */
#include "app/shared/font_resolver.h"

#include <algorithm>

#include "app/shared/system_fonts_service.h"
#include "app/shared/web_font_provider.h"

FontResolver::FontResolver(WebFontProvider& webFonts, const SystemFontsService& installedFonts)
    : webFonts_(webFonts), installedFonts_(installedFonts) {}

QFont FontResolver::font(const QString& family, int weight, bool italic) const {
  QFont font;
  if (WebFontProvider::isWebFamily(family)) {
    if (webFonts_.ensureRegistered(family)) font = QFont(family);
  } else if (const std::optional<QFont> face = installedFonts_.loadedFace(family)) {
    // The file named a face ("Rubik Bold"): a lighter or upright style must not undo it.
    font = *face;
    // Asking 400 of a 700 face keeps 700; asking 900 gives 900.
    weight = std::max(weight, int(face->weight()));
    italic = italic || face->italic();
  }
  font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
  font.setItalic(italic);
  return font;
}

bool FontResolver::hasWebFace(const QString& family) const { return webFonts_.ensureRegistered(family); }
