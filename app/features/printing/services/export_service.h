// Writes every copy of every photo as a finished magnet picture: one JPEG per
// copy at the current magnet size and a given resolution, composed like the
// print's cells (framing with the straighten angle, effects, style, border,
// frame picture with its colour adjustment).
#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"
#include "app/core/models/result.h"
#include "app/core/services/file_work_pool.h"
#include "app/features/effects/models/style_preset.h"
#include "app/features/effects/rendering/print_canvas_composer.h"
#include "app/features/printing/services/print_cell_renderer.h"
#include "base/whole_file.h"

struct MagnetSizeModel;

// What an export wrote and what it had to leave out.
struct ExportOutcome {
  QStringList written;      // the pictures written, in order
  QStringList unreadable;   // photos left out: their files cannot be read or decoded
  QStringList tooLarge;     // photos left out: no decode could hold them, even alone
  QStringList unwritten;         // pictures that could not be written
  QStringList unwrittenReasons;  // why each of them was not, in the interface's language
  // Frame files drawn on no picture, as the print leaves them out: the photos
  // are written without them.
  QStringList framesTooLarge;
  QStringList framesUnreadable;  // also those that gave no answer in time
  bool cancelled = false;        // it ended at the operator's word, before its end
  // The folder itself refused a write (read only, full, gone): the export
  // ended there, and why, in the interface's language. The picture refused
  // and those after it are not written, nor named in `unwritten`.
  std::optional<QString> folderRefused;
};

// Follows an export while it runs; both are called on the UI thread.
struct ExportWatch {
  // What the export did so far, after each picture written or left out.
  std::function<void(const ExportOutcome&)> onProgress;
  // Asked before each step: true ends the export there, keeping what was written.
  std::function<bool()> isCancelled;
};

class ExportService : public QObject {
  Q_OBJECT
 public:
  // The style-transfer step: the photo's bytes in `preset` at print size, or
  // none. By default the registered AdvancedEffectsService; tests replace it.
  using StyleStep = PrintCellRenderer::StyleStep;
  // Writes one picture, runs on a worker: writePicture by default; tests
  // replace it to see the writes, or to be refused as a full disk refuses.
  using PictureWriter = std::function<bool(const QString& path, const QByteArray& bytes, base::FileWriteError* error)>;

  // `fileLimit`: how long a photo, a frame or the folder may take to answer
  // one read or write.
  explicit ExportService(std::chrono::milliseconds fileLimit = FileWorkPool::kDefaultLimit, QObject* parent = nullptr);
  ~ExportService() override;

  void setStyleStep(StyleStep step) { styleStep_ = std::move(step); }
  void setPictureWriter(PictureWriter writer) { pictureWriter_ = std::move(writer); }

  // Replaces a file of that name; never leaves a half-written picture. The
  // system's own answer is kept in *error.
  static bool writePicture(const QString& path, const QByteArray& bytes, base::FileWriteError* error);
  // Whether a failed write was refused by the folder itself, so that every
  // later picture would be too: no permission, a read-only or full file
  // system, the folder gone. A refusal of one file (a folder of its name, a
  // picture over the size one file may have) is not.
  static bool folderRefuses(const base::FileWriteError& error);

  // Creates `folder` (with its parents) and writes the copies one after the
  // other, in list order. A photo that cannot be read, decoded or held in
  // memory, or gives no answer in time, is left out and a picture that cannot
  // be written (or whose folder gives no answer) is skipped; the others are
  // written all the same, and the outcome names both. A write the folder
  // itself refuses ends the export there (folderRefused). A frame the print would
  // leave out (FrameManager's check) is left out of every picture and named.
  // Every file is asked on workers within the limit. Failure (a PrintError
  // "EXPORT_ERROR" with the translated message and the reason) only when
  // nothing could be tried: a resolution or size out of range, or a folder
  // that cannot be made.
  QCoro::Task<Result<ExportOutcome>> exportImages(int dpi, QList<ImageItem> images, int jpegQuality, QString folder,
                                                  ExportWatch watch = {});

  // The longest file name most Linux file systems take, in bytes.
  static constexpr int kDefaultNameMax = 255;
  // The longest name FAT and exFAT take, in characters (UTF-16 units). They
  // report 1530 bytes (six for each of them) as their limit.
  static constexpr int kMaxNameCharacters = 255;

  // The longest name a picture may have in a folder whose file system reports
  // `reportedNameMax` bytes (0 or less: unknown).
  struct NameLimit {
    int bytes = kDefaultNameMax;
    int characters = kMaxNameCharacters;
  };
  static NameLimit nameLimitFor(long reportedNameMax);

  // widthCm and heightCm at `dpi`, rounded half away from zero.
  static QSize pictureSize(const MagnetSizeModel& magnet, int dpi);
  // "<base>_<W>x<H>_<dpi>dpi_<index, at least 3 digits>.jpg", its base cut
  // short (whole characters from its start kept) so that the name takes at
  // most `limit.bytes` bytes in UTF-8 and `limit.characters` characters.
  static QString fileName(const ImageItem& photo, QSize size, int dpi, int index, NameLimit limit);
  static QString fileName(const ImageItem& photo, QSize size, int dpi, int index);
  // The photo's name (or its path's last part) without folder and extension,
  // every character other than ASCII letters, digits, "_", "-", ".", space and
  // Hebrew (U+0590..U+05FF) replaced by "_"; "image" when nothing is left.
  static QString safeBaseName(const ImageItem& photo);

 private:
  PrintCanvasComposer composer_{1};
  // Folder creation, reading photos and frames, writing pictures: a share
  // that stops answering holds none of them past the limit, nor the closing.
  std::unique_ptr<FileWorkPool> files_;
  StyleStep styleStep_;
  PictureWriter pictureWriter_ = &ExportService::writePicture;
};
