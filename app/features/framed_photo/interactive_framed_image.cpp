// The framed photo cell's construction, the owner's photo, and the edit badge and ruler over it.
#include "app/features/framed_photo/interactive_framed_image.h"

#include <QEvent>
#include <algorithm>
#include <cmath>

#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/rendering/effects_renderer.h"
#include "app/features/framed_photo/interactive_framed_image_box.h"
#include "app/features/magnet/magnet_aspect.h"
#include "app/shared/edit_badge.h"
#include "app/shared/straighten_bar.h"

InteractiveFramedImage::InteractiveFramedImage(const ImageItem& imageItem, ImageUpdated onImageUpdated,
                                               std::function<void()> onTap, std::optional<int> displayMaxEdge,
                                               QWidget* parent)
    : QWidget(parent),
      onImageUpdated_(std::move(onImageUpdated)),
      onTap_(std::move(onTap)),
      displayMaxEdge_(displayMaxEdge.value_or(kDefaultDisplayMaxEdge)),
      given_(imageItem),
      working_(imageItem) {
  box_ = new Box(this);
  aspect_ = new MagnetAspect(box_, working_.orientation == ImageOrientation::Landscape, this);

  ringTimer_.setInterval(16);
  connect(&ringTimer_, &QTimer::timeout, this, [this] {
    ringTurn_ = std::fmod(ringTurn_ + 0.018, 1.0);
    box_->update();
  });

  if (auto* frames = ServiceLocator::tryGet<FrameManager>()) {
    connect(frames, &FrameManager::frameEffectsVersionChanged, this, [this] { rebuild(); });
    connect(frames, &FrameManager::frameFilesChanged, this, [this] { rebuild(); });
    connect(frames, &FrameManager::framePictureChecked, this, [this, frames](const QString& path) {
      if (frameFile() != path) return;
      // A file the check read whole is read again where the screen could not.
      if (frames->lastProblem(path) == FrameManager::PictureProblem::None) frameErrorKey_.clear();
      rebuild();
    });
  }
  if (auto* cache = ServiceLocator::tryGet<DecodedPictureCache>()) {
    connect(cache, &DecodedPictureCache::loaded, this, &InteractiveFramedImage::onPictureLoaded);
    connect(cache, &DecodedPictureCache::failed, this, &InteractiveFramedImage::onPictureFailed);
    // A photo that failed while its share gave no answer is asked again once it answers.
    connect(cache, &DecodedPictureCache::folderAnswers, this, [this](const QString& folder) {
      const auto inFolder = [&folder](const QString& path) { return DecodedPictureCache::folderOf(path) == folder; };
      if (photoErrorKey_.isEmpty() || !(inFolder(working_.path) || (displaySrc_ && inFolder(*displaySrc_)))) return;
      photoErrorKey_.clear();
      rebuild();
    });
  }
  if (auto* renderer = ServiceLocator::tryGet<EffectsRenderer>())
    connect(renderer, &EffectsRenderer::rendered, this, &InteractiveFramedImage::onRendered);
  subscribeEffects();
  ensureDisplaySource();
  updateDecorations();
}

InteractiveFramedImage::~InteractiveFramedImage() {
  tapTimer_.stop();
  for (const auto& c : effectConnections_) disconnect(c);
}

QWidget* InteractiveFramedImage::box() const { return box_; }

// --- the owner's photo --------------------------------------------------------

void InteractiveFramedImage::setImageItem(const ImageItem& imageItem) {
  if (imageItem == given_) return;
  const ImageItem previous = given_;
  given_ = imageItem;
  working_ = imageItem;  // the owner's value wins over the cell's
  aspect_->setLandscape(working_.orientation == ImageOrientation::Landscape);
  if (working_.id != subscribedId_) subscribeEffects();

  if (previous.path != working_.path) {
    thumbKey_.clear();
    thumbPictureKey_.clear();
    thumbPicture_ = {};
    ensureDisplaySource();
  } else if (!previous.isEditMode && working_.isEditMode) {
    displaySrcKey_.reset();  // look again, and ask for a bake this time
    ensureDisplaySource();
  }
  // The cell keeps its size, so no layout would rebase what another cell wrote.
  // Scheduled first, so that a crop lock re-clamps the rebased offset.
  rebaseToViewport();
  if (!previous.cropLocked && working_.cropLocked) {
    QTimer::singleShot(0, this, [this] { applyCropLock(); });
  }
  rebuild();
}

// --- decorations -------------------------------------------------------------------

EditBadge* InteractiveFramedImage::editBadge() {
  makeEditTools();
  return badge_;
}

StraightenBar* InteractiveFramedImage::straightenBar() {
  makeEditTools();
  return bar_;
}

// Most cells never enter edit mode: its badge and ruler are made on first use.
void InteractiveFramedImage::makeEditTools() {
  if (badge_) return;
  badge_ = new EditBadge(box_);
  badge_->onReset = [this] { resetImageAll(); };
  bar_ = new StraightenBar(box_);
  bar_->ruler()->onChanged = [this](double degrees) { updateImageRotation(degrees); };
  bar_->ruler()->onReset = [this] { updateImageRotation(0); };
  updateDecorations();
}

void InteractiveFramedImage::updateDecorations() {
  if (!badge_) {
    if (working_.isEditMode) makeEditTools();
    return;
  }
  const bool edit = working_.isEditMode;
  const QColor primary = AppTheme::of(this).colors.primary;
  badge_->setScale(working_.imageScale);
  badge_->resize(badge_->sizeHint());
  badge_->move(box_->width() - kBadgeMargin - badge_->width(), kBadgeMargin);
  badge_->setVisible(edit);
  bar_->setValue(working_.imageRotation);
  bar_->ruler()->setMarkerColor(primary);
  bar_->setGeometry(kBarMargin, box_->height() - kBarMargin - StraightenBar::kHeight,
                    std::max(0, box_->width() - 2 * kBarMargin), StraightenBar::kHeight);
  bar_->setVisible(edit);
}

void InteractiveFramedImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  aspect_->setGeometry(rect());
}

void InteractiveFramedImage::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    updateDecorations();
    box_->update();
  }
  QWidget::changeEvent(event);
}
