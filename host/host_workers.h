// The worker threads that answer the host's channel calls, so that no call
// holds up the window: a pool for independent work and one ordered lane for
// calls that change stored settings or read them back.
#pragma once

#include <QThreadPool>
#include <functional>

#include "base/worker_priority.h"

namespace host {

using base::lowerThisThreadPriority;

class HostWorkers {
 public:
  enum class Lane {
    Parallel,  // printer queries, page grids, baking, shell printing
    Ordered,   // one call at a time, in the order they arrived
  };

  explicit HostWorkers(int parallelThreads = 6);
  // Waits for the calls still running; each answers.
  ~HostWorkers();
  HostWorkers(const HostWorkers&) = delete;
  HostWorkers& operator=(const HostWorkers&) = delete;

  QThreadPool& pool(Lane lane) { return lane == Lane::Ordered ? ordered_ : parallel_; }
  // Runs `work` below the UI thread's priority.
  void run(Lane lane, std::function<void()> work);
  void waitForDone();

 private:
  QThreadPool parallel_;
  QThreadPool ordered_;
};

}  // namespace host
