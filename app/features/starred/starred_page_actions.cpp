// What the operator does on the enlargements page: zoom, stroke, copies, stars, effects, framing, size, clear all.
#include "app/features/starred/starred_page.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/image_manager.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/magnet/magnet_size_dialog.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/starred/starred_page_look.h"
#include "app/features/starred/starred_storage_service.h"
#include "app/shared/app_dialog.h"

using starred_page_look::kRed;

// --- actions ------------------------------------------------------------------------

void StarredPage::zoomOut() {
  // More columns mean smaller cells, so zooming out counts up and stops at 6. rebuild() disables
  // the button at the same bound; a change to one limit needs the other.
  if (columns_ >= 6) return;
  columns_ += 1;
  rebuild();
}

// Goes the other way down to 2 columns: from 3 it moves to 2, and a further call returns without a
// rebuild.
void StarredPage::zoomIn() {
  if (columns_ <= 2) return;
  columns_ -= 1;
  rebuild();
}

// The stroke replaces only the shadows' own border width: the stored default
// border of the home photos must stay as it is.
void StarredPage::setStroke(double value) {
  // The stroke is a fraction from 0 to 1, so 1.4 is stored as 1.0 and -0.2 as 0.0. The clamped
  // value is what the effects and the preferences receive below.
  stroke_ = std::clamp(value, 0.0, 1.0);
  rebuild();
  for (const ImageItem& item : items_) {
    // Effects are kept under the shadow id, apart from the home photo's own id. The current
    // effects are read first and changed in the stroke alone, so the others set for this
    // enlargement survive.
    const QString shadow = toShadowId(item.id);
    effectsManager_->setImageEffects(shadow,
                                     effectsManager_->getImageEffects(shadow).setEffect(EffectType::stroke, stroke_));
  }
  PrintPreferencesService::saveStarredStroke(stroke_);
}

// Flips the starting count and also resets the copies of every enlargement to it: counts set by
// hand, such as 5, become 0 or 1.
void StarredPage::toggleStartFromZero() {
  startFromZero_ = !startFromZero_;
  rebuild();
  PrintPreferencesService::saveStarredStartFromZero(startFromZero_);
  setAllDuplicateCount(startFromZero_ ? 0 : 1);
}

// Memory and screen change first, then each item is saved on its own. A failed save is printed and
// the loop goes on, so one bad write does not keep the remaining items from being stored.
void StarredPage::setAllDuplicateCount(int count) {
  for (ImageItem& item : items_) item = item.copyWith({.duplicateCount = count});
  rebuild();
  for (const ImageItem& item : items_) {
    const Result<void> saved = StarredStorageService::saveItem(item);
    if (saved.isFailure()) AppConsole::print(QStringLiteral("ERROR: StarredPage - ") + saved.error()->message);
  }
}

// Sets the copies of one enlargement. An id that is no longer in the list is ignored, which covers
// a cell calling back after its item has gone.
void StarredPage::setDuplicateCount(const QString& id, int count) {
  const int i = indexOf(id);
  if (i < 0) return;
  // The count is held between 0 and 99: 120 becomes 99 and -1 becomes 0.
  items_[i] = items_[i].copyWith({.duplicateCount = std::clamp(count, 0, 99)});
  rebuild();
  const Result<void> saved = StarredStorageService::saveItem(items_[i]);
  if (saved.isFailure()) AppConsole::print(QStringLiteral("ERROR: StarredPage - ") + saved.error()->message);
}

// Home photos are matched by path, because an enlargement has an id of its own. The first match is
// updated and the search ends there; with no match nothing happens, as for a picture dropped
// straight onto this page.
void StarredPage::unstarHomePhoto(const QString& path) {
  for (const ImageItem& photo : imageManager_->images()) {
    if (photo.path == path) {
      imageManager_->updateImage(photo.copyWith({.isStarred = false}));
      return;
    }
  }
}

// Takes the enlargement out of three places: the home photo's star, the storage and this page's
// list. A storage failure is printed, and the item still leaves the page.
void StarredPage::removeStar(const ImageItem& item) {
  // The path is copied because item may refer to an element of items_, as it does when
  // toggleStar() calls. removeIf() below moves and destroys elements, which would change the path
  // while it is being compared.
  const QString path = item.path;
  unstarHomePhoto(path);
  const Result<void> removed = StarredStorageService::removeItem(path);
  if (removed.isFailure()) AppConsole::print(QStringLiteral("ERROR: StarredPage - ") + removed.error()->message);
  items_.removeIf([&](const ImageItem& i) { return i.path == path; });
  // When the selected enlargement was the one removed, the selection goes and the effects panel
  // closes with it; otherwise the panel would stay open for a picture that is no longer here.
  if (selectedId_ && indexOf(*selectedId_) < 0) {
    selectedId_.reset();
    showEffectsPanel_ = false;
  }
  rebuild();
}

// Every enlargement is starred: its star control removes it.
void StarredPage::toggleStar(const ImageItem& item) {
  const int i = indexOf(item.id);
  if (i < 0) return;
  removeStar(items_[i]);
}

// The cell hands over its shadow copy, so the id is turned back into the stored form before it is
// kept. refreshEffectsPanel() converts it to the shadow form again for the panel.
void StarredPage::openEffects(const ImageItem& item) {
  selectedId_ = fromShadowId(item.id);
  showEffectsPanel_ = true;
  rebuild();
}

void StarredPage::closeEffectsPanel() {
  showEffectsPanel_ = false;
  rebuild();
}

