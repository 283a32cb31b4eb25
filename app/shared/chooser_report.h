// One line the chooser process writes on its standard output: while it runs,
// a beat every kBeat naming the folder it shows (a chooser that stops beating
// is caught in a folder that does not answer); at its end, the answer.
//
//   write(ChooserReport::beat(folder).toLine());
//   ... and in the program, for each line read:
//   if (std::optional<ChooserReport> report = ChooserReport::fromLine(line)) ...
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

struct ChooserReport {
  enum class Kind { Beat, Chosen, Cancelled };
  static constexpr std::chrono::milliseconds kBeat{500};

  Kind kind = Kind::Beat;
  // The folder shown now (Beat) or when the chooser closed.
  QString folder;
  QStringList paths;  // Chosen: at least one

  static ChooserReport beat(QString folder) { return {Kind::Beat, std::move(folder), {}}; }
  static ChooserReport chosen(QStringList paths, QString folder) {
    return {Kind::Chosen, std::move(folder), std::move(paths)};
  }
  static ChooserReport cancelled(QString folder) { return {Kind::Cancelled, std::move(folder), {}}; }

  // One line of JSON, with its line break.
  QByteArray toLine() const;
  // Nothing for a line that is not a report (a chosen one with no paths is none).
  static std::optional<ChooserReport> fromLine(const QByteArray& line);
};
