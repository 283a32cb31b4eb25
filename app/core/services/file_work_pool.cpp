#include "app/core/services/file_work_pool.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <climits>
#include <pthread.h>
#include <time.h>

#include "app/core/services/app_console.h"
#include "app/core/services/file_work_service.h"
#include "base/futures/on_finished.h"
#include "base/pictures/picture_room.h"

namespace {

qint64 steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The processor time a thread used, by its clock; -1 when it cannot be read.
qint64 cpuNs(clockid_t clock) {
  timespec used{};
  if (clock_gettime(clock, &used) != 0) return -1;
  return qint64(used.tv_sec) * 1000000000 + used.tv_nsec;
}

// How often the lane looks for work that waits on its file.
constexpr std::chrono::milliseconds kSweepEvery = FileWorkService::kWaitingMark / 2;

}  // namespace

bool FileWorkPool::Piece::take() {
  clockid_t clock{};
  if (pthread_getcpuclockid(pthread_self(), &clock) == 0) cpuClock = int(clock);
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

FileWorkPool::FileWorkPool(FileWorkLane lane, std::chrono::milliseconds limit, QObject* parent)
    : FileWorkPool(lane, FileWorkService::threadsOf(lane), limit, parent) {}

FileWorkPool::FileWorkPool(FileWorkLane lane, int threads, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), lane_(lane), own_(std::max(1, threads)), limit_(limit), pool_(std::make_unique<QThreadPool>()) {
  setObjectName(fileWorkLaneName(lane));
  pool_->setObjectName(objectName());
  pool_->setMaxThreadCount(own_);
  sweeper_.setSingleShot(true);
  connect(&sweeper_, &QTimer::timeout, this, &FileWorkPool::sweep);
}

FileWorkPool::~FileWorkPool() {
  sweeper_.stop();
  const qint64 wait = !waitsAtEnd_ ? 0 : stuck_ > 0 ? 2000 : limit_.count();
  if (!pool_->waitForDone(static_cast<int>(std::min<qint64>(wait, INT_MAX)))) (void)pool_.release();
  // Nobody waits forever on a pool that is gone.
  FileWorkService& service = FileWorkService::instance();
  const qint64 now = steadyMs();
  for (const auto& piece : QList(live_)) {
    int phase = piece->phase;
    while ((phase == Piece::Waiting || phase == Piece::Running) &&
           !piece->phase.compare_exchange_weak(phase, Piece::GivenUp)) {
    }
    if (phase == Piece::Waiting || phase == Piece::Running) piece->unanswered();
    // Work still running toward its answer runs Qt's code to its end: the
    // application's end waits for it, within its limit. Work that waits on
    // its file holds a spare and is left to the process's end below.
    if (phase == Piece::Running && !piece->spare) {
      // Its clock, stopped while it waits for the decodes' room.
      const qint64 from = piece->asideSinceMs >= 0 ? now : piece->startedMs.load();
      service.workLeft(from + limit_.count());
      if (piece->end.exchange(Piece::PoolGone) == Piece::ThreadEnded) service.leftWorkEnded();
    }
  }
  // The threads still waiting on their files count against the process's
  // limit, and their files as stuck, until they end.
  for (const auto& piece : held_)
    if (piece->end.exchange(Piece::PoolGone) == Piece::ThreadEnded) settle(*piece);
}

void FileWorkPool::settle(const Piece& piece) {
  if (piece.stuck) FileWorkService::instance().fileUnstuck(piece.file);
  if (piece.spare) FileWorkService::instance().returnSpare();
  // Neither: work the pool's end left running toward its answer.
  if (!piece.stuck && !piece.spare) FileWorkService::instance().leftWorkEnded();
}

bool FileWorkPool::isStuck(const QString& file) { return FileWorkService::instance().isStuck(file); }

bool FileWorkPool::waitsOnAnswerless(const QString& file) const {
  // The file's own work stuck on this lane, or its folder not answering a
  // look. Another lane's work given up on the file is no such proof: it may
  // have run past a short limit of its own while the file answered.
  return stuckFiles_.contains(file) || FileWorkService::instance().stuckFolderOf(file).has_value();
}

void FileWorkPool::submit(const std::shared_ptr<Piece>& piece, std::function<void()> body) {
  // A file whose earlier work is stuck, or whose folder does not answer,
  // would only hold another thread; with every thread stuck and no spare
  // left, nothing would take the work up.
  if (waitsOnAnswerless(piece->file) || stuck_ >= pool_->maxThreadCount()) {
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
    if (piece->end.exchange(Piece::ThreadEnded) == Piece::PoolGone) settle(*piece);
  });
  base::onFinished(running, this, [this, piece](const QFuture<void>&) { ended(piece); });
  if (!sweeper_.isActive()) sweeper_.start(std::min(kSweepEvery, limit_));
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
    if (!held_.contains(piece)) held_.append(piece);
    FileWorkService::instance().fileStuck(piece->file);
    if (++stuckFiles_[piece->file] == 1) emit fileStuck(piece->file);
    // A stuck worker keeps its thread; the work behind it gets another.
    if (!piece->spare && FileWorkService::instance().takeSpare()) {
      piece->spare = true;
      ++spares_;
      ++spareFiles_[piece->file];
    }
    resize();
    AppConsole::print(QStringLiteral("FILE_WORK: ") + objectName() + QStringLiteral(": no answer from ") + piece->file +
                      QStringLiteral(" within ") + QString::number(limit_.count()) + QStringLiteral(" ms; given up"));
  } else if (waitsOnAnswerless(piece->file)) {
    AppConsole::print(QStringLiteral("FILE_WORK: ") + objectName() + QStringLiteral(": ") + piece->file +
                      QStringLiteral(" is in a folder that does not answer; given up"));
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
    piece->stuck = false;
    --stuck_;
    FileWorkService::instance().fileUnstuck(piece->file);
    if (--stuckFiles_[piece->file] <= 0) {
      stuckFiles_.remove(piece->file);
      emit fileUnstuck(piece->file);
    }
  }
  releaseSpare(*piece);
  held_.removeOne(piece);
  resize();
  if (live_.isEmpty()) sweeper_.stop();
}

