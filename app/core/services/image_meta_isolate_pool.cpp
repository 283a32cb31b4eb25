#include "app/core/services/image_meta_isolate_pool.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

#include "app/core/services/image_meta_worker.h"

ImageMetaIsolatePool::ImageMetaIsolatePool(int processors, Work work, QObject* parent)
    : QObject(parent),
      processors_(processors > 0 ? processors : QThread::idealThreadCount()),
      work_(work ? std::move(work) : Work(imageMetaWorkerFromPath)) {
  threads_.setObjectName(QStringLiteral("image_meta_workers"));
}

ImageMetaIsolatePool::~ImageMetaIsolatePool() {
  // Jobs still queued get the empty reply so that nobody waits forever.
  while (!queue_.isEmpty()) {
    Job job = queue_.dequeue();
    job.done->addResult(emptyImageMetaReply());
    job.done->finish();
  }
  threads_.waitForDone();
  for (const auto& done : running_) {
    if (done && !done->future().isFinished()) {
      done->addResult(emptyImageMetaReply());
      done->finish();
    }
  }
}

int ImageMetaIsolatePool::workerCountFor(int processors) {
  const int n = processors < 3 ? 2 : processors - 1;
  return std::min(n, 6);
}

void ImageMetaIsolatePool::start() {
  if (started_) return;
  started_ = true;
  const int n = workerCountFor(processors_);
  // Each worker is one thread of our own pool; one job at a time per worker.
  threads_.setMaxThreadCount(n);
  busy_ = QList<bool>(n, false);
  running_.resize(n);
}

QCoro::Task<QVariantMap> ImageMetaIsolatePool::process(QVariantMap request) {
  start();
  auto done = std::make_shared<QPromise<QVariantMap>>();
  done->start();
  QFuture<QVariantMap> reply = done->future();
  queue_.enqueue(Job{std::move(request), std::move(done)});
  pump();
  co_return co_await reply;
}

void ImageMetaIsolatePool::pump() {
  while (!queue_.isEmpty()) {
    const auto idle = std::find(busy_.begin(), busy_.end(), false);
    if (idle == busy_.end()) return;
    const int worker = int(idle - busy_.begin());
    Job job = queue_.dequeue();
    busy_[worker] = true;
    running_[worker] = job.done;
    QFuture<QVariantMap> running = QtConcurrent::run(&threads_, [work = work_, request = std::move(job.request)] {
      try {
        return work(request);
      } catch (...) {
        return emptyImageMetaReply();
      }
    });
    running.then(this, [this, worker, done = std::move(job.done)](QVariantMap reply) {
      finish(worker, done, std::move(reply));
    });
  }
}

void ImageMetaIsolatePool::finish(int worker, const std::shared_ptr<QPromise<QVariantMap>>& done, QVariantMap reply) {
  busy_[worker] = false;
  running_[worker].reset();
  done->addResult(std::move(reply));
  done->finish();
  pump();
}
