#include "app/core/services/recent_whole_decodes.h"

#include <QDateTime>
#include <QFileInfo>
#include <condition_variable>
#include <list>
#include <mutex>

namespace {

struct Entry {
  RecentWholeDecodes::Key key;
  bool done = false;  // else being made
  QImage picture;
};

// Most recently used last; entries being made stay until they are done.
struct Kept {
  std::mutex mutex;
  std::condition_variable madeOne;
  std::list<Entry> entries;

  qint64 bytes() const {
    qint64 total = 0;
    for (const Entry& e : entries) total += e.picture.sizeInBytes();
    return total;
  }
  void trim() {
    for (auto it = entries.begin(); it != entries.end() && bytes() > RecentWholeDecodes::kKeptBytes;) {
      // A failure is not kept: the next ask tries the file again.
      it = it->done ? entries.erase(it) : std::next(it);
    }
  }
};

Kept& kept() {
  static Kept k;
  return k;
}

}  // namespace

std::optional<RecentWholeDecodes::Key> RecentWholeDecodes::keyOf(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  return Key{info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QImage RecentWholeDecodes::shared(const Key& key, const std::function<QImage(QString* why)>& decode, QString* error) {
  Kept& k = kept();
  std::unique_lock lock(k.mutex);
  const auto find = [&] {
    for (auto it = k.entries.begin(); it != k.entries.end(); ++it)
      if (it->key == key) return it;
    return k.entries.end();
  };
  for (auto it = find(); it != k.entries.end(); it = find()) {
    if (it->done) {
      k.entries.splice(k.entries.end(), k.entries, it);
      return it->picture;
    }
    k.madeOne.wait(lock);
  }
  k.entries.push_back({.key = key, .done = false, .picture = {}});
  lock.unlock();
  QString why;
  QImage picture;
  try {
    picture = decode(&why);
  } catch (...) {
    why = QStringLiteral("decoding failed");
  }
  lock.lock();
  auto it = find();
  if (picture.isNull()) {
    // Those waiting decode on their own: the failure may be of this decode
    // alone (memory), and the file is asked again.
    k.entries.erase(it);
    if (error) *error = why;
  } else {
    it->done = true;
    it->picture = picture;
    k.trim();
  }
  k.madeOne.notify_all();
  return picture;
}
