/*
 * Shows one photo from a list of ids taken at construction and sends edits to the image and
 * effects managers. Keys, buttons, the cell and the side panel end in a write to a manager or a
 * step of the index, followed by rebuild(), which reads the photo back and brings the widgets in
 * line with it. rebuild() ends in placeCanvas() when there is a photo, and the event filter calls
 * placeCanvas() again when the canvas, the photo's box or the copies overlay changes size. Closing
 * runs through closeEditor(), a fade-out and then leave(), which pops the page or deletes the
 * widget.
 */
#include "app/features/editor/fullscreen_image_editor.h"

#include <QEvent>
#include <QFutureInterface>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <qcoro/qcorofuture.h>

#include "app/core/localization/tr.h"
#include "app/core/navigation/page_navigator.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/shared/app_icon.h"
#include "app/shared/duplicate_controls.h"
#include "app/shared/elided_label.h"

namespace {

// The top bar: the theme's surface with a faint line below.
class TopBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& c = AppTheme::of(this).colors;
    QPainter p(this);
    p.fillRect(rect(), c.surface);
    // Drawn after the surface, over its last pixel row, so the line takes no height from the bar's
    // content.
    p.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::withOpacity(c.outline, 0.15));
  }
};

// The copies overlay: a dark pill with a white border.
class Pill : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, static_cast<int>(255 * 0.24)), 1));
    p.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.55)));
    // Half a pixel in on each side puts the 1 px border on pixel centres and keeps it from being
    // cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // At most half the height, so a low pill gets fully round ends: a widget 40 high gives a box
    // of 39 and a radius of 19.5.
    const double radius = std::min(24.0, box.height() / 2);
    p.drawRoundedRect(box, radius, radius);
  }
};

QToolButton* navButton(const char* icon, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setFixedSize(52, 52);
  b->setIconSize(QSize(32, 32));
  b->setIcon(appIcon(icon, Qt::white, 32));
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  // The 26 px radius is half the fixed 52 px side, which makes the button a circle; change both
  // together.
  b->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,102); border: none; border-radius: 26px; }"
                                  "QToolButton:hover { background: rgba(0,0,0,150); }"));
  return b;
}

}  // namespace