// Carries zoom, pan, rotation and crop state from a cell to the home photo with the same path and
// to this page's own item. The comparison with the old state must come before items_[i] is
// overwritten, since before is a reference to it.
void StarredPage::updateFraming(const ImageItem& edited) {
  const int i = indexOf(edited.id);
  if (i < 0) return;
  // A cell's first layout only records its size (and moves the offset with it):
  // the stored enlargement carries no framing, so handing that to the home photo
  // would undo the zoom, pan and straighten made there.
  const ImageItem& before = items_[i];
  // True when the viewport size changed and the scale, rotation, edit mode, crop lock and
  // detection fields did not. A first size of 300 by 200 with the scale still 1.0 counts as layout
  // only; the same size change with the scale going to 1.2 is a real edit. The offset is left out
  // of the test on purpose, as it moves with the size.
  const bool layoutOnly = edited.editorViewportSize != before.editorViewportSize &&
                          edited.imageScale == before.imageScale && edited.imageRotation == before.imageRotation &&
                          edited.isEditMode == before.isEditMode && edited.cropLocked == before.cropLocked &&
                          edited.isAutoDetected == before.isAutoDetected &&
                          edited.detectedFacesCount == before.detectedFacesCount;
  for (const ImageItem& photo : imageManager_->images()) {
    if (layoutOnly || photo.path != edited.path) continue;
    // Starting from a copy of the home photo keeps its id, star and copies; just the framing
    // fields are replaced.
    ImageItem home = photo;
    home.imageScale = edited.imageScale;
    home.imageOffset = edited.imageOffset;
    home.imageRotation = edited.imageRotation;
    home.isEditMode = edited.isEditMode;
    home.editorViewportSize = edited.editorViewportSize;
    home.isAutoDetected = edited.isAutoDetected;
    home.detectedFacesCount = edited.detectedFacesCount;
    home.cropLocked = edited.cropLocked;
    imageManager_->updateImage(home);
    break;
  }
  ImageItem& item = items_[i];
  item.imageScale = edited.imageScale;
  item.imageOffset = edited.imageOffset;
  item.imageRotation = edited.imageRotation;
  item.isEditMode = edited.isEditMode;
  item.editorViewportSize = edited.editorViewportSize;
  item.cropLocked = edited.cropLocked;
  // While editing goes on, the new values are stored without a rebuild, so the cells are not given
  // new state in the middle of the operator's work. The first update with edit mode off refreshes
  // the page.
  if (!edited.isEditMode) rebuild();
}

void StarredPage::showSizePicker() {
  MagnetSizeDialog::Options options;
  options.initialSize = size_;
  // The dialog is told not to change the current size itself; applySize() passes the choice to the
  // size manager after the page has taken it.
  options.updateCurrentSize = false;
  QPointer<StarredPage> self(this);
  options.onSizeSelected = [self](const MagnetSizeModel& size) {
    if (self) self->applySize(size);
  };
  MagnetSizeDialog::open(this, std::move(options));
}

void StarredPage::applySize(const MagnetSizeModel& size) {
  // Once set, size_ takes precedence over the manager's current size in layoutCells(), so the grid
  // follows the choice even when there is no manager.
  size_ = size;
  rebuild();
  if (magnetSizeManager_) magnetSizeManager_->setCurrentSize(size);
}

QCoro::Task<void> StarredPage::clearAllStarred() { return runClearAll(QPointer<StarredPage>(this)); }

// Works through a guarded pointer held in the coroutine's own frame, because the page may be
// destroyed while the question is open. Each use of the page after the wait depends on the check
// of self.
QCoro::Task<void> StarredPage::runClearAll(QPointer<StarredPage> self) {
  if (!self) co_return;
  auto* text = new QLabel(loc::tr("להסיר את הכוכב מכל התמונות?"));
  text->setWordWrap(true);
  auto* cancel = new QPushButton(loc::tr("ביטול"));
  cancel->setObjectName(QStringLiteral("cancelClear"));
  cancel->setProperty("variant", QStringLiteral("text"));
  auto* clear = new QPushButton(loc::tr("נקה"));
  clear->setObjectName(QStringLiteral("confirmClear"));
  clear->setProperty("variant", QStringLiteral("text"));
  clear->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kRed).name()));
  // The dialog belongs to the window, which can destroy it during the wait, so it is guarded too
  // and tested before deleteLater().
  QPointer<AppDialog> dialog = new AppDialog(loc::tr("איפוס הגדלות"), {text}, {cancel, clear}, self->window(), 400);
  dialog->setObjectName(QStringLiteral("clearStarredDialog"));
  dialog->setLayoutDirection(AppLocale::direction());
  QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(0); });
  QObject::connect(clear, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(1); });
  dialog->open();
  // open() returns at once, and control does not go back to the event loop before the wait begins,
  // so a quick click cannot finish the dialog unnoticed.
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int result = co_await finished;
  if (dialog) dialog->deleteLater();
  // Just the clear button ends with 1. Cancel gives 0, and so does the usual dialog rejection, so
  // both leave the stars alone.
  if (result != 1 || !self) co_return;
  // The home photos are unstarred while items_ still holds their paths. Storage and list are then
  // emptied in one go, with a single rebuild instead of one for each item.
  for (const ImageItem& item : self->items_) self->unstarHomePhoto(item.path);
  const Result<void> cleared = StarredStorageService::clearAll();
  if (cleared.isFailure()) AppConsole::print(QStringLiteral("ERROR: StarredPage - ") + cleared.error()->message);
  self->items_.clear();
  self->selectedId_.reset();
  self->showEffectsPanel_ = false;
  self->rebuild();
}
