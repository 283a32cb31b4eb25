// One value of the print panel's progress dialog: a fraction (none: a ring
// turning without a value) and the message, and how the print engine's
// progress reports become such values.
#pragma once

#include <QString>
#include <optional>

struct ProgressState {
  std::optional<double> value;
  QString message;

  // The engine's stage texts ("Preparing images", "Creating print pages...",
  // "Complete") become translated messages; composing fills 35 % to 100 %
  // and says how many of its pages are made.
  static ProgressState fromEngine(int done, int total, const QString& message);

  bool operator==(const ProgressState&) const = default;
};
