/*
 * Holds the open collage as one value, project_: an edit builds a changed copy, puts it in place
 * and signals changed(). Poses are fitted to their cells by the cover rule, measured on
 * canvasSize_; the photo being edited keeps a free offset until the selection moves or editing
 * ends. Photo files are read and the export written through files_, while drawing runs on
 * drawing_; coroutines wait for both, so the collage may change or close in between. An export
 * works on a snapshot: caption fonts, photos, drawing and encoding, then the save dialog and the
 * write.
 */
#include "app/features/collage/services/collage_service.h"

#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <algorithm>
#include <utility>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/file_bytes.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/picture_encoder.h"
#include "app/core/services/picture_file_check.h"
#include "app/core/services/service_locator.h"
#include "app/features/collage/models/collage_cover_rule.h"
#include "app/features/collage/models/collage_geometry.h"
#include "app/features/collage/services/collage_export_renderer.h"
#include "app/features/magnet/magnet_size_model.h"
#include "app/shared/file_dialogs.h"
#include "app/shared/font_resolver.h"
#include "app/shared/system_fonts_service.h"

namespace {

// The photo's size, when the whole picture decodes: a file whose header reads
// but whose pixels do not, or only in part (a JPEG cut short comes out with its
// lower part grey), would show a broken picture and export as one. One that is
// damaged, or no decode could hold, is told apart: it is a picture.
CollageService::PhotoSize readDecodableSize(const QString& path) {
  // The check comes before the header is read, so a size is returned just for a file that passed
  // it. Without a size, the flags tell the cases apart: neither tooLarge nor damaged means
  // unreadable.
  switch (picture_file_check::check(path)) {
    case PictureFileProblem::None:
      break;
    case PictureFileProblem::Unreadable:
      return {};
    case PictureFileProblem::TooLarge:
      return {std::nullopt, true};
    case PictureFileProblem::Incomplete:
    case PictureFileProblem::PixelsMissing: {
      CollageService::PhotoSize damaged;
      damaged.damaged = true;
      return damaged;
    }
  }
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(path);
  if (!info) return {};  // changed since the check
  return {info->size};
}

QList<CollageGridTemplate> makeDefaultTemplates() {
  // Rows come first, then columns: {2, 3} is two rows of three.
  return {
      {1, 1, loc::tr("תמונה יחידה"), std::nullopt},
      {2, 2, loc::tr("ריבוע (2x2)"), loc::tr("ארבע תמונות בריבוע")},
      {2, 3, loc::tr("לרוחב (2x3)"), loc::tr("שתי שורות של שלוש")},
      {3, 2, loc::tr("לאורך (3x2)"), loc::tr("שלוש שורות של שתיים")},
      {1, 3, loc::tr("פס למעלה (1x3)"), loc::tr("שלוש תמונות אחת ליד השנייה")},
      {3, 3, loc::tr("ריבוע גדול (3x3)"), loc::tr("תשע תמונות בריבוע")},
  };
}

void printUnreadable(const QString& path, const QString& reason) {
  AppConsole::print(loc::tr("❌ שגיאה בטעינת תמונה {0}: {1}", path, reason));
}

// Why an export ended without a file. Kept out of the export coroutine: GCC 12
// does not compile string literals in some of its expressions.
enum class ExportStep { NoProject, Drawing, Cancelled, Dialog, Writing };

// A cancel is a Failure with the code "CANCELLED", told nowhere; every other
// end is told on the console with its reason.
Failure exportFailure(ExportStep step, const QString& writeError = {}) {
  // Returns before the console is reached, so a cancelled dialog leaves no error line there.
  if (step == ExportStep::Cancelled) {
    return Failure{GenericError(QStringLiteral("export cancelled"), QStringLiteral("CANCELLED"))};
  }
  // Writing is the case left over at the end, and the one step that uses writeError; the other
  // reasons are fixed texts.
  const QString reason = step == ExportStep::NoProject ? QStringLiteral("no collage is open")
                         : step == ExportStep::Drawing ? QStringLiteral("the picture could not be drawn at this size")
                         : step == ExportStep::Dialog  ? QStringLiteral("the save dialog could not be shown")
                                                       : writeError;
  AppConsole::print(loc::tr("❌ שגיאה בייצוא קולאז': {0}", reason));
  // Drawing and Dialog share EXPORT_ERROR, so a caller tells those two apart by the message, not
  // by the code.
  const QString code = step == ExportStep::NoProject ? QStringLiteral("NO_PROJECT")
                       : step == ExportStep::Writing ? QStringLiteral("WRITE_ERROR")
                                                     : QStringLiteral("EXPORT_ERROR");
  return Failure{GenericError(reason, code)};
}

// What the worker hands back. The skipped photos travel with the bytes, so they can be named on
// the console even when png is empty.
struct DrawnCollage {
  QByteArray png;  // empty when nothing could be drawn
  QList<CollageExportRenderer::Skipped> skipped;
};

// Runs on a worker; asks no file.
DrawnCollage drawCollage(const CollageExportJob& job, const QHash<QString, CollageExportRenderer::Photo>& photos) {
  CollageExportRenderer::Output out = CollageExportRenderer::draw(job, photos);
  // The page asks for the magnet's pixel size, which is at 300 dots per inch.
  PictureEncoder::setDpi(out.image, MagnetSizeModel::kPixelSizeDpi);
  // Encoding happens here as well, on the worker. A null image becomes empty bytes, which
  // exportToPng takes as a failed drawing.
  return {out.image.isNull() ? QByteArray() : PictureEncoder::encode(out.image, "png"), out.skipped};
}

// What a read of a photo's size found, with why it found none.
struct SizeRead {
  // Filled in one pooled job, reason included, so the waiting coroutine has nothing left to work
  // out about the file.
  CollageService::PhotoSize size;
  QString reason;
};

// Expects a base name already cleaned by sanitizeFileName: "My trip" arrives as "My_trip" and is
// offered as "My_trip_collage.png".
SaveFileRequest pngSaveRequest(const QString& baseName) {
  SaveFileRequest request;
  request.fileName = baseName + QStringLiteral("_collage.png");
  request.nameFilters = {QStringLiteral("PNG Image (*.png)")};
  request.defaultSuffix = QStringLiteral("png");
  return request;
}

}  // namespace

