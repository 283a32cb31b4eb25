// Pictures decoded for the screen, shared by every photo cell: photo files
// decoded with one side limited, and encoded pictures (thumbnails, styled
// photos). Decoding runs through PictureDecoder on a file pool of its own
// (FileWorkPool): a file that gives no answer within the limit, on a share
// that stopped answering, fails like a file that cannot be decoded, and its
// worker's place is taken by a spare one, so the photos after it still show.
// While a file gives no answer, the files in its folder fail at once, so
// that a share does not take every spare worker. Results are kept in the
// application's pixmap cache (QPixmapCache, sized at start-up), so equal
// requests find the picture already decoded.
//
// UI thread only:
//   const QString key = cache.request({.path = p, .limit = Limit::Width, .size = 512});
//   if (auto pix = cache.find(key)) ... else wait for loaded(key, pixmap) or failed(key).
// Equal requests in flight share one decode; the signals go to every listener,
// who compare the key with the one they wait for.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/services/file_work_pool.h"

class DecodedPictureCache : public QObject {
  Q_OBJECT
 public:
  enum class Limit { None, Width, Height };
  // No side of a picture decoded for the screen is longer.
  static constexpr int kMaxSide = 10000;

  struct FileRequest {
    QString path;
    // With Width or Height the picture is decoded with that side exactly
    // `size` pixels (enlarged when smaller) and the other side in proportion;
    // a shape that would take a side past kMaxSide is reduced as a whole.
    Limit limit = Limit::None;
    int size = 0;
    // Set when the file at `path` may be replaced while the program runs: a
    // new revision is decoded anew instead of found under the old picture.
    int revision = 0;
    // A photo: its clear parts lie on white, as on paper. Frames and the
    // designer's pictures keep theirs clear, to lie over something else.
    bool onWhite = false;
  };

  // Files are decoded anew from here on: a new batch of photos may bring a
  // file replaced under the same name, which must show what now prints.
  static void forgetFiles();

  // Decodes a file request; runs on a worker. A null picture is a failure.
  using FileDecoder = std::function<QImage(const FileRequest&)>;

  struct Options {
    // Empty: PictureDecoder. Tests put a decoder here that they can hold back.
    FileDecoder decodeFile;
    // Worker threads; 0: processors - 1, within 2..4.
    int threads = 0;
    // How long a file may take to answer once a worker asked it.
    std::chrono::milliseconds limit = FileWorkPool::kDefaultLimit;
  };

  explicit DecodedPictureCache(QObject* parent = nullptr);
  explicit DecodedPictureCache(Options options, QObject* parent = nullptr);
  ~DecodedPictureCache() override;

  // "file|<path>|w<size>", "file|<path>|h<size>" or "file|<path>|full",
  // followed by "|r<revision>" when the revision is not 0 and by "|white"
  // for a photo laid onto white.
  static QString fileKey(const FileRequest& request);
  // "bytes|<name>": `name` must say what the bytes are (equal names, equal pixels).
  static QString bytesKey(const QString& name);

  std::optional<QPixmap> find(const QString& key) const;
  bool isPending(const QString& key) const { return inFlight_.contains(key); }

  // The key of the request. Unless the picture is cached or being decoded, a
  // decode starts; loaded or failed follow for that key.
  QString request(const FileRequest& request);
  QString requestBytes(const QString& name, const QByteArray& bytes);

  // The whole file on a worker; empty when it cannot be read or gave no
  // answer within the limit.
  QFuture<QByteArray> readFile(const QString& path);

  // The default decoding of a file request through PictureDecoder.
  static QImage decodeWithPictureDecoder(const FileRequest& request);

  // The folder folderAnswers names for `file`.
  static QString folderOf(const QString& file);

 signals:
  void loaded(const QString& key, const QPixmap& picture);
  void failed(const QString& key);
  // The folder's files, failed while one of them gave no answer, may be asked again.
  void folderAnswers(const QString& folder);

 private:
  struct Shared;

  // `file` is the file the work asks, or a name for work that asks none.
  void start(const QString& key, const QString& file, std::function<QImage()> work);

  Options options_;
  QSet<QString> inFlight_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<FileWorkPool> pool_;
};
