// The texts that name print jobs and the print caches' files: the job key,
// the frame-bake, pre-render and page hashes, and their number formats.
//
// Every name covers what changes the file it names, including the size and
// modification time of the files it is made from, so a photo or frame edited
// on disk is never served from an old cached file.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "app/core/models/frame_type.h"
#include "app/core/models/image_item.h"
#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/models/style_preset.h"
#include "app/features/magnet/magnet_size_model.h"
#include "app/features/printing/domain/cell_effect_map.h"
#include "app/features/printing/domain/print_page_geometry.h"
#include "app/features/printing/models/background_print_settings.h"

// A file's size and modification time; both 0 when it cannot be read.
struct FileStamp {
  qint64 size = 0;
  qint64 mtimeMs = 0;

  bool operator==(const FileStamp&) const = default;
  // "<size>:<mtime>"
  QString text() const;
};

// Stamps by file path; a path not in it reads as the empty stamp.
using FileStamps = QHash<QString, FileStamp>;

// What the job key reads of one photo besides the photo itself.
struct JobKeyPhoto {
  ImageItem photo;
  FileStamp photoStamp;
  ImageEffectsModel effects;
  StylePreset preset = StylePreset::none;
  // The frame colour adjustments of the photo's frame kind, and its frame file.
  double frameBrightness = 0;
  double frameSaturation = 0;
  double frameTemperature = 0;
  QString frameFile;
  FileStamp frameStamp;
};

struct PreRenderInputs {
  ImageItem photo;
  FileStamp photoStamp;
  QString framePath;  // the cell's frame file, "" for none
  FileStamp frameStamp;
  int cellWidth = 0;  // the effective cell
  int cellHeight = 0;
  bool turned = false;
  int jpegQuality = 95;
  StylePreset preset = StylePreset::none;
  ImageEffectsModel effects;
};

// One cell of a page as the page hash sees it: what it shows, not which
// file draws it, so a page drawn from a photo's print copy in one print and
// from the photo itself in the next is the same cached page.
struct PageHashCell {
  QString content;  // photoContent() or preRenderContent()
  QString frame;    // "" for none
  FileStamp frameStamp;
  CellEffectMap effects;
};

class PrintCacheKeys {
 public:
  PrintCacheKeys() = delete;

  // FNV-1a 64 over the UTF-16 code units, top bit cleared, lower-case hex
  // without leading zeros: "abc" gives 671fa2190541574b.
  static QString fnv1aHex(QStringView text);

  // Fixed-point with `places` decimals, independent of the locale; "NaN",
  // "Infinity" and "-Infinity" for values that are not finite.
  static QString fixed(double value, int places);
  // The shortest text that reads back as the same real, ".0" added to whole
  // numbers: 0.5 gives "0.5", 1 gives "1.0".
  static QString shortestReal(double value);

  // "name=value," (3 decimals) for each effect, in effect order, whose value
  // differs from its default by more than 0.001.
  static QString effectsText(const ImageEffectsModel& effects);

  // The text the job key is the hash of: per photo with copies its identity,
  // file, copies, framing, frame kind with its colour adjustments and frame
  // file, effects and style, and the on-screen cell its framing and effects
  // were set in when it has any; then grid, margins, resolution, quality, cut
  // grid (shown, width, colour), paper and magnet size. Not the gamma factor,
  // which does not change the pages.
  static QString jobKeyText(const QList<JobKeyPhoto>& photos, const BackgroundPrintSettings& settings,
                            const std::optional<MagnetSizeModel>& magnet);
  // The SHA-256 of the text in lower-case hex.
  static QString jobKey(const QString& keyText);

  // "fb_" names: frame kind, the three adjustments (4 decimals), the frame
  // file's modification time and path.
  static QString frameBakeKeyText(FrameType type, double brightness, double saturation, double temperature,
                                  qint64 frameMtimeMs, const QString& framePath);

  static QString preRenderHashText(const PreRenderInputs& inputs);

  // A cell drawn from the photo (its file or any print copy of it).
  static QString photoContent(const QString& photoPath, const FileStamp& photoStamp);
  // A cell drawn from its pre-render, wherever that file was written.
  static QString preRenderContent(const PreRenderInputs& inputs);

  // The part of every page hash that one print shares.
  static QString pageDescriptor(const PageGeometry& geometry, int rows, int columns, int dpi, int jpegQuality,
                                bool showCutGrid, double cutGridWidthMm, const QString& cutGridColor);
  // fnv1aHex of the descriptor and the page's cells in order.
  static QString pageHash(const QString& descriptor, const std::vector<PageHashCell>& cells);
};
