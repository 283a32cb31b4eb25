// One photo shown as a magnet cell, wherever photos appear: cover-fitted into
// the magnet shape of its orientation, framed by its zoom, pan and straighten
// angle, with its effects, vignette, border and frame picture; in edit mode the
// operator zooms, pans and straightens it.
//
// The framing follows the shared framing module with the on-screen rules, the
// same geometry the print engine uses, so the screen and the print crop alike.
// Every change the cell makes goes to `onImageUpdated` with the new photo; the
// owner stores it and hands the stored photo back with setImageItem. The
// callback must not delete the cell synchronously (use deleteLater).
//
// Gestures (in edit mode): drag pans, the wheel and a pinch zoom, the ruler
// straightens; a double click toggles edit mode in any mode; a single click
// calls `onTap` once the double-click interval and 260 ms have passed.
//
// Pictures: the photo file (or the print engine's fast bake of it) decoded on a
// worker at the shown size through DecodedPictureCache, then filtered by
// EffectsRenderer; a thumbnail shows while the first picture loads; the
// previous picture stays until the next one is ready.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/framing/framing_geometry.h"
#include "app/core/models/image_item.h"
#include "app/core/services/clock.h"
#include "app/core/services/decoded_picture_cache.h"
#include "app/features/effects/models/style_preset.h"
#include "app/shared/display_decode_sizing.h"

class EditBadge;
class EffectsRenderer;
class MagnetAspect;
class StraightenBar;

