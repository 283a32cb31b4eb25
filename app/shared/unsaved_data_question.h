// The question asked when the window is closed while changes of the
// preferences store are not in its file: the operator may stay.
#pragma once

class QWidget;

class UnsavedDataQuestion {
 public:
  UnsavedDataQuestion() = delete;

  // When the registered store holds changes it could not write, asks over
  // `window` and closes it only when the operator confirms; true then (the
  // close waits for the answer). False when nothing is unsaved.
  static bool askBeforeClosing(QWidget* window);
};
