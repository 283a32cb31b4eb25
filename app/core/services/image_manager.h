// The photo list: import of picture files as photos (size and capture time from
// the metadata cache, the host or the metadata workers), the list operations,
// the crop-lock default and the history of cleared batches.
//
// It notifies nobody: a screen that changes the list refreshes itself after.
// UI thread only; results of waits are matched to photos by id, never by a
// position found before the wait.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/frame_type.h"
#include "app/core/models/image_batch_snapshot.h"
#include "app/core/models/image_item.h"
#include "app/core/models/image_orientation.h"
#include "app/core/models/result.h"

class FrameManager;
class PreferencesStore;
class FileWorkPool;

// What detectFacesInAllImages did: the copies set per photo id, and the photos
// whose detection failed (their copies were left as they were).
struct FaceCopiesOutcome {
  QMap<QString, int> copiesById;
  QStringList failedIds;
  // The files of the failed photos that gave no answer.
  QStringList unansweredPaths;

  bool operator==(const FaceCopiesOutcome&) const = default;
};

class ImageManager : public QObject {
  Q_OBJECT
 public:
  // (paths finished so far, number of paths, the path just finished).
  using Progress = std::function<void(int done, int total, const QString& path)>;

  static constexpr int kMaxBatchHistory = 15;
  static constexpr const char* kCropLockDefaultKey = "crop_lock_default";

  // `preferences` may be null (the crop-lock default is then neither read nor
  // stored). `processors`: logical processors for the import's batch size (0
  // means ask the system).
  ImageManager(FrameManager& frames, PreferencesStore* preferences, int processors = 0, QObject* parent = nullptr);
  ~ImageManager() override;

  // --- import -----------------------------------------------------------------

  // Makes a photo of every path, in batches of importBatchSize() created at
  // once, appends them in input order and sorts the list by capture time.
  // Success with the added photos (input order) when every path gave one; else
  // Failure "Failed to add <k> images" (the others are added all the same), or
  // "Batch add failed: <why>" when the import itself threw (onProgress too).
  // An import whose batch clearAllImages replaced stops: it adds nothing,
  // reports no further progress and fails with "Import replaced by a newer batch".
  // A file that gives no answer within fileLimit() is not added.
  QCoro::Task<Result<QList<ImageItem>>> addImagesFromPathsConcurrent(QStringList paths, int initialCopies,
                                                                     Progress onProgress);
  // 2 for up to 3 processors, else processors - 1, at most 6.
  static int importBatchSize(int processors);
  // How long the import waits on any one file: the metadata workers' limit.
  std::chrono::milliseconds fileLimit() const;

  // The frame kind chosen on the home screen, read by the frame choice of new photos.
  std::optional<FrameType> selectedFrameType() const { return selectedFrameType_; }
  void setSelectedFrameType(std::optional<FrameType> type) { selectedFrameType_ = type; }

  // --- reading ----------------------------------------------------------------

  QList<ImageItem> images() const { return images_; }
  std::optional<ImageItem> getImageById(const QString& id) const;
  QList<ImageItem> getImagesByOrientation(ImageOrientation orientation) const;
  int totalCopiesCount() const;
  int imagesWithFramesCount() const;
  // The kind every photo has; nullopt for an empty list or mixed kinds.
  std::optional<FrameType> getCurrentFrameType() const;
  // "totalImages", "imagesWithFrames", "imagesWithoutFrames", "landscapeImages",
  // "portraitImages", "landscapeFrames", "portraitFrames", "totalCopies", in order.
  QList<QPair<QString, int>> getStatistics() const;
  // Newest first.
  QList<ImageBatchSnapshot> batchHistory() const { return batchHistory_; }

  // --- replacing and removing -------------------------------------------------

  bool updateImage(const ImageItem& photo);
  bool removeImage(const QString& id);

  // --- copies -----------------------------------------------------------------

  // From 0 copies to more warms the photo's print source.
  Result<ImageItem> updateImageDuplicateCount(const QString& id, int count);
  void setDuplicateCountForAllImages(int count);

  // --- faces ------------------------------------------------------------------

  // Copies = max(1, faces looking at the camera). A failed detection changes nothing.
  QCoro::Task<Result<ImageItem>> detectFacesInImage(QString id);
  QCoro::Task<Result<FaceCopiesOutcome>> detectFacesInAllImages(std::function<bool()> isCancelled);

  // --- crop lock --------------------------------------------------------------

  void setCropLocked(const QString& id, bool locked);
  void setCropLockedAll(bool locked);
  void saveCropLockDefault(bool locked);
  void loadCropLockDefault();
  bool cropLockDefault() const { return cropLockDefault_; }

  // --- frame kinds ------------------------------------------------------------

  void applyFrameTypeToAllImages(FrameType type);
  int clearFrameTypeFromImages(FrameType type);

  // --- batches ----------------------------------------------------------------

  // Also starts a new import generation.
  void clearAllImages();
  // Advanced by every clearAllImages.
  int importGeneration() const { return importGeneration_; }
  ImageItem restoreImageCopy(const ImageItem& photo, int count);

 private:
  struct ImportState;

  QCoro::Task<Result<ImageItem>> createImageItemFromPath(QString path, int initialCopies);
  QCoro::Task<Result<ImageItem>> createAndReport(QString path, int initialCopies, std::shared_ptr<ImportState> state);
  ImageItem applyFrameChoice(ImageItem photo) const;
  void sortImages();
  int indexOf(const QString& id) const;
  void warmFastBake(const QStringList& paths) const;
  ImageItem withFaceCount(const ImageItem& photo, int faces) const;

  FrameManager& frames_;
  PreferencesStore* preferences_;
  int processors_;
  QList<ImageItem> images_;
  QList<ImageBatchSnapshot> batchHistory_;
  bool cropLockDefault_ = false;
  int importGeneration_ = 0;
  std::optional<FrameType> selectedFrameType_;
  // The photo files' times and their metadata cache entries, asked here and
  // never on the window's thread, each within the file limit.
  std::unique_ptr<FileWorkPool> looks_;
};
