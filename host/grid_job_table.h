// The page-grid job table: jobs run on the host's own thread pool and are polled by id without waiting.
#pragma once

#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "host/grid_request.h"
#include "host/grid_runner.h"

namespace host {

class GridJobTable {
 public:
  struct Options {
    GridRunnerOptions runner;  // its stop flag is the table's own
    // A finished job nobody asked about is forgotten after this.
    std::chrono::milliseconds forgetAfter{std::chrono::minutes(10)};
    int threads = 4;  // jobs run at once; later ones wait their turn
  };

  explicit GridJobTable(Options options);
  // Stops every job (running tilepress children are killed) and waits for every job's thread.
  ~GridJobTable();
  // Kills running tilepress children, and stops the jobs still to run, at once.
  void stopRuns();
  GridJobTable(const GridJobTable&) = delete;
  GridJobTable& operator=(const GridJobTable&) = delete;

  // Queues the run and gives its id (1, 2, 3, ... for the life of the table);
  // the entry is in the table before the id is given.
  std::int32_t start(GridRequest request);

  struct Status {
    bool completed = false;
    GridResult result;  // valid when completed
  };
  // Never waits. A completed job is reported once and then forgotten; none
  // when the id was never given or was reported already.
  std::optional<Status> check(std::int32_t id);

  // Stops the job: its tilepress child is killed, a job still waiting for a
  // thread never starts, nothing falls back; the job is forgotten at once.
  // False when the id was never given or was reported already.
  bool cancel(std::int32_t id);

  // Runs a request on the calling thread.
  GridResult runNow(const GridRequest& request) const;

  std::size_t jobCount() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct GridJobState {
    std::future<GridResult> pending;  // read once, when the job is reported
    std::optional<Clock::time_point> seenFinished;  // first noticed finished while unreported
    std::atomic<bool> stop{false};  // the job's runner stops: cancelled, or the host closes
  };

  void forgetUnreported();

  Options options_;
  std::atomic<bool> stopping_{false};  // the synchronous runs' stop
  mutable std::mutex gridJobsMutex_;  // held for single inserts, lookups and erases only
  std::unordered_map<std::int32_t, std::shared_ptr<GridJobState>> gridJobs_;
  std::atomic<std::int32_t> nextGridJobId_{1};
  QThreadPool pool_;  // last: its threads end before the members they use
};

}  // namespace host