FullscreenImageEditor::FullscreenImageEditor(const QString& imageId, QWidget* parent, ImageManager* images,
                                             EffectsManager* effects)
    : QWidget(parent),
      images_(images ? images : &ServiceLocator::get<ImageManager>()),
      effects_(effects ? effects : &ServiceLocator::get<EffectsManager>()) {
  setObjectName(QStringLiteral("fullscreenImageEditor"));
  // Fixed so that a right-to-left interface does not mirror the rows: placeCanvas() puts
  // "previous" at the left edge and "next" at the right by coordinates, and the arrow keys follow
  // the same sides.
  setLayoutDirection(Qt::LeftToRight);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);

  // A copy of the order at opening. Photos added later are not stepped to, and one removed
  // meanwhile keeps its place and shows the "not available" text.
  for (const ImageItem& photo : images_->images()) imageIds_.append(photo.id);
  // An unknown id gives -1, which becomes 0: the editor then opens on the first photo. With an
  // empty list the index is 0 too, and currentItem() checks for that.
  index_ = std::max(0, static_cast<int>(imageIds_.indexOf(imageId)));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  topBar_ = new TopBar(this);
  topBar_->setFixedHeight(kTopBarHeight);
  auto* bar = new QHBoxLayout(topBar_);
  bar->setContentsMargins(12, 0, 12, 0);
  bar->setSpacing(12);
  done_ = new QPushButton(topBar_);
  done_->setProperty("variant", QStringLiteral("filled"));
  done_->setFocusPolicy(Qt::NoFocus);
  done_->setCursor(Qt::PointingHandCursor);
  done_->setIconSize(QSize(18, 18));
  connect(done_, &QPushButton::clicked, this, &FullscreenImageEditor::closeEditor);
  bar->addWidget(done_);
  title_ = new ElidedLabel(QString(), topBar_);
  QFont titleFont = font();
  titleFont.setPixelSize(15);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  title_->setAlignment(Qt::AlignCenter);
  bar->addWidget(title_, 1);
  position_ = new QLabel(topBar_);
  QFont positionFont = font();
  positionFont.setPixelSize(13);
  position_->setFont(positionFont);
  bar->addWidget(position_);
  close_ = new QToolButton(topBar_);
  close_->setAutoRaise(true);
  close_->setFixedSize(36, 36);
  close_->setIconSize(QSize(22, 22));
  close_->setFocusPolicy(Qt::NoFocus);
  close_->setCursor(Qt::PointingHandCursor);
  connect(close_, &QToolButton::clicked, this, &FullscreenImageEditor::closeEditor);
  bar->addWidget(close_);
  column->addWidget(topBar_);

  body_ = new QWidget(this);
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  canvas_ = new QWidget(body_);
  // The layout can resize the canvas without the editor itself changing size, for instance when
  // the side panel is shown or hidden; the filter then places the children again.
  canvas_->installEventFilter(this);
  row->addWidget(canvas_, 1);
  missing_ = new QLabel(body_);
  missing_->setAlignment(Qt::AlignCenter);
  QFont missingFont = font();
  missingFont.setPixelSize(16);
  missing_->setFont(missingFont);
  missing_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179);"));
  // Shares the stretch with the canvas; rebuild() shows one of the two, which takes all the room.
  row->addWidget(missing_, 1);

  // The arrows and the copies overlay are in no layout, as they lie over the photo; placeCanvas()
  // positions them.
  prev_ = navButton("chevron_left", canvas_);
  connect(prev_, &QToolButton::clicked, this, &FullscreenImageEditor::goToPrev);
  next_ = navButton("chevron_right", canvas_);
  connect(next_, &QToolButton::clicked, this, &FullscreenImageEditor::goToNext);

  pill_ = new Pill(canvas_);
  pill_->installEventFilter(this);
  auto* pillRow = new QHBoxLayout(pill_);
  pillRow->setContentsMargins(16, 6, 10, 6);
  pillRow->setSpacing(8);
  copiesText_ = new QLabel(pill_);
  QFont copiesFont = font();
  copiesFont.setPixelSize(13);
  copiesFont.setWeight(QFont::DemiBold);
  copiesText_->setFont(copiesFont);
  copiesText_->setStyleSheet(QStringLiteral("color: white;"));
  pillRow->addWidget(copiesText_);

  EffectsSidebar::Config config;
  config.visible = true;
  sidebar_ = new EffectsSidebar(config, body_, effects_, images_);
  sidebar_->setObjectName(QStringLiteral("fullscreen_effects_sidebar"));
  row->addWidget(sidebar_);
  column->addWidget(body_, 1);

  applyTheme();
  // Last, because it uses the widgets made above without checking them for null.
  rebuild();
}

FullscreenImageEditor::~FullscreenImageEditor() = default;

std::optional<ImageItem> FullscreenImageEditor::currentItem() const {
  if (imageIds_.isEmpty() || !images_) return std::nullopt;
  // Looked up afresh on each call, so callers see the manager's present values, or none once the
  // photo is gone.
  return images_->getImageById(imageIds_.value(index_));
}

// --- opening and closing ----------------------------------------------------

FullscreenImageEditor* FullscreenImageEditor::present(QWidget* context, const QString& imageId) {
  // Made without a parent; the branch taken below decides who hosts it and how leave() takes it
  // away.
  auto* editor = new FullscreenImageEditor(imageId);
  if (PageNavigator* root = context ? PageNavigator::of(context) : nullptr) {
    // overlay_ stays false here, which is what makes leave() look for the navigator and pop the
    // page.
    root->push(editor);
  } else if (QWidget* host = context ? context->window() : nullptr) {
    // A layer over the whole window, following its size.
    editor->overlay_ = true;
    editor->setParent(host);
    editor->setGeometry(host->rect());
    // Lets eventFilter() see the window's resizes and stretch the layer to match.
    host->installEventFilter(editor);
    // setParent() hides a widget, so it has to be shown explicitly.
    editor->show();
    editor->raise();
  } else {
    // Covers the window being closed by its own frame, which does not pass through leave().
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->overlay_ = true;
    editor->resize(1200, 800);
    editor->show();
  }
  editor->fade(true);
  // The buttons take no focus, so the keys reach keyPressEvent() once the editor has it.
  editor->setFocus();
  return editor;
}

