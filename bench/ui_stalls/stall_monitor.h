// Measures how long the UI event loop is held up: a 4 ms heartbeat timer
// records every gap between its ticks, per named phase.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

class StallMonitor : public QObject {
 public:
  struct Figures {
    QString phase;
    int gaps = 0;
    double longestMs = 0;
    double p99Ms = 0;
    int over50Ms = 0;
    // Inside the longest gap: the UI thread's own processor time, and the time
    // it was ready to run but waited for a processor (a busy machine, not us).
    double longestCpuMs = 0;
    double longestQueuedMs = 0;
    // The most processor time the UI thread spent inside any one gap: its own
    // work, which other programs do not lengthen (a virtual machine's host can
    // still take the processor away unseen and count it as this thread's).
    double mostCpuMs = 0;
    double cpuP99Ms = 0;  // the same at the 99th percentile of gaps
  };

  static constexpr int kHeartbeatMs = 4;

  StallMonitor();

  // Gaps are counted for `phase` until the next begin() or end().
  void begin(const QString& phase);
  void end();
  const std::vector<Figures>& figures() const { return figures_; }

 private:
  void tick();
  void close();

  QTimer heartbeat_;
  QElapsedTimer clock_;
  qint64 lastTickNs_ = 0;
  qint64 lastCpuNs_ = 0;
  qint64 lastQueuedNs_ = 0;
  // UI_STALLS_TRACE_MS=30: every gap that long printed with its monotonic start and end.
  double traceMs_ = 0;
  QString phase_;
  std::vector<double> gapsMs_, cpuMs_;
  double longestMs_ = 0, longestCpuMs_ = 0, longestQueuedMs_ = 0;
  std::vector<Figures> figures_;
};
