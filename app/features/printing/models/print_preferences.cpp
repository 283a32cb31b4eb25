/*
 * Reads the print panel's settings from JSON and writes them back. Reading fetches all five
 * sections first, so one of the wrong shape throws before a field is filled; the storedjson
 * readers then supply each value or nothing, and a fallback fills the gap. Writing emits the same
 * keys, with null for an absent optional, which reading takes as absent again.
 */
#include "app/features/printing/models/print_preferences.h"

#include <algorithm>

namespace {

using nlohmann::json;
using storedjson::realOf;
using storedjson::section;
using storedjson::textOf;
using storedjson::value;
using storedjson::wholeOf;

template <class T>
nlohmann::ordered_json orNull(const std::optional<T>& v) {
  if (!v) return nullptr;
  // A QString goes in as a UTF-8 std::string; other types are handed over as they are.
  if constexpr (std::is_same_v<T, QString>) {
    return v->toStdString();
  } else {
    return *v;
  }
}

}  // namespace

PrintPreferences PrintPreferences::defaultsForPlatform() { return {}; }

PrintPreferences PrintPreferences::fromJson(const json& map) {
  if (!map.is_object()) throw PrintPreferencesFormatError("the print settings are not an object");
  const json& margins = section(map, "marginsMm");
  const json& layout = section(map, "layout");
  const json& cutGrid = section(map, "cutGrid");
  const json& lastPaper = section(map, "lastPaper");
  const json& quality = section(map, "quality");

  PrintPreferences p;
  p.remember = storedjson::flagOf(value(map, "remember"), true);
  p.lastPrinter = textOf(map, "lastPrinter");
  p.lastPaperSizeId = textOf(map, "lastPaperSizeId");
  // The id at the top level wins, and this one serves only when that is missing or null. It is
  // read in either case, so a wrong type here throws even when the id is not needed.
  const auto paperId = textOf(lastPaper, "id");
  if (!p.lastPaperSizeId) p.lastPaperSizeId = paperId;
  p.lastPaperName = textOf(lastPaper, "name");
  // A size of 0 means that none is known: a missing, unreadable or zero width leaves the field
  // empty, and so does 0.4, which truncates to 0.
  if (const int w = wholeOf(value(lastPaper, "width")).value_or(0); w != 0) p.lastPaperWidthMm = w;
  if (const int h = wholeOf(value(lastPaper, "height")).value_or(0); h != 0) p.lastPaperHeightMm = h;

  p.marginTopMm = realOf(value(margins, "top")).value_or(0.0);
  p.marginRightMm = realOf(value(margins, "right")).value_or(0.0);
  p.marginBottomMm = realOf(value(margins, "bottom")).value_or(0.0);
  p.marginLeftMm = realOf(value(margins, "left")).value_or(0.0);
  p.rows = wholeOf(value(layout, "rows")).value_or(2);
  p.columns = wholeOf(value(layout, "columns")).value_or(2);

  p.showCutGrid = storedjson::flagOf(value(cutGrid, "show"), false);
  p.cutGridWidthMm = realOf(value(cutGrid, "widthMm")).value_or(0.5);
  p.cutGridColor = textOf(cutGrid, "color").value_or(QStringLiteral("darkGray"));

  p.printDpi = wholeOf(value(quality, "printDpi")).value_or(600);
  // The fallback comes before the clamp: 0 becomes 1 and 250 becomes 100, but 3000000000 does not
  // fit an int, reads as nothing and gives 95.
  p.printJpegQuality = std::clamp(wholeOf(value(quality, "printJpegQuality")).value_or(95), 1, 100);
  p.exportDpi = wholeOf(value(quality, "exportDpi")).value_or(600);
  p.exportJpegQuality = std::clamp(wholeOf(value(quality, "exportJpegQuality")).value_or(95), 1, 100);
  p.gammaCorrectionFactor = std::clamp(realOf(value(quality, "gammaCorrectionFactor")).value_or(1.0), 0.0, 2.0);
  p.promptGammaBeforePrint = storedjson::flagOf(value(quality, "promptGammaBeforePrint"), false);
  return p;
}

nlohmann::ordered_json PrintPreferences::toJson() const {
  nlohmann::ordered_json j;
  j["remember"] = remember;
  j["lastPrinter"] = orNull(lastPrinter);
  j["lastPaperSizeId"] = orNull(lastPaperSizeId);
  // The id is stored twice with the same value, so a reader finds it under either key.
  j["lastPaper"] = {{"id", orNull(lastPaperSizeId)},
                    {"name", orNull(lastPaperName)},
                    {"width", orNull(lastPaperWidthMm)},
                    {"height", orNull(lastPaperHeightMm)}};
  j["marginsMm"] = {{"top", marginTopMm}, {"right", marginRightMm}, {"bottom", marginBottomMm}, {"left", marginLeftMm}};
  j["layout"] = {{"rows", rows}, {"columns", columns}};
  j["cutGrid"] = {{"show", showCutGrid}, {"widthMm", cutGridWidthMm}, {"color", cutGridColor.toStdString()}};
  j["quality"] = {{"printDpi", printDpi},
                  {"printJpegQuality", printJpegQuality},
                  {"exportDpi", exportDpi},
                  {"exportJpegQuality", exportJpegQuality},
                  {"gammaCorrectionFactor", gammaCorrectionFactor},
                  {"promptGammaBeforePrint", promptGammaBeforePrint}};
  return j;
}

