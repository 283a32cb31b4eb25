// The full-screen editor: one photo at a time, large, in its framed magnet
// cell on a dark background, with the effects panel for that photo, buttons
// and arrow keys to step through the photo list, the photo's copies, and keys
// for copies and exposure. Every change goes straight into ImageManager and
// EffectsManager; closing writes nothing.
//
//   co_await FullscreenImageEditor::open(this, photo.id);  // then rebuild the grid
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"

class DuplicateControls;
class EffectsManager;
class EffectsSidebar;
class ElidedLabel;
class ImageManager;
class InteractiveFramedImage;
class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

class FullscreenImageEditor : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 220;
  static constexpr int kTopBarHeight = 56;
  static constexpr int kCanvasMargin = 24;
  static constexpr int kDisplayMaxEdge = 4096;
  static constexpr double kExposureStep = 5;
  static constexpr int kCopiesBottom = 16;
  static constexpr int kCopiesBottomInEditMode = 64;

  // `images` and `effects` null: the registered ones.
  explicit FullscreenImageEditor(const QString& imageId, QWidget* parent = nullptr, ImageManager* images = nullptr,
                                 EffectsManager* effects = nullptr);
  ~FullscreenImageEditor() override;

  // Opens the editor over the screen of `context` (a page of the root
  // component, or a layer over the window) and completes once it has closed.
  static QCoro::Task<void> open(QWidget* context, QString imageId);
  // The same without waiting; the editor deletes itself when closed.
  static FullscreenImageEditor* present(QWidget* context, const QString& imageId);

  // Done, close, Escape and the panel's close: fades out and leaves.
  void closeEditor();
  bool isClosing() const { return closing_; }

  QStringList imageIds() const { return imageIds_; }
  int index() const { return index_; }
  std::optional<ImageItem> currentItem() const;
  bool hasNext() const { return index_ < imageIds_.size() - 1; }
  bool hasPrev() const { return index_ > 0; }

  void goToNext();
  void goToPrev();
  // No current photo: nothing.
  void setCopies(int count);
  void adjustExposure(double delta);
  // Reads the current photo again and refreshes every part.
  void rebuild();
  int rebuildCount() const { return rebuilds_; }

  InteractiveFramedImage* cell() const { return cell_; }
  DuplicateControls* copiesControl() const { return copies_; }
  QWidget* copiesPill() const { return pill_; }
  EffectsSidebar* sidebar() const { return sidebar_; }
  ElidedLabel* titleLabel() const { return title_; }
  QLabel* positionLabel() const { return position_; }
  QPushButton* doneButton() const { return done_; }
  QToolButton* closeButton() const { return close_; }
  QToolButton* prevButton() const { return prev_; }
  QToolButton* nextButton() const { return next_; }
  QLabel* missingLabel() const { return missing_; }

 signals:
  // Once, when the editor starts to close.
  void closing();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void onImageUpdated(const ImageItem& item);
  void placeCanvas();
  void applyTheme();
  void fade(bool in);
  void leave();

  QPointer<ImageManager> images_;
  QPointer<EffectsManager> effects_;
  QStringList imageIds_;
  int index_ = 0;
  bool closing_ = false;
  bool overlay_ = false;
  int rebuilds_ = 0;

  QWidget* topBar_;
  QPushButton* done_;
  ElidedLabel* title_;
  QLabel* position_;
  QToolButton* close_;
  QWidget* body_;
  QWidget* canvas_;
  QLabel* missing_;
  InteractiveFramedImage* cell_ = nullptr;
  QToolButton* prev_;
  QToolButton* next_;
  QWidget* pill_;
  QLabel* copiesText_;
  DuplicateControls* copies_ = nullptr;
  EffectsSidebar* sidebar_ = nullptr;
  QVariantAnimation* fadeAnimation_ = nullptr;
};
