// The application's logger: multi-line entries, shown in development builds only.
#pragma once

#include <QString>
#include <functional>

class AppLogger {
 public:
  enum class Level { Debug, Info, Warning, Error };

  // `sink` receives each formatted entry; by default the application console.
  // `enabled` is the filter: by default true only in development builds, so
  // the shipped application logs nothing through this logger.
  explicit AppLogger(std::function<void(const QString&)> sink = {}, bool enabled = developmentBuild());

  void debug(const QString& message) { log(Level::Debug, message); }
  void info(const QString& message) { log(Level::Info, message); }
  void warning(const QString& message) { log(Level::Warning, message); }
  void error(const QString& message) { log(Level::Error, message); }
  void log(Level level, const QString& message);

  // One framed block: a header with the level and the time, then every line of
  // the message.
  static QString format(Level level, const QString& message, const QString& time);
  static constexpr bool developmentBuild() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
  }

 private:
  std::function<void(const QString&)> sink_;
  bool enabled_;
};
