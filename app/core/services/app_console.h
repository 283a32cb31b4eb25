// The application library's console output: single diagnostic lines, filtered.
//
// Write every diagnostic line of the application through AppConsole::print
// (never std::cout, printf or qDebug), each beginning with its tag, for example
// "[GRID_RULES] ...", "BG_PREPARER: ..." or "ERROR: ImageManager - import failed: ...".
#pragma once

#include <QString>
#include <QStringView>

class AppConsole {
 public:
  AppConsole() = delete;

  // False for a line that holds "DEBUG:" (exact case), U+1F50D or U+1F504
  // anywhere: those lines never reach the console.
  static bool passes(QStringView line);

  // Writes `text` to standard output, one line per line of the text, leaving
  // out the lines that do not pass the filter.
  static void print(const QString& text);
};
