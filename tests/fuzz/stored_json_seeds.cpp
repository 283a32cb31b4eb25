// Writes the stored-JSON fuzzer's seeds into the folder it is given, each made
// by the program's own writers and behind the selector byte the fuzzer reads.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/user_presets_manager.h"
#include "app/features/frame_designer/models/element_asset.h"
#include "app/features/frame_designer/services/custom_elements_storage.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/starred/starred_storage_service.h"
#include "app/features/stats/event_stats_service.h"
#include "host/platform/user_settings.h"

namespace {

// A file that can't be opened reads as empty, which writeSeed refuses, so a missing source file
// ends in exit code 1.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fuzzer takes the first byte modulo 3 and hands the rest to a reader, so selectors 0, 1 and 2
// pick themselves. QByteArray(1, selector) holds one byte even for selector 0, where a C string
// would end.
bool writeSeed(const QString& path, char selector, const QByteArray& content) {
  QFile file(path);
  return !content.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(QByteArray(1, selector) + content) > 0;
}

QByteArray preferences(const QString& path) {
  auto owned = std::make_unique<PreferencesStore>(path);
  // Taken before the move, which leaves owned null; the locator holds the store from then on.
  PreferencesStore* store = owned.get();
  ServiceLocator::registerSingleton(std::move(owned));

  ImageItem photo;
  photo.id = QStringLiteral("7f1c");
  photo.path = QStringLiteral("/photos/IMG_0001.jpg");
  photo.name = QStringLiteral("IMG_0001.jpg");
  photo.duplicateCount = 2;
  photo.imageOffset = QPointF(3.5, -1);
  (void)StarredStorageService::saveItem(photo);

  UserPresetsManager presets(store);
  presets.load();
  presets.addPreset(QStringLiteral("חם"), {{EffectType::brightness, 0.2}, {EffectType::contrast, -0.1}});

  PrintPreferences print;
  print.lastPrinter = QStringLiteral("Photo_Printer");
  print.lastPaperSizeId = QStringLiteral("A4");
  print.lastPaperWidthMm = 210;
  print.lastPaperHeightMm = 297;
  (void)PrintPreferencesService::save(print);
  (void)PrintPreferencesService::addUserMarginPreset(QStringLiteral("narrow"), 1, 2, 3, 4.5);
  (void)PrintPreferencesService::saveDevModeBytes(QStringLiteral("Printer"), QByteArray("\x01\x02"));

  MagnetSizeManager magnets;
  magnets.init();
  magnets.addCustomSize(MagnetSizeManager::createCustomSize(QStringLiteral("7 x 9"), 7, 9));

  ElementAsset element;
  element.id = QStringLiteral("e1");
  element.name = QStringLiteral("star.png");
  element.assetPath = QStringLiteral("/docs/star.png");
  element.defaultSize = QSizeF(120, 80);
  element.tags = {QStringLiteral("custom")};
  nlohmann::ordered_json elements = nlohmann::ordered_json::array();
  elements.push_back(element.toJson());
  // The element list goes in as one string value, so the seed holds JSON text inside JSON.
  store->setString(QString::fromLatin1(CustomElementsStorage::kPreferenceKey), QString::fromStdString(elements.dump()));

  // The fuzzer's statistics run on this same fixed clock, so the print recorded below falls on its
  // current day, and the seed doesn't depend on when it is made.
  EventStatsService stats([] { return QDateTime(QDate(2025, 3, 4), QTime(12, 0)); });
  (void)stats.init();
  PrintJobMeta job;
  job.printerName = QStringLiteral("Photo_Printer");
  (void)stats.recordPrint(job, 3, 4.5);

  // The seed is read back from disk, so the values must reach the file before readAll.
  store->flush();
  ServiceLocator::resetForTesting();
  return readAll(path);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  // The folder must already exist: QFile creates no folders, so the first writeSeed would fail.
  const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
  // The plain files are made here and removed at exit; just their copies with a selector byte
  // reach the seed folder.
  QTemporaryDir work;
  const QString settingsPath = work.filePath(QStringLiteral("user_settings.json"));
  host::platform::UserSettings settings(QFile::encodeName(settingsPath).toStdString());
  // The fuzzer reads this same key and name. A failed write shows up below, as an empty readAll.
  settings.writeString("Software\\Stickora\\Printing", "ColorProfile", "/usr/share/color/icc/photo.icc");
  // The first failure stops the chain, so later seeds aren't written. The photo_meta text is a
  // literal with positive sizes, as the fuzzer aborts on an entry whose width or height is 0 or
  // less.
  const bool ok =
      writeSeed(out + QStringLiteral("preferences"), 0, preferences(work.filePath(QStringLiteral("preferences.json")))) &&
      writeSeed(out + QStringLiteral("user_settings"), 1, readAll(settingsPath)) &&
      writeSeed(out + QStringLiteral("photo_meta"), 2, R"({"width":4032,"height":3024,"capturedAtMillis":1700000000000})");
  return ok ? 0 : 1;
}
