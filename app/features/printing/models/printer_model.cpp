/*
 * Converts a printer between the host's value map and PrinterModel, and renders printers as text.
 * Reading goes through small typed getters that treat a null entry like a missing key and throw
 * PrinterParseError, naming the key, when a value has another type. Writing mirrors this with null
 * for an absent optional, so what toJson gives can be read by fromJson.
 */
#include "app/features/printing/models/printer_model.h"

#include <string>

namespace {

// The pointer leads into the map, so it holds only while the map and that entry do.
const engine::Value* present(const engine::ValueMap& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() || it->second.isNull() ? nullptr : &it->second;
}

QString requiredText(const engine::ValueMap& map, const char* key) {
  const engine::Value* value = present(map, key);
  const auto* text = value ? value->getIf<std::string>() : nullptr;
  if (!text) throw PrinterParseError(std::string("printer \"") + key + "\" is missing or not a text");
  return QString::fromStdString(*text);
}

std::optional<bool> optionalFlag(const engine::ValueMap& map, const char* key) {
  const engine::Value* value = present(map, key);
  // Absent stays apart from false, so the caller picks the meaning: isDefault falls back to false,
  // isOnline to true, and supportsDuplex stays unknown.
  if (!value) return std::nullopt;
  const auto flag = value->asBool();
  if (!flag) throw PrinterParseError(std::string("printer \"") + key + "\" is not a flag");
  return flag;
}

std::optional<QStringList> optionalTexts(const engine::ValueMap& map, const char* key) {
  const engine::Value* value = present(map, key);
  if (!value) return std::nullopt;
  const auto* list = value->getIf<engine::ValueList>();
  if (!list) throw PrinterParseError(std::string("printer \"") + key + "\" is not a list");
  QStringList texts;
  for (const auto& item : *list) {
    const auto* text = item.getIf<std::string>();
    // One item of another type rejects the whole list; the texts gathered so far are dropped.
    if (!text) throw PrinterParseError(std::string("printer \"") + key + "\" holds a value that is not a text");
    texts.append(QString::fromStdString(*text));
  }
  return texts;
}

engine::Value textsValue(const std::optional<QStringList>& texts) {
  // No list becomes null while an empty list stays an empty list, so the two can be told apart
  // when read again.
  if (!texts) return {};
  engine::ValueList list;
  for (const auto& t : *texts) list.emplace_back(t.toStdString());
  return list;
}

engine::Value flagValue(const std::optional<bool>& flag) { return flag ? engine::Value(*flag) : engine::Value(); }

QString flagText(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

PrinterModel PrinterModel::fromJson(const engine::ValueMap& map) {
  PrinterModel p;
  p.name = requiredText(map, "name");
  p.displayName = requiredText(map, "displayName");
  p.isDefault = optionalFlag(map, "isDefault").value_or(false);
  p.isOnline = optionalFlag(map, "isOnline").value_or(true);
  if (const engine::Value* description = present(map, "description")) {
    const auto* text = description->getIf<std::string>();
    if (!text) throw PrinterParseError("printer \"description\" is not a text");
    p.description = QString::fromStdString(*text);
  }
  // An absent key keeps the field's own A4 and Letter; a list that is present replaces them, even
  // an empty one.
  if (auto papers = optionalTexts(map, "supportedPaperSizes")) p.supportedPaperSizes = *papers;
  p.supportedQualities = optionalTexts(map, "supportedQualities");
  p.supportedColorModes = optionalTexts(map, "supportedColorModes");
  p.supportsDuplex = optionalFlag(map, "supportsDuplex");
  p.supportsColor = optionalFlag(map, "supportsColor");
  return p;
}

engine::ValueMap PrinterModel::toJson() const {
  return {
      {"name", name.toStdString()},
      {"displayName", displayName.toStdString()},
      {"isDefault", isDefault},
      {"isOnline", isOnline},
      {"description", description ? engine::Value(description->toStdString()) : engine::Value()},
      {"supportedPaperSizes", textsValue(supportedPaperSizes)},
      {"supportedQualities", textsValue(supportedQualities)},
      {"supportedColorModes", textsValue(supportedColorModes)},
      {"supportsDuplex", flagValue(supportsDuplex)},
      {"supportsColor", flagValue(supportsColor)},
  };
}

QString PrinterModel::toString() const {
  // All four texts go into one arg() call, so a printer name holding "%2" is kept as it is;
  // chained calls would substitute inside it.
  return QStringLiteral("PrinterModel(name: %1, displayName: %2, isDefault: %3, isOnline: %4)")
      .arg(name, displayName, flagText(isDefault), flagText(isOnline));
}

QString PrinterAndPaper::toString() const {
  return QStringLiteral("PrinterAndPaper(printer: %1, paper: %2)").arg(printer.displayName, paper.fullDisplayName());
}
