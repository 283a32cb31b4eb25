// A change counter: an integer that rises by one on every change of what it
// watches and announces the new count; listeners rebuild on any change.
#pragma once

#include <QObject>

class ChangeCounter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  int value() const { return value_; }

  // Raises the count by one and announces it.
  void bump() {
    ++value_;
    emit changed(value_);
  }

 signals:
  void changed(int value);

 private:
  int value_ = 0;
};
