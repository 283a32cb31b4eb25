// The picture metadata workers: a small pool of worker threads of its own that
// run imageMetaWorkerFromPath jobs first in first out, started on first use.
//
// Requests and replies are self-contained QVariantMaps of plain values (see
// image_meta_worker.h); nothing is shared with the UI thread. Submitting and
// dispatching happen on the UI thread:
//   QVariantMap meta = co_await pool.process({{"path", path}, {"thumb", false}});
#pragma once

#include <QList>
#include <QObject>
#include <QPromise>
#include <QQueue>
#include <QThreadPool>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class ImageMetaIsolatePool : public QObject {
  Q_OBJECT
 public:
  using Work = std::function<QVariantMap(const QVariantMap& request)>;

  // `processors`: the machine's logical processors (0 means ask the system).
  // `work`: what a worker runs per job; tests may wrap the real one.
  explicit ImageMetaIsolatePool(int processors = 0, Work work = {}, QObject* parent = nullptr);
  ~ImageMetaIsolatePool() override;

  // 2 for up to 3 processors, else processors - 1, at most 6.
  static int workerCountFor(int processors);

  // Starts the pool on the first call, queues the job and completes with its
  // reply. Never fails: a job that throws replies 0 x 0 with nothing else.
  QCoro::Task<QVariantMap> process(QVariantMap request);

  bool started() const { return started_; }
  // Number of workers; 0 until started.
  int size() const { return int(busy_.size()); }

 private:
  struct Job {
    QVariantMap request;
    std::shared_ptr<QPromise<QVariantMap>> done;
  };

  void start();
  void pump();
  void finish(int worker, const std::shared_ptr<QPromise<QVariantMap>>& done, QVariantMap reply);

  int processors_;
  Work work_;
  bool started_ = false;
  QList<bool> busy_;  // per worker, in start order
  // The job each busy worker runs, answered by the destructor if still open.
  QList<std::shared_ptr<QPromise<QVariantMap>>> running_;
  QQueue<Job> queue_;
  QThreadPool threads_;
};
