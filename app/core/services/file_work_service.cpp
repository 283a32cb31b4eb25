/*
 * Keeps the process-wide counts of work that waits on files: spare threads handed out, stuck
 * pieces by file, folder looks under way and work left running by pools that ended. One mutex
 * guards them all. A folder is judged by a detached thread that calls stat on it: its entry stays
 * in the table until the call returns, and readers compare the entry's age with its mark. The
 * first spare, stuck file or left work registers a routine for the application's end, which sleeps
 * on the condition variable that the ending work notifies.
 */
#include "app/core/services/file_work_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <sys/stat.h>
#include <thread>
#include <utility>

#include "app/core/services/app_console.h"

namespace {

qint64 steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// "/a/b.jpg" gives "/a", "/b.jpg" gives "/", and a name without a slash gives an empty string, for
// which no look is started.
QString folderOf(const QString& file) {
  const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QString();
  return slash == 0 ? QStringLiteral("/") : file.left(slash);
}

// The added slash keeps "/mnt/ab/x.jpg" from counting as inside "/mnt/a"; the root already ends in
// one.
bool isIn(const QString& file, const QString& folder) {
  if (file == folder) return true;
  return folder.endsWith(QLatin1Char('/')) ? file.startsWith(folder) : file.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

struct FileWorkService::FolderLook {
  qint64 startedMs = 0;
  qint64 markMs = 0;
};

FileWorkService& FileWorkService::instance() {
  // Never destroyed: a look at a folder may end in the system after the
  // process began to close.
  static FileWorkService* const service = new FileWorkService;
  return *service;
}

int FileWorkService::threadsOf(FileWorkLane lane) {
  switch (lane) {
    // Decodes: as many at once as the processors take.
    case FileWorkLane::PhotoLooks:
    case FileWorkLane::PhotoMetadata:
    case FileWorkLane::Pictures:
    case FileWorkLane::PrintSources:
      // An ideal count of 1 gives 2 threads, 4 gives 3 and 16 gives 6.
      return std::clamp(QThread::idealThreadCount() - 1, 2, 6);
    default:
      // Looks, reads and writes the operator asked for, a few at a time.
      return 2;
  }
}

bool FileWorkService::takeSpare() {
  std::unique_lock lock(mutex_);
  if (sparesOut_ < kSpareThreadLimit) {
    ++sparesOut_;
    // waitAtApplicationEnd locks the same mutex, which is not recursive; calling it with the lock
    // held would deadlock.
    lock.unlock();
    waitAtApplicationEnd();
    return true;
  }
  if (!limitTold_) {
    limitTold_ = true;
    AppConsole::print(QStringLiteral("FILE_WORK: ") + QString::number(kSpareThreadLimit) +
                      QStringLiteral(" threads wait on files that do not answer; no more are added"));
  }
  return false;
}

void FileWorkService::returnSpare() {
  {
    std::lock_guard lock(mutex_);
    sparesOut_ = std::max(0, sparesOut_ - 1);
  }
  leftWorkEnded_.notify_all();
}

int FileWorkService::sparesOut() const {
  std::lock_guard lock(mutex_);
  return sparesOut_;
}

void FileWorkService::fileStuck(const QString& file) {
  {
    std::lock_guard lock(mutex_);
    ++stuckFiles_[file];
  }
  waitAtApplicationEnd();
}

void FileWorkService::fileUnstuck(const QString& file) {
  {
    std::lock_guard lock(mutex_);
    const auto at = stuckFiles_.find(file);
    if (at == stuckFiles_.end()) return;
    // Two stuck pieces on one file need two calls. The entry must go at zero, because isStuck
    // tests only whether the key is there.
    if (--at.value() <= 0) stuckFiles_.erase(at);
  }
  leftWorkEnded_.notify_all();
}

void FileWorkService::lookAtFolderOf(const QString& file) {
  const QString folder = folderOf(file);
  if (folder.isEmpty()) return;
  auto look = std::make_shared<FolderLook>();
  look->startedMs = steadyMs();
  look->markMs = kFolderMark.count();
  {
    std::lock_guard lock(mutex_);
    // The first look keeps its start time; replacing it would restart the clock at each ask, and
    // the folder might never reach the mark.
    if (folderLooks_.contains(folder)) return;
    folderLooks_.insert(folder, look);
  }
  // Its own thread: a look that never returns holds no lane's.
  std::thread([this, folder, look] {
    // The result is ignored: an error is an answer too, and only a call that does not return
    // leaves the entry in the table.
    struct stat about {};
    (void)::stat(QFile::encodeName(folder).constData(), &about);
    std::lock_guard lock(mutex_);
    if (folderLooks_.value(folder) == look) folderLooks_.remove(folder);
  }).detach();
}

bool FileWorkService::isStuck(const QString& file) const {
  {
    std::lock_guard lock(mutex_);
    if (stuckFiles_.contains(file)) return true;
  }
  return stuckFolderOf(file).has_value();
}

std::optional<QString> FileWorkService::stuckFolderOf(const QString& file) const {
  const qint64 now = steadyMs();
  std::lock_guard lock(mutex_);
  // A look started at 10000 with a mark of 3000 counts as unanswered from 13000 on.
  for (auto at = folderLooks_.cbegin(); at != folderLooks_.cend(); ++at)
    if (now - at.value()->startedMs >= at.value()->markMs && isIn(file, at.key())) return at.key();
  return std::nullopt;
}

void FileWorkService::waitAtApplicationEnd() {
  {
    std::lock_guard lock(mutex_);
    // The exchange lets only the first caller register the routine.
    if (std::exchange(waitsAtApplicationEnd_, true)) return;
  }
  // Called as the application object goes, before Qt's own parts do.
  qAddPostRoutine([] {
    if (!instance().waitForLeftWork())
      AppConsole::print(QStringLiteral("FILE_WORK: the application ends while work its pages left still runs"));
  });
}

void FileWorkService::workLeft(qint64 untilMs) {
  {
    std::lock_guard lock(mutex_);
    ++leftWork_;
    leftUntilMs_ = std::max(leftUntilMs_, untilMs);
  }
  waitAtApplicationEnd();
}

void FileWorkService::leftWorkEnded() {
  {
    std::lock_guard lock(mutex_);
    leftWork_ = std::max(0, leftWork_ - 1);
  }
  leftWorkEnded_.notify_all();
}

bool FileWorkService::waitForLeftWork() {
  std::unique_lock lock(mutex_);
  // Work that waits on its file may never end; a file that answers just
  // before the end (a share come back) lets its work finish within the grace.
  const qint64 graceUntilMs = steadyMs() + kGraceAtEnd.count();
  const auto waitsOnFiles = [this] { return sparesOut_ > 0 || !stuckFiles_.isEmpty(); };
  while (leftWork_ > 0 || waitsOnFiles()) {
    // Worked out anew after each wake-up: with a left limit of 5000 and a grace until 6000, the
    // wait runs to 6000 while files are waited on and falls back to 5000 once they answer.
    const qint64 untilMs = waitsOnFiles() ? std::max(leftUntilMs_, graceUntilMs) : leftUntilMs_;
    const qint64 now = steadyMs();
    if (now >= untilMs) break;
    leftWorkEnded_.wait_for(lock, std::chrono::milliseconds(untilMs - now));
  }
  // Work still waiting on its file does not make this false; only left work does.
  return leftWork_ == 0;
}
