#include "app/features/home/presentation/home_import_controller.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <vector>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include "app/core/localization/tr.h"
#include "app/core/models/app_error.h"
#include "app/core/services/file_work_pool.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/picture_file_check.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/home/frame_inference.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/features/home/presentation/upload_progress_overlay.h"
#include "app/features/printing/services/print_clock.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/shared/dropped_files.h"
#include "app/shared/file_dialogs.h"
#include "app/shared/file_name_list.h"

namespace {

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

bool namedAsFrame(const QString& path) {
  const QString name = fileNameOf(path).toLower();
  return name.contains(QStringLiteral("frame")) || name.contains(loc::tr("מסגרת").toLower());
}

FrameType frameTypeOf(InferredFrameType type) {
  switch (type) {
    case InferredFrameType::Landscape:
      return FrameType::Landscape;
    case InferredFrameType::Polaroid:
      return FrameType::Polaroid;
    case InferredFrameType::Portrait:
      break;
  }
  return FrameType::Portrait;
}

QString yesNo(bool yes) { return yes ? loc::tr("כן") : loc::tr("לא"); }

struct FileProblems {
  QStringList unreadable;
  QStringList tooLarge;
  QStringList incomplete;  // damaged: a part of the picture missing, or all of its pixels
};

}  // namespace

HomeImportController::HomeImportController(HomePageState& state, QWidget* overlayParent)
    : QObject(&state), state_(state), overlay_(new UploadProgressOverlay(overlayParent)), clock_(PrintClock::system()) {
  overlay_->hide();
}

HomeImportController::~HomeImportController() = default;

void HomeImportController::setClock(std::shared_ptr<PrintClock> clock) { clock_ = std::move(clock); }

void HomeImportController::refresh() {
  overlay_->setCounts(uploadDone_, uploadTotal_);
  overlay_->setVisible(isUploading_);
  if (isUploading_) overlay_->raise();
}

void HomeImportController::say(const QString& text) {
  state_.showSnackBar(text);
  emit messageShown(text);
}

// --- file picker -------------------------------------------------------------------

void HomeImportController::uploadImages() { runUpload(QPointer<HomeImportController>(this)); }

QCoro::Task<void> HomeImportController::runUpload(QPointer<HomeImportController> self) {
  if (!self) co_return;
  OpenFilesRequest request;
  request.title = loc::tr("בחר תמונות");
  request.startFolder = PrintPreferencesService::loadLastImportDir().value_or(QString());
  // Every kind of photo a drop takes can be chosen too. A typed name the filter
  // hides is left out by Qt's dialog as soon as another typed name is shown.
  request.nameFilters = {QStringLiteral("*.bmp *.gif *.heic *.jpeg *.jpg *.png *.tif *.tiff *.webp")};
  request.multiple = true;
  QCoro::Task<FileDialogAnswer> picking =
      FileDialogs::current().openFiles(QPointer<QWidget>(&self->state_), std::move(request));
  const FileDialogAnswer answer = co_await std::move(picking);
  if (!self || !answer.chosen()) co_return;
  // Remembering the folder is a convenience: its failure stops nothing.
  (void)PrintPreferencesService::saveLastImportDir(QFileInfo(answer.paths.first()).absolutePath());
  self->startImport(answer.paths);
}

// --- drop ------------------------------------------------------------------------------

void HomeImportController::handleDroppedFiles(QStringList paths) {
  runDrop(QPointer<HomeImportController>(this), std::move(paths));
}

