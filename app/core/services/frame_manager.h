// The frame pictures in use since start-up: one frame file per frame kind, the
// frame colour adjustments and their change counter. Nothing is stored.
#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/frame.h"
#include "app/core/models/frame_type.h"
#include "app/core/models/image_orientation.h"
#include "app/core/models/result.h"
#include "app/core/services/file_work_pool.h"

class FrameManager : public QObject {
  Q_OBJECT
 public:
  // `limit`: how long a check waits for a frame file's answer.
  explicit FrameManager(QObject* parent = nullptr,
                        std::chrono::milliseconds limit = FileWorkPool::kDefaultLimit);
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
  // The copy in the private working folder, one per content, that the checks
  // leave of a frame picture they found drawable. A print, its preparation,
  // the export and the page compositor read the frame from it alone: the
  // operator's file may sit on a share that stops answering, and only the
  // check asks it, within its limit. None when the last check of `path` that
  // ended found it not drawable or got no answer, and before one ended.
  std::optional<QString> drawableCopy(const QString& path) const;
  // drawableCopy of the frame file of `type`.
  std::optional<QString> drawableCopyForType(FrameType type) const;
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
    QString copy;       // its drawable copy, when problem is None
  };
  // The content a check last read whole, and what it found.
  struct Checked {
    Content content;
    PictureProblem problem = PictureProblem::Unreadable;
    QString copy;
  };
  // A look under way, shared by the checks that join it; the first to see
  // its answer records it.
  struct Flight {
    const FileWorkPool* pool = nullptr;
    // Set once the pool gave up on the look: a worker the file lets go
    // later reads nothing more of it.
    std::shared_ptr<std::atomic_bool> givenUp = std::make_shared<std::atomic_bool>(false);
    QFuture<std::optional<Look>> answer;
    bool recorded = false;
  };
  // On a worker: what `path` is now, read whole unless its content is that
  // of `known` and its copy is still there. A drawable picture is copied
  // into `copies` from the bytes read, so the file is asked only once.
  static Look lookAt(const QString& path, std::optional<Checked> known, const QString& copies,
                     const std::atomic_bool& givenUp);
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
