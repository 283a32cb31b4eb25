#include "bench/ui_stalls/stall_monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// This thread's time on a processor and time waiting in the run queue, in ns.
void threadTimes(qint64* cpu, qint64* queued) {
  *cpu = *queued = 0;
  if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
    long long run = 0, wait = 0;
    if (std::fscanf(f, "%lld %lld", &run, &wait) == 2) *cpu = run, *queued = wait;
    std::fclose(f);
  }
}

// The monotonic clock in seconds, the clock `perf record -k CLOCK_MONOTONIC` stamps its samples with.
double monotonicSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

StallMonitor::StallMonitor() {
  if (const char* trace = std::getenv("UI_STALLS_TRACE_MS")) traceMs_ = std::atof(trace);
  heartbeat_.setTimerType(Qt::PreciseTimer);
  heartbeat_.setInterval(kHeartbeatMs);
  connect(&heartbeat_, &QTimer::timeout, this, &StallMonitor::tick);
  clock_.start();
}

void StallMonitor::begin(const QString& phase) {
  close();
  phase_ = phase;
  gapsMs_.clear();
  longestMs_ = longestCpuMs_ = longestQueuedMs_ = 0;
  cpuMs_.clear();
  lastTickNs_ = clock_.nsecsElapsed();
  threadTimes(&lastCpuNs_, &lastQueuedNs_);
  heartbeat_.start();
}

void StallMonitor::end() {
  // The time since the last tick is a gap too: a phase may end inside a stall.
  tick();
  heartbeat_.stop();
  close();
}

void StallMonitor::tick() {
  const qint64 now = clock_.nsecsElapsed();
  qint64 cpu = 0, queued = 0;
  threadTimes(&cpu, &queued);
  const double gap = (now - lastTickNs_) / 1e6;
  gapsMs_.push_back(gap);
  cpuMs_.push_back((cpu - lastCpuNs_) / 1e6);
  if (traceMs_ > 0 && gap >= traceMs_) {
    const double end = monotonicSeconds();
    std::fprintf(stderr, "gap %.1f ms from %.6f to %.6f (cpu %.1f ms)\n", gap, end - gap / 1e3, end,
                 (cpu - lastCpuNs_) / 1e6);
  }
  if (gap > longestMs_) {
    longestMs_ = gap;
    longestCpuMs_ = (cpu - lastCpuNs_) / 1e6;
    longestQueuedMs_ = (queued - lastQueuedNs_) / 1e6;
  }
  lastTickNs_ = now;
  lastCpuNs_ = cpu;
  lastQueuedNs_ = queued;
}

void StallMonitor::close() {
  if (phase_.isEmpty()) return;
  Figures f;
  f.phase = phase_;
  f.gaps = static_cast<int>(gapsMs_.size());
  f.longestCpuMs = longestCpuMs_;
  f.longestQueuedMs = longestQueuedMs_;
  if (!gapsMs_.empty()) {
    // The largest and the 99th percentile of a list of figures.
    auto spread = [](std::vector<double> sorted, double* most, double* p99) {
      std::sort(sorted.begin(), sorted.end());
      *most = sorted.back();
      const size_t rank = static_cast<size_t>(std::ceil(0.99 * sorted.size())) - 1;
      *p99 = sorted[std::min(rank, sorted.size() - 1)];
    };
    spread(gapsMs_, &f.longestMs, &f.p99Ms);
    spread(cpuMs_, &f.mostCpuMs, &f.cpuP99Ms);
    f.over50Ms = static_cast<int>(std::count_if(gapsMs_.begin(), gapsMs_.end(), [](double g) { return g > 50; }));
  }
  figures_.push_back(f);
  phase_.clear();
}