// An empty sizeReader selects readDecodableSize. The reader is called on the file pool, not on the
// service's thread, so one passed in must be able to run there.
CollageService::CollageService(SizeReader sizeReader, std::chrono::milliseconds fileLimit, QObject* parent)
    : QObject(parent),
      sizeReader_(sizeReader ? std::move(sizeReader) : SizeReader(readDecodableSize)),
      files_(std::make_unique<FileWorkPool>(FileWorkLane::Collage, fileLimit)) {
  templates_ = makeDefaultTemplates();
  drawing_.setObjectName(QStringLiteral("collage_drawing"));
  // One thread: drawings of exports that overlap run one after another, so two full-size pictures
  // are not painted at the same time.
  drawing_.setMaxThreadCount(1);
}

CollageService::~CollageService() = default;

// Stores and signals in one step. Methods with more to do before listeners look, such as refitting
// photos or changing the selection, assign project_ themselves and emit once at the end.
void CollageService::replaceProject(CollageProject project) {
  project_ = std::move(project);
  emit changed();
}

// Needs an open project; callers check that first. The match is by id, so a photo no longer in the
// collage changes no item, though modifiedAt still moves and changed() is still sent.
void CollageService::replacePhoto(const CollagePhotoItem& photo) {
  QList<CollagePhotoItem> items = project_->photoItems;
  for (CollagePhotoItem& item : items) {
    if (item.id == photo.id) item = photo;
  }
  replaceProject(project_->copyWith({.photoItems = items, .modifiedAt = QDateTime::currentDateTime()}));
}

void CollageService::createNewProject(QString name, MagnetSizeModel size, int rows, int cols) {
  replaceProject(CollageProject::create(std::move(name), std::move(size), rows, cols));
}

void CollageService::closeCurrentProject() {
  project_.reset();
  emit changed();
}

void CollageService::updateProject(CollageProject project) { replaceProject(std::move(project)); }

