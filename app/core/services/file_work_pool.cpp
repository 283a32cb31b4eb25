#include "app/core/services/file_work_pool.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <climits>

#include "app/core/services/app_console.h"
#include "base/futures/on_finished.h"
#include "base/pictures/picture_room.h"

namespace {

qint64 steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool FileWorkPool::Piece::take() {
  startedMs = steadyMs();
  int waiting = Waiting;
  return phase.compare_exchange_strong(waiting, Running);
}

void FileWorkPool::Piece::setAside(bool waiting) {
  const qint64 now = steadyMs();
  if (waiting) {
    asideSinceMs = now;
    return;
  }
  startedMs += now - asideSinceMs;  // before it counts again
  asideSinceMs = -1;
}

FileWorkPool::FileWorkPool(const QString& name, int threads, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), own_(std::max(1, threads)), limit_(limit), pool_(std::make_unique<QThreadPool>()) {
  setObjectName(name);
  pool_->setObjectName(name);
  pool_->setMaxThreadCount(own_);
  sweeper_.setSingleShot(true);
  connect(&sweeper_, &QTimer::timeout, this, &FileWorkPool::sweep);
}

FileWorkPool::~FileWorkPool() {
  sweeper_.stop();
  const qint64 wait = !waitsAtEnd_ ? 0 : stuck_ > 0 ? 2000 : limit_.count();
  if (!pool_->waitForDone(static_cast<int>(std::min<qint64>(wait, INT_MAX)))) (void)pool_.release();
  // Nobody waits forever on a pool that is gone.
  for (const auto& piece : QList(live_)) {
    int phase = piece->phase;
    while ((phase == Piece::Waiting || phase == Piece::Running) &&
           !piece->phase.compare_exchange_weak(phase, Piece::GivenUp)) {
    }
    if (phase == Piece::Waiting || phase == Piece::Running) piece->unanswered();
  }
}

void FileWorkPool::submit(const std::shared_ptr<Piece>& piece, std::function<void()> body) {
  // A file whose earlier work is stuck would only hold another thread; with
  // every thread stuck, nothing would take the work up.
  if (stuckFiles_.contains(piece->file) || stuck_ >= pool_->maxThreadCount()) {
    piece->phase = Piece::GivenUp;
    piece->unanswered();
    return;
  }
  live_.append(piece);
  QFuture<void> running = QtConcurrent::run(pool_.get(), [piece, body = std::move(body)] {
    if (!piece->take()) return;
    const pictures::RoomWaitWatch offTheClock([&piece](bool waiting) { piece->setAside(waiting); });
    try {
      body();
    } catch (...) {
      // Answered without a result when the thread's end is seen.
    }
  });
  base::onFinished(running, this, [this, piece](const QFuture<void>&) { ended(piece); });
  // An armed sweep comes no later than this work's limit.
  if (!sweeper_.isActive()) sweeper_.start(limit_);
}

void FileWorkPool::giveUp(const std::shared_ptr<Piece>& piece) {
  int phase = piece->phase;
  while ((phase == Piece::Waiting || phase == Piece::Running) &&
         !piece->phase.compare_exchange_weak(phase, Piece::GivenUp)) {
  }
  // The thread answered first.
  if (phase != Piece::Waiting && phase != Piece::Running) return;
  live_.removeOne(piece);
  if (phase == Piece::Running) {
    piece->stuck = true;
    ++stuck_;
    if (++stuckFiles_[piece->file] == 1) emit fileStuck(piece->file);
    resize();
    AppConsole::print(QStringLiteral("FILE_WORK: ") + objectName() + QStringLiteral(": no answer from ") + piece->file +
                      QStringLiteral(" within ") + QString::number(limit_.count()) + QStringLiteral(" ms; given up"));
  } else {
    AppConsole::print(QStringLiteral("FILE_WORK: ") + objectName() + QStringLiteral(": no thread left for ") +
                      piece->file + QStringLiteral("; given up"));
  }
  piece->unanswered();
}

void FileWorkPool::ended(const std::shared_ptr<Piece>& piece) {
  live_.removeOne(piece);
  // Work that ended without an answer (it threw) is answered all the same.
  int running = Piece::Running;
  if (piece->phase.compare_exchange_strong(running, Piece::GivenUp)) piece->unanswered();
  if (piece->stuck) {
    --stuck_;
    if (--stuckFiles_[piece->file] <= 0) {
      stuckFiles_.remove(piece->file);
      emit fileUnstuck(piece->file);
    }
    resize();
  }
  if (live_.isEmpty()) sweeper_.stop();
}

void FileWorkPool::sweep() {
  const qint64 now = steadyMs();
  qint64 next = now + limit_.count();
  for (const auto& piece : QList(live_)) {
    if (piece->phase != Piece::Running || piece->asideSinceMs >= 0) continue;
    const qint64 due = piece->startedMs + limit_.count();
    if (due <= now) {
      giveUp(piece);
    } else {
      next = std::min(next, due);
    }
  }
  if (stuck_ >= pool_->maxThreadCount())
    for (const auto& piece : QList(live_))
      if (piece->phase == Piece::Waiting) giveUp(piece);
  if (!live_.isEmpty()) sweeper_.start(std::chrono::milliseconds(std::max<qint64>(0, next - now)));
}

void FileWorkPool::resize() {
  // Each stuck worker keeps its thread and the work behind it gets another,
  // but files that stopped answering do not take a thread each.
  pool_->setMaxThreadCount(own_ + std::min(stuck_, own_));
}
