// The frame pictures in use since start-up: one frame file per frame kind, the
// frame colour adjustments and their change counter. Nothing is stored.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/frame.h"
#include "app/core/models/frame_type.h"
#include "app/core/models/image_orientation.h"
#include "app/core/models/result.h"

class FileWorkPool;

class FrameManager : public QObject {
  Q_OBJECT
 public:
  explicit FrameManager(QObject* parent = nullptr);
  ~FrameManager() override;

  // Frame records by orientation, from which a photo without a frame kind may
  // get an applied frame. Nothing fills them yet.
  const QList<Frame>& landscapeFrames() const { return landscapeFrames_; }
  const QList<Frame>& portraitFrames() const { return portraitFrames_; }

  bool hasFrameFileForType(FrameType type) const;
  std::optional<QString> getFrameFileForType(FrameType type) const;
  // In the order portrait, landscape, polaroid, strips.
  QList<FrameType> getFrameTypesWithFiles() const;

  // Makes `path` the frame file of `type` once it proved to be a picture that
  // a print can draw (as checkFramePicture, the file asked on the same worker
  // within the same limit). Failures keep the previous file: FileSystemError
  // "Frame file does not exist: <path>" (also for a pipe, a folder or a
  // device), ImageError with problemText, GenericError "Failed to set frame
  // file: <why>".
  QCoro::Task<Result<void>> setFrameFileForType(FrameType type, QString path);

  // Why a frame picture cannot be drawn.
  enum class PictureProblem { None, TooLarge, Unreadable };
  // Decodes the picture at `path` whole, as a print draws it, on a worker and
  // within a time limit; a file that gives no answer in time, and one that is
  // not a plain file (never opened), is Unreadable.
  QCoro::Task<PictureProblem> checkFramePicture(QString path);
  // What `problem` of the frame picture at `path` is, in the interface's language.
  static QString problemText(PictureProblem problem, const QString& path);
  void removeFrameFileForType(FrameType type);
  // Raised each time a frame file is set, also to the same path again (the
  // file may have been replaced on disk): what was decoded before is stale.
  int frameFileRevision(FrameType type) const;

  // The first frame of the list for the orientation, if any.
  std::optional<Frame> getMatchingFrame(ImageOrientation orientation) const;

  // Clamp to -1..1, set for all four kinds, then raise frameEffectsVersion
  // (also when the value did not change).
  void setAllFramesBrightness(double value);
  void setAllFramesSaturation(double value);
  void setAllFramesTemperature(double value);
  // 0 for None.
  double getFrameBrightness(FrameType type) const;
  double getFrameSaturation(FrameType type) const;
  double getFrameTemperature(FrameType type) const;
  // All adjustments back to 0, then one raise of frameEffectsVersion.
  void resetAllFrameEffects();

  int frameEffectsVersion() const { return frameEffectsVersion_; }

 signals:
  // Every change of the frame colour adjustments, with the new counter.
  void frameEffectsVersionChanged(int version);
  // A frame file was set or removed.
  void frameFilesChanged();

 private:
  using Adjustment = std::map<FrameType, double>;
  static void setAll(Adjustment& adjustment, double value);
  static double valueOf(const Adjustment& adjustment, FrameType type);
  void bumpVersion();

  QList<Frame> landscapeFrames_;
  QList<Frame> portraitFrames_;
  std::map<FrameType, QString> frameFiles_;
  std::map<FrameType, int> frameFileRevisions_;
  Adjustment brightness_;
  Adjustment saturation_;
  Adjustment temperature_;
  int frameEffectsVersion_ = 0;
  std::unique_ptr<FileWorkPool> decoder_;  // proves frame files are pictures, off the UI thread
};
