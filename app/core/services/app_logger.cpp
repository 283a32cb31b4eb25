/*
 * Wraps each message in a drawn box with its level and time, and passes it to the sink as a single
 * text. A disabled logger returns before any formatting.
 */
#include "app/core/services/app_logger.h"

#include <QList>
#include <QTime>

#include "app/core/services/app_console.h"

namespace {

QString levelName(AppLogger::Level level) {
  switch (level) {
    case AppLogger::Level::Debug: return QStringLiteral("DEBUG");
    case AppLogger::Level::Info: return QStringLiteral("INFO");
    case AppLogger::Level::Warning: return QStringLiteral("WARNING");
    case AppLogger::Level::Error: return QStringLiteral("ERROR");
  }
  return {};
}

}  // namespace

// An empty sink is replaced here because log calls sink_ unchecked, and calling an empty
// std::function throws.
AppLogger::AppLogger(std::function<void(const QString&)> sink, bool enabled)
    : sink_(sink ? std::move(sink) : [](const QString& text) { AppConsole::print(text); }), enabled_(enabled) {}

void AppLogger::log(Level level, const QString& message) {
  if (!enabled_) return;
  sink_(format(level, message, QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))));
}

QString AppLogger::format(Level level, const QString& message, const QString& time) {
  const QString rule(40, u'─');
  QString out = u'┌' + rule + u'\n' + u'│' + u' ' + levelName(level) + u' ' + time + u'\n' + u'├' + rule + u'\n';
  for (QStringView line : QStringView(message).split(u'\n')) out += QStringLiteral("│ ") + line.toString() + u'\n';
  // No line break follows the last rule, since AppConsole::print ends each line itself.
  out += u'└' + rule;
  return out;
}
