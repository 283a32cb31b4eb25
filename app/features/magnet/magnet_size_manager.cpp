/*
 * Keeps the operator's magnet sizes in memory and mirrors them as JSON texts into the preferences
 * store. init() fills the state from the store; later changes go to memory first, then to the
 * store, then out through changed(), so a listener reads the new state. A store that is missing or
 * refuses a value is logged rather than thrown, and memory keeps the new value. The preview cell
 * aspect is held in memory alone and overrides the current size's proportions until it is cleared
 * or a size is made current.
 */
#include "app/features/magnet/magnet_size_manager.h"

#include <QDateTime>
#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "base/stored_json.h"

namespace {

void logError(const QString& what, const QString& why) {
  AppConsole::print(QStringLiteral("ERROR: MagnetSizeManager - ") + what + QStringLiteral(": ") + why);
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The shortest text that reads back to the same real, always with a fraction:
// 5 -> "5.0", 10.5 -> "10.5".
QString dimensionText(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer has room to spare.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, ec == std::errc() ? end : buf);
  // to_chars writes 5.0 as "5", which needs the fraction added. The "n" in the search keeps "nan"
  // and "inf" as they are, and "e" does the same for exponent forms.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return QString::fromStdString(text);
}

// Reports every failure by throwing, so init() can treat broken JSON, a wrong kind of value and a
// bad field in one catch.
MagnetSizeModel parseSize(const QString& jsonText) {
  const auto parsed = base::storedjson::parse(jsonText.toStdString());
  if (parsed.is_discarded()) throw std::runtime_error("not JSON: " + jsonText.left(80).toStdString());
  if (!parsed.is_object()) throw std::runtime_error("not a JSON object");
  return MagnetSizeModel::fromJson(parsed);
}

QString jsonText(const MagnetSizeModel& size) { return QString::fromStdString(size.toJson().dump()); }

}  // namespace

// Starting from the default size makes currentSize() usable before init() has run and when loading
// fails.
MagnetSizeManager::MagnetSizeManager(QObject* parent)
    : QObject(parent), current_(PredefinedMagnetSizes::defaultSize()) {}

PreferencesStore* MagnetSizeManager::store() const { return ServiceLocator::tryGet<PreferencesStore>(); }

// Meant to run once: the custom entries are appended to custom_ without clearing it, so a second
// call would list them twice.
void MagnetSizeManager::init() {
  PreferencesStore* prefs = store();
  if (!prefs) {
    logError(QStringLiteral("Failed to load preferences"), QStringLiteral("preferences store unavailable"));
    return;
  }
  const QString currentKey = QString::fromLatin1(kCurrentSizeKey);
  if (prefs->contains(currentKey)) {
    try {
      const auto text = prefs->getString(currentKey);
      if (!text) throw std::runtime_error("the stored value is not a text");
      // Parsed into a local so that current_ still holds its earlier value when the parsing or the
      // check below throws.
      const MagnetSizeModel stored = parseSize(*text);
      // Every cell and page is divided by these sides.
      if (!(stored.widthCm > 0 && stored.heightCm > 0 && std::isfinite(stored.widthCm) && std::isfinite(stored.heightCm)))
        throw std::runtime_error("the stored size has a side that is not a positive number");
      current_ = stored;
    } catch (const std::exception& e) {
      logError(QStringLiteral("Failed to load preferences"), errorText(e));
      // The next choice of a size writes over it.
      prefs->keepAside(currentKey);
    }
  }

  const QString customKey = QString::fromLatin1(kCustomSizesKey);
  if (!prefs->contains(customKey)) return;
  const auto entries = prefs->getStringList(customKey);
  if (!entries) {
    logError(QStringLiteral("Failed to load preferences"), QStringLiteral("the custom sizes are not a list of texts"));
    return;
  }
  for (const QString& entry : *entries) {
    try {
      custom_.append(parseSize(entry));
    } catch (const std::exception& e) {
      // Held as raw text. The next storeCustomSizes() writes it after the readable sizes, so its
      // place in the stored list may change but not its content.
      unreadableCustomEntries_.append(entry);
      logError(QStringLiteral("Failed to load preferences"), errorText(e));
    }
  }
}

QList<MagnetSizeModel> MagnetSizeManager::availableSizes() const { return PredefinedMagnetSizes::all() + custom_; }

bool MagnetSizeManager::isPredefinedSize(const MagnetSizeModel& size) const {
  return PredefinedMagnetSizes::containsId(size.id);
}

void MagnetSizeManager::setCurrentSize(const MagnetSizeModel& size) {
  current_ = size;
  // effectiveAspectForImage() prefers the override to current_, so leaving it set would hide the
  // new size's proportions.
  previewCellAspect_.reset();
  PreferencesStore* prefs = store();
  if (!prefs) {
    logError(QStringLiteral("Failed to save current size"), QStringLiteral("preferences store unavailable"));
    return;
  }
  if (!prefs->setString(QString::fromLatin1(kCurrentSizeKey), jsonText(size))) {
    logError(QStringLiteral("Failed to save current size"), QStringLiteral("the preferences store refused the value"));
    return;
  }
  emit changed();
}

