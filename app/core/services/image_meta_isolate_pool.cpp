/*
 * Queues picture metadata jobs on a FileWorkPool made at the first request and hands the results
 * back as coroutines. process goes through processInTime, which starts the pool, queues the job
 * under its path and awaits the answer. process then swaps a missing answer for the empty reply,
 * so a caller that must tell a timeout from an unreadable picture needs processInTime.
 */
#include "app/core/services/image_meta_isolate_pool.h"

#include <QThread>
#include <algorithm>
#include <qcoro/qcorofuture.h>

#include "app/core/services/image_meta_worker.h"

ImageMetaIsolatePool::ImageMetaIsolatePool(int processors, Work work, std::chrono::milliseconds limit,
                                           QObject* parent)
    : QObject(parent),
      processors_(processors > 0 ? processors : QThread::idealThreadCount()),
      work_(work ? std::move(work) : Work(imageMetaWorkerFromPath)),
      limit_(limit) {}

// Jobs still queued or running get no answer, and so the empty reply: nobody waits forever.
ImageMetaIsolatePool::~ImageMetaIsolatePool() = default;

int ImageMetaIsolatePool::workerCountFor(int processors) {
  const int n = processors < 3 ? 2 : processors - 1;
  return std::min(n, 6);
}

int ImageMetaIsolatePool::size() const { return workers_ ? workers_->ownThreads() : 0; }

void ImageMetaIsolatePool::start() {
  // One job at a time per worker, first in first out.
  if (!workers_)
    workers_ =
        std::make_unique<FileWorkPool>(FileWorkLane::PhotoMetadata, workerCountFor(processors_), limit_);
}

QCoro::Task<QVariantMap> ImageMetaIsolatePool::process(QVariantMap request) {
  QCoro::Task<std::optional<QVariantMap>> asking = processInTime(std::move(request));
  const std::optional<QVariantMap> reply = co_await std::move(asking);
  co_return reply ? *reply : emptyImageMetaReply();
}

QCoro::Task<std::optional<QVariantMap>> ImageMetaIsolatePool::processInTime(QVariantMap request) {
  start();
  const QString path = request.value(QStringLiteral("path")).toString();
  // The job carries its own copy of the work function and takes over the request, so it uses no
  // member of this object while it runs. The path had to be copied out before this line, because
  // the request is moved away here.
  QFuture<std::optional<QVariantMap>> reply = workers_->run(path, [work = work_, request = std::move(request)] {
    try {
      return work(request);
    } catch (...) {
      return emptyImageMetaReply();
    }
  });
  co_return co_await reply;
}
