// The photos decoded whole of late, kept reduced to a screen's size, so that
// the decodes of one photo that follow each other (the import's check, its
// size probe, the cell's picture) share one decode of a format that cannot be
// decoded reduced (HEIF). Decodes of a photo asked while it is being decoded
// wait for that decode instead of starting their own. Safe on any thread.
//
//   const auto key = RecentWholeDecodes::keyOf(path);
//   QImage kept = RecentWholeDecodes::shared(*key, [&](QString* why) { return decodeReduced(why); }, &error);
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class RecentWholeDecodes {
 public:
  RecentWholeDecodes() = delete;

  // A file as it is now: replaced or changed, it is another key.
  struct Key {
    QString path;
    qint64 size = 0;
    qint64 modifiedMs = 0;
    bool operator==(const Key&) const = default;
  };
  static std::optional<Key> keyOf(const QString& path);

  // No side of a kept picture is longer: the largest picture a screen shows
  // of a photo, as the optimised copy's edge.
  static constexpr int kKeptSide = 2560;
  // What the kept pictures take together at most: a few photos.
  static constexpr qint64 kKeptBytes = qint64(80) << 20;

  // The kept picture of `key`: found, waited for while another thread makes
  // it, or made here by `decode` (null with the reason in *why when it
  // fails; a failure is not kept, and those that waited for it decode on
  // their own).
  static QImage shared(const Key& key, const std::function<QImage(QString* why)>& decode, QString* error);
};
