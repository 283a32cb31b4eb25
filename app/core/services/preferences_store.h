// The preferences store: text, integer, real, flag and text-list values under
// text keys, kept in one JSON file.
//
// The file is read once, when the store is made. Changes apply in memory at
// once and reach the file shortly after (several changes in a row make one
// write), and at the latest when the application quits or the store is
// deleted. Every write replaces the file atomically, so a crash leaves either
// the old or the new file. A file that does not parse is moved aside as
// "<file>.damaged-<time>" and the store starts empty; it is never overwritten.
//
// Integers and reals stay distinct: setInt(k, 2) is stored as 2 and
// setDouble(k, 2.0) as 2.0. Typed reads give nullopt for a missing key and for
// a value of another kind, so callers fall back to their defaults in both cases.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class PreferencesStore : public QObject {
  Q_OBJECT
 public:
  struct Options {
    int writeDelayMs = 200;
    // Tests: runs after the new content is written and before it replaces the file.
    std::function<void()> beforeCommit;
  };

  // Reads `filePath` (a missing file is an empty store).
  explicit PreferencesStore(QString filePath, QObject* parent = nullptr);
  PreferencesStore(QString filePath, Options options, QObject* parent = nullptr);
  ~PreferencesStore() override;

  // "preferences.json" in the per-user application-support folder.
  static QString defaultFilePath();

  const QString& filePath() const { return filePath_; }
  // Where a damaged file was moved when the store was made; empty otherwise.
  const QString& damagedFileBackup() const { return damagedBackup_; }

  bool contains(const QString& key) const;
  QStringList keys() const;

  std::optional<QString> getString(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  // An integer reads as a real too; a real never reads as an integer.
  std::optional<double> getDouble(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  // Only a list made entirely of texts.
  std::optional<QStringList> getStringList(const QString& key) const;

  // Each returns false when the value was not taken: a real that is not finite,
  // or a store that cannot keep its changes (its damaged file could not be
  // moved aside). A failed write of the file is reported by writeFailed.
  bool setString(const QString& key, const QString& value);
  bool setInt(const QString& key, qint64 value);
  bool setDouble(const QString& key, double value);
  bool setBool(const QString& key, bool value);
  bool setStringList(const QString& key, const QStringList& value);
  bool remove(const QString& key);

  // Writes pending changes now (after those being written). False when the
  // file could not be written; the changes stay pending and are tried again
  // with the next write. Changes are otherwise written shortly after they are
  // made, off the calling thread.
  bool flush();
  bool hasPendingChanges() const { return dirty_ || writesInFlight_ > 0; }

 signals:
  void writeFailed(const QString& message);

 private:
  void load();
  void flushInBackground();
  void reportWriteFailure(const QString& error);
  static QString writeText(const QString& path, const std::string& text, const std::function<void()>& beforeCommit);
  bool put(const QString& key, nlohmann::json value);
  const nlohmann::json* find(const QString& key) const;

  QString filePath_;
  Options options_;
  nlohmann::json values_ = nlohmann::json::object();
  QString damagedBackup_;
  bool readOnly_ = false;
  bool dirty_ = false;
  int writesInFlight_ = 0;
  QTimer writeTimer_;
  QThreadPool writer_;  // last: it finishes its writes before the members go
};
