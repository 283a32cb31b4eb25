/*
 * Reads paper descriptions from engine maps, formats them as text and supplies built-in papers.
 * fromMap() treats a missing or null entry as absent and uses a default, but throws
 * PaperParseError for a value of the wrong type. The built-in papers come from fallbackList() or,
 * by a lookup word, from forLookupText().
 */
#include "app/features/printing/models/paper_size_model.h"

#include <limits>
#include <string>

namespace {

std::optional<QString> optionalText(const engine::ValueMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->second.isNull()) return std::nullopt;
  const auto* text = it->second.getIf<std::string>();
  if (!text) throw PaperParseError(std::string("paper \"") + key + "\" is not a text");
  return QString::fromStdString(*text);
}

// Absent and wrong are kept apart: no entry or null gives no value, so the caller's default
// applies, while anything that is not a whole number throws.
std::optional<int> optionalWholeNumber(const engine::ValueMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->second.isNull()) return std::nullopt;
  const auto value = it->second.asInteger();
  if (!value) throw PaperParseError(std::string("paper \"") + key + "\" is not a whole number");
  // Must come before the cast, which would otherwise silently change a number too large for int.
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    throw PaperParseError(std::string("paper \"") + key + "\" is out of range");
  return static_cast<int>(*value);
}

PaperSizeModel constant(const char* id, const char* name, int width, int height) {
  return {QString::fromUtf8(id), QString::fromUtf8(name), width, height, false, std::nullopt};
}

}  // namespace

// Width and height default separately to the A4 sides, so a map with only width 102 gives 102 ×
// 297. The paper is built in a local value, so a throw leaves the caller nothing half read.
PaperSizeModel PaperSizeModel::fromMap(const engine::ValueMap& map) {
  PaperSizeModel paper;
  paper.id = optionalText(map, "id").value_or(QString());
  paper.name = optionalText(map, "name").value_or(QString());
  paper.width = optionalWholeNumber(map, "width").value_or(210);
  paper.height = optionalWholeNumber(map, "height").value_or(297);
  if (auto it = map.find("isDefault"); it != map.end() && !it->second.isNull()) {
    const auto flag = it->second.asBool();
    if (!flag) throw PaperParseError("paper \"isDefault\" is not a flag");
    paper.isDefault = *flag;
  }
  if (auto it = map.find("vendorOptions"); it != map.end() && !it->second.isNull()) {
    const auto* options = it->second.getIf<engine::ValueMap>();
    if (!options) throw PaperParseError("paper \"vendorOptions\" is not a map");
    // A single entry that is not text rejects the whole paper. An empty map still sets
    // vendorOptions, which differs from leaving it unset.
    QMap<QString, QString> copy;
    for (const auto& [key, value] : *options) {
      const auto* text = value.getIf<std::string>();
      if (!text) throw PaperParseError("paper vendor option \"" + key + "\" is not a text");
      copy.insert(QString::fromStdString(key), QString::fromStdString(*text));
    }
    paper.vendorOptions = std::move(copy);
  }
  return paper;
}

// For A4 this gives "210×297mm", in the stored order of the sides.
QString PaperSizeModel::dimensionsText() const {
  return QString::number(width) + QChar(0x00D7) + QString::number(height) + QStringLiteral("mm");
}

QString PaperSizeModel::fullDisplayName() const { return name + QStringLiteral(" (") + dimensionsText() + QLatin1Char(')'); }

QString PaperSizeModel::toString() const {
  // All texts go into one arg() call, so a "%2" inside a paper's name is not taken for a
  // placeholder. Vendor options are not shown.
  return QStringLiteral("PaperSizeModel(id: %1, name: %2, width: %3, height: %4, isDefault: %5)")
      .arg(id, name, QString::number(width), QString::number(height),
           isDefault ? QStringLiteral("true") : QStringLiteral("false"));
}

PaperSizeModel Papers::fallbackA4() {
  PaperSizeModel a4 = constant("A4", "A4", 210, 297);
  a4.isDefault = true;
  return a4;
}

// Only the A4 entry carries the default flag.
QList<PaperSizeModel> Papers::fallbackList() {
  return {fallbackA4(), constant("Letter", "Letter", 216, 279), constant("4x6", "4x6 inch", 102, 152)};
}

// The match is exact: "a4" finds A4, but "A4" or "a4 " finds nothing, so callers must pass
// lower-case text without extra spaces.
std::optional<PaperSizeModel> Papers::forLookupText(const QString& text) {
  struct Row {
    const char* lookup;
    const char* id;
    const char* name;
    int width;
    int height;
  };
  // Inch papers are rounded to whole millimetres, 4 × 6 inch (101.6 × 152.4) becoming 102 × 152,
  // which keeps them distinct from 10 × 15 cm at 100 × 150.
  static constexpr Row kRows[] = {
      {"a4", "A4", "A4", 210, 297},
      {"letter", "Letter", "Letter", 216, 279},
      {"4x6", "4x6", "4x6 inch", 102, 152},
      {"5x7", "5x7", "5x7 inch", 127, 178},
      {"8x10", "8x10", "8x10 inch", 203, 254},
      {"a3", "A3", "A3", 297, 420},
      {"legal", "Legal", "Legal", 216, 356},
      {"10x15", "10x15", "10x15 cm", 100, 150},
      {"13x18", "13x18", "13x18 cm", 130, 180},
      {"15x20", "15x20", "15x20 cm", 150, 200},
      {"15x15", "15x15", "15x15 cm", 150, 150},
  };
  for (const Row& row : kRows)
    if (text == QLatin1String(row.lookup)) return constant(row.id, row.name, row.width, row.height);
  return std::nullopt;
}