QCoro::Task<void> HomeImportController::runDrop(QPointer<HomeImportController> self, QStringList paths) {
  if (!self || self->state_.isStarredPageOpen()) co_return;
  FileWorkPool& looks = self->dropLooks();

  // Every PNG is tested at once, each on its own: one that gives no answer
  // holds its own test within the limit, not the others.
  QStringList accepted;
  std::vector<std::optional<QCoro::Task<std::optional<bool>>>> testing;
  for (const QString& path : paths) {
    if (!DroppedFiles::isAcceptedPicture(path)) continue;
    accepted << path;
    testing.emplace_back();
    if (QFileInfo(path).suffix().toLower() == QStringLiteral("png"))
      testing.back().emplace(frame_inference::isPngWithTransparency(looks, path));
  }
  QStringList photos;
  QStringList frames;
  QStringList unanswered;
  for (qsizetype i = 0; i < accepted.size(); ++i) {
    const QString& path = accepted[i];
    bool isFrame = false;
    if (auto& test = testing[size_t(i)]) {
      const std::optional<bool> transparent = co_await std::move(*test);
      if (!self) co_return;
      // Neither a frame nor a photo can be made of a file that does not answer.
      if (!transparent) {
        unanswered << path;
        continue;
      }
      isFrame = *transparent;
    }
    if (!isFrame) isFrame = namedAsFrame(path);
    (isFrame ? frames : photos).append(path);
  }
  // Nothing dropped goes unsaid: a kind the import does not take (a text
  // file, a folder) is named as well as a file that does not answer.
  if (const QString notTaken = DroppedFiles::notTakenText(paths); !notTaken.isEmpty()) self->say(notTaken);
  if (!unanswered.isEmpty()) self->say(loc::tr("קבצים שלא ניתן לקרוא, לא יודפסו: {0}", {fileNameList(unanswered)}));

  int registered = 0;
  if (!frames.isEmpty()) {
    FrameManager& frameManager = *self->state_.frameManager_;
    // What is registered so far decides where an ambiguous frame goes.
    std::map<FrameType, bool> hasFile;
    for (FrameType type : {FrameType::Portrait, FrameType::Landscape})
      hasFile[type] = frameManager.hasFrameFileForType(type);
    for (const QString& path : frames) {
      std::exception_ptr thrown;
      try {
        QCoro::Task<std::optional<FrameInference>> inferring =
            frame_inference::inferFrameTypeForPng(looks, path, fileNameOf(path));
        const std::optional<FrameInference> inference = co_await std::move(inferring);
        if (!self) co_return;
        if (!inference) {
          const QString why = FrameManager::problemText(FrameManager::PictureProblem::Unreadable, path);
          self->say(loc::tr("שגיאה ברישום מסגרת: {0}", {why}));
          continue;
        }
        FrameType type = frameTypeOf(inference->type);
        // A second square frame fills the landscape place.
        if (inference->ambiguous && hasFile[FrameType::Portrait] && !hasFile[FrameType::Landscape])
          type = FrameType::Landscape;
        QCoro::Task<Result<void>> setting = frameManager.setFrameFileForType(type, path);
        const Result<void> result = co_await std::move(setting);
        if (!self) co_return;
        if (result.isFailure()) {
          self->say(loc::tr("שגיאה ברישום מסגרת: {0}", {result.error()->message}));
        } else {
          hasFile[type] = true;
          registered += 1;
        }
      } catch (...) {
        thrown = std::current_exception();
      }
      if (!self) co_return;
      if (thrown) self->say(loc::tr("שגיאה בהעלאת מסגרת: {0}", {exceptionText(thrown)}));
    }
    self->say(loc::tr("מסגרות נרשמו: אורך {0} • רוחב {1}{2}",
                      {yesNo(frameManager.hasFrameFileForType(FrameType::Portrait)),
                       yesNo(frameManager.hasFrameFileForType(FrameType::Landscape)),
                       frameManager.hasFrameFileForType(FrameType::Polaroid) ? loc::tr(" • פולארויד כן") : QString()}));
  }

  if (!photos.isEmpty()) {
    // The photos are counted once the import has read them: one that could
    // not be read is named then, not counted as uploaded.
    self->startImport(photos, registered);
  } else if (!paths.isEmpty()) {
    self->state_.rebuild();
    self->say(loc::tr("הועלו {0} תמונות ו-{1} מסגרות", {QString::number(0), QString::number(registered)}));
  }
  emit self->dropHandled();
}

