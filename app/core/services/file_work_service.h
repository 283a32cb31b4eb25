// The rule every lane of the file work keeps (a FileWorkPool is one lane's
// handle): how many threads a lane runs at once, the thread added for each
// piece of work that waits on a file that does not answer, and which files
// and folders are known not to answer now.
//
// A file that does not answer costs only itself: work on any other file
// always gets a thread. A folder is known not to answer once a look at the
// folder itself went unanswered: a photo whose read hangs in a folder that
// answers (a pipe, one broken file) holds only its own work, while a share
// that stopped answering fails every further file under it at once.
//
// Process-wide and safe on any thread: the threads it counts wait in the
// system, outliving any window or service registry, up to the process's end.
#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "app/core/services/file_work_lane.h"

class FileWorkService {
 public:
  // Only against a leak: threads added for work that waits on its file, over
  // every lane. Reaching it is said once in the log.
  static constexpr int kSpareThreadLimit = 256;
  // How long a piece of work may wait, using next to no processor time,
  // before it counts as waiting on its file and another thread takes up the
  // work behind it.
  static constexpr std::chrono::milliseconds kWaitingMark{500};
  // How long a look at a folder may go unanswered before the folder counts
  // as not answering. Not the lane's limit: a short limit on the work must
  // not mark a folder that answers a look at it in microseconds.
  static constexpr std::chrono::milliseconds kFolderMark{3000};

  static FileWorkService& instance();

  // The threads a lane runs at once while its files answer.
  static int threadsOf(FileWorkLane lane);

  // A thread beyond a lane's own, for work that waits on its file; false
  // once kSpareThreadLimit are out.
  bool takeSpare();
  void returnSpare();
  int sparesOut() const;

  // Work on `file` given up while it still runs, and its end.
  void fileStuck(const QString& file);
  void fileUnstuck(const QString& file);
  // Work on `file` waits on it: its folder is looked at, one look at a time,
  // and counts as not answering once that look took kFolderMark.
  void lookAtFolderOf(const QString& file);

  // Whether work on `file` would wait on it now: its own work is stuck, or
  // it lies in a folder that does not answer.
  bool isStuck(const QString& file) const;
  // The folder that does not answer which `file` is in (or is), if any.
  std::optional<QString> stuckFolderOf(const QString& file) const;

  // Work a pool left running at its end (a page's pool waits for nothing
  // there), toward its answer, not waiting on its file: told by the pool's
  // end with when its limit runs out (steady clock, ms), and by its thread
  // as it ends. Such work runs Qt's readers and their plug-ins, which the
  // application's end takes down: that end waits for it (waitForLeftWork).
  void workLeft(qint64 untilMs);
  void leftWorkEnded();
  // Waits until the work left running has ended, or the last of its limits
  // has run out, and gives work waiting on its file kGraceAtEnd to end;
  // whether the work left running toward its answer all ended.
  bool waitForLeftWork();
  static constexpr std::chrono::milliseconds kGraceAtEnd{2000};

 private:
  struct FolderLook;
  FileWorkService() = default;
  // Has the application's end wait for the work still running (waitForLeftWork).
  void waitAtApplicationEnd();

  mutable std::mutex mutex_;
  int sparesOut_ = 0;
  bool limitTold_ = false;
  QHash<QString, int> stuckFiles_;  // file -> its stuck pieces of work
  QHash<QString, std::shared_ptr<FolderLook>> folderLooks_;  // folder -> its look under way
  int leftWork_ = 0;
  qint64 leftUntilMs_ = 0;
  bool waitsAtApplicationEnd_ = false;
  std::condition_variable leftWorkEnded_;
};
