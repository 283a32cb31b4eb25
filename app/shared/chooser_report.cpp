/*
 * Writes a chooser report as one line of JSON and reads it back, refusing whatever does not parse
 * as a known kind.
 */
#include "app/shared/chooser_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// In the order of ChooserReport::Kind, whose value is the index in toLine(); fromLine() uses the
// same positions.
constexpr const char* kKinds[] = {"beat", "chosen", "cancelled"};

}  // namespace

QByteArray ChooserReport::toLine() const {
  QJsonObject json{{QStringLiteral("report"), QLatin1String(kKinds[static_cast<int>(kind)])},
                   {QStringLiteral("folder"), folder}};
  if (kind == Kind::Chosen) json.insert(QStringLiteral("paths"), QJsonArray::fromStringList(paths));
  // Compact JSON escapes line breaks inside strings, so the one added here is the only one and
  // ends the report.
  return QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<ChooserReport> ChooserReport::fromLine(const QByteArray& line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject json = document.object();
  const QString kind = json.value(QStringLiteral("report")).toString();
  ChooserReport report;
  report.folder = json.value(QStringLiteral("folder")).toString();
  if (kind == QLatin1String(kKinds[0])) {
    report.kind = Kind::Beat;
  } else if (kind == QLatin1String(kKinds[1])) {
    report.kind = Kind::Chosen;
    // Entries that are empty or not strings are dropped; if none remain, the line is no report.
    for (const QJsonValue& path : json.value(QStringLiteral("paths")).toArray())
      if (!path.toString().isEmpty()) report.paths << path.toString();
    if (report.paths.isEmpty()) return std::nullopt;
  } else if (kind == QLatin1String(kKinds[2])) {
    report.kind = Kind::Cancelled;
  } else {
    return std::nullopt;
  }
  return report;
}