// --- import ------------------------------------------------------------------------------

void HomeImportController::resetEffectsForNewImport() {
  try {
    if (auto* effects = ServiceLocator::tryGet<EffectsManager>()) effects->resetAllEffectsForNewImport();
  } catch (...) {
    // The import goes on with the old values rather than not at all.
  }
  state_.frameManager_->resetAllFrameEffects();
}

void HomeImportController::startImport(const QStringList& paths, std::optional<int> droppedFrames) {
  ImageManager& images = *state_.imageManager_;
  images.clearAllImages();
  resetEffectsForNewImport();
  isUploading_ = true;
  state_.showOnlyPrintable_ = false;
  state_.importGeneration_ += 1;
  uploadDone_ = 0;
  uploadTotal_ = int(paths.size());
  uploadCurrentName_.reset();
  lastProgressMs_.reset();
  state_.rebuild();
  try {
    runningGeneration_ = images.importGeneration();
    runImport(QPointer<HomeImportController>(this), *runningGeneration_, paths, state_.startFromZero() ? 0 : 1,
              droppedFrames);
    // The card stays up until the import completes.
    state_.rebuild();
    say(loc::tr("מעלה ברקע... אפשר להמשיך לעבוד"));
  } catch (...) {
    say(loc::tr("שגיאה בהעלאת תמונות: {0}", {exceptionText(std::current_exception())}));
  }
}

QCoro::Task<void> HomeImportController::runImport(QPointer<HomeImportController> self, int generation,
                                                  QStringList paths, int initialCopies,
                                                  std::optional<int> droppedFrames) {
  if (!self) co_return;
  ImageManager& images = *self->state_.imageManager_;
  ImageManager::Progress progress = [self, generation](int done, int total, const QString& path) {
    if (self) self->onProgress(generation, done, total, path);
  };
  if (!self->checks_)
    self->checks_ = std::make_unique<FileWorkPool>(FileWorkLane::ImportChecks, images.fileLimit());
  // Each file on its own: one that never answers holds its check, not the others.
  std::vector<QFuture<std::optional<PictureFileProblem>>> checking;
  for (const QString& path : paths)
    checking.push_back(self->checks_->run(path, [path] { return picture_file_check::check(path); }));
  const QStringList checked = paths;
  std::optional<Result<QList<ImageItem>>> result;
  std::exception_ptr thrown;
  try {
    QCoro::Task<Result<QList<ImageItem>>> importing =
        images.addImagesFromPathsConcurrent(std::move(paths), initialCopies, std::move(progress));
    result = co_await std::move(importing);
  } catch (...) {
    thrown = std::current_exception();
  }
  // The turn that read the last photo added the batch to the list; the grid
  // that shows it is built on the next turn, so that no one turn holds the
  // screen for both.
  QCoro::Task<> nextTurn = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await std::move(nextTurn);
  if (!self || !self->finishImport(generation)) co_return;
  FileProblems problems;
  for (size_t i = 0; i < checking.size(); ++i) {
    const std::optional<PictureFileProblem> problem = co_await checking[i];
    if (!self) co_return;
    const QString& path = checked[qsizetype(i)];
    // No answer in time: named when the file itself is stuck; a check that
    // found no thread left says nothing of its file.
    if ((!problem && self->checks_->isStuck(path)) || problem == PictureFileProblem::Unreadable)
      problems.unreadable << path;
    if (problem == PictureFileProblem::TooLarge) problems.tooLarge << path;
    if (problem == PictureFileProblem::Incomplete || problem == PictureFileProblem::PixelsMissing)
      problems.incomplete << path;
  }
  if (generation != self->state_.imageManager_->importGeneration()) co_return;
  // A photo that cannot be read, is too large or is damaged is named, not
  // counted as uploaded.
  const auto uploaded = [&] {
    // A failed import added those it could read all the same.
    const QList<ImageItem> added =
        result && result->isSuccess() ? result->value() : self->state_.imageManager_->images();
    return std::count_if(added.begin(), added.end(), [&](const ImageItem& p) {
      return checked.contains(p.path) && !problems.unreadable.contains(p.path) && !problems.tooLarge.contains(p.path) &&
             !problems.incomplete.contains(p.path);
    });
  };
  if (thrown) {
    self->say(loc::tr("שגיאה בהעלאת תמונות: {0}", {exceptionText(thrown)}));
  } else if (result->isSuccess()) {
    // A drop says it below, with its frames.
    if (!droppedFrames) self->say(loc::tr("הועלו {0} תמונות", {QString::number(uploaded())}));
  } else {
    self->say(loc::tr("חלק מהתמונות לא הועלו: {0}", {result->error()->message}));
  }
  self->reportProblems(problems.unreadable, problems.tooLarge, problems.incomplete);
  if (droppedFrames && !thrown)
    self->say(loc::tr("הועלו {0} תמונות ו-{1} מסגרות",
                      {QString::number(uploaded()), QString::number(*droppedFrames)}));
}

