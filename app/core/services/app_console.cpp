/*
 * Filters text line by line and writes the remaining lines to standard output as one flushed UTF-8
 * block.
 */
#include "app/core/services/app_console.h"

#include <QList>
#include <cstdio>

bool AppConsole::passes(QStringView line) {
  return !line.contains(u"DEBUG:") && !line.contains(u"\U0001F50D") && !line.contains(u"\U0001F504");
}

void AppConsole::print(const QString& text) {
  QByteArray out;
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (!passes(line)) continue;
    out += line.toUtf8();
    out += '\n';
  }
  // Empty only when every line was dropped; an empty text still prints one line break.
  if (out.isEmpty()) return;
  std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
  std::fflush(stdout);
}
