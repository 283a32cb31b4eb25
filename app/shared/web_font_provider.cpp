/*
 * Keeps a fixed table of font families and derives from it the menu names, the file paths and the
 * registration with Qt's font database. A family's files are read and registered when
 * ensureRegistered first meets it, and the outcome is kept in this provider, failures included.
 * The static lists touch no files, so they can be used without registering anything.
 */
#include "app/shared/web_font_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <array>

#include "app/core/services/app_console.h"
#include "app/core/services/file_bytes.h"

namespace {

// How scripts/fetch_fonts.sh lays out each family: <folder>/<prefix>_<variant>.ttf.
struct BundledFamily {
  const char* name;
  const char* folder;
  const char* prefix;
  // The two flags choose the variants that filesOf lists, so a flag set without its files on disk
  // brings console lines about missing files.
  bool bold;     // 700Bold ships
  bool italic;   // 400Regular_Italic and 700Bold_Italic ship
};

// The order here is the order families() returns. The array size is written out, so a new family
// needs the 16 raised as well.
constexpr std::array<BundledFamily, 16> kFamilies{{
    {"Assistant", "assistant", "Assistant", true, false},
    {"Rubik", "rubik", "Rubik", true, true},
    {"Heebo", "heebo", "Heebo", true, false},
    {"Varela Round", "varela-round", "VarelaRound", false, false},
    {"Suez One", "suez-one", "SuezOne", false, false},
    {"Amatic SC", "amatic-sc", "AmaticSC", true, false},
    {"Open Sans", "open-sans", "OpenSans", true, true},
    {"Roboto", "roboto", "Roboto", true, true},
    {"Lato", "lato", "Lato", true, true},
    {"Poppins", "poppins", "Poppins", true, true},
    {"Montserrat", "montserrat", "Montserrat", true, true},
    {"Playfair Display", "playfair-display", "PlayfairDisplay", true, true},
    {"Caveat", "caveat", "Caveat", true, false},
    {"Dancing Script", "dancing-script", "DancingScript", true, false},
    {"Pacifico", "pacifico", "Pacifico", false, false},
    {"Lobster", "lobster", "Lobster", false, false},
}};

// The family's files, relative to the fonts folder, the regular face first.
QStringList filesOf(const BundledFamily& family) {
  // The regular face must stay first, because ensureRegistered judges the family by the first
  // file. Rubik, with both flags, yields four files; Heebo two; Lobster just rubik's first kind,
  // lobster/Lobster_400Regular.ttf.
  QStringList variants{QStringLiteral("400Regular")};
  if (family.bold) variants.append(QStringLiteral("700Bold"));
  if (family.italic) variants.append({QStringLiteral("400Regular_Italic"), QStringLiteral("700Bold_Italic")});
  QStringList files;
  for (const QString& variant : variants)
    files.append(QLatin1String(family.folder) + QLatin1Char('/') + QLatin1String(family.prefix) + QLatin1Char('_') +
                 variant + QStringLiteral(".ttf"));
  return files;
}

const BundledFamily* find(const QString& name) {
  for (const BundledFamily& family : kFamilies)
    if (name == QLatin1String(family.name)) return &family;
  return nullptr;
}

// Registers one file; false (with its console line) when it is missing or not a font.
bool registerFile(const QString& path) {
  if (!QFile::exists(path)) {
    AppConsole::print(QStringLiteral("WebFontProvider: missing font file ") + path);
    return false;
  }
  const Result<QByteArray> bytes = readFileBytes(path);
  // Qt returns an id of 0 or more for a font it accepted and -1 for data it could not load.
  if (bytes.isSuccess() && QFontDatabase::addApplicationFontFromData(bytes.value()) >= 0) return true;
  AppConsole::print(QStringLiteral("WebFontProvider: cannot register font file ") + path);
  return false;
}

}  // namespace

WebFontProvider::WebFontProvider(QString fontsFolder) : folder_(std::move(fontsFolder)) {}

QString WebFontProvider::defaultFontsFolder() {
  // Needs the application object to exist, since Qt takes the folder from it.
  return QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/fonts");
}

const QStringList& WebFontProvider::families() {
  // Built once on the first call, so the returned reference stays valid for the rest of the run.
  static const QStringList names = [] {
    QStringList list;
    for (const BundledFamily& family : kFamilies) list.append(QLatin1String(family.name));
    return list;
  }();
  return names;
}

// Also feeds the start-up check for missing program files; the present table gives 42 paths: 16
// regular, 12 bold and 14 italic.
QStringList WebFontProvider::bundledFiles() {
  QStringList files;
  for (const BundledFamily& family : kFamilies) files += filesOf(family);
  return files;
}

bool WebFontProvider::isWebFamily(const QString& name) { return find(name) != nullptr; }

bool WebFontProvider::ensureRegistered(const QString& family) {
  // A stored false is returned too: a family whose regular face failed is not tried again by this
  // provider, even if the file appears later.
  if (auto it = registered_.find(family); it != registered_.end()) return it.value();
  const BundledFamily* bundled = find(family);
  // An unknown name is not stored, so the cache holds names from the table alone.
  if (!bundled) return false;
  const QStringList files = filesOf(*bundled);
  const QDir dir(folder_);
  bool regular = false;
  for (const QString& file : files) {
    const bool ok = registerFile(dir.filePath(file));
    // The loop goes on after a failure, so a missing bold face costs the family that face but not
    // its success.
    if (file == files.first()) regular = ok;
  }
  registered_.insert(family, regular);
  return regular;
}
