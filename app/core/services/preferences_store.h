// The preferences store: text, integer, real, flag and text-list values under
// text keys, kept in one JSON file.
//
// The file is read once, when the store is made. Changes apply in memory at
// once and reach the file shortly after (several changes in a row make one
// write), and at the latest when the application quits or the store is
// deleted. Every write replaces the file atomically, so a crash leaves either
// the old or the new file, and only once every byte, the sync and the close
// succeeded: a full disk leaves the old file as it was. A write that fails is
// reported (once for each cause; a full disk is named) and tried again until
// it succeeds. A file that cannot be read (a
// folder in its place, no permission) is never written: every change is
// refused and reported by changeRefused.
//
// Nothing stored is lost to a reader that cannot read it:
//  - a file that does not parse, nests deeper than 64 levels or is larger than
//    32 MiB is moved aside as "<file>.damaged-<time>" and the store starts
//    empty; it is never overwritten;
//  - a value that cannot be read as the kind written over it (a text where a
//    list is written, a real where an integer is written…) is first kept
//    under "<key>_unreadable" (or "<key>_unreadable_2", …, whichever is free);
//  - a reader that finds a value of the right kind but cannot make sense of
//    it keeps it the same way with keepAside before writing over it.
// Both are announced once by unreadableKeptAside.
//
// Integers and reals stay distinct: setInt(k, 2) is stored as 2 and
// setDouble(k, 2.0) as 2.0. Typed reads give nullopt for a missing key and for
// a value of another kind, so callers fall back to their defaults in both cases.
//
// The folder is made private (0700) and the file is written 0600.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class PreferencesStore : public QObject {
  Q_OBJECT
 public:
  struct Options {
    int writeDelayMs = 200;
    // How long a failed write waits before it is tried again.
    int retryDelayMs = 5000;
    // Tests: runs after the new content is written and before it replaces the file.
    std::function<void()> beforeCommit;
  };

  static constexpr const char* kUnreadableSuffix = "_unreadable";

  // Reads `filePath` (a missing file is an empty store).
  explicit PreferencesStore(QString filePath, QObject* parent = nullptr);
  PreferencesStore(QString filePath, Options options, QObject* parent = nullptr);
  ~PreferencesStore() override;

  // "preferences.json" in the per-user application-support folder.
  static QString defaultFilePath();

  const QString& filePath() const { return filePath_; }
  // Where a damaged file was moved when the store was made; empty otherwise.
  const QString& damagedFileBackup() const { return damagedBackup_; }
  // The keys under which values were kept aside since the store was made.
  const QStringList& keptAsideKeys() const { return keptAside_; }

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

  // Keeps `value`, which the reader of `key` could not read, under
  // "<key>_unreadable" (or the first of "<key>_unreadable_2", "_3", … that is
  // free), unless one of those already holds it. Returns the key it is kept
  // under; empty when the store cannot keep changes.
  QString keepAside(const QString& key, nlohmann::json value);
  // The same for the value now stored under `key`; nothing when there is none.
  QString keepAside(const QString& key);

  // Writes pending changes now (after those being written). False when the
  // file could not be written; the changes stay pending and are tried again.
  // Changes are otherwise written shortly after they are made, off the
  // calling thread.
  bool flush();
  // Starts writing the pending changes now, off the calling thread, after the
  // writes already on their way. Finishes (on the store's thread) with true
  // once every change made before the call is in the file, false when the
  // write failed (reported and tried again as any other).
  QFuture<bool> writeNow();
  bool hasPendingChanges() const { return isDirty() || writesInFlight_ > 0; }

  // Why changes do not reach the file now, in the operator's words: the file
  // cannot be read, or the last write failed; empty while writes succeed.
  QString failureNotice() const;
  // Whether changes made since the store was made are not in the file after
  // one more try to write them now: refused ones included. For the question
  // asked when the program closes.
  bool hasUnsavedChanges();

 signals:
  // A change could not be written, in the operator's words. Emitted once for
  // each cause: again only after a write succeeded or the cause changed.
  void writeFailed(const QString& message);
  // A value of `key` that could not be read was kept under `asideKey`.
  void unreadableKeptAside(const QString& key, const QString& asideKey);
  // A change was refused because the file cannot be read; emitted for each.
  void changeRefused();

 private:
  struct WriteOutcome;
  void load();
  void flushInBackground();
  QFuture<bool> startWrite();
  void finishWrite(quint64 generation, const WriteOutcome& outcome);
  void reportFailure(const QString& cause, const QString& logLine, const QString& message);
  void refuseChange();
  void changed();
  bool isDirty() const { return changeGeneration_ != writtenGeneration_.load(); }
  static WriteOutcome writeText(const QString& path, const std::string& text,
                                const std::function<void()>& beforeCommit);
  bool put(const QString& key, nlohmann::json value);
  const nlohmann::json* find(const QString& key) const;

  QString filePath_;
  Options options_;
  nlohmann::json values_ = nlohmann::json::object();
  QString damagedBackup_;
  QStringList keptAside_;
  bool readOnly_ = false;
  bool refusedChanges_ = false;
  // Every change advances changeGeneration_; writtenGeneration_ is the newest
  // one known to be in the file (set by the writer as soon as it has written).
  quint64 changeGeneration_ = 0;
  std::atomic<quint64> writtenGeneration_ = 0;
  int writesInFlight_ = 0;
  // The cause last reported, so that a failing disk is reported once, and
  // its message while it lasts.
  QString reportedCause_;
  QString reportedMessage_;
  QTimer writeTimer_;
  QThreadPool writer_;  // last: it finishes its writes before the members go
};
