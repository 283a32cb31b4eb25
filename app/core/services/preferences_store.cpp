/*
 * Keeps settings as one JSON object in memory and brings the file up to date behind it. A setter
 * goes through put, which changes the object, advances a change counter and arms a timer; the
 * timer hands a text snapshot to a one-thread pool, and the result comes back to the store's
 * thread in finishWrite. flush writes on the calling thread instead, once the pool is idle. The
 * store is dirty while the change counter differs from the written one, and that written counter
 * is the only member the pool's thread touches. A file that can be neither read nor moved aside
 * turns the store read-only, and no write is started from then on.
 */
#include "app/core/services/preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "base/futures/on_finished.h"
#include "base/stored_json.h"
#include "base/whole_file.h"
#include "base/work_dir.h"

namespace {

using nlohmann::json;

std::string utf8(const QString& s) { return s.toStdString(); }

void logError(const QString& what) { AppConsole::print(QStringLiteral("ERROR: PreferencesStore - ") + what); }

// The same mode in two forms: Qt's flags for the damaged copy moved aside, the numeric mode for
// the files that replaceFile writes. Change both together.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr mode_t kOwnerOnlyMode = 0600;

// Whether a reader of the kind `written` would have read `stored`: only then
// may `written` replace it without a copy.
bool readableAs(const json& stored, const json& written) {
  // The rules below mirror the typed getters; when a getter accepts more or less, this must
  // follow, or values are overwritten without a copy or copied needlessly.
  if (stored.is_null()) return true;  // holds nothing to keep
  if (written.is_number_float()) return stored.is_number();
  if (written.is_number_integer()) {
    // is_number_integer is also true for unsigned numbers, so the range is checked apart: a stored
    // 9223372036854775808 is one above the qint64 maximum, getInt refuses it, and it is therefore
    // kept aside.
    return stored.is_number_integer() &&
           !(stored.is_number_unsigned() &&
             stored.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()));
  }
  if (written.is_array()) {
    if (!stored.is_array()) return false;
    for (const json& item : stored)
      if (!item.is_string()) return false;
    return true;
  }
  // Texts and flags are left here, and their getters accept exactly their own type.
  return stored.type() == written.type();
}

}  // namespace

// What a write came to: nothing when it succeeded; else the cause in the
// operator's words, once translated on the UI thread, and the system's text.
struct PreferencesStore::WriteOutcome {
  enum class Cause { None, NoPermission, DiskFull, Other } cause = Cause::None;
  QString systemText;  // for the log: the step that failed, naming the file it wrote
  // The system's words alone: the same for each try of one failure, though
  // each try writes a new file of its own name.
  QString systemWords;
  bool ok() const { return cause == Cause::None; }
};

PreferencesStore::PreferencesStore(QString filePath, QObject* parent)
    : PreferencesStore(std::move(filePath), Options{}, parent) {}

PreferencesStore::PreferencesStore(QString filePath, Options options, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)), options_(std::move(options)) {
  // One timer serves both the short delay after a change and the longer wait before a retry; each
  // start passes its own time.
  writeTimer_.setSingleShot(true);
  writeTimer_.setInterval(options_.writeDelayMs);
  connect(&writeTimer_, &QTimer::timeout, this, [this] { flushInBackground(); });
  // With a single thread, queued snapshots are written in the order they were handed over, so an
  // older one cannot land on top of a newer one.
  writer_.setMaxThreadCount(1);
  // Once the event loop has ended the timer no longer fires, so the last changes are written here.
  // Without an application object only the destructor does this.
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
  load();
}

PreferencesStore::~PreferencesStore() {
  // A write still on its way also counts as dirty, since the written counter moves only after it
  // succeeds; flush then waits for it before deciding whether to write again.
  if (isDirty()) flush();
}

QString PreferencesStore::defaultFilePath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
      .filePath(QStringLiteral("preferences.json"));
}