class InteractiveFramedImage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDefaultDisplayMaxEdge = 2560;
  static constexpr int kTapDelayMs = 260;
  static constexpr double kWheelZoomPerPixel = 0.0005;
  // One notch of a mouse wheel, in logical pixels of scrolling.
  static constexpr double kWheelPixelsPerNotch = 100.0;
  static constexpr double kRotationEpsilon = 0.001;
  static constexpr double kMaxRotation = 15.0;
  static constexpr double kViewportTolerance = 0.5;
  static constexpr int kBarMargin = 6;
  static constexpr int kBadgeMargin = 4;
  static constexpr int kRingSize = 18;
  static constexpr int kFrameMarkSize = 26;  // the mark of a frame the print leaves out

  using ImageUpdated = std::function<void(const ImageItem&)>;
  // The style-transfer picture of a photo as encoded bytes, or none.
  using StyledLoader = std::function<QCoro::Task<std::optional<QByteArray>>(QString path, QString id, StylePreset)>;

  InteractiveFramedImage(const ImageItem& imageItem, ImageUpdated onImageUpdated, std::function<void()> onTap = {},
                         std::optional<int> displayMaxEdge = std::nullopt, QWidget* parent = nullptr);
  ~InteractiveFramedImage() override;

  // The owner's photo. Equal to the previous one: nothing happens. Otherwise it
  // replaces the cell's working copy; a new path or entering edit mode looks
  // for the display source again, newly crop-locked framing is re-clamped, and
  // framing stored at another cell size (the full-screen editor's) is rebased
  // to this cell's size as a layout would.
  void setImageItem(const ImageItem& imageItem);
  // The cell's working copy (the owner's photo with the cell's changes since).
  const ImageItem& imageItem() const { return working_; }
  int displayMaxEdge() const { return displayMaxEdge_; }

  // The delay between a single click and onTap.
  static int singleTapDelayMs();
  // How much a photo turned by `degrees` grows to cover a cell of `size`.
  static double straightenCoverZoom(QSizeF size, double degrees);

  // The framing as the cell shows it now (stored values clamped).
  double effectiveMinScale() const;
  QPointF clampOffset(QPointF offset, double scale) const;
  framing::Placement placement() const;
  // The cell's box size at its last layout; none before the first.
  std::optional<QSizeF> viewportSize() const { return viewport_; }
  // The photo area: the box less the band of an external border.
  QSizeF photoAreaSize() const;

  // What the photo layer draws now.
  enum class PhotoContent { Nothing, DiskThumbnail, NativeThumbnail, Picture, StyledPicture, ErrorPlaceholder };
  PhotoContent photoContent() const;
  // The fast-bake file found for the photo, if any; it is decoded instead of
  // the photo file where it serves the cell (photoRequestKey names the file).
  std::optional<QString> displaySource() const { return displaySrc_; }
  const DisplayDecode& decodeRequest() const { return decode_; }
  // The decoded-picture key the cell waits for, and the one it draws.
  QString photoRequestKey() const { return photoKey_; }
  QString shownPhotoKey() const { return photo_.key; }
  // The pending native thumbnail request (ThumbnailProvider key).
  QString thumbnailRequestKey() const { return thumbKey_; }
  bool isStyleLoading() const { return styleLoading_; }
  // A frame picture of the photo's kind is drawn (the previous file's while
  // a replaced one decodes).
  bool showsFrame() const;
  // The photo's frame is one the print leaves out (too large or unreadable,
  // as its last check found): the cell draws it left out, and marked.
  bool frameLeftOut() const;
  bool isTapPending() const { return tapTimer_.isActive(); }
  // Runs a pending single tap now instead of at the end of its delay; false
  // when none is pending.
  bool firePendingTap();

  QWidget* box() const;
  // Made on first use (edit mode or this call).
  EditBadge* editBadge();
  StraightenBar* straightenBar();
  MagnetAspect* magnetAspect() const { return aspect_; }

  // Replaces the style-transfer source (AdvancedEffectsService on the photo file).
  void setStyledLoader(StyledLoader loader) { styledLoader_ = std::move(loader); }

  QSize sizeHint() const override { return {300, 400}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Box;
  friend class Box;

  struct Held {
    QString key;
    QPixmap pixmap;
  };
  struct HeldImage {
    QString key;
    QImage image;
  };
  struct CellEffects {
    double stroke = 0;
    double strokeExternal = 1;
    double vignette = 0;
  };

  // --- framing writes -------------------------------------------------------
  void write(ImageItem::Changes changes);
  void updateImageScaleAndOffset(QPointF offset, double scale);
  void updateImageRotation(double degrees);
  void resetImageAll();
  void toggleEditMode();
  void applyCropLock();
  void onBoxResized(QSizeF size);
  // After the current frame, rescales the stored offset from the size it was
  // written at to the cell's size, when they differ by more than half a pixel.
  void rebaseToViewport();

  // --- gestures on the box --------------------------------------------------
  void boxMousePress(QMouseEvent* event);
  void boxMouseMove(QMouseEvent* event);
  void boxMouseRelease(QMouseEvent* event);
  void boxMouseDoubleClick(QMouseEvent* event);
  void boxWheel(QWheelEvent* event);
  bool boxNativeGesture(QEvent* event);
  void scaleGestureUpdate(double gestureScale, QPointF focalDelta);

  // --- pictures -------------------------------------------------------------
  void rebuild();
  void refreshSources();
  // `shown`: the photo's cover size in device pixels.
  void refreshPhoto(DecodedPictureCache* cache, QSizeF shown);
  void refreshPlaceholder(DecodedPictureCache* cache, double dpr);
  // Takes the cached picture of `key` into `held`, else asks the cache for it;
  // nothing when `held` shows it already or its decode failed (`errorKey`).
  static void showOrRequest(DecodedPictureCache& cache, const DecodedPictureCache::FileRequest& request,
                            const QString& key, const QString& errorKey, Held& held);
  void refreshStyled(DecodedPictureCache* cache);
  void refreshFilter();
  void refreshFrame(DecodedPictureCache* cache, double dpr);
  void adoptThumbnailBytes(const QByteArray& bytes, const QString& thumbKey);
  void ensureDisplaySource();
  void onPictureLoaded(const QString& key, const QPixmap& picture);
  void onPictureFailed(const QString& key);
  void onRendered(const QString& key);
  void onContentChanged();
  void subscribeEffects();
  void makeEditTools();
  void updateDecorations();
  void updateRing();

  CellEffects cellEffects() const;
  // The picture the photo layer is made from (styled or decoded), or null.
  const Held* sourcePicture() const;
  std::optional<QString> frameFile() const;

  void paintBox(QPainter& painter);

  static QCoro::Task<void> fetchThumbnail(QPointer<InteractiveFramedImage> self, QString path, int width, int height,
                                          double scale, QString key);
  static QCoro::Task<void> findDisplaySource(QPointer<InteractiveFramedImage> self, QString path, int maxEdge,
                                             QString key);
  static QCoro::Task<void> bakeDisplaySource(QPointer<InteractiveFramedImage> self, QString path, int maxEdge,
                                             QString key);
  static QCoro::Task<void> loadStyled(QPointer<InteractiveFramedImage> self, QString key, QString path, QString id,
                                      StylePreset preset);
  static QCoro::Task<std::optional<QByteArray>> styledFromService(QString path, QString id, StylePreset preset);

  ImageUpdated onImageUpdated_;
  std::function<void()> onTap_;
  int displayMaxEdge_;
  StyledLoader styledLoader_;

  ImageItem given_;    // the owner's last photo
  ImageItem working_;  // the cell's working copy
  std::optional<QSizeF> viewport_;
  // Counts layouts and rebases; a deferred viewport write acts only for the latest.
  int layoutGeneration_ = 0;

  MagnetAspect* aspect_;
  Box* box_;
  EditBadge* badge_ = nullptr;
  StraightenBar* bar_ = nullptr;

  // Gestures.
  SingleShot tapTimer_;  // the pending single tap
  double scaleStart_ = 1.0;
  double pinchScale_ = 1.0;
  bool pressed_ = false;
  bool dragging_ = false;
  bool releaseEndsDoubleClick_ = false;
  QPointF pressPos_;
  QPointF lastPos_;

  // Display source.
  std::optional<QString> displaySrc_;
  std::optional<QString> displaySrcKey_;

  // The decoded photo: the request and the picture shown (kept until the next is ready).
  DisplayDecode decode_;
  QString photoKey_;
  QString photoErrorKey_;
  Held photo_;

  // The photo layer through the effects filter.
  QString filterKey_;
  QString filterRequested_;
  HeldImage filtered_;

  // Placeholders.
  QString diskThumbKey_;
  QString diskThumbErrorKey_;
  Held diskThumb_;
  QString thumbKey_;          // the pending native thumbnail request
  QString thumbPictureKey_;   // the decode of the native thumbnail's bytes
  Held thumbPicture_;

  // The style-transfer picture.
  QString styleKey_;  // photo id, path and preset of the current load
  bool styleLoading_ = false;
  bool styleFailed_ = false;
  QString styledPictureKey_;
  Held styled_;
  QTimer ringTimer_;
  double ringTurn_ = 0;

  // The frame picture: the one wanted, and the one held, which stays up while
  // a replaced file of its kind (or a new size) decodes.
  QString frameKey_;
  QString frameErrorKey_;
  Held frame_;
  FrameType frameKind_ = FrameType::None;  // the kind `frame_` belongs to
  QString frameFilterKey_;
  QString frameFilterRequested_;
  HeldImage frameFiltered_;

  QList<QMetaObject::Connection> effectConnections_;
  QString subscribedId_;
};