bool FileWorkPool::waitsOnItsFile(Piece& piece, qint64 now) {
  // A thread's clock is a negative number; -1 is none.
  if (piece.asideSinceMs >= 0 || piece.cpuClock == -1) {
    piece.seenAtMs = -1;  // waiting for the decodes' room is not waiting on the file
    return false;
  }
  const qint64 used = cpuNs(clockid_t(piece.cpuClock.load()));
  if (used < 0) return false;
  if (piece.seenAtMs < 0) {
    piece.seenAtMs = now;
    piece.seenCpuNs = used;
    return piece.spare;
  }
  const qint64 span = now - piece.seenAtMs;
  if (span < FileWorkService::kWaitingMark.count()) return piece.spare;
  // A tenth of the time on a processor: a decode on a loaded machine gets more.
  const bool waits = (used - piece.seenCpuNs) / 1000000 * 10 < span;
  piece.seenAtMs = now;
  piece.seenCpuNs = used;
  return waits;
}

void FileWorkPool::releaseSpare(Piece& piece) {
  if (!piece.spare) return;
  piece.spare = false;
  --spares_;
  if (--spareFiles_[piece.file] <= 0) spareFiles_.remove(piece.file);
  FileWorkService::instance().returnSpare();
}

void FileWorkPool::sweep() {
  FileWorkService& service = FileWorkService::instance();
  const qint64 now = steadyMs();
  for (const auto& piece : QList(live_)) {
    if (piece->phase != Piece::Running) continue;
    const bool waits = waitsOnItsFile(*piece, now);
    if (waits && !piece->spare) {
      service.lookAtFolderOf(piece->file);
      // One spare for each file: more work on the same file would only wait on it too.
      if (!spareFiles_.contains(piece->file) && service.takeSpare()) {
        piece->spare = true;
        ++spares_;
        ++spareFiles_[piece->file];
        held_.append(piece);
      }
    } else if (!waits && piece->spare) {
      releaseSpare(*piece);
      held_.removeOne(piece);
    }
    if (piece->asideSinceMs < 0 && piece->startedMs + limit_.count() <= now) giveUp(piece);
  }
  for (const auto& piece : QList(live_))
    if (piece->phase == Piece::Waiting && (waitsOnAnswerless(piece->file) || stuck_ >= pool_->maxThreadCount()))
      giveUp(piece);
  resize();
  if (!live_.isEmpty()) sweeper_.start(std::min(kSweepEvery, limit_));
}

void FileWorkPool::resize() {
  // Each piece that waits on its file keeps its thread and the work behind
  // it gets another.
  pool_->setMaxThreadCount(own_ + spares_);
}
