// The print panel's settings, margin presets, printer settings and a few
// screen settings in the preferences store, each under a fixed key.
//
// Stateless: every operation looks the store up in the service registry and
// reads or writes at once. Loads never fail (they fall back to defaults);
// saves report a missing store or a refused value as a Failure.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "app/core/models/result.h"
#include "app/features/printing/models/print_preferences.h"
#include "app/features/printing/models/user_margin_preset.h"

class PrintPreferencesService {
 public:
  PrintPreferencesService() = delete;

  static constexpr const char* kPrintPrefsKey = "print_prefs_v2";
  static constexpr const char* kMarginPresetsKey = "user_margin_presets_v1";
  static constexpr const char* kDevModePrefix = "devmode_b64_";
  static constexpr const char* kLastImportDirKey = "last_import_dir";
  static constexpr const char* kLastFrameDirKey = "last_frame_dir";
  static constexpr const char* kHomeGridZoomKey = "home_grid_zoom_v1";
  static constexpr const char* kHomeStartFromZeroKey = "home_start_from_zero_v1";
  static constexpr const char* kStarredStrokeKey = "starred_stroke_value_v1";
  static constexpr const char* kStarredStartFromZeroKey = "starred_start_from_zero_v1";

  // The stored settings; the defaults when nothing is stored or it cannot be
  // read (a record that cannot be read is first kept aside by the store).
  static PrintPreferences load();
  static Result<void> save(const PrintPreferences& prefs);
  // Updates only the printer and the given parts of the last paper in the
  // stored record, keeping every other key.
  static Result<void> saveLastPaperAndPrinter(std::optional<QString> printerName,
                                              std::optional<QString> paperId = std::nullopt,
                                              std::optional<QString> paperName = std::nullopt,
                                              std::optional<int> widthMm = std::nullopt,
                                              std::optional<int> heightMm = std::nullopt);

  // Standard Base64 under "devmode_b64_" + the printer name, exactly as given.
  static Result<void> saveDevModeBytes(const QString& printerName, const QByteArray& bytes);
  static std::optional<QByteArray> loadDevModeBytes(const QString& printerName);

  // Presets that do not parse are left out of the list but kept in the store:
  // every save writes them back after the presets it was given. A stored text
  // that is not a list is kept aside by the store when it is read.
  static QList<UserMarginPreset> loadUserMarginPresets();
  static Result<void> saveUserMarginPresets(const QList<UserMarginPreset>& presets);
  // Appends a preset with a new random UUID; failures of the store included.
  static Result<UserMarginPreset> addUserMarginPreset(const QString& name, double top, double right, double bottom,
                                                      double left);
  static Result<void> deleteUserMarginPreset(const QString& id);

  static Result<void> saveLastImportDir(const QString& folder);
  static std::optional<QString> loadLastImportDir();
  static Result<void> saveLastFrameDir(const QString& folder);
  static std::optional<QString> loadLastFrameDir();

  // Columns of the home screen's photo grid, 2..6 (5 when unset).
  static Result<void> saveHomeGridZoom(int columns);
  static int loadHomeGridZoom();
  // These three ignore every failure.
  static void saveHomeStartFromZero(bool value);
  static bool loadHomeStartFromZero();  // true when unset
  static void saveStarredStroke(double value);
  static double loadStarredStroke();  // 0.0 when unset
  static void saveStarredStartFromZero(bool value);
  static bool loadStarredStartFromZero();  // false when unset
};