void CollageService::setMagnetSize(MagnetSizeModel size) {
  if (!project_) return;
  // The header and the export's file name would name the old size.
  const QString oldSuffix = QStringLiteral(" - ") + project_->size.name;
  // The name follows the size only while it still ends in the old one: "Trip - Small" becomes
  // "Trip - Large", while a plain "Trip" stays. An empty old size name is ruled out below, since
  // its suffix would be a bare " - ".
  QString name = project_->name;
  if (!project_->size.name.isEmpty() && name.endsWith(oldSuffix)) {
    name = name.chopped(oldSuffix.size()) + QStringLiteral(" - ") + size.name;
  }
  // size is moved from here, so the new name has to be built from size.name before this line.
  CollageProject next = project_->copyWith({.size = std::move(size), .modifiedAt = QDateTime::currentDateTime()});
  next.name = name;
  replaceProject(std::move(next));
}

void CollageService::setGridSize(int rows, int cols) {
  if (!project_) return;
  // Assigned directly rather than through replaceProject: new rows or columns change the cells'
  // shapes, and listeners should see the grid with its photos already refitted.
  project_ = project_->withGridSize(rows, cols);
  enforceCoverForAllPhotos();
  emit changed();
}

// Returns how many photos found no place. Example: a full 2 × 2 collage A, B / C, D laid out as 1
// × 3 without merges keeps A and B, moves C to the free third cell, and returns 1 for D.
int CollageService::applyLayout(int rows, int cols, std::optional<QList<double>> rowFractions,
                                std::optional<QList<double>> colFractions, QList<CollageCellSpan> spans) {
  if (!project_) return 0;
  const CollageProject before = *project_;
  CollageProject next = before.withLayout(rows, cols, std::move(rowFractions), std::move(colFractions), std::move(spans));
  // A photo whose cell the layout covers or cuts off takes a free place, as a
  // new photo of the same file, effects, turn and fit, rather than leave the
  // collage while places stay empty; pan and zoom were set for the old cell's
  // shape, so they start afresh. They go in the reading order of their old cells.
  QList<CollagePhotoItem> displaced;
  for (const CollagePhotoItem& item : before.photoItems) {
    // Compares ids rather than asking whether the cell is filled: the photo counts as kept only if
    // this very item is still found at its old place.
    if (next.getPhotoAt(item.row, item.col).id != item.id) displaced.append(item);
  }
  // photoItems need not be in grid order, so the displaced ones are sorted by old row, then
  // column; this decides who gets a place when there are too few.
  std::stable_sort(displaced.begin(), displaced.end(), [](const CollagePhotoItem& a, const CollagePhotoItem& b) {
    return std::pair(a.row, a.col) < std::pair(b.row, b.col);
  });
  for (const CollageCell& place : CollageGeometry::photoPlaces(next)) {
    if (displaced.isEmpty()) break;
    if (next.hasPhotoAt(place.row, place.col)) continue;
    const CollagePhotoItem moved = displaced.takeFirst();
    next = next.addPhoto(place.row, place.col, moved.imagePath, moved.imageWidth, moved.imageHeight);
    // Counts on addPhoto putting the new item at the end of photoItems; were it inserted
    // elsewhere, another photo would receive these effects, turn and fit.
    CollagePhotoItem& placed = next.photoItems.last();
    placed.effects = moved.effects;
    placed.rotation = moved.rotation;
    placed.fit = moved.fit;
  }
  project_ = std::move(next);
  // A moved photo keeps its turn but starts with a fresh zoom and offset, and kept photos may sit
  // in cells of a new shape, so all are fitted again before the signal.
  enforceCoverForAllPhotos();
  emit changed();
  return int(displaced.size());
}

// Sends no signal; the caller emits once its own change is complete. Without a laid-out canvas the
// poses stay as they are, and only modifiedAt is renewed.
void CollageService::enforceCoverForAllPhotos() {
  if (!project_) return;
  QList<CollagePhotoItem> items = project_->photoItems;
  if (canvasSize_ && canvasSize_->width() > 0 && canvasSize_->height() > 0) {
    const CollageGeometry geometry(*project_, *canvasSize_);
    for (CollagePhotoItem& item : items) {
      // Passed over are items that are not real photos, photos outside the grid, and those of
      // unknown size, such as an unreadable file kept with 0 × 0 pixels: there is nothing to fit.
      if (!item.isReal() || item.pixelSize().isEmpty() || !project_->isInGrid(item.row, item.col)) continue;
      const CollageCoverRule::Pose pose = CollageCoverRule::apply(
          geometry.cellRect(item.row, item.col).size(), item.pixelSize(), item.rotation, item.scale, item.offset);
      item = item.copyWith({.offset = pose.offset, .scale = pose.scale});
    }
  }
  project_ = project_->copyWith({.photoItems = items, .modifiedAt = QDateTime::currentDateTime()});
}

