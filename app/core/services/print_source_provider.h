// The print engine's print-ready copies of the photo files: optimised sources
// and fast bakes, upright, in a private disk cache, made on worker threads.
//
// Optimised source: long edge at most 2560 px, JPEG at the highest quality of
// 92, 88, ..., 76 that fits 819,200 bytes, kept only when smaller than the
// photo file. Fast bake: the photo decoded straight to a requested long edge,
// JPEG at quality 92. Cache names come from a hash of the photo's path, size
// and modification time, so any path fits the file-name limit and a changed
// photo gets new copies.
// Both copies lay a photo's clear parts onto white: JPEG keeps no alpha.
//
// UI thread only; concurrent requests for one copy share one piece of work.
// Every piece of work on a photo's file (a look at its size and time, a bake,
// an optimisation, a read) runs on one FileWorkPool within the decode limit:
// a file on a mount that stopped answering, or a pipe, is given up without
// holding anyone else's work, and while it stays stuck it is not asked again.
// Background warming bakes 1 copy at a time below 8 processors (2 from 8),
// pausing 150 ms after each; awaited path requests run P - 2 (2..4) at a time.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/result.h"
#include "app/core/services/clock.h"
#include "app/core/services/file_work_pool.h"

class PrintSourceProvider : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultMaxEdge = 2560;
  static constexpr int kOptimizedMaxEdge = 2560;
  static constexpr qint64 kOptimizedTargetBytes = 819200;
  static constexpr int kOptimizedMinQuality = 78;
  static constexpr int kOptimizedMaxQuality = 92;
  static constexpr int kFastBakeQuality = 92;
  static constexpr int kWarmPauseMs = 150;
  static constexpr const char* kCacheFolderName = "stickora_print_src_cache";
  // Raised whenever a copy of the same photo comes out different: copies
  // kept under an earlier revision are made again, not reused. 2: clear
  // parts laid onto white.
  static constexpr int kCopyRevision = 2;

  struct Options {
    // Empty: "stickora_print_src_cache" in the per-user private cache folder.
    QString cacheDir;
    // Logical processors for the concurrency limits; 0 asks the system.
    int processors = 0;
    // How long one print copy may take once its work started.
    std::chrono::milliseconds decodeLimit = FileWorkPool::kDefaultLimit;
  };

  // What asking for a photo's print copy came to.
  enum class CopyOutcome {
    Made,         // the copy is in the cache
    Decodes,      // the photo decodes, but no copy could be kept (no cache folder, a failed write)
    Undecodable,  // missing, unreadable, or not a picture the print decodes
    Unfinished,   // its work did not end within the decode limit
  };
  struct PrintCopy {
    QString path;  // the copy when made, else the photo
    CopyOutcome outcome = CopyOutcome::Undecodable;
  };
  // A finished bake: the copy's bytes (the photo's own when it does not decode).
  struct Baked {
    QByteArray bytes;
    CopyOutcome outcome = CopyOutcome::Undecodable;
  };

  explicit PrintSourceProvider(QObject* parent = nullptr);
  explicit PrintSourceProvider(Options options, QObject* parent = nullptr);
  ~PrintSourceProvider() override;

  // The optimised copy's path, or `path` itself when there is none (missing
  // photo, undecodable, not smaller than the photo, no cache folder).
  QCoro::Task<QString> getOptimizedPath(QString path);
  // The bytes of the file getOptimizedPath names; a read failure is a Failure.
  // Virtual so that tests can stand in for a read that fails.
  virtual QCoro::Task<Result<QByteArray>> getOptimizedBytes(QString path);

  // The fast bake's path when that copy exists and is not empty; file checks only.
  std::optional<QString> peekFastBakePath(const QString& path, int maxEdge) const;
  // The fast bake's JPEG, made when missing. Failure when the photo does not
  // exist or an existing copy cannot be read. A photo that does not decode
  // gives its own bytes (and no copy).
  QCoro::Task<Result<QByteArray>> getFastBakeBytes(QString path, int maxEdge);
  // As peekFastBakePath, the photo's file asked about on a worker of its own
  // (never the print copies' workers): for the window's thread.
  QCoro::Task<std::optional<QString>> findFastBakePath(QString path, int maxEdge);
  // A path to print from: the fast bake's once made, else `path`. A request
  // for a photo already being served joins it, whatever its max edge.
  QCoro::Task<QString> getFastBakePath(QString path, int maxEdge);
  // As getFastBakePath, with what became of the copy. Each photo is decoded
  // once: without a copy to keep, what its decode came to is remembered while
  // the file stays the same. The photo's file is asked about on a worker only,
  // within the decode limit: a share that stopped answering holds no window.
  // Virtual so that tests can stand in for a copy that fails.
  virtual QCoro::Task<PrintCopy> getPrintCopy(QString path, int maxEdge);
  // What a page compositor is to draw the photo from: a file it reads, upright,
  // its clear parts on white. The kept copy (getPrintCopy); else, when none
  // could be kept or its work did not end in time, the copy kept since then or
  // one made now into `folder` (a print's own folder), within the decode limit
  // again. Made with that file, or what prevented it with the photo's path:
  // the photo's own file is never the answer, as the compositors read neither
  // every kind of picture nor a damaged one as the application does. Virtual
  // so that tests can stand in for a photo no copy can be had of.
  virtual QCoro::Task<PrintCopy> getPrintSource(QString path, int maxEdge, QString folder);
  // Photos remembered as undecodable are read again when next asked for: a
  // permission fixed or a stick plugged in again changes neither size nor time.
  void forgetUndecodable();

  // Queues the photos for background fast baking at `maxEdge` pixels on their
  // longest edge. Virtual so that tests can observe the calls.
  virtual void warmFastBake(const QStringList& paths, int maxEdge = kDefaultMaxEdge);

  // The threads the print copies may take now: the pool's own, and one for
  // each worker given up on, at most twice the pool's own.
  int threadLimit() const { return files_.threadLimit(); }
  // How long the work waits on any one file before it is given up.
  std::chrono::milliseconds decodeLimit() const { return files_.limit(); }

  static int fastWarmLimit(int processors);
  static int pathJobLimit(int processors);

  // --- the picture work, on the calling thread --------------------------------

  struct Optimized {
    QByteArray jpeg;
    int quality = 0;
    QSize size;
  };
  // Upright, reduced to `maxEdge` on the long side when larger, encoded at
  // maxQuality and then 4 lower at a time while longer than `targetBytes` and
  // the quality is above `minQuality` (the last step may go below it).
  // Nullopt for bytes that do not decode.
  static std::optional<Optimized> optimizeImage(const QByteArray& bytes, int maxEdge, qint64 targetBytes,
                                                int minQuality, int maxQuality);
  // Upright, decoded straight to `maxEdge` on the long side when larger, JPEG
  // at quality 92; of a picture thinner than 16:1 only the middle at 16:1.
  // Empty for bytes that do not decode.
  static QByteArray fastBake(const QByteArray& bytes, int maxEdge);
  // Whether the fast bake of a photo of this upright size holds the whole
  // picture in its shape (true when the size is unknown).
  static bool fastBakeIsWhole(QSizeF photo);
  // Whether the picture file decodes as fastBake decodes it.
  static bool decodesForPrint(const QString& path, int maxEdge);

 private:
  using Bake = QFuture<std::optional<Baked>>;  // no answer: the photo's file did not answer in time
  // What a request learns of the photo's file before any decode.
  struct Look {
    QString stamp;
    QString copy;  // the fast bake's file when one is kept
  };
  struct PathRequest {
    QString path;
    int maxEdge = 0;
    std::shared_ptr<QPromise<PrintCopy>> done;
  };

  // The cache folder, resolved and created once; empty when unavailable.
  QString cacheDir() const;

  // The bake of the photo as it is now (`stamp`) at `maxEdge`, started
  // unless one is under way.
  Bake startBake(const QString& path, const QString& stamp, int maxEdge);
  QCoro::Task<void> forgetWhenDone(QString key, Bake bake, bool remember);
  // The photo's size and time, and its copy kept earlier, asked on a worker:
  // a share that stopped answering holds a worker, never the window. Requests
  // for one photo at one max edge share the look while it runs.
  QFuture<std::optional<Look>> lookAt(const QString& path, int maxEdge);
  QCoro::Task<Result<QByteArray>> readOnWorker(QString path);
  void pumpPathQueue();
  QCoro::Task<void> runPathJob(PathRequest request);
  void pumpWarmQueue(int maxEdge);
  QCoro::Task<void> runWarmJob(QString path, int maxEdge);

  Options options_;
  int fastWarmLimit_;
  int pathJobLimit_;
  mutable std::optional<QString> cacheDir_;

  // photo path -> pending optimisation: the copy, or empty or nothing when none was kept
  QHash<QString, QFuture<std::optional<QString>>> optimizing_;
  QHash<QString, Bake> baking_;                                 // bake key -> pending fast bake
  QHash<QString, CopyOutcome> known_;  // bake key -> Decodes or Undecodable, for bakes that left no copy
  QHash<QString, std::shared_ptr<QPromise<PrintCopy>>> pathRequests_;  // photo path -> pending request
  QList<PathRequest> pathQueue_;
  int activePathJobs_ = 0;
  QStringList warmQueue_;
  int activeWarmJobs_ = 0;
  // The pause between warm-ups that leaves room for the operator's own work.
  SingleShot warmPause_;

  QHash<QString, QFuture<std::optional<Look>>> looking_;  // photo path and max edge -> pending look
  FileWorkPool files_;
  FileWorkPool looks_;  // findFastBakePath's
};
