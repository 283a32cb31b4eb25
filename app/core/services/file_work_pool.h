// Worker threads for work that asks a file for something (its size, its
// bytes, its picture) when the file may never answer: a photo on a share that
// stopped answering, a pipe nobody writes to.
//
// Each piece of work names its file and is answered within the limit. Its
// time counts from when a thread takes it up, not while it waits behind other
// work, nor while it waits for its turn in the room the picture decodes share
// (pictures::RoomHold): that is waiting for other decodes, which read no file
// while they hold it, not the file's silence. Every piece of work on the pool
// has that limit, so none can hold the others back for longer (one that
// waited for the room, up to one limit more). A piece still running at the
// limit is given up: its caller is answered without a result and its thread
// counted as stuck, and another thread takes its place, up to twice the
// pool's own number. Work that finds every thread stuck is given up at once. While work on a file is stuck,
// more work on that file is answered at once instead of taking another thread;
// once the stuck work ends, the file is asked again.
//
//   FileWorkPool pool(QStringLiteral("import_checks"), 2, std::chrono::seconds(30));
//   QFuture<std::optional<Problem>> checking = pool.run(path, [path] { return check(path); });
//   const std::optional<Problem> problem = co_await checking;  // nullopt: no answer in time
//
// Called on the UI thread only; the work runs on the pool's threads.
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

class FileWorkPool : public QObject {
  Q_OBJECT
 public:
  // Long enough for the decode of a large photo on a busy machine.
  static constexpr std::chrono::minutes kDefaultLimit{1};

  FileWorkPool(const QString& name, int threads, std::chrono::milliseconds limit, QObject* parent = nullptr);
  // Work under way ends within the limit, or is stuck and is left to the
  // process's end: a worker that never returns would hold the closing forever.
  // A pool that waits for nothing at its end (see waitForNothingAtEnd) leaves
  // its work under way to the process's end at once.
  ~FileWorkPool() override;

  // For a pool a page owns: its end waits for no work, so leaving the page
  // never waits on a file. Its work must hold nothing of the page.
  void waitForNothingAtEnd() { waitsAtEnd_ = false; }

  // Runs `work`, which asks `file`, on a thread of the pool; nullopt when it
  // gave no answer within the limit.
  template <typename Work, typename T = std::invoke_result_t<Work>>
  QFuture<std::optional<T>> run(const QString& file, Work work);

  std::chrono::milliseconds limit() const { return limit_; }
  int ownThreads() const { return own_; }
  // The threads the pool may have now: its own, and one for each stuck
  // worker, at most twice its own.
  int threadLimit() const { return pool_->maxThreadCount(); }
  // Whether work on `file` is stuck now.
  bool isStuck(const QString& file) const { return stuckFiles_.contains(file); }

 signals:
  // Work on `file` was given up while running and its thread waits on the
  // file; told before a spare thread takes up the work behind it.
  void fileStuck(const QString& file);
  // The last stuck work on `file` has ended.
  void fileUnstuck(const QString& file);

 private:
  // One piece of work, shared by the UI thread and the thread that runs it.
  struct Piece {
    enum Phase { Waiting, Running, Done, GivenUp };
    QString file;
    std::atomic<int> phase{Waiting};
    std::atomic<qint64> startedMs{-1};  // steady clock, set by the thread that takes it up
    std::atomic<qint64> asideSinceMs{-1};  // while it waits for the decodes' room: since when
    std::function<void()> unanswered;   // UI thread: answers without a result
    bool stuck = false;                 // UI thread: given up while running, counted as stuck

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
  // Gives up on the work past its limit, and on waiting work once every
  // thread is stuck; then waits for the next limit to come.
  void sweep();
  void resize();

  const int own_;
  const std::chrono::milliseconds limit_;
  bool waitsAtEnd_ = true;
  QList<std::shared_ptr<Piece>> live_;  // not yet answered
  int stuck_ = 0;
  QHash<QString, int> stuckFiles_;  // file -> its stuck workers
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