QCoro::Task<CollageService::PhotoSize> CollageService::readPhotoSize(QString path) {
  // The future is a named local: with the call inside the co_await expression
  // GCC 12 destroyed the captured path twice.
  QFuture<std::optional<SizeRead>> reading = files_->run(path, [reader = sizeReader_, path] {
    // The job holds copies of the reader and the path and no pointer to the service, so a read
    // that is still stuck does not depend on the service living on.
    SizeRead read{reader(path), {}};
    if (!read.size.size)
      read.reason = read.size.tooLarge  ? QStringLiteral("too large to decode")
                    : read.size.damaged ? QStringLiteral("damaged, part of the picture is missing")
                                        : CollageExportRenderer::unreadableReason(path);
    return read;
  });
  // An empty optional means the pool gave no result in time; a file that was read but rejected
  // comes back as a SizeRead without a size. From here on only locals are used, as the service may
  // have gone during the wait.
  const std::optional<SizeRead> read = co_await reading;
  // One that gives no answer is named with those that cannot be read.
  if (!read) {
    printUnreadable(path, QStringLiteral("no answer in time"));
    PhotoSize none;
    // tooLarge and damaged stay unset, so placePhoto reports such a file as Unreadable.
    none.noAnswer = true;
    co_return none;
  }
  if (!read->size.size) printUnreadable(path, read->reason);
  co_return read->size;
}

// A file that cannot be read is placed all the same, with size 0 × 0. False therefore means that
// the collage was closed or replaced, or the service went, not that the file was bad.
QCoro::Task<bool> CollageService::addPhotoToCell(int row, int col, QString imagePath) {
  QCoro::Task<Placing> placing = placePhoto(row, col, std::move(imagePath), true);
  co_return co_await placing == Placing::Placed;
}

// Unlike addPhotoToCell, leaves the cell untouched when the file gives no size, and the result
// says why.
QCoro::Task<CollageService::Placing> CollageService::addReadablePhotoToCell(int row, int col, QString imagePath) {
  QCoro::Task<Placing> placing = placePhoto(row, col, std::move(imagePath), false);
  co_return co_await placing;
}

QCoro::Task<CollageService::Placing> CollageService::placePhoto(int row, int col, QString imagePath,
                                                                bool keepUnreadable) {
  if (!project_) co_return Placing::Gone;
  QPointer<CollageService> self(this);
  // Remembered because project_ may hold a different collage after the wait; the id tells an
  // edited copy of the same collage, which still takes the photo, from another one.
  const QString projectId = project_->id;
  QCoro::Task<PhotoSize> reading = readPhotoSize(imagePath);
  const PhotoSize read = co_await std::move(reading);
  // Closed, or another collage started, while the file was read.
  if (!self || !project_ || project_->id != projectId) co_return Placing::Gone;
  if (!read.size && !keepUnreadable)
    co_return read.tooLarge ? Placing::TooLarge : read.damaged ? Placing::Damaged : Placing::Unreadable;
  const QSizeF pixels = read.size ? QSizeF(*read.size) : QSizeF(0, 0);
  // Built on project_ as it is now, not as it was before the read, so edits made meanwhile are
  // kept.
  CollageProject next = project_->addPhoto(row, col, imagePath, pixels.width(), pixels.height());
  replaceProject(std::move(next));
  co_return Placing::Placed;
}

