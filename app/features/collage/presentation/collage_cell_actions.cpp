/*
 * Puts picture files into collage cells, either from a drop over several cells or by replacing one
 * photo through a file dialog. Both are coroutines that wait on dialogs or file reads, during
 * which the service, the project or the parent widget may go away, so they hold guarded pointers
 * and test them again after waiting. A drop gathers its refusals in Dropped, which placedMessage
 * turns into one line of text; a replace reports a refused file itself and returns an outcome.
 */
#include "app/features/collage/presentation/collage_cell_actions.h"

#include <QDateTime>
#include <utility>

#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"
#include "app/features/collage/presentation/collage_canvas_layout.h"
#include "app/features/collage/services/collage_service.h"
#include "app/shared/file_dialogs.h"
#include "app/shared/file_name_list.h"
#include "app/shared/message_bar.h"
#include "app/shared/page_file_work.h"

namespace {

OpenFilesRequest pictureRequest() {
  OpenFilesRequest request;
  request.title = loc::tr("בחר תמונה");
  request.nameFilters = {loc::tr("תמונות ({0})", QStringLiteral("*.jpg *.jpeg *.png *.bmp *.gif *.webp *.tif *.tiff *.heic"))};
  return request;
}

// Names the file a replace did not take and why, as a drop or an import
// names it: too large, damaged (cut short, or its file ends before the pixels
// its header lays out), or not a picture it reads.
void tellRefused(QPointer<QWidget> parent, const QString& path, CollageService::Placing why) {
  // Anything other than TooLarge or Damaged is worded as a file that did not read as a picture.
  const QString name = fileNameList({path});
  const QString reason = why == CollageService::Placing::TooLarge ? loc::tr("תמונות גדולות מדי ולא נוספו: {0}", name)
                         : why == CollageService::Placing::Damaged
                             ? loc::tr("קבצים פגומים, חלק מהתמונה חסר: {0}", name)
                             : loc::tr("קבצים שלא נקראו כתמונה ולא נוספו: {0}", name);
  // The widget may have closed while the file was being read; then nothing is shown.
  if (parent)
    MessageBar::show(parent, loc::tr("שגיאה בהחלפת התמונה: {0}", reason), {.background = AppTheme::of(parent).colors.error});
}

}  // namespace

// Fills the target first, then the candidate cells, with the files in order. paths is taken by
// value so that it outlives the suspensions.
QCoro::Task<CollageCellActions::Dropped> CollageCellActions::placeAtDrop(CollageService* service, QStringList paths,
                                                                         CollageCell target) {
  QPointer<CollageService> guard(service);
  Dropped dropped;
  if (!guard || paths.isEmpty() || !guard->currentProject()) co_return dropped;
  // The cell order is fixed once, before any waiting; whether a cell can still take a photo is
  // checked at its turn.
  const QList<CollageCell> cells = QList<CollageCell>{target} + CollageCanvasLayout::dropCandidates(
                                                                    *guard->currentProject(), target);
  qsizetype next = 0;
  for (const CollageCell cell : cells) {
    if (next >= paths.size() || !guard || !guard->currentProject()) break;
    const CollageProject& project = *guard->currentProject();
    const bool isTarget = cell == target;
    // The target is used even if it holds a photo. Other cells must be in the grid, uncovered and
    // empty, judged by the project as it is now, since it may have changed during an earlier wait.
    if (!isTarget && (!project.isInGrid(cell.row, cell.col) || project.isCovered(cell.row, cell.col) ||
                      project.hasPhotoAt(cell.row, cell.col))) {
      continue;
    }
    // The cell takes the next file that reads as a picture.
    while (next < paths.size()) {
      if (!guard) co_return dropped;
      // next already points past this file while it is being read, so a refusal below records
      // paths[next - 1].
      QCoro::Task<CollageService::Placing> adding = guard->addReadablePhotoToCell(cell.row, cell.col, paths[next++]);
      const CollageService::Placing placing = co_await adding;
      // Stops the whole drop but still reports what was placed and refused so far.
      if (placing == CollageService::Placing::Gone) co_return dropped;
      if (placing == CollageService::Placing::Placed) {
        ++dropped.placed;
        break;
      }
      (placing == CollageService::Placing::TooLarge ? dropped.tooLarge : dropped.unreadable) << paths[next - 1];
    }
  }
  co_return dropped;
}

