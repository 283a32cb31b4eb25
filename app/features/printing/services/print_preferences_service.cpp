/*
 * Reads and writes print settings, margin presets, printer settings and a few screen choices as
 * entries of the PreferencesStore. The store is looked up for every call, and without one a load
 * gives its default while a save fails or does nothing. Structured values are kept as JSON text; a
 * record or preset list that cannot be read is set aside before a later save can write over it.
 * The print settings and the last paper and printer share one entry, which save replaces whole and
 * saveLastPaperAndPrinter merges into.
 */
#include "app/features/printing/services/print_preferences_service.h"

#include <QUuid>
#include <algorithm>
#include <exception>

#include "app/core/services/app_console.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "base/stored_json.h"

namespace {

using json = nlohmann::json;

QString key(const char* k) { return QString::fromLatin1(k); }

// Null while no store is registered, so each caller tests it.
PreferencesStore* store() { return ServiceLocator::tryGet<PreferencesStore>(); }

// Kept apart from refused, so the message tells a missing store from one that did not accept the
// value.
Result<void> storeFailure(const QString& what) {
  return Failure{GenericError(QStringLiteral("Failed to save ") + what + QStringLiteral(": preferences store unavailable"))};
}

Result<void> refused(const QString& what) {
  return Failure{
      GenericError(QStringLiteral("Failed to save ") + what + QStringLiteral(": the preferences store refused the value"))};
}

Result<void> putString(const char* k, const QString& value, const QString& what) {
  PreferencesStore* prefs = store();
  if (!prefs) return storeFailure(what);
  if (!prefs->setString(key(k), value)) return refused(what);
  return Result<void>::success();
}

// Compact JSON on one line. The ordered type keeps keys in the order they were set instead of
// sorting them.
QString dumped(const nlohmann::ordered_json& j) { return QString::fromStdString(j.dump()); }

// The stored presets: those that parse, and the raw entries that do not.
struct StoredPresets {
  QList<UserMarginPreset> presets;
  std::vector<std::string> unreadable;  // as stored, in JSON
};

// Fills both lists in one pass. A missing store or an empty entry gives two empty lists, which
// looks the same to the caller as no presets.
StoredPresets readPresets() {
  StoredPresets out;
  PreferencesStore* prefs = store();
  if (!prefs) return out;
  const auto text = prefs->getString(key(PrintPreferencesService::kMarginPresetsKey));
  if (!text || text->isEmpty()) return out;
  const json list = base::storedjson::parse(text->toStdString());
  // Text that is not JSON and JSON of another kind, such as an object, are treated alike: there
  // are no single entries to rescue, so the whole text is kept aside.
  if (list.is_discarded() || !list.is_array()) {
    AppConsole::print(
        QStringLiteral("ERROR: PrintPreferencesService - margin presets are not a JSON list; kept aside"));
    // Kept before the next save writes a list over it.
    prefs->keepAside(key(PrintPreferencesService::kMarginPresetsKey));
    return out;
  }
  for (const json& item : list) {
    try {
      // Thrown inside the try so that a wrong kind of entry and one that fromJson rejects take the
      // same path: only that entry is skipped, and the rest still load.
      if (!item.is_object()) throw PrintPreferencesFormatError("not an object");
      out.presets.append(UserMarginPreset::fromJson(item));
    } catch (const std::exception& e) {
      out.unreadable.push_back(item.dump());
      AppConsole::print(QStringLiteral("ERROR: PrintPreferencesService - skipped a margin preset: ") +
                        QString::fromUtf8(e.what()));
    }
  }
  return out;
}

// Replaces the stored list with the given presets, followed by the entries that could not be read.
// These move to the end: with X unreadable, a stored [A, X, B] saved again becomes [A, B, X]. The
// readPresets call must come before setString, because it takes them from the old text and also
// keeps aside an entry that is no list.
Result<void> writePresets(const QList<UserMarginPreset>& presets) {
  PreferencesStore* prefs = store();
  if (!prefs) return storeFailure(QStringLiteral("margin presets"));
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& preset : presets) list.push_back(preset.toJson());
  // Entries this version cannot read stay, so nothing is lost by a save.
  for (const std::string& raw : readPresets().unreadable) list.push_back(nlohmann::ordered_json::parse(raw));
  if (!prefs->setString(key(PrintPreferencesService::kMarginPresetsKey), dumped(list)))
    return refused(QStringLiteral("margin presets"));
  return Result<void>::success();
}

}  // namespace