// Only builds the value; addCustomSize() is what lists and stores it.
MagnetSizeModel MagnetSizeManager::createCustomSize(const QString& name, double widthCm, double heightCm) {
  // Written so that a side that is not a number fails the first check.
  if (!(widthCm > 0) || !(heightCm > 0))
    throw std::invalid_argument(loc::tr("מידות המגנט חייבות להיות חיוביות").toStdString());
  if (widthCm > 50 || heightCm > 50)
    throw std::invalid_argument(loc::tr("מידות המגנט גדולות מדי (מקסימום 50 ס\"מ)").toStdString());
  // Both limits are inclusive: 1 and 50 pass, while 0.5 passes the first check and fails here.
  if (widthCm < 1 || heightCm < 1)
    throw std::invalid_argument(loc::tr("מידות המגנט קטנות מדי (מינימום 1 ס\"מ)").toStdString());
  // A 5 by 10.5 size gets "custom_5.0_10.5_" followed by the current milliseconds, which tell
  // apart equal sides created at different times.
  const QString id = QStringLiteral("custom_") + dimensionText(widthCm) + QLatin1Char('_') + dimensionText(heightCm) +
                     QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch());
  return {id, name, widthCm, heightCm, true};
}

// A duplicate returns without storing or notifying. Otherwise changed() is emitted even if the
// store refuses the list, unlike in setCurrentSize().
void MagnetSizeManager::addCustomSize(const MagnetSizeModel& size) {
  try {
    for (const auto& existing : custom_) {
      // Width is compared with width, so 5x10 and 10x5 count as different sizes. Names and the
      // built-in table play no part.
      if (std::abs(existing.widthCm - size.widthCm) < 0.01 && std::abs(existing.heightCm - size.heightCm) < 0.01)
        return;
    }
    custom_.append(size);
    storeCustomSizes();
    emit changed();
  } catch (const std::exception& e) {
    logError(QStringLiteral("Failed to add custom size"), errorText(e));
  }
}

void MagnetSizeManager::removeCustomSize(const QString& id) {
  try {
    custom_.removeIf([&](const MagnetSizeModel& s) { return s.id == id; });
    storeCustomSizes();
    // The list is already stored here, so listeners told by setCurrentSize() no longer find the
    // removed size. Removing the current size can therefore emit changed() twice.
    if (current_.id == id) setCurrentSize(PredefinedMagnetSizes::defaultSize());
    AppConsole::print(QStringLiteral("DEBUG: MagnetSizeManager - Removed custom size with ID: ") + id);
    emit changed();
  } catch (const std::exception& e) {
    logError(QStringLiteral("Failed to remove custom size"), errorText(e));
  }
}

// Rewrites the whole list each time. Failures end in the log, so callers carry on as if it had
// been stored.
void MagnetSizeManager::storeCustomSizes() {
  PreferencesStore* prefs = store();
  if (!prefs) {
    logError(QStringLiteral("Failed to save custom sizes"), QStringLiteral("preferences store unavailable"));
    return;
  }
  QStringList entries;
  for (const auto& size : custom_) entries.append(jsonText(size));
  entries += unreadableCustomEntries_;
  if (!prefs->setStringList(QString::fromLatin1(kCustomSizesKey), entries))
    logError(QStringLiteral("Failed to save custom sizes"), QStringLiteral("the preferences store refused the value"));
}

void MagnetSizeManager::setPreviewCellAspect(std::optional<double> aspect) {
  if (aspect && !(std::isfinite(*aspect) && *aspect > 0)) aspect.reset();  // NaN and values <= 0 clear it
  if (!aspect && !previewCellAspect_) return;
  // Measured against the value kept, so small steps add up: from 1.5, 1.5006 is ignored but 1.5012
  // is taken.
  if (aspect && previewCellAspect_ && std::abs(*aspect - *previewCellAspect_) < 0.001) return;
  previewCellAspect_ = aspect;
  emit changed();
}

// Without an override, 7.5x10 gives 10 / 7.5 = 1.333 for a landscape photo and 0.75 for a portrait
// one. The division relies on a height above zero.
double MagnetSizeManager::effectiveAspectForImage(bool isLandscape) const {
  if (!previewCellAspect_) {
    const MagnetSizeModel turned = current_.getForImageOrientation(isLandscape);
    return turned.widthCm / turned.heightCm;
  }
  const double a = *previewCellAspect_;
  if (std::abs(a - 1) < 0.02) return a;  // a nearly square page cell is not turned
  // An override that already lies the photo's way is returned as it is, otherwise inverted: 1.5
  // stays for landscape and becomes 0.667 for portrait.
  return isLandscape == (a > 1) ? a : 1 / a;
}