QCoro::Task<void> FullscreenImageEditor::open(QWidget* context, QString imageId) {
  FullscreenImageEditor* editor = present(context, imageId);
  // Completes once the editor's page is gone.
  QFutureInterface<void> gone;
  gone.reportStarted();
  // The lambda's copy shares its state with `gone`, so the future finishes on destruction however
  // that comes about: after the fade, or together with the host window. Waiting for closing()
  // would resume the caller while the editor still exists.
  QObject::connect(editor, &QObject::destroyed, [gone]() mutable { gone.reportFinished(); });
  auto future = gone.future();
  co_await future;
}

void FullscreenImageEditor::closeEditor() {
  // A second click or Escape during the fade must not emit closing() again or restart the
  // animation. The flag is never reset.
  if (closing_) return;
  closing_ = true;
  emit closing();
  fade(false);
}

void FullscreenImageEditor::leave() {
  if (!overlay_) {
    // Pops only while this editor is the top page; otherwise pop() would take away another one. In
    // that case the editor hides and deletes itself below.
    if (PageNavigator* root = PageNavigator::of(this); root && root->currentPage() == this) {
      root->pop();
      return;
    }
  }
  hide();
  deleteLater();
}

void FullscreenImageEditor::fade(bool in) {
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(in ? 0.0 : 1.0);
  // The widget owns its effect and deletes the previous one here, along with the old animation's
  // connection to it.
  setGraphicsEffect(effect);
  // Closing during the fade-in must drop that animation before it finishes: its finished handler
  // would remove the new effect in the middle of the fade-out.
  delete fadeAnimation_;
  fadeAnimation_ = new QVariantAnimation(this);
  fadeAnimation_->setDuration(kFadeMs);
  fadeAnimation_->setEasingCurve(QEasingCurve::OutCubic);
  fadeAnimation_->setStartValue(in ? 0.0 : 1.0);
  fadeAnimation_->setEndValue(in ? 1.0 : 0.0);
  // The effect is the connection's context, so no value reaches it after its deletion.
  connect(fadeAnimation_, &QVariantAnimation::valueChanged, effect,
          [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
  connect(fadeAnimation_, &QVariantAnimation::finished, this, [this, in] {
    // The effect slows every paint of the cell: it goes once the fade is over.
    setGraphicsEffect(nullptr);
    // Leaving waits for the end of the fade-out; until then the editor stays in place and can
    // still receive events.
    if (!in) leave();
  });
  fadeAnimation_->start();
}

// --- changes ----------------------------------------------------------------

void FullscreenImageEditor::onImageUpdated(const ImageItem& item) {
  if (!images_) return;
  images_->updateImage(item);
  // Often reached from inside the cell's own callback. The id is unchanged, so rebuild() updates
  // that cell in place instead of replacing it.
  rebuild();
}

void FullscreenImageEditor::setCopies(int count) {
  const auto item = currentItem();
  if (!item || !images_) return;
  // Reached from the copies control and from the digit keys, so 0 can arrive here as well;
  // rebuild() then shows the count the manager holds.
  images_->updateImageDuplicateCount(item->id, count);
  rebuild();
}

void FullscreenImageEditor::adjustExposure(double delta) {
  const auto item = currentItem();
  if (!item || !effects_) return;
  const double e = effects_->getImageEffects(item->id).getEffect(EffectType::exposure);
  // Steps stop at the ends of the range: 98 + 5 gives 100. The next press gives 100 again, equal
  // to the present value, and returns below without a write or a rebuild.
  const double v = std::clamp(e + delta, -100.0, 100.0);
  if (v == e) return;
  effects_->applyEffectToImage(item->id, EffectType::exposure, v);
  rebuild();
}

void FullscreenImageEditor::goToNext() {
  // The list does not wrap around; this check, with its counterpart in goToPrev(), keeps index_
  // within the list.
  if (!hasNext()) return;
  ++index_;
  rebuild();
}

void FullscreenImageEditor::goToPrev() {
  if (!hasPrev()) return;
  --index_;
  rebuild();
}

void FullscreenImageEditor::keyPressEvent(QKeyEvent* event) {
  // Exactly the listed modifiers; the number pad only marks where a key is.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // Compared for equality, so a combination such as Ctrl+Left is left to the base class.
  const bool none = mods == Qt::NoModifier;
  const bool shift = mods == Qt::ShiftModifier;
  const int key = event->key();
  if (key == Qt::Key_Escape && none) {
    closeEditor();
  } else if (key == Qt::Key_Left && none) {
    goToPrev();
  } else if (key == Qt::Key_Right && none) {
    goToNext();
  } else if (key >= Qt::Key_0 && key <= Qt::Key_9 && none) {
    // The digit key codes are consecutive: Key_7 - Key_0 is 7.
    setCopies(key - Qt::Key_0);
  } else if ((key == Qt::Key_Equal || key == Qt::Key_Plus) && (none || shift)) {
    // "+" needs Shift on many keyboards and none on the number pad, and "=" is the same key
    // without Shift on many layouts, hence both keys with either state.
    adjustExposure(kExposureStep);
  } else if ((key == Qt::Key_Minus && (none || shift)) || (key == Qt::Key_Underscore && shift)) {
    // Shift with the minus key may be reported as an underscore, so that counts as minus too.
    adjustExposure(-kExposureStep);
  } else {
    // Returns before accept(), so that a key not used here can go on to the parent.
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

// --- showing ----------------------------------------------------------------

void FullscreenImageEditor::rebuild() {
  ++rebuilds_;
  const std::optional<ImageItem> item = currentItem();
  title_->setText(item ? item->displayName() : loc::tr("עריכת תמונה"));
  // Hidden below two photos, which also keeps "1 / 0" of an empty list out of sight. The index
  // counts from 0: index 2 of 5 shows "3 / 5".
  position_->setVisible(imageIds_.size() >= 2);
  position_->setText(QString::number(index_ + 1) + QStringLiteral(" / ") + QString::number(imageIds_.size()));
  done_->setText(loc::tr("סיום"));
  close_->setToolTip(loc::tr("סגור (Esc)"));
  copiesText_->setText(loc::tr("עותקים"));
  prev_->setToolTip(loc::tr("הקודם"));
  next_->setToolTip(loc::tr("הבא"));
  missing_->setText(loc::tr("התמונה אינה זמינה"));

  canvas_->setVisible(item.has_value());
  missing_->setVisible(!item.has_value());
  sidebar_->setVisible(item.has_value());
  if (!item) {
    // The old copies control stays, hidden with the canvas; it is replaced when the next cell is
    // made. The arrow keys still step away from a missing photo.
    if (cell_) {
      cell_->hide();
      cell_->deleteLater();
      cell_ = nullptr;
    }
    return;
  }

  // Another photo gets a fresh cell and copies control.
  if (!cell_ || cell_->imageItem().id != item->id) {
    if (cell_) {
      cell_->hide();
      // Deleted later rather than at once, since the old cell may still have a call or event in
      // progress.
      cell_->deleteLater();
    }
    cell_ = new InteractiveFramedImage(
        *item, [this](const ImageItem& updated) { onImageUpdated(updated); }, {}, kDisplayMaxEdge, canvas_);
    cell_->setObjectName(item->id);
    cell_->box()->installEventFilter(this);  // the overlay follows the box in edit mode
    // A child added to a parent that is already visible stays hidden until shown.
    cell_->show();
    // The new cell is the topmost child of the canvas, so the arrows, and the overlay further
    // down, must be raised above it to be seen and clicked.
    prev_->raise();
    next_->raise();
    if (copies_) {
      copies_->hide();
      copies_->deleteLater();
    }
    copies_ = new DuplicateControls(*item, [this](int count) { setCopies(count); }, 1, pill_);
    copies_->setObjectName(QStringLiteral("dup_") + item->id);
    pill_->layout()->addWidget(copies_);
    copies_->show();
    pill_->raise();
  } else {
    cell_->setImageItem(*item);
    // copies_ is made together with the cell, so it exists whenever cell_ does.
    copies_->setImageItem(*item);
  }
  prev_->setVisible(hasPrev());
  next_->setVisible(hasNext());

  EffectsSidebar::Config config;
  config.visible = true;
  config.selectedImageId = item->id;
  config.positionResetKey = 0;
  // The panel keeps these callbacks; the guarded pointer turns them into no-ops once the editor is
  // destroyed.
  QPointer<FullscreenImageEditor> self(this);
  config.onClose = [self] {
    if (self) self->closeEditor();
  };
  config.onEffectsChanged = [self] {
    if (self && !self->closing_) self->rebuild();
  };
  sidebar_->setConfig(std::move(config));
  // After the cell and the copies control are up to date, because the overlay's place depends on
  // edit mode and on its own content's width.
  placeCanvas();
}

void FullscreenImageEditor::placeCanvas() {
  const QRect area = canvas_->rect();
  // Set before the overlay is placed, which measures the cell's box. If the box moves or resizes
  // later, eventFilter() calls this method again.
  if (cell_) cell_->setGeometry(area.adjusted(kCanvasMargin, kCanvasMargin, -kCanvasMargin, -kCanvasMargin));
  const int cy = area.height() / 2;
  prev_->move(12, cy - prev_->height() / 2);
  next_->move(area.width() - 12 - next_->width(), cy - next_->height() / 2);
  // Makes the layout take in a changed caption or control now; otherwise sizeHint() could still be
  // the old one.
  pill_->layout()->activate();
  pill_->resize(pill_->sizeHint());
  const auto item = currentItem();
  int bottom = kCopiesBottom;
  if (item && item->isEditMode) {
    bottom = kCopiesBottomInEditMode;
    // The straighten ruler sits at the foot of the cell's box, which a
    // landscape photo ends above the canvas margin: the overlay keeps the
    // distance it has from the ruler of a portrait photo.
    if (cell_) {
      const QWidget* box = cell_->box();
      // The lower edge of the box in canvas coordinates, the same ones the overlay is moved in.
      const int boxBottom = box->mapTo(canvas_, QPoint(0, box->height())).y();
      // In a canvas 700 high, a box ending at 676 gives 700 - 676 + 64 - 24 = 64, the plain edit
      // mode distance. A box ending at 500 gives 240, lifting the overlay by the same 176 the box
      // ends higher.
      bottom = std::max(bottom, area.height() - boxBottom + kCopiesBottomInEditMode - kCanvasMargin);
    }
  }
  pill_->move((area.width() - pill_->width()) / 2, area.height() - bottom - pill_->height());
}

void FullscreenImageEditor::applyTheme() {
  const ColorScheme& c = AppTheme::of(this).colors;
  // Icons are drawn in a fixed colour, so they are made again when the palette changes.
  done_->setIcon(appIcon("check", c.onPrimary, 18));
  close_->setIcon(appIcon("close", c.onSurface, 22));
  position_->setStyleSheet(
      QStringLiteral("color: %1;").arg(AppTheme::withOpacity(c.onSurface, 0.6).name(QColor::HexArgb)));
  title_->setColor(c.onSurface);
}

void FullscreenImageEditor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A fixed dark tone, independent of the theme; automatic background filling is off, so this
  // paints the whole ground.
  p.fillRect(rect(), QColor(22, 22, 22));
}

void FullscreenImageEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCanvas();
}

bool FullscreenImageEditor::eventFilter(QObject* watched, QEvent* event) {
  // The copies overlay keeps the size its content asks for.
  if (watched == pill_ && event->type() == QEvent::LayoutRequest && pill_->sizeHint() != pill_->size()) {
    // Queued, because a filter runs before the overlay handles the request itself. The size check
    // above ends the cycle once the overlay has its wanted size.
    QMetaObject::invokeMethod(this, [this] { placeCanvas(); }, Qt::QueuedConnection);
  }
  if (cell_ && watched == cell_->box() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    placeCanvas();
  if (event->type() == QEvent::Resize) {
    if (watched == canvas_) placeCanvas();
    // Applies to the layer over a window; as a page, the editor gets its size from its host.
    if (overlay_ && watched == parentWidget()) setGeometry(parentWidget()->rect());
  }
  return QWidget::eventFilter(watched, event);
}

void FullscreenImageEditor::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyTheme();
  // The captions are set in rebuild(), so a new language needs nothing more than this call.
  if (event->type() == QEvent::LanguageChange) rebuild();
  QWidget::changeEvent(event);
}