// Gives usable settings in every handled case: no store, nothing stored yet, or a record that
// cannot be read all lead to the platform defaults.
PrintPreferences PrintPreferencesService::load() {
  PreferencesStore* prefs = store();
  if (!prefs) return PrintPreferences::defaultsForPlatform();
  const auto text = prefs->getString(key(kPrintPrefsKey));
  if (!text || text->isEmpty()) return PrintPreferences::defaultsForPlatform();
  try {
    const json map = base::storedjson::parse(text->toStdString());
    // Also catches text that did not parse, as a discarded value is not an object. The throw joins
    // the failures of fromJson in the handler below.
    if (!map.is_object()) throw PrintPreferencesFormatError("not an object");
    return PrintPreferences::fromJson(map);
  } catch (const std::exception& e) {
    AppConsole::print(QStringLiteral("ERROR: PrintPreferencesService - stored print settings unreadable: ") +
                      QString::fromUtf8(e.what()));
    // The panel saves its settings soon: the record it cannot read is kept first.
    prefs->keepAside(key(kPrintPrefsKey));
    return PrintPreferences::defaultsForPlatform();
  }
}

Result<void> PrintPreferencesService::save(const PrintPreferences& p) {
  return putString(kPrintPrefsKey, dumped(p.toJson()), QStringLiteral("print settings"));
}

// Changes only the arguments that are given. With a stored paper of id "a4" and width 210, a call
// with just widthMm 100 keeps the id and writes width 100. Other keys of the record stay as they
// are, since the JSON is edited directly and not read into PrintPreferences.
Result<void> PrintPreferencesService::saveLastPaperAndPrinter(std::optional<QString> printerName,
                                                              std::optional<QString> paperId,
                                                              std::optional<QString> paperName,
                                                              std::optional<int> widthMm, std::optional<int> heightMm) {
  PreferencesStore* prefs = store();
  if (!prefs) return storeFailure(QStringLiteral("last paper and printer"));
  // Starts empty, and stays so when nothing is stored or the stored text is no object; in the
  // latter case the old text is kept aside first.
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  if (const auto text = prefs->getString(key(kPrintPrefsKey)); text && !text->isEmpty()) {
    auto parsed = base::storedjson::parse<nlohmann::ordered_json>(text->toStdString());
    if (!parsed.is_discarded() && parsed.is_object())
      record = std::move(parsed);
    else
      prefs->keepAside(key(kPrintPrefsKey));
  }
  if (printerName) record["lastPrinter"] = printerName->toStdString();
  nlohmann::ordered_json paper = nlohmann::ordered_json::object();
  // A lastPaper of another kind fails the call before anything is written, so the stored record
  // stays as it was.
  if (auto it = record.find("lastPaper"); it != record.end()) {
    if (!it->is_object())
      return Failure{GenericError(QStringLiteral("Failed to save last paper and printer: lastPaper is not an object"))};
    paper = *it;
  }
  if (paperId) paper["id"] = paperId->toStdString();
  if (paperName) paper["name"] = paperName->toStdString();
  if (widthMm) paper["width"] = *widthMm;
  if (heightMm) paper["height"] = *heightMm;
  // Written even when no paper argument was given; a record without a paper then gets an empty
  // object.
  record["lastPaper"] = paper;
  if (!prefs->setString(key(kPrintPrefsKey), dumped(record))) return refused(QStringLiteral("last paper and printer"));
  return Result<void>::success();
}

// One entry per printer, its name appended to the prefix. Base64 lets any bytes be stored as a
// string; empty bytes become empty text, which loadDevModeBytes reports as none.
Result<void> PrintPreferencesService::saveDevModeBytes(const QString& printerName, const QByteArray& bytes) {
  PreferencesStore* prefs = store();
  if (!prefs) return storeFailure(QStringLiteral("printer settings"));
  if (!prefs->setString(key(kDevModePrefix) + printerName, QString::fromLatin1(bytes.toBase64())))
    return refused(QStringLiteral("printer settings"));
  return Result<void>::success();
}

std::optional<QByteArray> PrintPreferencesService::loadDevModeBytes(const QString& printerName) {
  PreferencesStore* prefs = store();
  if (!prefs) return std::nullopt;
  const auto text = prefs->getString(key(kDevModePrefix) + printerName);
  if (!text || text->isEmpty()) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // The decoder accepts text without its padding, so the length is tested too: "QUI" would decode
  // to 2 bytes but has 3 characters, and is refused. Text cut off within a group of four thus does
  // not pass for whole settings.
  if (!decoded || text->size() % 4 != 0) return std::nullopt;
  return *decoded;
}

QList<UserMarginPreset> PrintPreferencesService::loadUserMarginPresets() { return readPresets().presets; }