// Fills free cells row by row, one file at a time. With two free cells and files a, b, c where b
// is unreadable, a takes the first, b goes to filled.unreadable and c takes the second, so placed
// is 2. Files left over once the grid is full appear in neither list.
QCoro::Task<CollageService::Filled> CollageService::autoFillWithPhotos(QStringList paths) {
  Filled filled;
  if (!project_ || paths.isEmpty()) co_return filled;
  const QString projectId = project_->id;
  qsizetype next = 0;
  int row = 0;
  int col = 0;
  // The grid is read again at every step: it may change while a photo is read.
  while (next < paths.size() && project_ && project_->id == projectId && row < project_->gridRows) {
    if (col >= project_->gridCols) {
      ++row;
      col = 0;
      continue;
    }
    if (!project_->isCovered(row, col) && !project_->hasPhotoAt(row, col)) {
      // The file is used up here whether or not it gets placed, so the loop ends even if no file
      // can be read.
      const QString path = paths[next++];
      QCoro::Task<Placing> placing = addReadablePhotoToCell(row, col, path);
      const Placing placed = co_await placing;
      // Gone also stands for a destroyed service, so the loop must be left before its condition
      // touches project_ again.
      if (placed == Placing::Gone) break;
      if (placed != Placing::Placed) {
        // The cell stays free for the next file.
        (placed == Placing::TooLarge ? filled.tooLarge : filled.unreadable) << path;
        continue;
      }
      ++filled.placed;
    }
    ++col;
  }
  co_return filled;
}

std::optional<CollagePhotoItem> CollageService::getPhotoAt(int row, int col) const {
  if (!project_) return std::nullopt;
  // Nothing is returned only when no collage is open. For an empty cell the project still answers
  // with an item, which callers tell from a photo by isReal().
  return project_->getPhotoAt(row, col);
}

bool CollageService::hasPhotoAt(int row, int col) const { return project_ && project_->hasPhotoAt(row, col); }

void CollageService::removePhotoFromCell(int row, int col) {
  if (!project_) return;
  replaceProject(project_->removePhoto(row, col));
}

// Fields missing from the transform keep the photo's current values. Without a laid-out canvas or
// a known photo size, the values are stored as given.
void CollageService::updatePhotoTransform(int row, int col, const PhotoTransform& transform) {
  if (!project_) return;
  const CollagePhotoItem photo = project_->getPhotoAt(row, col);
  if (!photo.isReal()) return;
  double scale = transform.scale.value_or(photo.scale);
  const double rotation = transform.rotation.value_or(photo.rotation);
  QPointF offset = transform.offset.value_or(photo.offset);

  if (canvasSize_ && canvasSize_->width() > 0 && canvasSize_->height() > 0 && !photo.pixelSize().isEmpty()) {
    const QSizeF cell = CollageGeometry(*project_, *canvasSize_).cellRect(row, col).size();
    // While the selected photo is being edited only its zoom is settled and its offset is left as
    // asked, so it can be pulled past the cell's edge; settleEditedPhoto applies the full rule
    // afterwards. Any other photo is settled at once.
    const bool dragging = editingActive_ && selectedRow_ == row && selectedCol_ == col;
    if (dragging) {
      scale = CollageCoverRule::settleScale(cell, photo.pixelSize(), rotation, scale);
    } else {
      const CollageCoverRule::Pose pose = CollageCoverRule::apply(cell, photo.pixelSize(), rotation, scale, offset);
      scale = pose.scale;
      offset = pose.offset;
    }
  }

  replacePhoto(photo.copyWith({.rotation = rotation, .offset = offset, .scale = scale}));
}

void CollageService::updatePhotoEffects(int row, int col, const ImageEffectsModel& effects) {
  if (!project_) return;
  const CollagePhotoItem photo = project_->getPhotoAt(row, col);
  if (!photo.isReal()) return;
  replacePhoto(photo.copyWith({.effects = effects}));
}

ImageEffectsModel CollageService::getPhotoEffectsOrDefault(int row, int col) const {
  if (!project_) return {};
  return project_->getPhotoAt(row, col).effects.value_or(ImageEffectsModel());
}

// Returns the new caption's id, or an empty string when no collage is open. The caption is
// selected before the signal, so listeners find both changes together.
QString CollageService::addTextItem(const QString& text) {
  if (!project_) return {};
  CollageTextItem item;
  item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  item.text = text;
  project_ = project_->addText(item);
  selectedTextId_ = item.id;
  emit changed();
  return item.id;
}

