// The print statistics page: summary cards, the daily breakdown and the job
// log filtered by a date range, and the CSV export of the whole log.
//
// Opened with PageNavigator::push(new StatsPage()); its back button closes it.
// It reads EventStatsService on every rebuild and rebuilds when it changes.
#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <memory>
#include <optional>

#include "app/features/stats/date_range_dialog.h"

class EventStatsService;
class FileWorkPool;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class StatsPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDayRowsStep = 30;
  static constexpr int kJobRowsStep = 50;

  explicit StatsPage(QWidget* parent = nullptr);
  ~StatsPage() override;

  std::optional<DateRange> range() const { return range_; }
  int dayRowsShown() const { return dayRows_; }
  int jobRowsShown() const { return jobRows_; }

  // The export button's work: asks for a folder, writes the CSV there and
  // reports it in the message bar. Completes when all that is done.
  QCoro::Task<void> exportCsv();
  // The custom-range button's work: completes when the dialog has closed.
  QCoro::Task<void> pickCustomRange();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void setRange(std::optional<DateRange> range);
  // Both ends included; everything without a range.
  bool inRange(const QDate& date) const;
  QString rangeLabel() const;
  QCoro::Task<std::optional<QString>> pickDirectory();

  void addCards(QVBoxLayout* column);
  void addRangeFilter(QVBoxLayout* column);
  void addDayRows(QVBoxLayout* column);
  void addJobRows(QVBoxLayout* column);
  // A button under a list that shows `step` more of its rows.
  void addMoreButton(QVBoxLayout* column, const QString& text, const QString& name, int* shown, int step);

  EventStatsService* svc_;
  QString currency_;
  int dayRows_ = kDayRowsStep;
  int jobRows_ = kJobRowsStep;
  std::optional<DateRange> range_;

  QToolButton* back_;
  QLabel* title_;
  QToolButton* export_;
  QScrollArea* scroll_;
  QWidget* content_;
  // The CSV is written here: a folder on a share that stopped answering holds
  // neither the window nor the page's end.
  std::unique_ptr<FileWorkPool> writes_;
};
