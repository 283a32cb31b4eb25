// Pictures dropped on the enlargements page: the overlay while dragging, the check that they decode, adding them.
#include "app/features/starred/starred_page.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QCoro/QCoroFuture>
#include <chrono>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/picture_decoder.h"
#include "app/features/starred/starred_storage_service.h"
#include "app/shared/dropped_files.h"
#include "app/shared/message_bar.h"
#include "app/shared/page_file_work.h"

namespace {

// A small decode proves that a dropped picture reads, not only its header.
constexpr QSize kProbeBound(64, 64);

// The upright size of a picture that decodes; none when it does not.
std::optional<QSize> readablePictureSize(const QString& path) {
  // The header is read first, as it is cheap and gives the size to scale from. A missing or empty
  // size ends the check before any decoding.
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(path);
  if (!info || info->size.isEmpty()) return std::nullopt;
  const QImage probe = PictureDecoder::decode(path, {.scaledSize = PictureDecoder::fitWithin(info->size, kProbeBound)});
  if (probe.isNull()) return std::nullopt;
  // The full size from the header is returned; the small probe serves as proof and is thrown away.
  return info->size;
}

}  // namespace

// --- drop ---------------------------------------------------------------------------

QCoro::Task<void> StarredPage::handleDroppedFiles(QStringList paths) {
  return runDrop(QPointer<StarredPage>(this), std::move(paths));
}

// Filters the dropped paths, reads the new ones in the background, then adds those that decode.
// The page may be destroyed during any wait, so self is tested again after each one.
QCoro::Task<void> StarredPage::runDrop(QPointer<StarredPage> self, QStringList paths) {
  const QStringList pictures = DroppedFiles::acceptedPictures(paths);
  if (!self) co_return;
  // A kind the page does not take (a text file, a folder) is named, never dropped without a word.
  if (const QString notTaken = DroppedFiles::notTakenText(paths); !notTaken.isEmpty()) self->say(notTaken);
  if (pictures.isEmpty()) co_return;
  // Starts with the paths already on the page and grows with each path accepted below, so a file
  // that appears twice in one drop is read and added once.
  QSet<QString> present;
  for (const ImageItem& item : self->items_) present.insert(item.path);
  // One time stamp serves the whole drop; the index in the ids below tells its pictures apart.
  const qint64 micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Every read asked at once: files that give no answer take their limit together, not one after the other.
  QList<std::pair<int, QFuture<std::optional<std::optional<QSize>>>>> reads;
  for (int j = 0; j < pictures.size(); ++j) {
    const QString path = pictures[j];
    if (present.contains(path)) continue;
    present.insert(path);
    // The work gets its own copy of the path and touches nothing of the page, so it does not
    // depend on the page still being there.
    reads.append({j, self->readers_->run(path, [path] { return readablePictureSize(path); })});
  }
  QList<ImageItem> added;
  QStringList unreadable;
  QStringList unanswered;
  // Answers are awaited in the order of the drop, whichever read finishes first, so the pictures
  // are added in that order.
  for (const auto& [j, read] : reads) {
    const QString path = pictures[j];
    QFuture<std::optional<std::optional<QSize>>> reading = read;
    const std::optional<std::optional<QSize>> answered = co_await reading;
    if (!self) co_return;
    // Two levels of optional keep two outcomes apart: an empty outer one means the read gave no
    // answer, an empty inner one means the file was read but is not a usable picture. Each has its
    // own message.
    if (!answered) {
      unanswered << path;
      continue;
    }
    const std::optional<QSize> size = *answered;
    if (!size) {
      unreadable << fileNameAfterLastSlash(path);
      continue;
    }
    ImageItem item;
    // The index is the position in pictures, so skipped duplicates leave gaps: if the second of
    // three is already present, the ids end in _0 and _2.
    item.id = QStringLiteral("starred_%1_%2").arg(micros).arg(j);
    item.path = path;
    // A square picture counts as portrait, since 1000 is not greater than 1000.
    item.orientation = size->width() > size->height() ? ImageOrientation::Landscape : ImageOrientation::Portrait;
    item.dimensions = QSizeF(*size);
    item.frameType = FrameType::None;
    item.duplicateCount = 1;
    item.isStarred = true;
    // A failed save is printed, and the picture is still shown on the page.
    const Result<void> saved = StarredStorageService::saveItem(item);
    if (saved.isFailure()) AppConsole::print(QStringLiteral("ERROR: StarredPage - ") + saved.error()->message);
    added << item;
  }
  if (added.isEmpty()) {
    // "Already present" is said just when nothing else went wrong; if some file was unreadable or
    // unanswered, those messages explain the empty result instead.
    if (unreadable.isEmpty() && unanswered.isEmpty()) self->say(loc::tr("כל התמונות שנגררו כבר קיימות בהגדלות"));
    if (!unreadable.isEmpty())
      self->say(loc::tr("חלק מהתמונות לא הועלו: {0}", {unreadable.join(QStringLiteral(", "))}));
    if (!unanswered.isEmpty()) self->say(filesGaveNoAnswer(unanswered));
    co_return;
  }
  // All new items join the list together after the last read, so the page is rebuilt once for the
  // whole drop.
  self->items_ << added;
  self->rebuild();
  for (const ImageItem& item : added) self->copyEffectsToShadow(item);
  self->say(loc::tr("נוספו {0} תמונות להגדלות", {QString::number(added.size())}));
  if (!unreadable.isEmpty()) self->say(loc::tr("חלק מהתמונות לא הועלו: {0}", {unreadable.join(QStringLiteral(", "))}));
  if (!unanswered.isEmpty()) self->say(filesGaveNoAnswer(unanswered));
}

void StarredPage::say(const QString& text) {
  MessageBar::Style style;
  style.durationMs = kMessageMs;
  // One drop can produce several messages in a row, so they are queued rather than each replacing
  // the one before.
  style.queued = true;
  MessageBar::show(this, text, style);
  emit messageShown(text);
}

void StarredPage::dragEnterEvent(QDragEnterEvent* event) {
  // Returning without accepting refuses the drag, so Qt sends no drop for content that carries no
  // URLs, such as plain text.
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  // rebuild() sets the overlay's visibility from this flag, so a rebuild during the drag keeps it
  // on screen. Leaving and dropping must both clear it.
  dragging_ = true;
  overlay_->show();
  placeOverlays();
}

void StarredPage::dragLeaveEvent(QDragLeaveEvent* event) {
  QWidget::dragLeaveEvent(event);
  dragging_ = false;
  overlay_->hide();
}

void StarredPage::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  dragging_ = false;
  overlay_->hide();
  // The paths are taken out now, because the mime data belongs to the event and does not outlive
  // it. The returned task is not awaited; the coroutine carries on by itself.
  handleDroppedFiles(DroppedFiles::localPaths(event->mimeData()));
}