void CollageService::updateTextItem(const CollageTextItem& item) {
  if (!project_) return;
  replaceProject(project_->updateText(item));
}

void CollageService::removeTextItem(const QString& id) {
  if (!project_) return;
  project_ = project_->removeText(id);
  // Cleared before the signal, so listeners do not see a selection naming a removed caption.
  // Another caption's selection is kept.
  if (selectedTextId_ == id) selectedTextId_.reset();
  emit changed();
}

// The id is not checked against the captions; selectedText looks it up on each call and gives
// nothing for one that is not there.
void CollageService::setSelectedText(std::optional<QString> id) {
  selectedTextId_ = std::move(id);
  emit changed();
}

std::optional<CollageTextItem> CollageService::selectedText() const {
  if (!project_ || !selectedTextId_) return std::nullopt;
  for (const CollageTextItem& item : project_->textItems) {
    if (item.id == *selectedTextId_) return item;
  }
  return std::nullopt;
}

void CollageService::setSelectedCell(int row, int col) {
  // Has to come before the new row and column are stored: settleEditedPhoto finds the photo to
  // settle through the old selection. Choosing the same cell again settles nothing.
  if (selectedRow_ != row || selectedCol_ != col) settleEditedPhoto();
  selectedRow_ = row;
  selectedCol_ = col;
  emit changed();
}

void CollageService::setEditingActive(bool active) {
  // Has to come before the flag is cleared, as settleEditedPhoto does nothing once editingActive_
  // is false.
  if (!active) settleEditedPhoto();
  editingActive_ = active;
  emit changed();
}

// Brings the photo that was being moved back under the full cover rule, offset included. It sends
// no signal, because both callers emit afterwards.
void CollageService::settleEditedPhoto() {
  if (!editingActive_ || !project_ || !selectedRow_ || !selectedCol_ || !canvasSize_ || canvasSize_->isEmpty()) return;
  const int row = *selectedRow_;
  const int col = *selectedCol_;
  // The selection is not adjusted when the grid changes, so it may point outside the grid or at a
  // cell hidden by a merge.
  if (!project_->isInGrid(row, col) || project_->isCovered(row, col)) return;
  const CollagePhotoItem photo = project_->getPhotoAt(row, col);
  if (!photo.isReal() || photo.pixelSize().isEmpty()) return;
  const QSizeF cell = CollageGeometry(*project_, *canvasSize_).cellRect(row, col).size();
  const CollageCoverRule::Pose pose =
      CollageCoverRule::apply(cell, photo.pixelSize(), photo.rotation, photo.scale, photo.offset);
  // A pose that already fits leaves the project as it is, modifiedAt included.
  if (pose.scale == photo.scale && pose.offset == photo.offset) return;
  QList<CollagePhotoItem> items = project_->photoItems;
  for (CollagePhotoItem& item : items) {
    if (item.id == photo.id) item = photo.copyWith({.offset = pose.offset, .scale = pose.scale});
  }
  project_ = project_->copyWith({.photoItems = items, .modifiedAt = QDateTime::currentDateTime()});
}

// A run of white space becomes one underscore, while each other replaced character gets its own:
// "Trip  1/2" gives "Trip_1_2", but "a / b" gives "a___b", since the slash splits the spaces into
// two runs.
QString CollageService::sanitizeFileName(const QString& name) {
  QString out;
  bool inSpace = false;
  for (const QChar ch : name) {
    if (ch.isSpace()) {
      if (!inSpace) out += QLatin1Char('_');
      inSpace = true;
      continue;
    }
    inSpace = false;
    const char16_t u = ch.unicode();
    // Kept are ASCII letters and digits, "_", "-" and the Hebrew block. The ASCII bound matters,
    // because isLetterOrNumber alone would also let through accented letters and other scripts.
    const bool kept = (u < 0x80 && (ch.isLetterOrNumber() || u == '_' || u == '-')) || (u >= 0x0590 && u <= 0x05FF);
    out += kept ? ch : QLatin1Char('_');
  }
  return out;
}