Result<void> PrintPreferencesService::saveUserMarginPresets(const QList<UserMarginPreset>& presets) {
  return writePresets(presets);
}

// Returns the preset with its new id, which deleteUserMarginPreset needs. Names are not compared,
// so two presets may share one and differ only by id.
Result<UserMarginPreset> PrintPreferencesService::addUserMarginPreset(const QString& name, double top, double right,
                                                                      double bottom, double left) {
  QList<UserMarginPreset> presets = readPresets().presets;
  UserMarginPreset preset{QUuid::createUuid().toString(QUuid::WithoutBraces), name, top, right, bottom, left};
  presets.append(preset);
  const Result<void> saved = writePresets(presets);
  if (saved.isFailure()) return Failure{*saved.error()};
  return Success{preset};
}

// An id that is not found removes nothing, yet the list is still written and the call can succeed.
// Entries that could not be read are not matched and stay.
Result<void> PrintPreferencesService::deleteUserMarginPreset(const QString& id) {
  QList<UserMarginPreset> presets = readPresets().presets;
  presets.removeIf([&](const UserMarginPreset& p) { return p.id == id; });
  return writePresets(presets);
}

Result<void> PrintPreferencesService::saveLastImportDir(const QString& folder) {
  return putString(kLastImportDirKey, folder, QStringLiteral("last import folder"));
}

// Gives the folder as it was stored, without checking that it still exists.
std::optional<QString> PrintPreferencesService::loadLastImportDir() {
  PreferencesStore* prefs = store();
  return prefs ? prefs->getString(key(kLastImportDirKey)) : std::nullopt;
}

Result<void> PrintPreferencesService::saveLastFrameDir(const QString& folder) {
  return putString(kLastFrameDirKey, folder, QStringLiteral("last frame folder"));
}

std::optional<QString> PrintPreferencesService::loadLastFrameDir() {
  PreferencesStore* prefs = store();
  return prefs ? prefs->getString(key(kLastFrameDirKey)) : std::nullopt;
}

// Holds the column count to 2 to 6 before storing it: 9 is saved as 6, and 0 as 2.
Result<void> PrintPreferencesService::saveHomeGridZoom(int columns) {
  PreferencesStore* prefs = store();
  if (!prefs) return storeFailure(QStringLiteral("grid zoom"));
  if (!prefs->setInt(key(kHomeGridZoomKey), std::clamp(columns, 2, 6))) return refused(QStringLiteral("grid zoom"));
  return Result<void>::success();
}

int PrintPreferencesService::loadHomeGridZoom() {
  PreferencesStore* prefs = store();
  const auto stored = prefs ? prefs->getInt(key(kHomeGridZoomKey)) : std::nullopt;
  // Clamped again, since the stored number may not come from saveHomeGridZoom, and clamped as
  // qint64 before the cast, so that a huge value becomes 6 instead of wrapping. Without a stored
  // value it is 5.
  return stored ? static_cast<int>(std::clamp<qint64>(*stored, 2, 6)) : 5;
}

// Returns nothing: without a store the choice is dropped silently, and the next load gives the
// default.
void PrintPreferencesService::saveHomeStartFromZero(bool value) {
  if (PreferencesStore* prefs = store()) prefs->setBool(key(kHomeStartFromZeroKey), value);
}

bool PrintPreferencesService::loadHomeStartFromZero() {
  PreferencesStore* prefs = store();
  // Starts from zero unless a stored value says otherwise; the starred counterpart below defaults
  // to false.
  return (prefs ? prefs->getBool(key(kHomeStartFromZeroKey)) : std::nullopt).value_or(true);
}

void PrintPreferencesService::saveStarredStroke(double value) {
  if (PreferencesStore* prefs = store()) prefs->setDouble(key(kStarredStrokeKey), value);
}

double PrintPreferencesService::loadStarredStroke() {
  PreferencesStore* prefs = store();
  // A missing store and a missing value both read as 0.0, so a caller cannot tell them from a
  // stored zero.
  return (prefs ? prefs->getDouble(key(kStarredStrokeKey)) : std::nullopt).value_or(0.0);
}

void PrintPreferencesService::saveStarredStartFromZero(bool value) {
  if (PreferencesStore* prefs = store()) prefs->setBool(key(kStarredStartFromZeroKey), value);
}

bool PrintPreferencesService::loadStarredStartFromZero() {
  PreferencesStore* prefs = store();
  return (prefs ? prefs->getBool(key(kStarredStartFromZeroKey)) : std::nullopt).value_or(false);
}
