/*
 * Turns picture files into list entries and applies copies, face counts, crop locks and frame
 * kinds to them. An import runs from addImagesFromPathsConcurrent through createAndReport to
 * createImageItemFromPath, which asks the metadata cache, then the host, then the metadata
 * workers, and stops at the first usable size; the finished photos join images_ together at the
 * end. Imports and face detection suspend, so the list can change underneath them:
 * importGeneration_ tells an import that the list was cleared, and detection results are looked up
 * again by id.
 */
#include "app/core/services/image_manager.h"

#include <QFile>
#include <QPointer>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <qcoro/qcorofuture.h>
#include <stdexcept>
#include <sys/stat.h>

#include "app/core/services/channel_variant.h"
#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/face_detection_service.h"
#include "app/core/services/file_work_pool.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_meta_isolate_pool.h"
#include "app/core/services/media_info_client.h"
#include "app/core/services/photo_meta_cache.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"

namespace {

// What an import answers once its photo list has gone (the window closed).
Failure listClosed() { return Failure{GenericError(QStringLiteral("Image list closed"))}; }

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A photo without a size is one whose file the import could not read, or
// named too large or damaged (its header's size is not what it holds): it
// prints nothing, so it takes no copies on any route that gives them.
ImageItem settled(ImageItem photo) {
  // QSizeF is empty when either side is zero or less, so a 0 x 0 photo given 5 copies ends with 0,
  // while a 4000 x 3000 one keeps its 5.
  if (photo.dimensions.isEmpty()) photo.duplicateCount = 0;
  return photo;
}

// Modification time in whole milliseconds since 1970, rounded down. A pipe,
// a device or a folder is no photo, and reading one may wait for ever.
qint64 modificationMillis(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    // Saved at once, because building the message below may overwrite errno.
    const int err = errno;
    throw std::runtime_error("Cannot read the modification time of '" + path.toStdString() + "': " +
                             std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) throw std::runtime_error("'" + path.toStdString() + "' is not a file");
  const qint64 secs = st.st_mtim.tv_sec;
  // The nanosecond part is not negative even before 1970, so cutting it rounds down: 12 s and
  // 345678901 ns give 12345, and -1 s with 999000000 ns gives -1.
  return secs * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// The integer under `key`; throws for a value that is not one (missing is 0).
qint64 requireInteger(const QVariantMap& meta, const char* key) {
  const QVariant v = meta.value(QString::fromLatin1(key));
  if (!v.isValid()) return 0;
  if (!isIntegerVariant(v)) throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
  return v.toLongLong();
}

// The host's quick metadata when it names a positive size; else nullopt.
std::optional<QVariantMap> usableQuickMeta(const std::optional<QVariantMap>& reply) {
  if (!reply) return std::nullopt;
  const QVariant w = reply->value(QStringLiteral("width"));
  const QVariant h = reply->value(QStringLiteral("height"));
  const QVariant captured = reply->value(QStringLiteral("capturedAtMillis"));
  // One bad field rejects the whole reply. The null result does not fail the import; it sends the
  // file on to the metadata workers.
  if (!isIntegerVariant(w) || !isIntegerVariant(h) || w.toLongLong() <= 0 || h.toLongLong() <= 0) return std::nullopt;
  if (captured.isValid() && !isIntegerVariant(captured)) return std::nullopt;
  // Only the checked keys are copied, so nothing else in the host's reply gets further.
  QVariantMap meta{{QStringLiteral("width"), w}, {QStringLiteral("height"), h}};
  if (captured.isValid()) meta.insert(QStringLiteral("capturedAtMillis"), captured);
  return meta;
}

QString sortName(const ImageItem& photo) {
  const QString full = photo.name ? *photo.name : photo.path;
  // Both separators count, whichever comes last. With neither, both searches give -1 and the whole
  // string is kept. "C:\Trip\IMG_2.JPG" becomes "img_2.jpg".
  const qsizetype cut = std::max(full.lastIndexOf(QLatin1Char('\\')), full.lastIndexOf(QLatin1Char('/')));
  return full.mid(cut + 1).toLower();
}

bool sortsBefore(const ImageItem& a, const ImageItem& b) {
  // Dated photos come before undated ones. Two dated photos compare by millisecond and fall
  // through to the name on a tie; two undated ones go straight to the name.
  if (a.capturedAt && b.capturedAt) {
    const qint64 ta = a.capturedAt->toMSecsSinceEpoch();
    const qint64 tb = b.capturedAt->toMSecsSinceEpoch();
    if (ta != tb) return ta < tb;
  } else if (a.capturedAt || b.capturedAt) {
    return bool(a.capturedAt);
  }
  // A plain text comparison, so "img_10.jpg" sorts before "img_2.jpg".
  return sortName(a) < sortName(b);
}

}  // namespace

// Shared by all creations of one import. The generation is the manager's value when the import
// began; a difference later means the list was cleared meanwhile.
struct ImageManager::ImportState {
  int generation = 0;
  int done = 0;
  int total = 0;
  Progress onProgress;
};

// looks_ is sized from processors_, which works because the class declares processors_ first and
// members are initialised in declaration order.
ImageManager::ImageManager(FrameManager& frames, PreferencesStore* preferences, int processors, QObject* parent)
    : QObject(parent),
      frames_(frames),
      preferences_(preferences),
      processors_(processors > 0 ? processors : QThread::idealThreadCount()),
      looks_(std::make_unique<FileWorkPool>(FileWorkLane::PhotoLooks, importBatchSize(processors_),
                                            fileLimit())) {}

// Defined here because the header only forward-declares FileWorkPool, and the unique_ptr needs the
// complete type to delete it.
ImageManager::~ImageManager() = default;

std::chrono::milliseconds ImageManager::fileLimit() const {
  // The worker pool may not be registered; the file pool's default limit then applies.
  const auto* workers = ServiceLocator::tryGet<ImageMetaIsolatePool>();
  return workers ? workers->limit() : std::chrono::milliseconds(FileWorkPool::kDefaultLimit);
}

// --- import ---------------------------------------------------------------------

int ImageManager::importBatchSize(int processors) {
  // One processor is left free above two: 4 gives 3, while 8 gives 7, which the clamp lowers to 6.
  const int n = processors <= 2 ? 2 : processors - 1;
  return std::clamp(n, 2, 6);
}

QCoro::Task<Result<QList<ImageItem>>> ImageManager::addImagesFromPathsConcurrent(QStringList paths, int initialCopies,
                                                                                 Progress onProgress) {
  // The list may go while its photos are read (the window closes): nothing
  // of it is touched after that.
  QPointer<ImageManager> self(this);
  try {
    const int n = int(paths.size());
    auto state = std::make_shared<ImportState>();
    state->generation = importGeneration_;
    state->total = n;
    state->onProgress = std::move(onProgress);
    // Reads the manager's counter through this, so after a wait it may be called only once self
    // has been checked.
    const auto replaced = [this, state] { return state->generation != importGeneration_; };
    // One slot per path. Results land by input position whatever order the files finish in, and a
    // slot left empty marks a path that gave no photo.
    std::vector<std::optional<ImageItem>> created(static_cast<size_t>(n));
    const int batch = importBatchSize(processors_);

    // With 14 paths and a batch of 6 the rounds cover 0 to 5, 6 to 11, and 12 to 13.
    for (int start = 0; start < n; start += batch) {
      if (replaced()) break;
      const int end = std::min(n, start + batch);
      // All creations of a batch run at once; the next batch starts when all are done.
      std::vector<QCoro::Task<Result<ImageItem>>> running;
      running.reserve(size_t(end - start));
      for (int i = start; i < end; ++i) running.push_back(createAndReport(paths[i], initialCopies, state));
      std::exception_ptr thrown;
      for (int i = start; i < end; ++i) {
        // An exception is kept rather than passed on at once, so that the remaining creations of
        // the batch are still awaited before this coroutine leaves. Only the first one is
        // reported.
        try {
          Result<ImageItem> r = co_await std::move(running[size_t(i - start)]);
          if (r.isSuccess()) created[size_t(i)] = r.value();
        } catch (...) {
          if (!thrown) thrown = std::current_exception();
        }
      }
      // Must come before the rethrow and before the next replaced() call, since both the loop and
      // the lines after it use members.
      if (!self) co_return listClosed();
      if (thrown) std::rethrow_exception(thrown);
    }

    // Repeated after the loop because a clear during the last batch would not be seen by the check
    // at the top. Nothing suspends from here on, so the list cannot be cleared between this check
    // and the append.
    if (replaced()) co_return Failure{GenericError(QStringLiteral("Import replaced by a newer batch"))};
    QList<ImageItem> added;
    images_.reserve(images_.size() + n);
    added.reserve(n);
    for (auto& photo : created) {
      if (!photo) continue;
      images_.append(*photo);
      added.append(*photo);
    }
    // Only images_ is reordered; the returned list keeps the input order. Photos that were already
    // there are sorted along with the new ones.
    sortImages();
    // Counted after the append, so a failure here does not undo anything: of 10 paths with 8
    // photos made, the 8 stay in the list and the answer names 2.
    const int missing = n - int(added.size());
    if (missing > 0)
      co_return Failure{GenericError(QStringLiteral("Failed to add ") + QString::number(missing) + QStringLiteral(" images"))};
    co_return Success{added};
  } catch (...) {
    co_return Failure{GenericError(QStringLiteral("Batch add failed: ") + exceptionText(std::current_exception()))};
  }
}

QCoro::Task<Result<ImageItem>> ImageManager::createAndReport(QString path, int initialCopies,
                                                             std::shared_ptr<ImportState> state) {
  QPointer<ImageManager> self(this);
  QCoro::Task<Result<ImageItem>> creation = createImageItemFromPath(path, initialCopies);
  Result<ImageItem> result = co_await std::move(creation);
  if (!self) co_return result;
  // Failed files count as finished too, so the progress can reach the total even when some paths
  // gave no photo.
  state->done += 1;
  // A cleared list silences the callback. If the callback throws, the exception leaves through
  // this task and is caught by the batch loop that awaits it.
  if (state->onProgress && state->generation == importGeneration_) state->onProgress(state->done, state->total, path);
  co_return result;
}

QCoro::Task<Result<ImageItem>> ImageManager::createImageItemFromPath(QString path, int initialCopies) {
  // Runs before the first wait, so a path already in the list costs no file access.
  for (const ImageItem& photo : images_)
    if (photo.path == path) co_return Failure{GenericError(QStringLiteral("Image already exists"))};
  QPointer<ImageManager> self(this);
  try {
    // A file that gives no answer in time (a pipe, a share that stopped
    // answering) is not added: a photo of it would hold the screen's
    // thumbnails and the print copies on it too.
    const std::chrono::milliseconds limit = fileLimit();
    const auto noAnswer = [&path, limit] {
      return std::runtime_error("no answer from " + path.toStdString() + " within " + std::to_string(limit.count()) +
                                " ms");
    };
    // The photo's time and its metadata cache entry, asked on a worker: a
    // share that stopped answering never holds the window.
    struct Look {
      QString error;  // the time could not be read
      std::optional<photometa::Entry> entry;
    };
    // The job takes its own copy of the path, because it may still be running on a worker after
    // this coroutine has given up on it and gone.
    QFuture<std::optional<Look>> looking = looks_->run(path, [path] {
      Look look;
      try {
        look.entry = photometa::readEntry(photometa::ensureCacheDir(), path, modificationMillis(path));
      } catch (const std::exception& e) {
        look.error = QString::fromStdString(e.what());
      }
      return look;
    });
    const std::optional<Look> looked = co_await looking;
    if (!self) co_return listClosed();
    // Checked before the dereference below; the timeout and the read error end in the same catch
    // but with different messages.
    if (!looked) throw noAnswer();
    const Look& look = *looked;
    if (!look.error.isEmpty()) throw std::runtime_error(look.error.toStdString());
    std::optional<QVariantMap> meta;
    std::optional<QString> thumbnailPath;
    if (look.entry) {
      meta = look.entry->meta;
      thumbnailPath = look.entry->thumbnailPath;
    }
    // Metadata from the cache skips both the host and the decoding workers.
    if (!meta) {
      QCoro::Task<MediaInfoClient::QuickMetaAnswer> quick = MediaInfoClient::getQuickMetaWithin(path, limit);
      const MediaInfoClient::QuickMetaAnswer answer = co_await std::move(quick);
      if (!self) co_return listClosed();
      // Silence from the host ends the import of this file, whereas an answer without a usable
      // size only moves on to the workers.
      if (!answer.answered) throw noAnswer();
      meta = usableQuickMeta(answer.meta);
    }
    if (!meta) {
      // Decoding runs on the metadata workers only, and asks for the bare minimum.
      QVariantMap request;
      request.insert(QStringLiteral("path"), path);
      request.insert(QStringLiteral("thumb"), false);
      request.insert(QStringLiteral("longEdge"), 256);
      request.insert(QStringLiteral("quality"), 60);
      request.insert(QStringLiteral("skipExif"), true);
      QCoro::Task<std::optional<QVariantMap>> decoding =
          ServiceLocator::get<ImageMetaIsolatePool>().processInTime(std::move(request));
      meta = co_await std::move(decoding);
      if (!self) co_return listClosed();
      // The workers are the last source, so an empty result here cannot fall back to anything.
      if (!meta) throw noAnswer();
    }

    // The metadata may come from any of the three sources, so the types are checked again here. A
    // value of the wrong type fails this one file, not the batch.
    const qint64 width = requireInteger(*meta, "width");
    const qint64 height = requireInteger(*meta, "height");
    const QVariant captured = meta->value(QStringLiteral("capturedAtMillis"));
    if (captured.isValid() && !isIntegerVariant(captured)) throw std::runtime_error("\"capturedAtMillis\" is not an integer");

    ImageItem photo;
    photo.id = newId();
    photo.path = path;
    photo.name = fileNameAfterLastSlash(path);
    photo.thumbnailPath = thumbnailPath;
    photo.dimensions = QSizeF(double(width), double(height));
    photo.orientation = orientationForSize(double(width), double(height));
    photo.duplicateCount = initialCopies;
    // Without a capture time the field stays empty, which places the photo after the dated ones
    // when the list is sorted.
    if (captured.isValid()) photo.capturedAt = QDateTime::fromMSecsSinceEpoch(captured.toLongLong(), Qt::LocalTime);
    photo.cropLocked = cropLockDefault_;
    co_return Success{applyFrameChoice(std::move(photo))};
  } catch (...) {
    co_return Failure{GenericError(QStringLiteral("Failed to create image item: ") + exceptionText(std::current_exception()))};
  }
}

ImageItem ImageManager::applyFrameChoice(ImageItem photo) const {
  // Every orientation other than Landscape is treated as Portrait.
  const FrameType own = photo.orientation == ImageOrientation::Landscape ? FrameType::Landscape : FrameType::Portrait;
  const auto selected = selectedFrameType_;
  std::optional<FrameType> chosen;
  // Polaroid and Strips do not depend on orientation, so they win without asking for frame files.
  // An empty selection compares unequal to both.
  if (selected == FrameType::Polaroid || selected == FrameType::Strips) {
    // From here the order of the branches matters. With files for both orientations each photo
    // gets its own kind, even if the other one is selected. With only a landscape file and
    // Landscape selected, a landscape photo gets that kind and a portrait photo gets none.
    chosen = *selected;
  } else if (frames_.hasFrameFileForType(FrameType::Portrait) && frames_.hasFrameFileForType(FrameType::Landscape)) {
    chosen = own;
  } else if (!selected || *selected == FrameType::None) {
    if (frames_.hasFrameFileForType(own)) chosen = own;
  } else if (*selected == own) {
    chosen = own;
  }
  if (chosen) photo = photo.copyWith({.clearFrame = true, .frameType = *chosen});
  // Reached with None only when no kind was chosen above and the photo had none before; a single
  // matching frame is then applied if the frame manager has one.
  if (photo.frameType == FrameType::None) {
    if (auto frame = frames_.getMatchingFrame(photo.orientation)) photo = photo.copyWith({.appliedFrame = *frame});
  }
  return photo;
}

// Stable, so photos with equal time and name keep their present order instead of swapping on each
// import.
void ImageManager::sortImages() { std::stable_sort(images_.begin(), images_.end(), sortsBefore); }

// --- reading --------------------------------------------------------------------

int ImageManager::indexOf(const QString& id) const {
  // The position holds only until the list next changes; look it up again after any wait.
  for (int i = 0; i < images_.size(); ++i)
    if (images_[i].id == id) return i;
  return -1;
}

std::optional<ImageItem> ImageManager::getImageById(const QString& id) const {
  const int i = indexOf(id);
  if (i < 0) return std::nullopt;
  return images_[i];
}

QList<ImageItem> ImageManager::getImagesByOrientation(ImageOrientation orientation) const {
  QList<ImageItem> out;
  for (const ImageItem& photo : images_)
    if (photo.orientation == orientation) out.append(photo);
  return out;
}

int ImageManager::totalCopiesCount() const {
  int total = 0;
  for (const ImageItem& photo : images_) total += photo.duplicateCount;
  return total;
}

int ImageManager::imagesWithFramesCount() const {
  return int(std::count_if(images_.begin(), images_.end(), [](const ImageItem& p) {
    // A photo with both an applied frame and a frame kind counts once.
    return p.appliedFrame.has_value() || p.frameType != FrameType::None;
  }));
}

std::optional<FrameType> ImageManager::getCurrentFrameType() const {
  if (images_.isEmpty()) return std::nullopt;
  const FrameType first = images_.first().frameType;
  for (const ImageItem& photo : images_)
    if (photo.frameType != first) return std::nullopt;
  return first;
}

QList<QPair<QString, int>> ImageManager::getStatistics() const {
  const int total = int(images_.size());
  const int framed = imagesWithFramesCount();
  // Counted in place: the status bar asks on every rebuild, and a copy of hundreds of photos costs the window's thread.
  const auto count = [this](ImageOrientation orientation) {
    return int(std::count_if(images_.cbegin(), images_.cend(),
                             [orientation](const ImageItem& photo) { return photo.orientation == orientation; }));
  };
  return {
      {QStringLiteral("totalImages"), total},
      {QStringLiteral("imagesWithFrames"), framed},
      {QStringLiteral("imagesWithoutFrames"), total - framed},
      {QStringLiteral("landscapeImages"), count(ImageOrientation::Landscape)},
      {QStringLiteral("portraitImages"), count(ImageOrientation::Portrait)},
      {QStringLiteral("landscapeFrames"), int(frames_.landscapeFrames().size())},
      {QStringLiteral("portraitFrames"), int(frames_.portraitFrames().size())},
      {QStringLiteral("totalCopies"), totalCopiesCount()},
  };
}

// --- replacing and removing -----------------------------------------------------

bool ImageManager::updateImage(const ImageItem& photo) {
  const int i = indexOf(photo.id);
  if (i < 0) return false;
  // Replaces the entry in place and does not sort again, so a changed capture time leaves the
  // position as it was until the next import.
  images_[i] = settled(photo);
  return true;
}

bool ImageManager::removeImage(const QString& id) {
  return images_.removeIf([&](const ImageItem& p) { return p.id == id; }) > 0;
}

// --- copies ---------------------------------------------------------------------

void ImageManager::warmFastBake(const QStringList& paths) const {
  // Warming only speeds up a later print; it never fails an operation.
  try {
    // The provider is optional; without one there is simply nothing to warm.
    if (auto* provider = ServiceLocator::tryGet<PrintSourceProvider>()) provider->warmFastBake(paths);
  } catch (...) {
  }
}

Result<ImageItem> ImageManager::updateImageDuplicateCount(const QString& id, int count) {
  if (count < 0) return Failure{GenericError(QStringLiteral("Duplicate count must be at least 0"))};
  const int i = indexOf(id);
  if (i < 0) return Failure{GenericError(QStringLiteral("Image not found: ") + id)};
  const int previous = images_[i].duplicateCount;
  images_[i] = settled(images_[i].copyWith({.duplicateCount = count}));
  const ImageItem updated = images_[i];
  // Tests the stored count, not the requested one: a photo without a size asked for 3 copies stays
  // at 0 and is not warmed. Going from 2 to 3 does not warm either.
  if (previous == 0 && updated.duplicateCount > 0 && !updated.path.isEmpty()) warmFastBake({updated.path});
  return Success{updated};
}

void ImageManager::setDuplicateCountForAllImages(int count) {
  if (count < 0) return;
  // Paths are gathered first so that the provider gets one call for the whole list.
  QStringList warm;
  for (ImageItem& photo : images_) {
    const int previous = photo.duplicateCount;
    photo = settled(photo.copyWith({.duplicateCount = count}));
    if (previous == 0 && photo.duplicateCount > 0 && !photo.path.isEmpty()) warm.append(photo.path);
  }
  if (!warm.isEmpty()) warmFastBake(warm);
}

// --- faces ----------------------------------------------------------------------

ImageItem ImageManager::withFaceCount(const ImageItem& photo, int faces) const {
  // 3 faces give 3 copies and 0 faces give 1, so a photo without people still prints. The size
  // rule is applied last and can bring the count back to 0.
  return settled(
      photo.copyWith({.detectedFacesCount = faces, .duplicateCount = std::max(1, faces), .isAutoDetected = true}));
}

QCoro::Task<Result<ImageItem>> ImageManager::detectFacesInImage(QString id) {
  try {
    const auto photo = getImageById(id);
    if (!photo) co_return Failure{GenericError(QStringLiteral("Image not found: ") + id)};
    auto& faces = ServiceLocator::get<FaceDetectionService>();
    QCoro::Task<Result<FaceDetectionResult>> detection = faces.detectFacesInImage(photo->id, photo->path);
    const Result<FaceDetectionResult> detected = co_await std::move(detection);
    if (detected.isFailure()) co_return Failure{*detected.error()};
    // The photo may have changed or left the list while the detector ran.
    const auto current = getImageById(id);
    if (!current) co_return Failure{GenericError(QStringLiteral("Image not found: ") + id)};
    // Built from the current entry, not the one read before the wait, so edits made meanwhile
    // survive.
    const ImageItem updated = withFaceCount(*current, detected.value().facesCount);
    updateImage(updated);
    co_return Success{updated};
  } catch (...) {
    co_return Failure{
        GenericError(QStringLiteral("Face detection failed for image: ") + exceptionText(std::current_exception()))};
  }
}

QCoro::Task<Result<FaceCopiesOutcome>> ImageManager::detectFacesInAllImages(std::function<bool()> isCancelled) {
  try {
    if (images_.isEmpty()) co_return Failure{GenericError(QStringLiteral("No images to analyze"))};
    // The two lists run in parallel: the same index is the same photo in both.
    QStringList ids, paths;
    for (const ImageItem& photo : images_) {
      ids.append(photo.id);
      paths.append(photo.path);
    }
    auto& faces = ServiceLocator::get<FaceDetectionService>();
    QCoro::Task<Result<QList<FaceDetectionResult>>> detection = faces.detectFacesInImages(ids, paths);
    const Result<QList<FaceDetectionResult>> detected = co_await std::move(detection);
    if (detected.isFailure()) co_return Failure{*detected.error()};
    FaceCopiesOutcome outcome;
    for (const FaceDetectionResult& result : detected.value()) {
      // Asked between results, after the detector has finished. Cancelling therefore leaves the
      // remaining photos untouched but keeps the copies already set, and the outcome lists just
      // those handled so far.
      if (isCancelled && isCancelled()) co_return Success{outcome};
      const int i = indexOf(result.imageId);
      // The photo was removed during detection; its result is dropped and is not reported as
      // failed.
      if (i < 0) continue;
      if (result.failed) {
        // An unknown face count is not 0 faces: the copies stay as they were.
        outcome.failedIds.append(result.imageId);
        if (result.unanswered) outcome.unansweredPaths.append(images_[i].path);
        continue;
      }
      images_[i] = withFaceCount(images_[i], result.facesCount);
      // Takes the stored count, which can differ from the number of faces.
      outcome.copiesById.insert(result.imageId, images_[i].duplicateCount);
    }
    co_return Success{outcome};
  } catch (...) {
    co_return Failure{GenericError(QStringLiteral("Face detection failed: ") + exceptionText(std::current_exception()))};
  }
}

// --- crop lock ------------------------------------------------------------------

void ImageManager::setCropLocked(const QString& id, bool locked) {
  const int i = indexOf(id);
  // An unknown id returns before the default is saved. For a known one, the lock chosen on a
  // single photo also becomes the default for later imports.
  if (i < 0) return;
  images_[i] = images_[i].copyWith({.cropLocked = locked});
  saveCropLockDefault(locked);
}

void ImageManager::setCropLockedAll(bool locked) {
  for (ImageItem& photo : images_) photo = photo.copyWith({.cropLocked = locked});
  saveCropLockDefault(locked);
}

void ImageManager::saveCropLockDefault(bool locked) {
  // The member is set first, so without a preferences store the choice still holds for imports
  // made through this manager.
  cropLockDefault_ = locked;
  if (preferences_) preferences_->setBool(QString::fromLatin1(kCropLockDefaultKey), locked);
}

void ImageManager::loadCropLockDefault() {
  cropLockDefault_ = preferences_ ? preferences_->getBool(QString::fromLatin1(kCropLockDefaultKey)).value_or(false)
                                  : false;
}

// --- frame kinds ----------------------------------------------------------------

void ImageManager::applyFrameTypeToAllImages(FrameType type) {
  for (ImageItem& photo : images_) {
    // Portrait and Landscape touch only photos of that orientation; the others keep the frame they
    // have. Any other kind, None included, goes to the whole list.
    const bool changes = type == FrameType::Portrait    ? photo.orientation == ImageOrientation::Portrait
                         : type == FrameType::Landscape ? photo.orientation == ImageOrientation::Landscape
                                                        : true;
    if (changes) photo = photo.copyWith({.clearFrame = true, .frameType = type});
  }
}

int ImageManager::clearFrameTypeFromImages(FrameType type) {
  int changed = 0;
  for (ImageItem& photo : images_) {
    // Passing None matches photos without a kind: their applied frames are removed and they are
    // counted as changed.
    if (photo.frameType != type) continue;
    photo = photo.copyWith({.clearFrame = true, .frameType = FrameType::None});
    ++changed;
  }
  return changed;
}

// --- batches --------------------------------------------------------------------

void ImageManager::clearAllImages() {
  if (!images_.isEmpty()) {
    // The snapshot must be taken before the list is emptied. An already empty list adds none, so
    // it cannot push an older batch out of the history.
    batchHistory_.prepend(ImageBatchSnapshot{QDateTime::currentDateTime(), images_});
    while (batchHistory_.size() > kMaxBatchHistory) batchHistory_.removeLast();
  }
  images_.clear();
  // Advanced even when the list was empty, because an import may be running whose photos have not
  // been appended yet.
  importGeneration_ += 1;
  DecodedPictureCache::forgetFiles();
}

ImageItem ImageManager::restoreImageCopy(const ImageItem& photo, int count) {
  // A new id lets the copy stand beside the photo it came from. The frame and kind are reset so
  // that the frame choice starts afresh from the current selection instead of the old one.
  ImageItem copy = photo.copyWith({.id = newId(),
                                   .clearFrame = true,
                                   .duplicateCount = count,
                                   .frameType = FrameType::None,
                                   .isAutoDetected = false,
                                   .isEditMode = false});
  copy = settled(applyFrameChoice(std::move(copy)));
  // Appended without sorting, so restored photos stay in the order of the calls until an import
  // sorts the list.
  images_.append(copy);
  return copy;
}
