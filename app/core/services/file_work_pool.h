// One lane of the file work (FileWorkService): threads for work that asks a
// file for something (its size, its bytes, its picture) when the file may
// never answer: a photo on a share that stopped answering, a pipe nobody
// writes to.
//
// Each piece of work names its file and is answered within the limit. Its
// time counts from when a thread takes it up, not while it waits behind other
// work, nor while it waits for its turn in the room the picture decodes share
// (pictures::RoomHold): that is waiting for other decodes, which read no file
// while they hold it, not the file's silence. A piece that waits on its file
// (it runs on, using next to no processor time) gets another thread to take
// up the work behind it, so a file that does not answer costs only itself.
// A piece still running at the limit is given up: its caller is answered
// without a result and its thread counted as stuck. While work on a file is
// stuck, or the file's folder does not answer, more work on it is answered
// at once instead of taking another thread; once the stuck work ends, the
// file is asked again.
//
//   FileWorkPool pool(FileWorkLane::ImportChecks, std::chrono::seconds(30));
//   QFuture<std::optional<Problem>> checking = pool.run(path, [path] { return check(path); });
//   const std::optional<Problem> problem = co_await checking;  // nullopt: no answer in time
//
// Called on the UI thread only; the work runs on the lane's threads.
#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "app/core/services/file_work_lane.h"

class FileWorkPool : public QObject {
  Q_OBJECT
 public:
  // Long enough for the decode of a large photo on a busy machine.
  static constexpr std::chrono::minutes kDefaultLimit{1};

  // The lane with its own number of threads.
  FileWorkPool(FileWorkLane lane, std::chrono::milliseconds limit, QObject* parent = nullptr);
  // The lane with `threads` of its own, for decodes sized by the processors.
  FileWorkPool(FileWorkLane lane, int threads, std::chrono::milliseconds limit, QObject* parent = nullptr);
  // Work under way ends within the limit, or is stuck and is left to the
  // process's end: a worker that never returns would hold the closing forever.
  // A pool that waits for nothing at its end (see waitForNothingAtEnd) leaves
  // its work under way at once; the application's end waits for it (FileWorkService).
  ~FileWorkPool() override;

  // For a pool a page owns: its end waits for no work, so leaving the page
  // never waits on a file. Its work must hold nothing of the page.
  void waitForNothingAtEnd() { waitsAtEnd_ = false; }

  // Runs `work`, which asks `file`, on a thread of the lane; nullopt when it
  // gave no answer within the limit, or the file or its folder is known not
  // to answer.
  template <typename Work, typename T = std::invoke_result_t<Work>>
  QFuture<std::optional<T>> run(const QString& file, Work work);

  FileWorkLane lane() const { return lane_; }
  std::chrono::milliseconds limit() const { return limit_; }
  int ownThreads() const { return own_; }
  // The threads the lane may have now: its own, and one for each piece of
  // work that waits on its file.
  int threadLimit() const { return pool_->maxThreadCount(); }
  // Whether work on `file` would get no answer now: work on it is stuck, or
  // its folder does not answer (FileWorkService::stuckFolderOf names it).
  static bool isStuck(const QString& file);

 signals:
  // Work on `file` was given up while running and its thread waits on the
  // file; told before a spare thread takes up the work behind it.
  void fileStuck(const QString& file);
  // The last stuck work on `file` has ended.
  void fileUnstuck(const QString& file);

 private:
  // Whether work on `file` would only wait on it: its work on this lane is
  // stuck, or its folder does not answer a look.
  bool waitsOnAnswerless(const QString& file) const;
  // One piece of work, shared by the UI thread and the thread that runs it.
  struct Piece {
    enum Phase { Waiting, Running, Done, GivenUp };
    QString file;
    std::atomic<int> phase{Waiting};
    std::atomic<qint64> startedMs{-1};     // steady clock, set by the thread that takes it up
    std::atomic<qint64> asideSinceMs{-1};  // while it waits for the decodes' room: since when
    std::atomic<int> cpuClock{-1};         // the clock of its thread's processor time
    std::function<void()> unanswered;      // UI thread: answers without a result
    // UI thread: where the last look at its processor time found it.
    qint64 seenAtMs = -1;
    qint64 seenCpuNs = -1;
    bool spare = false;  // UI thread: waits on its file, holding a spare thread
    bool stuck = false;  // UI thread: given up while running, counted as stuck
    // Who counts the end of a piece that holds a spare or is stuck: the pool,
    // or, once the pool is gone, whichever of its thread and the pool's end
    // comes second.
    enum End { Open, ThreadEnded, PoolGone };
    std::atomic<int> end{Open};

    // On the thread: false when the piece was given up before it began.
    bool take();
    // On the thread: its clock stops while it waits for the decodes' room.
    void setAside(bool waiting);
    // On the thread: false when the piece was given up meanwhile; its answer then goes nowhere.
    bool finish() {
      int running = Running;
      return phase.compare_exchange_strong(running, Done);
    }
  };

  void submit(const std::shared_ptr<Piece>& piece, std::function<void()> body);
  void giveUp(const std::shared_ptr<Piece>& piece);
  void ended(const std::shared_ptr<Piece>& piece);
  // Finds the work that waits on its file, gives up on the work past its
  // limit and on waiting work the lane can no longer take up.
  void sweep();
  // Whether `piece` used next to no processor time since it was last seen.
  bool waitsOnItsFile(Piece& piece, qint64 now);
  void releaseSpare(Piece& piece);
  void resize();
  // What a piece left held once its thread ended with the pool gone.
  static void settle(const Piece& piece);

  const FileWorkLane lane_;
  const int own_;
  const std::chrono::milliseconds limit_;
  bool waitsAtEnd_ = true;
  QList<std::shared_ptr<Piece>> live_;  // not yet answered
  QList<std::shared_ptr<Piece>> held_;  // holding a spare thread or stuck
  int stuck_ = 0;
  int spares_ = 0;                   // pieces holding a spare thread, stuck ones included
  QHash<QString, int> stuckFiles_;   // file -> its stuck workers
  QHash<QString, int> spareFiles_;   // file -> its pieces holding a spare thread
  QTimer sweeper_;
  // On the heap: a worker stuck in a read the system never answers is left
  // to the process's end, not waited for when the pool goes.
  std::unique_ptr<QThreadPool> pool_;
};

template <typename Work, typename T>
QFuture<std::optional<T>> FileWorkPool::run(const QString& file, Work work) {
  auto answer = std::make_shared<QPromise<std::optional<T>>>();
  answer->start();
  QFuture<std::optional<T>> future = answer->future();
  auto piece = std::make_shared<Piece>();
  piece->file = file;
  piece->unanswered = [answer] {
    answer->addResult(std::nullopt);
    answer->finish();
  };
  submit(piece, [piece, answer, work = std::move(work)] {
    std::optional<T> result = work();
    if (!piece->finish()) return;
    answer->addResult(std::move(result));
    answer->finish();
  });
  return future;
}
