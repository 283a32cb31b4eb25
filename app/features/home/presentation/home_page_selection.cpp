// Selection and focus on the home screen, and what its photos ask for: framing, copies, effects, stars, filter, zoom.
#include "app/features/home/presentation/home_page_state.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/image_manager.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/starred/starred_storage_service.h"

// --- grid and selection --------------------------------------------------------

QList<ImageItem> HomePageState::currentDisplayedImages() const {
  QList<ImageItem> photos = imageManager_->images();
  if (showOnlyPrintable_) photos.removeIf([](const ImageItem& p) { return p.duplicateCount <= 0; });
  return photos;
}

void HomePageState::selectImage(const ImageItem& photo) {
  if (focusedImageId_ == photo.id) {
    focusedImageId_.reset();
  } else {
    focusedImageId_ = photo.id;
    setFocus(Qt::OtherFocusReason);
    scrollFocusedIntoView();
  }
  rebuild();
}

void HomePageState::focusImage(const QString& id) {
  focusedImageId_ = id;
  rebuild();
  setFocus(Qt::OtherFocusReason);
  scrollFocusedIntoView();
}

void HomePageState::clearSelection() {
  if (!focusedImageId_) return;
  focusedImageId_.reset();
  rebuild();
}

void HomePageState::scrollFocusedIntoView() {
  if (!focusedImageId_) return;
  const QString id = *focusedImageId_;
  // After the next frame, when the rebuilt grid has its cells.
  QPointer<HomePageState> self(this);
  QTimer::singleShot(0, this, [self, id] {
    if (self && self->grid_) self->grid_->scrollToCentre(id);
  });
}

void HomePageState::updateImage(const ImageItem& photo) {
  // A cell changes only its photo's framing; the rest of the copy it holds can
  // be older than the stored photo (copies set meanwhile), so only the framing
  // is taken over.
  const std::optional<ImageItem> stored = imageManager_->getImageById(photo.id);
  if (!stored) return;
  const bool editModeChanged = stored->isEditMode != photo.isEditMode;
  imageManager_->updateImage(stored->copyWith({.editorViewportSize = photo.editorViewportSize,
                                               .imageOffset = photo.imageOffset,
                                               .imageRotation = photo.imageRotation,
                                               .imageScale = photo.imageScale,
                                               .isEditMode = photo.isEditMode}));
  // The reports of one turn make one refresh (every cell built by a scroll
  // reports its size once). Framing shows only in the grid and in the print
  // panel's pages; edit mode changes the cell's size and the keys, so it
  // rebuilds the screen.
  (editModeChanged ? rebuildSoon_ : framingChanged_).start();
}

void HomePageState::handleDuplicateCountChanged(const QString& id, int count) {
  const Result<ImageItem> result = imageManager_->updateImageDuplicateCount(id, count);
  if (result.isFailure()) {
    showSnackBar(loc::tr("שגיאה בעדכון מספר העותקים: {0}", {result.error()->message}));
    return;
  }
  rebuild();
}

// --- effects panel -------------------------------------------------------------

void HomePageState::toggleEffectsFromControlBar() {
  if (!showEffectsPanel_) selectedImageId_.reset();
  showEffectsPanel_ = !showEffectsPanel_;
  rebuild();
}

void HomePageState::toggleEffectsForImage(const ImageItem& photo) {
  if (showEffectsPanel_ && selectedImageId_ == photo.id) {
    showEffectsPanel_ = false;
    selectedImageId_.reset();
  } else {
    selectedImageId_ = photo.id;
    showEffectsPanel_ = true;
  }
  rebuild();
}

void HomePageState::closeEffectsPanel() {
  showEffectsPanel_ = false;
  rebuild();
}

// --- stars, filter, zoom, copies -------------------------------------------------

void HomePageState::toggleStar(const ImageItem& photo) {
  ImageItem changed = photo;
  changed.isStarred = !photo.isStarred;
  imageManager_->updateImage(changed);
  const Result<void> stored =
      changed.isStarred
          ? StarredStorageService::saveItem(
                changed.copyWith({.clearFrame = true, .duplicateCount = 1, .frameType = FrameType::None}))
          : StarredStorageService::removeItem(changed.path);
  if (stored.isFailure()) AppConsole::print(QStringLiteral("ERROR: HomePage - ") + stored.error()->message);
  starredCount_ = std::clamp(starredCount_ + (changed.isStarred ? 1 : -1), 0, 9999);
  rebuild();
}

void HomePageState::toggleShowOnlyPrintable() {
  showOnlyPrintable_ = !showOnlyPrintable_;
  rebuild();
}

void HomePageState::zoomOut() {
  if (gridColumns_ >= 6) return;
  gridColumns_ += 1;
  rebuild();
  PrintPreferencesService::saveHomeGridZoom(int(gridColumns_));
}

void HomePageState::zoomIn() {
  if (gridColumns_ <= 2) return;
  gridColumns_ -= 1;
  rebuild();
  PrintPreferencesService::saveHomeGridZoom(int(gridColumns_));
}

void HomePageState::resetAllCopies() {
  imageManager_->setDuplicateCountForAllImages(0);
  rebuild();
}
