/*
 * Converts a chooser request to one compact JSON object and back. The writer and the reader share
 * the kind table and the same key names, so a key renamed in one must be renamed in the other.
 * Reading is strict about the outer object and the kind and lenient about the rest: a missing or
 * mistyped text, flag or list comes back empty or false.
 */
#include "app/shared/chooser_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Indexed by the numeric value of Kind, so the order must match the enum: SaveFile is 1 and gives
// "save". A fourth kind needs an entry here and a higher loop bound in fromJson.
constexpr const char* kKinds[] = {"open", "save", "folder"};

}  // namespace

QByteArray ChooserRequest::toJson() const {
  QJsonObject json{
      {QStringLiteral("kind"), QLatin1String(kKinds[static_cast<int>(kind)])},
      {QStringLiteral("title"), title},
      {QStringLiteral("folder"), startFolder},
      {QStringLiteral("filters"), QJsonArray::fromStringList(nameFilters)},
      {QStringLiteral("multiple"), multiple},
      {QStringLiteral("name"), fileName},
      {QStringLiteral("suffix"), defaultSuffix},
      {QStringLiteral("english"), english},
      {QStringLiteral("dark"), dark},
      {QStringLiteral("font"), font},
      // As text: a JSON number would lose the high bits of a 64-bit id.
      {QStringLiteral("window"), QString::number(window)},
      {QStringLiteral("area"), QJsonArray{area.x(), area.y(), area.width(), area.height()}},
  };
  return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<ChooserRequest> ChooserRequest::fromJson(const QByteArray& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject json = document.object();
  ChooserRequest request;
  const QString kind = json.value(QStringLiteral("kind")).toString();
  int found = -1;
  for (int i = 0; i < 3; ++i)
    if (kind == QLatin1String(kKinds[i])) found = i;
  if (found < 0) return std::nullopt;
  request.kind = static_cast<Kind>(found);
  request.title = json.value(QStringLiteral("title")).toString();
  request.startFolder = json.value(QStringLiteral("folder")).toString();
  for (const QJsonValue& filter : json.value(QStringLiteral("filters")).toArray())
    request.nameFilters << filter.toString();
  request.multiple = json.value(QStringLiteral("multiple")).toBool();
  request.fileName = json.value(QStringLiteral("name")).toString();
  request.defaultSuffix = json.value(QStringLiteral("suffix")).toString();
  request.english = json.value(QStringLiteral("english")).toBool();
  request.dark = json.value(QStringLiteral("dark")).toBool();
  request.font = json.value(QStringLiteral("font")).toString();
  // Missing or malformed text converts to 0, which stands for no window.
  request.window = json.value(QStringLiteral("window")).toString().toULongLong();
  const QJsonArray area = json.value(QStringLiteral("area")).toArray();
  // An array of another length leaves the default rectangle, which is empty and means unknown.
  if (area.size() == 4) request.area = QRect(area[0].toInt(), area[1].toInt(), area[2].toInt(), area[3].toInt());
  return request;
}
