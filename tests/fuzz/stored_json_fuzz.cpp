// libFuzzer target: every reader of the JSON the program keeps on disk takes
// any bytes without harm. The first byte picks the file:
//   0  preferences.json, read by the store and by every service that keeps
//      its data there (starred list, effect presets, print preferences and
//      margin presets, magnet sizes, custom designer elements, statistics),
//      then written and read again;
//   1  the host's user_settings.json;
//   2  an entry of the photo metadata cache.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/core/services/photo_meta_cache.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/user_presets_manager.h"
#include "app/features/frame_designer/services/custom_elements_storage.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/starred/starred_storage_service.h"
#include "app/features/stats/event_stats_service.h"
#include "host/platform/user_settings.h"

namespace {

// Removed when the fuzzer exits.
QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
}

void readPreferences(const QByteArray& bytes) {
  const QString path = folder().filePath(QStringLiteral("preferences.json"));
  writeFile(path, bytes);
  {
    auto owned = std::make_unique<PreferencesStore>(path);
    PreferencesStore* store = owned.get();
    ServiceLocator::registerSingleton(std::move(owned));
    for (const QString& key : store->keys()) {
      store->getString(key);
      store->getInt(key);
      store->getDouble(key);
      store->getBool(key);
      store->getStringList(key);
    }
    StarredStorageService::loadStarredItems();
    UserPresetsManager presets(store);
    presets.load();
    PrintPreferencesService::load();
    PrintPreferencesService::loadUserMarginPresets();
    PrintPreferencesService::loadDevModeBytes(QStringLiteral("Printer"));
    PrintPreferencesService::loadHomeGridZoom();
    MagnetSizeManager magnets;
    magnets.init();
    CustomElementsStorage elements(store, folder().filePath(QStringLiteral("documents")));
    elements.load();
    EventStatsService stats([] { return QDateTime(QDate(2025, 3, 4), QTime(12, 0)); });
    (void)stats.init();
    stats.getLast30DaysStats();

    // What was read is written back as the program would, and reads again.
    const QStringList keys = store->keys();
    store->setString(QStringLiteral("fuzz_written"), QStringLiteral("x"));
    if (store->flush()) {
      PreferencesStore again(path);
      for (const QString& key : keys) {
        if (!again.contains(key)) std::abort();
        if (again.getString(key) != store->getString(key)) std::abort();
      }
    }
    ServiceLocator::resetForTesting();
  }
}

void readUserSettings(const QByteArray& bytes) {
  const QString path = folder().filePath(QStringLiteral("user_settings.json"));
  writeFile(path, bytes);
  host::platform::UserSettings settings(QFile::encodeName(path).toStdString());
  settings.readString("Software\\Stickora\\Printing", "ColorProfile");
  if (settings.writeString("Software\\Stickora\\Printing", "ColorProfile", "/tmp/p.icc")) {
    if (settings.readString("Software\\Stickora\\Printing", "ColorProfile") != "/tmp/p.icc") std::abort();
  }
}

void readPhotoMeta(const QByteArray& bytes) {
  const QString picture = QStringLiteral("/photos/a.jpg");
  writeFile(folder().filePath(photometa::metaEntryName(picture, 1000)), bytes);
  if (auto entry = photometa::readEntry(folder().path(), picture, 1000)) {
    if (entry->meta.value(QStringLiteral("width")).toInt() <= 0) std::abort();
    if (entry->meta.value(QStringLiteral("height")).toInt() <= 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return folder().isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  // Each input starts from an empty folder (readers keep damaged files aside).
  QDir(folder().path()).removeRecursively();
  QDir().mkpath(folder().path());
  switch (data[0] % 3) {
    case 0: readPreferences(bytes); break;
    case 1: readUserSettings(bytes); break;
    default: readPhotoMeta(bytes); break;
  }
  return 0;
}
