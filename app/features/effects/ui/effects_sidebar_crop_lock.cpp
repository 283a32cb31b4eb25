// The effects panel's crop lock: the row with its switch, shown for the photo or for all photos.
#include "app/features/effects/ui/effects_sidebar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/core/localization/tr.h"
#include "app/core/services/image_manager.h"
#include "app/core/theme/app_theme.h"
#include "app/shared/app_icon.h"
#include "app/shared/grayscale_toggle.h"
#include "app/shared/toggle_switch.h"

// Creates the widgets only: the icon, the caption and the switch state stay unset until
// rebuildCropLock fills them.
QWidget* EffectsSidebar::buildCropLockRow() {
  auto* box = new QWidget();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  lockIcon_ = new QLabel(box);
  lockIcon_->setFixedSize(18, 18);
  row->addWidget(lockIcon_);
  lockLabel_ = new QLabel(box);
  // Without AlignAbsolute, Qt mirrors AlignLeft to the right edge in a right-to-left layout.
  lockLabel_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  lockLabel_->setWordWrap(true);  // a long caption takes a second line, never the column's width
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::Medium);
  lockLabel_->setFont(f);
  row->addWidget(lockLabel_, 1);
  cropLock_ = new ToggleSwitch(GrayscaleToggle::kSwitchScale, box);
  cropLock_->onToggled = [this](bool locked) { setCropLock(locked); };
  row->addWidget(cropLock_);
  return box;
}

void EffectsSidebar::rebuildCropLock(const ColorScheme& c) {
  const bool locked = cropLockShown();
  // The switch is set from the photos' own state, so after a toggle it shows what was stored
  // rather than what was clicked.
  cropLock_->setChecked(locked);
  lockIcon_->setPixmap(appIcon(locked ? "lock" : "lock_open",
                               locked ? c.primary : AppTheme::withOpacity(c.onSurface, 0.45), 18)
                           .pixmap(18, 18));
  lockLabel_->setText(loc::tr("נעל קרופ"));
}

// A selected photo answers for itself. With no selection, or an id that finds no photo, the first
// photo stands for the whole list: locks of true, false, false show as locked. No service or no
// photos reads as unlocked.
bool EffectsSidebar::cropLockShown() const {
  if (!images_) return false;
  const QList<ImageItem> photos = images_->images();
  if (config_.selectedImageId) {
    if (const auto photo = images_->getImageById(*config_.selectedImageId)) return photo->cropLocked;
  }
  return photos.isEmpty() ? false : photos.first().cropLocked;
}

void EffectsSidebar::setCropLock(bool locked) {
  if (!images_) return;
  if (config_.selectedImageId) {
    images_->setCropLocked(*config_.selectedImageId, locked);
  } else {
    images_->setCropLockedAll(locked);
  }
  // Must follow the write, because the rebuild reads the lock back through cropLockShown.
  rebuild();
  effectsChanged();
}
