// A registered change notifier of print progress that nothing updates yet:
// its values stay at their start and it never notifies.
#pragma once

#include <QObject>

class PrintProgressNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  bool isActive() const { return active_; }
  int current() const { return current_; }
  int total() const { return total_; }
  bool isCancelled() const { return cancelled_; }

 signals:
  void changed();

 private:
  bool active_ = false;
  int current_ = 0;
  int total_ = 0;
  bool cancelled_ = false;
};
