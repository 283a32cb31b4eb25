#include "app/core/services/preferences_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QStandardPaths>
#include <cmath>
#include <limits>

#include "app/core/services/app_console.h"

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

void logError(const QString& what) { AppConsole::print(QStringLiteral("ERROR: PreferencesStore - ") + what); }

}  // namespace

PreferencesStore::PreferencesStore(QString filePath, QObject* parent)
    : PreferencesStore(std::move(filePath), Options{}, parent) {}

PreferencesStore::PreferencesStore(QString filePath, Options options, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)), options_(std::move(options)) {
  writeTimer_.setSingleShot(true);
  writeTimer_.setInterval(options_.writeDelayMs);
  connect(&writeTimer_, &QTimer::timeout, this, [this] { flushInBackground(); });
  writer_.setMaxThreadCount(1);
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
  load();
}

PreferencesStore::~PreferencesStore() {
  if (dirty_) flush();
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
  const QByteArray bytes = file.readAll();
  file.close();
  auto parsed = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    values_ = std::move(parsed);
    return;
  }
  // Keep the damaged file for whoever wants to recover it, under a name no
  // earlier backup has.
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString backup = filePath_ + QStringLiteral(".damaged-") + stamp;
  for (int n = 1; QFileInfo::exists(backup); ++n)
    backup = filePath_ + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
  if (QFile::rename(filePath_, backup)) {
    damagedBackup_ = backup;
    logError(QStringLiteral("%1 does not parse; moved to %2, starting on defaults").arg(filePath_, backup));
  } else {
    readOnly_ = true;
    logError(QStringLiteral("%1 does not parse and cannot be moved aside; changes will not be saved").arg(filePath_));
  }
}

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
    if (!item.is_string()) return std::nullopt;
    out << QString::fromStdString(item.get<std::string>());
  }
  return out;
}

bool PreferencesStore::put(const QString& key, nlohmann::json value) {
  if (readOnly_) return false;
  auto& slot = values_[utf8(key)];
  // Compare with the kind: 2 and 2.0 are different values here.
  if (slot.type() == value.type() && slot == value) return true;
  slot = std::move(value);
  dirty_ = true;
  if (!writeTimer_.isActive()) writeTimer_.start();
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
  auto list = nlohmann::json::array();
  for (const QString& s : value) list.push_back(utf8(s));
  return put(key, std::move(list));
}

bool PreferencesStore::remove(const QString& key) {
  if (readOnly_) return false;
  if (values_.erase(utf8(key)) > 0) {
    dirty_ = true;
    if (!writeTimer_.isActive()) writeTimer_.start();
  }
  return true;
}

// Writes `text` whole or not at all; the error, or empty.
QString PreferencesStore::writeText(const QString& path, const std::string& text,
                                    const std::function<void()>& beforeCommit) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (beforeCommit) beforeCommit();
  if (!file.commit()) return file.errorString();
  return {};
}

void PreferencesStore::reportWriteFailure(const QString& error) {
  const QString message = QStringLiteral("cannot write %1: %2").arg(filePath_, error);
  logError(message);
  emit writeFailed(message);
}

bool PreferencesStore::flush() {
  writeTimer_.stop();
  // After the writes already handed to the writer, so that none of them lands last.
  writer_.waitForDone();
  if (!dirty_ || readOnly_) return !dirty_;
  const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  const QString error = writeText(filePath_, text, options_.beforeCommit);
  if (!error.isEmpty()) {
    reportWriteFailure(error);
    return false;
  }
  dirty_ = false;
  return true;
}

void PreferencesStore::flushInBackground() {
  if (!dirty_ || readOnly_) return;
  // The file is written (and synced to the disk) on the writer: a slow disk
  // never holds up the window. Writes leave in order, one at a time.
  const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  dirty_ = false;
  ++writesInFlight_;
  QtConcurrent::run(&writer_, [path = filePath_, text, beforeCommit = options_.beforeCommit] {
    return writeText(path, text, beforeCommit);
  }).then(this, [this](const QString& error) {
    --writesInFlight_;
    if (error.isEmpty()) return;
    dirty_ = true;  // tried again with the next write
    reportWriteFailure(error);
  });
}