QString CollageCellActions::placedMessage(const QString& added, const Dropped& dropped) {
  QStringList parts;
  // The success text is left out only when nothing was placed and something was refused; a partly
  // refused drop shows both.
  if (dropped.placed > 0 || (dropped.unreadable.isEmpty() && dropped.tooLarge.isEmpty())) parts << added;
  if (!dropped.unreadable.isEmpty())
    parts << loc::tr("קבצים שלא נקראו כתמונה ולא נוספו: {0}", fileNameList(dropped.unreadable));
  if (!dropped.tooLarge.isEmpty()) parts << loc::tr("תמונות גדולות מדי ולא נוספו: {0}", fileNameList(dropped.tooLarge));
  return parts.join(QStringLiteral(" • "));
}

// Asks for a file, then either adds it to an empty cell or swaps it into the existing photo. The
// project is written only after the file has been read.
QCoro::Task<CollageCellActions::Replaced> CollageCellActions::replacePhoto(CollageService* service, CollageCell cell,
                                                                           QPointer<QWidget> dialogParent) {
  QPointer<CollageService> guard(service);
  QCoro::Task<FileDialogAnswer> asking = FileDialogs::current().openFiles(dialogParent, pictureRequest());
  const FileDialogAnswer answer = co_await asking;
  if (answer.status == FileDialogAnswer::Status::Unavailable) co_return Replaced::Failed;
  if (!answer.chosen()) co_return Replaced::Cancelled;
  if (!guard || !guard->currentProject()) co_return Replaced::Failed;
  // Only the first chosen file is used.
  const QString path = answer.paths.front();

  // Copied before the read, so its id can find the same photo afterwards.
  const CollagePhotoItem before = guard->currentProject()->getPhotoAt(cell.row, cell.col);
  // With no real photo to replace, the file takes the same path as an added one.
  if (!before.isReal()) {
    QCoro::Task<CollageService::Placing> adding = guard->addReadablePhotoToCell(cell.row, cell.col, path);
    const CollageService::Placing placing = co_await adding;
    if (placing == CollageService::Placing::Placed) co_return Replaced::Added;
    if (placing == CollageService::Placing::Gone) co_return Replaced::Failed;
    tellRefused(dialogParent, path, placing);
    co_return Replaced::Refused;
  }

  QCoro::Task<CollageService::PhotoSize> reading = guard->readPhotoSize(path);
  const CollageService::PhotoSize read = co_await std::move(reading);
  // A read that never answered says nothing about the picture, so it gets its own message and
  // outcome, apart from a refusal.
  if (read.noAnswer) {
    if (dialogParent)
      MessageBar::show(dialogParent, filesGaveNoAnswer({path}), {.background = AppTheme::of(dialogParent).colors.error});
    co_return Replaced::NoAnswer;
  }
  // A good photo is not swapped for one that cannot be shown.
  if (!read.size) {
    // If both flags are set, too large wins over damaged.
    tellRefused(dialogParent, path,
                read.tooLarge  ? CollageService::Placing::TooLarge
                : read.damaged ? CollageService::Placing::Damaged
                               : CollageService::Placing::Unreadable);
    co_return Replaced::Refused;
  }
  const QSize size = *read.size;
  // Written into the project as it is now: photos placed while the file was
  // read stay; only this photo changes, if it is still there.
  if (!guard || !guard->currentProject()) co_return Replaced::Failed;
  const CollageProject project = *guard->currentProject();
  QList<CollagePhotoItem> items = project.photoItems;
  bool found = false;
  for (CollagePhotoItem& item : items) {
    // Matched by id, not by cell, so a photo moved to another cell during the read is still the
    // one replaced.
    if (item.id != before.id) continue;
    item = item.copyWith({.imagePath = path, .imageWidth = double(size.width()), .imageHeight = double(size.height())});
    found = true;
  }
  // The photo was removed meanwhile; the project is not written and its modified time stays.
  if (!found) co_return Replaced::Failed;
  guard->updateProject(project.copyWith({.photoItems = items, .modifiedAt = QDateTime::currentDateTime()}));
  co_return Replaced::Replaced;
}