void HomeImportController::reportProblems(const QStringList& unreadable, const QStringList& tooLarge,
                                          const QStringList& incomplete) {
  if (!unreadable.isEmpty() || !tooLarge.isEmpty() || !incomplete.isEmpty()) {
    ImageManager& images = *state_.imageManager_;
    const QList<ImageItem> photos = images.images();  // a copy: the loop changes the list
    for (const ImageItem& photo : photos) {
      const bool named =
          unreadable.contains(photo.path) || tooLarge.contains(photo.path) || incomplete.contains(photo.path);
      if (!named) continue;
      // Nothing of it prints as its header says: without a size it takes no
      // copies, here or on any later route, and none is counted or printed.
      ImageItem blank = photo;
      blank.dimensions = QSizeF();
      blank.duplicateCount = 0;
      images.updateImage(blank);
    }
    state_.rebuild();
  }
  if (!unreadable.isEmpty()) say(loc::tr("קבצים שלא ניתן לקרוא, לא יודפסו: {0}", {fileNameList(unreadable)}));
  if (!tooLarge.isEmpty()) say(loc::tr("תמונות גדולות מדי, לא יודפסו: {0}", {fileNameList(tooLarge)}));
  if (!incomplete.isEmpty()) say(loc::tr("קבצים פגומים, חלק מהתמונה חסר: {0}", {fileNameList(incomplete)}));
}

void HomeImportController::onProgress(int generation, int done, int total, const QString& path) {
  (void)generation;  // ImageManager reports nothing for a replaced batch
  const qint64 now = clock_->nowMs();
  if (lastProgressMs_ && now - *lastProgressMs_ < kProgressIntervalMs && done != total) return;
  lastProgressMs_ = now;
  uploadDone_ = done;
  uploadTotal_ = total;
  uploadCurrentName_ = fileNameOf(path);
  state_.rebuild();
}

FileWorkPool& HomeImportController::dropLooks() {
  // Made at the first drop: the import's limit is known once its workers are.
  if (!dropLooks_)
    dropLooks_ = std::make_unique<FileWorkPool>(FileWorkLane::DropLooks, state_.imageManager_->fileLimit());
  return *dropLooks_;
}

bool HomeImportController::finishImport(int generation) {
  ImageManager& images = *state_.imageManager_;
  if (generation != images.importGeneration()) {
    // Its batch was replaced: it reports nothing, and takes the card down
    // only when no later import of this screen runs.
    if (runningGeneration_ == generation) {
      isUploading_ = false;
      state_.rebuild();
    }
    return false;
  }
  isUploading_ = false;
  // Read now: a change made in the effects panel during the import counts.
  if (images.cropLockDefault()) images.setCropLockedAll(true);
  state_.rebuild();
  return true;
}
