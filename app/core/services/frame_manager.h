// The frame pictures in use since start-up: one frame file per frame kind, the
// frame colour adjustments and their change counter. Nothing is stored.
#pragma once

#include <QFuture>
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
  // within the same limit, and read whole only when its content changed since
  // the last check). Failures keep the previous file: FileSystemError
  // "Frame file does not exist: <path>" (also for a pipe, a folder or a
  // device), ImageError with problemText, GenericError "Failed to set frame
  // file: <why>".
  QCoro::Task<Result<void>> setFrameFileForType(FrameType type, QString path);

  // Why a frame picture cannot be drawn.
  enum class PictureProblem { None, TooLarge, Unreadable };
  // Decodes the picture at `path` whole, as a print draws it, on a worker and
  // within a time limit; a file that gives no answer in time, and one that is
  // not a plain file (never opened), is Unreadable. A file is read whole once
  // per content: while its size, times, device and inode stay those of the
  // last check that could read it, that check's answer stands. A check of a
  // file already under way is joined. The checks run on a worker of their
  // own, never behind the screen's (checkAsShown).
  QCoro::Task<PictureProblem> checkFramePicture(QString path);
  // What `problem` of the frame picture at `path` is, in the interface's language.
  static QString problemText(PictureProblem problem, const QString& path);
  // The answer of the last check of the frame picture at `path` that ended (at
  // its choice, at Print, or for the screen); none before one did.
  std::optional<PictureProblem> lastProblem(const QString& path) const;
  // Checks the frame picture at `path` for the screen, so that it leaves out a
  // frame the print would: once each time the file is set as a frame file, by
  // whichever kinds share it, on the screen's own worker;
  // framePictureChecked tells when the answer is in.
  void checkAsShown(const QString& path);
  // The times a check read a frame picture whole since start-up.
  int picturesRead() const { return picturesRead_; }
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
  // A check of the frame picture at `path` ended: see lastProblem.
  void framePictureChecked(const QString& path);

 private:
  using Adjustment = std::map<FrameType, double>;
  static void setAll(Adjustment& adjustment, double value);
  static double valueOf(const Adjustment& adjustment, FrameType type);
  void bumpVersion();

  QList<Frame> landscapeFrames_;
  QList<Frame> portraitFrames_;
  std::map<FrameType, QString> frameFiles_;
  std::map<FrameType, int> frameFileRevisions_;
  // What identifies a file's content without reading it: a file written
  // anew or replaced differs in one of these.
  struct Content {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Content&) const = default;
  };
  // What a look at a frame file found.
  struct Look {
    std::optional<Content> content;  // none: not a plain file, or no answer
    PictureProblem problem = PictureProblem::Unreadable;
    bool read = false;  // the picture was decoded whole
  };
  // The content a check last read whole, and what it found.
  struct Checked {
    Content content;
    PictureProblem problem = PictureProblem::Unreadable;
  };
  // A look under way, shared by the checks that join it; the first to see
  // its answer records it.
  struct Flight {
    const FileWorkPool* pool = nullptr;
    QFuture<std::optional<Look>> answer;
    bool recorded = false;
  };
  // On a worker: what `path` is now, read whole unless its content is that
  // of `known`.
  static Look lookAt(const QString& path, std::optional<Checked> known);
  // Looks at `path` on `pool`, or joins a look under way there or, for the
  // screen, anywhere; none when the file gave no answer in time. The answer
  // is recorded once, however many checks joined it.
  QCoro::Task<std::optional<Look>> look(FileWorkPool& pool, QString path);
  void record(const QString& path, const std::optional<Look>& look);
  QCoro::Task<void> checkForScreen(QString path);

  std::map<QString, PictureProblem> lastProblems_;
  std::map<QString, Checked> checked_;                   // by path
  std::map<QString, std::shared_ptr<Flight>> flights_;  // by path
  std::map<QString, int> settings_;                      // by path: the times it was set as a frame file
  std::map<QString, int> shownChecks_;                   // by path: settings_ when the screen last asked
  int picturesRead_ = 0;
  Adjustment brightness_;
  Adjustment saturation_;
  Adjustment temperature_;
  int frameEffectsVersion_ = 0;
  // Prove frame files are pictures, off the UI thread: the checks someone
  // waits for (a choice, Print), and the screen's, which never hold them up.
  std::unique_ptr<FileWorkPool> checks_;
  std::unique_ptr<FileWorkPool> screenChecks_;
};