void PreferencesStore::load() {
  QFile file(filePath_);
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) {
    // Unreadable is not the same as empty: writing would lose what it holds.
    readOnly_ = true;
    logError(QStringLiteral("cannot read %1: %2; changes will not be saved").arg(filePath_, file.errorString()));
    return;
  }
  QString why;
  // The size is checked before reading, so an oversized file is never loaded into memory.
  if (file.size() > qint64(base::storedjson::kMaxFileBytes)) {
    why = QStringLiteral("is larger than %1 bytes").arg(base::storedjson::kMaxFileBytes);
  } else {
    const QByteArray bytes = file.readAll();
    auto parsed = base::storedjson::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    // Valid JSON with another top level, such as [1], is treated as damaged too: the rest of the
    // class relies on values_ being an object.
    if (!parsed.is_discarded() && parsed.is_object()) {
      values_ = std::move(parsed);
      return;
    }
    why = QStringLiteral("does not parse or nests too deep");
  }
  file.close();
  // Keep the damaged file for whoever wants to recover it, under a name no
  // earlier backup has.
  const QString backup = QString::fromStdString(base::storedjson::damagedCopyPath(utf8(filePath_)).string());
  // QFile::rename does not overwrite an existing file; it fails, and the store then becomes
  // read-only.
  if (QFile::rename(filePath_, backup)) {
    QFile::setPermissions(backup, kOwnerOnly);
    damagedBackup_ = backup;
    logError(QStringLiteral("%1 %2; moved to %3, starting on defaults").arg(filePath_, why, backup));
  } else {
    // The damaged file still sits at filePath_, and the next write would replace it.
    readOnly_ = true;
    logError(QStringLiteral("%1 %2 and cannot be moved aside; changes will not be saved").arg(filePath_, why));
  }
}

// The pointer leads into values_ itself: use it before the entry is overwritten or removed.
const nlohmann::json* PreferencesStore::find(const QString& key) const {
  auto it = values_.find(utf8(key));
  return it == values_.end() ? nullptr : &*it;
}

bool PreferencesStore::contains(const QString& key) const { return find(key) != nullptr; }

