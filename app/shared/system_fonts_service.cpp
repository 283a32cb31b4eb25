/*
 * Finds font files in a list of folders, names each family after its file, and registers a font
 * with Qt when it is first asked for. The folder walk and the file reads run on a small thread
 * pool, and the coroutines awaiting them then fill the tables and do the registration. Enumeration
 * has to come first: until it has been called no path is known, and a load answers false. Later
 * callers share the one scan, and calls for the same family share a load in progress.
 */
#include "app/shared/system_fonts_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPromise>
#include <QRawFont>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <system_error>

#include "app/core/services/app_console.h"
#include "app/core/services/file_bytes.h"

namespace {

QString fromNative(const std::filesystem::path& path) { return QFile::decodeName(path.native().c_str()); }

bool isFontFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("ttf") || suffix == QLatin1String("otf");
}

}  // namespace

SystemFontsService::SystemFontsService(QStringList directories, FileReader reader, QObject* parent)
    : QObject(parent), directories_(std::move(directories)), reader_(reader ? std::move(reader) : &readFileBytes) {
  pool_.setObjectName(QStringLiteral("system_fonts"));
  pool_.setMaxThreadCount(2);
}

// Blocks until the pool's jobs have ended, so a slow scan or read delays destruction.
SystemFontsService::~SystemFontsService() { pool_.waitForDone(); }

QStringList SystemFontsService::defaultFontDirectories() {
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share/:/usr/share/");
  QStringList directories;
  for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    directories.append(QDir(dir).filePath(QStringLiteral("fonts")));
  // Last in order, so a system font keeps a name that a user's file also gives.
  directories.append(QStandardPaths::writableLocation(QStandardPaths::FontsLocation));
  return directories;
}

QString SystemFontsService::familyNameFromPath(const QString& path) {
  // Only the last suffix goes: "Noto.Sans_Mono.ttf" gives "Noto.Sans Mono". A name made of
  // separators alone, such as "_-.otf", comes out empty and is left out of the scan.
  QString name = QFileInfo(path).completeBaseName();
  name.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
  return name.simplified();
}

// Runs on a pool thread, so it is static and hands back its findings instead of touching the
// object.
SystemFontsService::Scan SystemFontsService::scanFolders(const QStringList& directories) {
  namespace fs = std::filesystem;
  Scan scan;
  QSet<QString> recorded;
  for (const QString& directory : directories) {
    const fs::path root(QFile::encodeName(directory).toStdString());
    std::error_code ec;
    if (directory.isEmpty() || !fs::is_directory(root, ec)) continue;
    QStringList files;
    // Links are neither followed nor taken as fonts.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const fs::file_status status = it->symlink_status(ec);
      if (ec) break;
      const QString path = fromNative(it->path());
      if (fs::is_regular_file(status) && isFontFile(path)) files.append(path);
    }
    // Listing order depends on the file system; sorted, the same folder gives the same names.
    files.sort();
    for (const QString& path : files) {
      const QString name = familyNameFromPath(path);
      // "Open-Sans.ttf" and "Open_Sans.otf" both give "Open Sans"; the first in sorted order is
      // kept. The comparison minds case, so "Arial" and "arial" are two families.
      if (name.isEmpty() || recorded.contains(name)) continue;
      recorded.insert(name);
      scan.families.append({name, path});
    }
    // Files found before the error are already recorded above; the folders after this one are not
    // visited.
    if (ec) {
      scan.error = directory + QStringLiteral(": ") + QString::fromStdString(ec.message());
      break;
    }
  }
  return scan;
}

QCoro::Task<void> SystemFontsService::waitForScan() {
  if (!enumerated_ || scanApplied_) co_return;
  QFuture<Scan> running = scan_;
  const Scan scan = co_await running;
  // Several callers may wait on the same future. The first to resume applies the result; a second
  // application would append every family again.
  if (!scanApplied_) applyScan(scan);
}

void SystemFontsService::applyScan(const Scan& scan) {
  scanApplied_ = true;
  for (const auto& [name, path] : scan.families) {
    fontPaths_.insert(name, path);
    sortedFamilies_.append(name);
  }
  std::stable_sort(sortedFamilies_.begin(), sortedFamilies_.end(),
                   [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
  if (!scan.error.isEmpty()) AppConsole::print(QStringLiteral("SystemFontsService: enumeration failed: ") + scan.error);
}

QCoro::Task<QStringList> SystemFontsService::enumerateSystemFonts(QStringList exclude) {
  if (!enumerated_) {
    // Set before the first suspension, so a call arriving during the scan joins it.
    enumerated_ = true;
    scan_ = QtConcurrent::run(&pool_, &SystemFontsService::scanFolders, directories_);
  }
  co_await waitForScan();
  QSet<QString> excluded;
  for (const QString& name : exclude) excluded.insert(name.toLower());
  QStringList families;
  for (const QString& name : sortedFamilies_)
    if (!excluded.contains(name.toLower())) families.append(name);
  co_return families;
}

QStringList SystemFontsService::availableFamilies() const { return sortedFamilies_; }

std::optional<QFont> SystemFontsService::loadedFace(const QString& family) const {
  auto it = loadedFaces_.find(family);
  if (it == loadedFaces_.end()) return std::nullopt;
  return it.value();
}

QCoro::Task<bool> SystemFontsService::ensureLoaded(QString family) {
  co_await waitForScan();
  if (loadedFaces_.contains(family)) co_return true;
  const QString path = fontPaths_.value(family);
  if (path.isEmpty()) co_return false;
  if (auto pending = loading_.find(family); pending != loading_.end()) {
    // A copy, because the call doing the load removes the table's entry before it finishes the
    // promise.
    QFuture<bool> shared = pending.value();
    co_return co_await shared;
  }
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  // Nothing suspends between the lookup above and this insert, so two calls cannot both start
  // reading one family.
  loading_.insert(family, promise->future());
  QFuture<Result<QByteArray>> reading = QtConcurrent::run(&pool_, reader_, path);
  const Result<QByteArray> bytes = co_await reading;
  const bool loaded = registerFile(family, path, bytes);
  // By now a success is in loadedFaces_, so later calls find it there; after a failure the cleared
  // entry lets the next call try again.
  loading_.remove(family);
  promise->addResult(loaded);
  promise->finish();
  co_return loaded;
}

bool SystemFontsService::registerFile(const QString& family, const QString& path, const Result<QByteArray>& bytes) {
  QString error;
  if (bytes.isFailure()) {
    error = bytes.error()->message;
  } else {
    const int id = QFontDatabase::addApplicationFontFromData(bytes.value());
    // A negative id means Qt refused the data.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // Qt names the face after the file's own family, not ours: draw by what it reports.
    const QRawFont raw(bytes.value(), 12);
    if (!families.isEmpty() && raw.isValid()) {
      QFont face(families.first());
      face.setWeight(QFont::Weight(raw.weight()));
      face.setItalic(raw.style() != QFont::StyleNormal);
      loadedFaces_.insert(family, face);
      return true;
    }
    // Undoes a registration whose face could not be used, so that repeated attempts do not pile
    // up.
    if (id >= 0) QFontDatabase::removeApplicationFont(id);
    error = QStringLiteral("not a usable font file");
  }
  AppConsole::print(QStringLiteral("SystemFontsService: failed to load \"") + family + QStringLiteral("\" from ") + path +
                    QStringLiteral(": ") + error);
  return false;
}
