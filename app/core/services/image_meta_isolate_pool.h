// The picture metadata workers: a small pool of worker threads of its own that
// run imageMetaWorkerFromPath jobs first in first out, started on first use.
//
// Requests and replies are self-contained QVariantMaps of plain values (see
// image_meta_worker.h); nothing is shared with the UI thread. Submitting and
// dispatching happen on the UI thread:
//   QVariantMap meta = co_await pool.process({{"path", path}, {"thumb", false}});
//
// A job has its limit once a worker took it up: a file that never answers (a
// pipe, a share that stopped answering) is given up and holds a worker, not
// the import, and is not read again while that worker is stuck.
#pragma once

#include <QObject>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/services/file_work_pool.h"

class ImageMetaIsolatePool : public QObject {
  Q_OBJECT
 public:
  using Work = std::function<QVariantMap(const QVariantMap& request)>;

  // `processors`: the machine's logical processors (0 means ask the system).
  // `work`: what a worker runs per job; tests may wrap the real one.
  // `limit`: how long one job may take once a worker took it up.
  explicit ImageMetaIsolatePool(int processors = 0, Work work = {},
                                std::chrono::milliseconds limit = FileWorkPool::kDefaultLimit, QObject* parent = nullptr);
  ~ImageMetaIsolatePool() override;

  // 2 for up to 3 processors, else processors - 1, at most 6.
  static int workerCountFor(int processors);

  // Starts the pool on the first call, queues the job and completes with its
  // reply. Never fails: a job that throws, or gives no answer within the
  // limit, replies 0 x 0 with nothing else.
  QCoro::Task<QVariantMap> process(QVariantMap request);
  // As process; nullopt when the job gave no answer within the limit.
  QCoro::Task<std::optional<QVariantMap>> processInTime(QVariantMap request);

  // How long the import waits on any one file.
  std::chrono::milliseconds limit() const { return limit_; }
  bool started() const { return workers_ != nullptr; }
  // Number of workers; 0 until started.
  int size() const;

 private:
  void start();

  int processors_;
  Work work_;
  std::chrono::milliseconds limit_;
  std::unique_ptr<FileWorkPool> workers_;
};
