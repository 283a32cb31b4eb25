// The print statistics of the current event (pages, jobs and cost in total,
// per calendar day, and a log of the last 500 prints), kept in the
// preferences store so that they survive restarts.
//
// Stored under six keys: the event start (milliseconds since the epoch), the
// pages and jobs counters (integers), the day table (a JSON object text), the
// history (a JSON array text) and the total cost (real). Nothing stored is
// lost to a read failure: a day or history entry that does not read is kept
// as it is and written back with every write; a text that does not decode,
// and a counter, start or cost of another kind or out of range, are first
// kept aside by the store (PreferencesStore::keepAside), as the store itself
// keeps a value of another kind before replacing it. Only that value starts
// again: every readable one is kept.
//
// A print is kept as pending (a seventh key, a JSON array text) from just
// before its pages go to the print system until it is counted: a program
// that ends before it hears that the print was taken leaves it there, to be
// settled at the next start. Counting a print and forgetting its pending
// record are one write, so a print is never counted twice.
//
// All calls come on the UI thread. Each change is made in memory first and
// then written as a whole, so a failed write loses nothing in memory. The
// file is written off the UI thread: a slow disk never holds up the window.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/models/result.h"
#include "app/features/stats/daily_stats.h"
#include "app/features/stats/event_stats.h"
#include "app/features/stats/print_job_log.h"
#include "app/features/stats/print_job_meta.h"

class PreferencesStore;

class EventStatsService : public QObject {
  Q_OBJECT
 public:
  // The local date and time now; tests set their own.
  using Clock = std::function<QDateTime()>;
  using DayTable = QList<std::pair<QString, DailyStats>>;

  static constexpr int kHistoryLimit = 500;
  static constexpr const char* kStartTsKey = "event_start_ts_v1";
  static constexpr const char* kPagesPrintedKey = "event_pages_printed_v1";
  static constexpr const char* kJobsCountKey = "event_jobs_count_v1";
  static constexpr const char* kDailyStatsKey = "event_daily_stats_v1";
  static constexpr const char* kPrintHistoryKey = "event_print_history_v1";
  static constexpr const char* kTotalCostKey = "event_total_cost_v1";
  static constexpr const char* kPendingPrintsKey = "event_pending_prints_v1";

  // An event starting now with nothing counted; no store access.
  explicit EventStatsService(Clock clock = {}, QObject* parent = nullptr);

  // Takes the preferences store from the registry and loads the statistics;
  // starts a new event (and writes it) on a first start; a value that cannot
  // be read is kept aside and starts again alone (and the result is written).
  // Then the service is loaded and listeners are notified. Fails only when the
  // store refuses the write.
  Result<void> init();
  // Counts one print of `pages` sheets at `cost` now, starts writing
  // everything to the disk at once and notifies; nothing at all for `pages`
  // <= 0. A store that refuses changes is returned; a write that fails is
  // reported by the store, which keeps trying. The print is counted in memory
  // either way. (Until the write is done, the print's pending record keeps it
  // from being lost.)
  Result<void> recordPrint(const PrintJobMeta& meta, int pages, double cost);
  // The same for the print kept pending under `printTag`, which is forgotten
  // in the same write.
  Result<void> recordPrint(const PrintJobMeta& meta, int pages, double cost, const QString& printTag);

  // Keeps a print about to be sent under `printTag` as pending; the task ends
  // once that is on the disk (or the write failed). Nothing for `pages` <= 0.
  QCoro::Task<Result<void>> recordPending(QString printTag, PrintJobMeta meta, int pages, double cost);
  // Forgets a pending print that the print system did not take.
  void dropPending(const QString& printTag);
  // The tags of the pending prints, oldest first.
  QStringList pendingPrints() const;
  // Counts the pending print at the time it was sent when `taken`, forgets it
  // either way, and writes both at once; nothing for an unknown tag.
  Result<void> settlePending(const QString& printTag, bool taken);
  // Starts a new event now, writes it and notifies.
  Result<void> resetEvent();

  EventStats stats() const { return {startTs_, pagesPrinted_, jobsCount_}; }
  double totalCost() const { return totalCost_; }
  bool isLoaded() const { return loaded_; }
  // Oldest first.
  const QList<PrintJobLog>& history() const { return history_; }
  // The days that read, in the table's order.
  DayTable daily() const;

  // Today's totals, zero when nothing was printed today.
  DailyStats getTodayStats() const;
  // The sums over the last 7 or 30 calendar days, today included.
  DailyStats getLast7DaysStats() const { return sumLastDays(7); }
  DailyStats getLast30DaysStats() const { return sumLastDays(30); }

  // The service's clock, for screens that count from today.
  QDateTime now() const { return clock_(); }

  // "2025-03-07": the local calendar date of `moment`.
  static QString localDateKey(const QDateTime& moment);
  // The date of "year-month-day" of three integers; months and days out of
  // range roll over as the calendar does ("2025-13-01" is 2026-01-01).
  static std::optional<QDate> parseLocalDateKey(const QString& key);

 signals:
  void changed();

 private:
  // One day of the table: its totals, or the stored value that did not read.
  struct DayEntry {
    QString key;
    std::optional<DailyStats> stats;
    statsjson::Json unreadable;
  };
  // A print sent but not yet known to be taken.
  struct PendingPrint {
    QString tag;
    PrintJobLog log;
  };
  // A stored text to keep aside before `key` is next written.
  struct Aside {
    QString key;
    QString text;
  };

  // Each true when it kept a stored value aside.
  bool loadCounters();
  bool loadDays();
  bool loadHistory();
  bool loadPending();
  void count(const QDateTime& when, const PrintJobMeta& meta, int pages, double cost);
  bool forgetPending(const QString& printTag);
  // Writes everything; the write starts at once, off the UI thread.
  Result<void> persistSoon();
  void clearState();
  DailyStats sumLastDays(int days) const;

  Result<void> persist();
  Result<void> persistAll();
  Result<void> persistEnhanced();
  // The decoded text under `key` when it is a JSON object (`object`) or array;
  // none when it is missing or empty. Anything else stored there is kept
  // aside at once, and `setAside` set.
  std::optional<statsjson::Json> storedContainer(const char* key, bool object, bool& setAside);

  Clock clock_;
  PreferencesStore* sp_ = nullptr;
  QDateTime startTs_;
  int pagesPrinted_ = 0;
  int jobsCount_ = 0;
  std::vector<DayEntry> days_;
  QList<PrintJobLog> history_;
  // Stored history elements that did not read, written before the others.
  std::vector<statsjson::Json> unreadableHistory_;
  std::vector<PendingPrint> pending_;
  // Stored pending records that did not read, written back as they are.
  std::vector<statsjson::Json> unreadablePending_;
  std::vector<Aside> pendingAside_;
  double totalCost_ = 0.0;
  bool loaded_ = false;
};