QStringList PreferencesStore::keys() const {
  QStringList out;
  for (auto it = values_.begin(); it != values_.end(); ++it) out << QString::fromStdString(it.key());
  return out;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const {
  const auto* v = find(key);
  if (!v || !v->is_string()) return std::nullopt;
  return QString::fromStdString(v->get<std::string>());
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const {
  const auto* v = find(key);
  if (!v) return std::nullopt;
  // Unsigned comes first because is_number_integer would accept it as well, and a number above the
  // qint64 maximum would then turn negative.
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const {
  const auto* v = find(key);
  if (!v || !v->is_number()) return std::nullopt;
  // Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
  return v->get<double>();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
  const auto* v = find(key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const {
  const auto* v = find(key);
  if (!v || !v->is_array()) return std::nullopt;
  QStringList out;
  for (const auto& item : *v) {
    // One item of another kind voids the whole list rather than being dropped; an empty array
    // still gives an empty list, not nullopt.
    if (!item.is_string()) return std::nullopt;
    out << QString::fromStdString(item.get<std::string>());
  }
  return out;
}

void PreferencesStore::changed() {
  ++changeGeneration_;
  // A running timer is not restarted, so steady changes cannot put the write off. With the 200 ms
  // default, changes at 0, 90 and 180 ms all go out at 200 ms. A change made during a retry wait
  // goes out with that retry.
  if (!writeTimer_.isActive()) writeTimer_.start(options_.writeDelayMs);
}

void PreferencesStore::refuseChange() {
  // The log gets one line for the store's lifetime, while the signal goes out for each refused
  // change.
  if (!refusedChanges_)
    logError(QStringLiteral("cannot write %1: the file could not be read; changes are not saved").arg(filePath_));
  refusedChanges_ = true;
  emit changeRefused();
}

bool PreferencesStore::put(const QString& key, nlohmann::json value) {
  if (readOnly_) {
    refuseChange();
    return false;
  }
  const std::string name = utf8(key);
  if (auto it = values_.find(name); it != values_.end()) {
    // Compare with the kind: 2 and 2.0 are different values here.
    if (it->type() == value.type() && *it == value) return true;
    // This must come before the assignment below, while the old value is still there. With the
    // text "7" under "k", setInt("k", 7) first copies "7" to "k_unreadable", then stores 7 under
    // "k".
    if (!readableAs(*it, value)) keepAside(key);
  }
  values_[name] = std::move(value);
  changed();
  return true;
}

bool PreferencesStore::setString(const QString& key, const QString& value) { return put(key, utf8(value)); }
bool PreferencesStore::setInt(const QString& key, qint64 value) { return put(key, static_cast<std::int64_t>(value)); }
bool PreferencesStore::setDouble(const QString& key, double value) {
  if (!std::isfinite(value)) return false;  // JSON has no form for it
  return put(key, value);
}
bool PreferencesStore::setBool(const QString& key, bool value) { return put(key, value); }
bool PreferencesStore::setStringList(const QString& key, const QStringList& value) {
  // Starting from an explicit array stores an empty list as []; a default JSON value would stay
  // null and read back as missing.
  auto list = nlohmann::json::array();
  for (const QString& s : value) list.push_back(utf8(s));
  return put(key, std::move(list));
}

bool PreferencesStore::remove(const QString& key) {
  if (readOnly_) {
    refuseChange();
    return false;
  }
  // Removing a missing key succeeds without causing a write.
  if (values_.erase(utf8(key)) > 0) changed();
  return true;
}

QString PreferencesStore::keepAside(const QString& key, nlohmann::json value) {
  if (readOnly_) return {};
  const std::string first = utf8(key) + kUnreadableSuffix;
  std::string asideKey = first;
  // Tries the plain suffix, then _2, _3 and so on. If "k_unreadable" and "k_unreadable_2" hold
  // other values, "k_unreadable_3" is taken. Meeting an equal value ends the search with no change
  // and no signal, so keeping the same value again adds no copies.
  for (int n = 2;; ++n) {
    const auto it = values_.find(asideKey);
    if (it == values_.end()) break;
    if (it->type() == value.type() && *it == value) return QString::fromStdString(asideKey);
    asideKey = first + "_" + std::to_string(n);
  }
  values_[asideKey] = std::move(value);
  changed();
  const QString kept = QString::fromStdString(asideKey);
  keptAside_.append(kept);
  logError(QStringLiteral("the stored value of %1 cannot be read; kept under %2").arg(key, kept));
  // Slots called directly already find the copy in the store, but when put is the caller, `key`
  // still holds its old value at this point.
  emit unreadableKeptAside(key, kept);
  return kept;
}

QString PreferencesStore::keepAside(const QString& key) {
  const auto* v = find(key);
  return v ? keepAside(key, *v) : QString();
}

// Writes `text` whole or not at all, owner-only, in a private folder.
PreferencesStore::WriteOutcome PreferencesStore::writeText(const QString& path, const std::string& text,
                                                           const std::function<void()>& beforeCommit) {
  using Cause = WriteOutcome::Cause;
  std::string folderError;
  // A folder error does not stop the write; its text is used only if replacing the file fails as
  // well.
  base::makePrivateFolder(utf8(QFileInfo(path).absolutePath()), &folderError);
  base::FileWriteError error;
  base::ReplaceOptions options;
  options.mode = kOwnerOnlyMode;
  options.beforeRename = beforeCommit;
  if (base::replaceFile(utf8(path), text, &error, options)) return {};
  Cause cause = Cause::Other;
  if (error.noSpace())
    cause = Cause::DiskFull;
  else if (error.code == EACCES || error.code == EPERM || error.code == EROFS)
    cause = Cause::NoPermission;
  if (!folderError.empty()) return WriteOutcome{cause, QString::fromStdString(folderError), QString::fromStdString(folderError)};
  return WriteOutcome{cause, QString::fromStdString(error.text), QString::fromLocal8Bit(std::strerror(error.code))};
}

QString PreferencesStore::failureNotice() const {
  if (readOnly_) return loc::tr("לא ניתן לשמור נתונים ב-{0}: הקובץ הקיים אינו ניתן לקריאה.", loc::isolated(filePath_));
  return reportedMessage_;
}

bool PreferencesStore::hasUnsavedChanges() {
  // This flag is never reset, so after one refused change the answer stays true.
  if (refusedChanges_) return true;
  return hasPendingChanges() && !flush();
}

void PreferencesStore::reportFailure(const QString& cause, const QString& logLine, const QString& message) {
  if (cause == reportedCause_) return;
  reportedCause_ = cause;
  // Set before the signal, so a slot that asks failureNotice gets this message.
  reportedMessage_ = message;
  logError(QStringLiteral("cannot write %1: %2").arg(filePath_, logLine));
  emit writeFailed(message);
}

void PreferencesStore::finishWrite(quint64 generation, const WriteOutcome& outcome) {
  using Cause = WriteOutcome::Cause;
  if (outcome.ok()) {
    // Forgetting the cause lets the same failure be reported anew if it returns after a success.
    reportedCause_.clear();
    reportedMessage_.clear();
    return;
  }
  // Results arrive through the event loop and may be late: if write 3 failed and flush has since
  // written 4, then 3 <= 4 and the old failure is dropped.
  if (generation <= writtenGeneration_.load()) return;  // a later write got through
  QString reason;
  switch (outcome.cause) {
    case Cause::NoPermission:
      reason = loc::tr("אין הרשאת כתיבה לתיקייה");
      break;
    case Cause::DiskFull:
      reason = loc::tr("אין מספיק מקום פנוי בדיסק");
      break;
    default:
      reason = loc::isolated(outcome.systemWords);
  }
  // One failure is told once while it lasts, not at each try.
  reportFailure(QString::number(int(outcome.cause)) + outcome.systemWords,
                outcome.systemText + QStringLiteral("; tried again"),
                loc::tr("לא ניתן לשמור נתונים ב-{0}: {1}. השמירה תנוסה שוב.", loc::isolated(filePath_), reason));
  // Tried again after a while, also when nothing else changes.
  writeTimer_.start(options_.retryDelayMs);
}

bool PreferencesStore::flush() {
  writeTimer_.stop();
  // After the writes already handed to the writer, so that none of them lands
  // last. One of them may have failed: the generation it wrote tells.
  writer_.waitForDone();
  // Checked after the wait, because the writer advances the written counter itself; a queued write
  // that succeeded leaves nothing to do here.
  if (readOnly_ || !isDirty()) return !isDirty();
  const quint64 generation = changeGeneration_;
  const WriteOutcome outcome = writeText(filePath_, base::storedjson::dumpLines(values_), options_.beforeCommit);
  if (outcome.ok()) writtenGeneration_ = generation;
  finishWrite(generation, outcome);
  return outcome.ok();
}

void PreferencesStore::flushInBackground() {
  if (readOnly_ || !isDirty()) return;
  startWrite();
}

QFuture<bool> PreferencesStore::writeNow() {
  if (readOnly_) return QtFuture::makeReadyFuture(false);
  if (!isDirty()) return QtFuture::makeReadyFuture(true);
  // Keeps the timer from starting a second write of the same changes; a failure arms it again.
  writeTimer_.stop();
  return startWrite();
}

QFuture<bool> PreferencesStore::startWrite() {
  // The file is written (and synced to the disk) on the writer: a slow disk
  // never holds up the window. Writes leave in order, one at a time; one
  // whose changes a later write already carried writes nothing.
  const quint64 generation = changeGeneration_;
  // Lowered only when the result is handled on the store's thread, so hasPendingChanges stays true
  // until then.
  ++writesInFlight_;
  const QFuture<WriteOutcome> writing =
      QtConcurrent::run(&writer_, [path = filePath_, text = base::storedjson::dumpLines(values_),
                                   beforeCommit = options_.beforeCommit, written = &writtenGeneration_, generation] {
        // Two writeNow calls at generation 5 queue two jobs: once the first has stored 5, the
        // second finds 5 >= 5 and skips the disk.
        if (written->load() >= generation) return WriteOutcome{};
        WriteOutcome outcome = writeText(path, text, beforeCommit);
        if (outcome.ok()) *written = generation;
        return outcome;
      });
  return base::thenOn(writing, this, [this, generation](const QFuture<WriteOutcome>& done) {
    const WriteOutcome outcome = done.result();
    --writesInFlight_;
    finishWrite(generation, outcome);
    // A failed write still counts as true when a later one has already carried its changes to the
    // file.
    return outcome.ok() || generation <= writtenGeneration_.load();
  });
}