QCoro::Task<Result<CollageService::Exported>> CollageService::exportToPng(int width, int height,
                                                         std::optional<QString> suggestedFileName,
                                                         QPointer<QWidget> dialogParent) {
  if (!project_) co_return exportFailure(ExportStep::NoProject);
  // A snapshot: edits made while the export runs belong to the next one.
  CollageExportJob job{*project_, QSize(width, height), canvasSize_, {}};
  const QString baseName = suggestedFileName.value_or(job.project.name);

  auto* installed = ServiceLocator::tryGet<SystemFontsService>();
  auto* resolver = ServiceLocator::tryGet<FontResolver>();
  for (const CollageTextItem& caption : job.project.textItems) {
    const QString family = caption.fontFamily.value_or(QString());
    // Awaited before the resolver is asked below, so that the family is loaded by the time its
    // font is looked up.
    if (!family.isEmpty() && installed) co_await installed->ensureLoaded(family);
    const int weight = caption.bold ? QFont::Bold : QFont::Normal;
    job.captionFonts.insert(caption.id, resolver ? resolver->font(family, weight) : QFont());
  }

  // Each photo is read where a file that gives no answer holds nothing else;
  // the drawing then asks no file.
  QPointer<CollageService> self(this);
  QHash<QString, CollageExportRenderer::Photo> photos;
  // One constant copy serves all the reads and is kept alive by the jobs themselves, so a read
  // that answers late does not reach into this coroutine's variables.
  const auto shared = std::make_shared<const CollageExportJob>(job);
  for (const CollagePhotoItem& item : CollageExportRenderer::drawnPhotos(job)) {
    QFuture<std::optional<CollageExportRenderer::Photo>> reading =
        files_->run(item.imagePath, [shared, item] { return CollageExportRenderer::readPhoto(*shared, item); });
    const std::optional<CollageExportRenderer::Photo> read = co_await reading;
    // Checked in each round, since the next one uses files_, a member of the service.
    if (!self) co_return exportFailure(ExportStep::Drawing);
    // A photo that gave no answer is simply not in the hash; draw then leaves its cell blank and
    // lists it among the skipped.
    if (read) photos.insert(item.id, *read);
  }
  QFuture<DrawnCollage> drawing = QtConcurrent::run(&drawing_, drawCollage, job, photos);
  const DrawnCollage drawn = co_await drawing;
  if (!self) co_return exportFailure(ExportStep::Drawing);
  // Told before the check for an empty picture, so the photos left out are named even if the
  // export then fails.
  for (const CollageExportRenderer::Skipped& skipped : drawn.skipped) printUnreadable(skipped.path, skipped.reason);
  if (drawn.png.isEmpty()) co_return exportFailure(ExportStep::Drawing);

  // Asked only once the PNG is ready, so a collage that cannot be drawn does not make the operator
  // choose a file first.
  const FileDialogAnswer answer =
      co_await FileDialogs::current().saveFile(dialogParent, pngSaveRequest(sanitizeFileName(baseName)));
  if (!self) co_return exportFailure(ExportStep::Dialog);
  // Tested before chosen(), which would otherwise have a cancel reported as a dialog that could
  // not be shown.
  if (answer.status == FileDialogAnswer::Status::Cancelled) co_return exportFailure(ExportStep::Cancelled);
  if (!answer.chosen()) co_return exportFailure(ExportStep::Dialog);

  const QString path = answer.paths.front();
  const QByteArray png = drawn.png;
  QFuture<std::optional<Result<void>>> writing = files_->run(path, [path, png] { return writeFileBytes(path, png); });
  // Two layers: an empty optional means the folder gave no answer in time, a failure inside means
  // the write was tried and refused. What follows uses only locals, so the service is not checked
  // again.
  const std::optional<Result<void>> written = co_await writing;
  if (!written)
    co_return exportFailure(ExportStep::Writing,
                            loc::tr("לא ניתן לכתוב את {0}: {1}", loc::isolatedPath(path), loc::tr("התיקייה אינה עונה")));
  if (written->isFailure()) co_return exportFailure(ExportStep::Writing, written->error()->message);
  Exported exported{path, {}};
  for (const CollageExportRenderer::Skipped& skipped : drawn.skipped)
    if (!exported.blank.contains(skipped.path)) exported.blank.append(skipped.path);
  co_return Success(exported);
}
