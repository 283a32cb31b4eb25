#include "app/features/starred/starred_page.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <chrono>
#include <cmath>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/core/navigation/page_navigator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/shared/value_slider.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/magnet/magnet_size_dialog.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/starred/starred_storage_service.h"
#include "app/shared/app_dialog.h"
#include "app/shared/app_icon.h"
#include "app/shared/dropped_files.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/shared/message_bar.h"
#include "app/features/printing/presentation/print_sidebar.h"

namespace {

constexpr int kIconSize = 24;
constexpr QRgb kAmber = 0xFFFFC107;
constexpr QRgb kRed = 0xFFE53935;
// A small decode proves that a dropped picture reads, not only its header.
constexpr QSize kProbeBound(64, 64);

// A label whose Hebrew text is translated again on every change of language.
QLabel* trLabel(const char* hebrew, QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setProperty("hebrew", QString::fromUtf8(hebrew));
  label->setText(loc::tr(QString::fromUtf8(hebrew)));
  return label;
}

QToolButton* iconButton(const char* name) {
  auto* button = new QToolButton();
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setIconSize(QSize(kIconSize, kIconSize));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The upright size of a picture that decodes; none when it does not.
std::optional<QSize> readablePictureSize(const QString& path) {
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(path);
  if (!info || info->size.isEmpty()) return std::nullopt;
  const QImage probe = PictureDecoder::decode(path, {.scaledSize = PictureDecoder::fitWithin(info->size, kProbeBound)});
  if (probe.isNull()) return std::nullopt;
  return info->size;
}

}  // namespace

StarredPage::StarredPage(QWidget* parent)
    : QWidget(parent),
      imageManager_(&ServiceLocator::get<ImageManager>()),
      magnetSizeManager_(ServiceLocator::tryGet<MagnetSizeManager>()),
      effectsManager_(&ServiceLocator::get<EffectsManager>()) {
  setObjectName(QStringLiteral("starredPage"));
  setAutoFillBackground(true);
  setAcceptDrops(true);
  readers_.setMaxThreadCount(2);
  if (magnetSizeManager_) size_ = magnetSizeManager_->currentSize();
  build();
  rebuild();
  // The stored settings and the list come after the first build.
  QPointer<StarredPage> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->load();
  });
}

StarredPage::~StarredPage() = default;

// --- shadow ids and sizes --------------------------------------------------------

QString StarredPage::toShadowId(const QString& id) { return QString::fromLatin1(kShadowPrefix) + id; }

QString StarredPage::fromShadowId(const QString& id) {
  const QString prefix = QString::fromLatin1(kShadowPrefix);
  return id.startsWith(prefix) ? id.mid(prefix.size()) : id;
}

ImageItem StarredPage::withShadowId(const ImageItem& item) { return item.copyWith({.id = toShadowId(item.id)}); }

QString StarredPage::sizeLabel(const std::optional<MagnetSizeModel>& size) {
  if (!size) return loc::tr("גודל");
  return loc::tr("{0}×{1} ס״מ", {MagnetSizeDialog::sideText(size->widthCm), MagnetSizeDialog::sideText(size->heightCm)});
}

QString StarredPage::strokeText(double stroke) {
  return QString::number(std::lround(stroke * kStrokePixels)) + QStringLiteral("px");
}

QSizeF StarredPage::cellSize(double windowWidth, double columns, const MagnetSizeModel& size, const ImageItem& photo) {
  const int n = std::max(1, int(columns));
  const double columnWidth = (windowWidth - kPrintPanelWidth - 2.0 * kSpacing - (n - 1) * double(kSpacing)) / n;
  const MagnetSizeModel shape = size.getForImageOrientation(photo.orientation == ImageOrientation::Landscape);
  const double aspect = shape.heightCm > 0 ? shape.widthCm / shape.heightCm : 1.0;
  return HomeImageGrid::cellSize(photo, std::max(1.0, columnWidth), aspect);
}

// --- opening ------------------------------------------------------------------------

void StarredPage::load() {
  columns_ = PrintPreferencesService::loadHomeGridZoom();
  startFromZero_ = PrintPreferencesService::loadStarredStartFromZero();
  stroke_ = PrintPreferencesService::loadStarredStroke();
  const QList<ImageItem> stored = StarredStorageService::loadStarredItems();
  for (const ImageItem& item : stored) copyEffectsToShadow(item);
  items_ = stored;
  loaded_ = true;
  rebuild();
  emit loaded();
}

void StarredPage::copyEffectsToShadow(const ImageItem& item) {
  const ImageEffectsModel home = effectsManager_->getImageEffects(item.id);
  effectsManager_->setImageEffects(toShadowId(item.id), home.setEffect(EffectType::stroke, stroke_));
}

QList<ImageItem> StarredPage::shadowItems() const {
  QList<ImageItem> out;
  for (const ImageItem& item : items_) out << withShadowId(item);
  return out;
}

int StarredPage::indexOf(const QString& id) const {
  const QString own = fromShadowId(id);
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i].id == own) return i;
  return -1;
}

// --- layout -------------------------------------------------------------------------

void StarredPage::build() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTitleBar());
  column->addWidget(buildToolRow());

  body_ = new QWidget();
  body_->setObjectName(QStringLiteral("starredBody"));
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  printSidebar_ = new PrintSidebar({}, false, {});
  auto* printColumn = new QWidget();
  printColumn->setFixedWidth(kPrintPanelWidth);
  auto* printLayout = new QVBoxLayout(printColumn);
  printLayout->setContentsMargins(0, 0, 0, 0);
  printLayout->addWidget(printSidebar_);
  row->addWidget(printColumn);
  stack_ = new QStackedWidget();
  empty_ = buildEmptyState();
  gridPage_ = buildGridPage();
  stack_->addWidget(empty_);
  stack_->addWidget(gridPage_);
  row->addWidget(stack_, 1);
  column->addWidget(body_, 1);

  overlay_ = buildDragOverlay();
  overlay_->setParent(body_);
  overlay_->hide();

  EffectsSidebar::Config config;
  config.visible = false;
  effectsSidebar_ = new EffectsSidebar(config, body_);
  effectsSidebar_->hide();
}

QWidget* StarredPage::buildTitleBar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("starredTitleBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 8, 8, 8);
  back_ = iconButton("backButton");
  connect(back_, &QToolButton::clicked, this, [this] {
    if (PageNavigator* root = PageNavigator::of(this)) root->pop();
  });
  starIcon_ = new QLabel();
  starIcon_->setPixmap(appIcon("star", QColor::fromRgba(kAmber), kIconSize)
                           .pixmap(kIconSize, kIconSize));
  title_ = new QLabel();
  title_->setObjectName(QStringLiteral("title"));
  zoomOut_ = iconButton("zoomOut");
  zoomIn_ = iconButton("zoomIn");
  zoomLabel_ = new QLabel();
  zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
  connect(zoomOut_, &QToolButton::clicked, this, &StarredPage::zoomOut);
  connect(zoomIn_, &QToolButton::clicked, this, &StarredPage::zoomIn);

  row->addWidget(back_);
  row->addStretch(1);
  row->addWidget(starIcon_);
  row->addSpacing(6);
  row->addWidget(title_);
  row->addStretch(1);
  row->addWidget(zoomOut_);
  row->addWidget(zoomLabel_);
  row->addWidget(zoomIn_);
  return bar;
}

QWidget* StarredPage::buildToolRow() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("starredToolRow"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 4, 16, 8);
  row->setSpacing(12);
  sizeButton_ = new QPushButton();
  sizeButton_->setObjectName(QStringLiteral("sizeButton"));
  sizeButton_->setProperty("variant", QStringLiteral("outlined"));
  connect(sizeButton_, &QPushButton::clicked, this, &StarredPage::showSizePicker);
  sizeText_ = trLabel(":בחירת גודל הגדלה");

  strokeRow_ = new QWidget();
  strokeRow_->setObjectName(QStringLiteral("strokeRow"));
  auto* strokeLine = new QHBoxLayout(strokeRow_);
  strokeLine->setContentsMargins(0, 0, 0, 0);
  strokeLine->setSpacing(6);
  strokeIcon_ = new QLabel();
  strokeTitle_ = trLabel(":עובי מסגרת");
  strokeSlider_ = new ValueSlider();
  strokeSlider_->setObjectName(QStringLiteral("strokeSlider"));
  strokeSlider_->setRange(0, 1, kStrokePixels);
  strokeSlider_->setFixedWidth(140);
  strokeSlider_->onChanged = [this](double value) { setStroke(value); };
  strokePx_ = new QLabel();
  strokePx_->setObjectName(QStringLiteral("strokePx"));
  strokePx_->setMinimumWidth(36);
  for (QWidget* w : {static_cast<QWidget*>(strokeIcon_), static_cast<QWidget*>(strokeTitle_),
                     static_cast<QWidget*>(strokeSlider_), static_cast<QWidget*>(strokePx_)})
    strokeLine->addWidget(w);

  startFrom_ = new QPushButton();
  startFrom_->setObjectName(QStringLiteral("startFromButton"));
  startFrom_->setProperty("variant", QStringLiteral("outlined"));
  connect(startFrom_, &QPushButton::clicked, this, &StarredPage::toggleStartFromZero);
  reset_ = new QPushButton();
  reset_->setObjectName(QStringLiteral("resetButton"));
  reset_->setProperty("variant", QStringLiteral("text"));
  reset_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kRed).name()));
  connect(reset_, &QPushButton::clicked, this, [this] { clearAllStarred(); });

  row->addStretch(1);
  row->addWidget(sizeButton_);
  row->addWidget(sizeText_);
  row->addSpacing(12);
  row->addWidget(strokeRow_);
  row->addWidget(startFrom_);
  row->addWidget(reset_);
  row->addStretch(1);
  return bar;
}

QWidget* StarredPage::buildEmptyState() {
  auto* box = new QWidget();
  box->setObjectName(QStringLiteral("starredEmptyState"));
  auto* column = new QVBoxLayout(box);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(10);
  auto* star = new QLabel();
  star->setObjectName(QStringLiteral("emptyStar"));
  auto* title = trLabel("אין תמונות בהגדלות");
  title->setObjectName(QStringLiteral("emptyTitle"));
  auto* hint = trLabel("לחץ על ★ בפינת תמונה כדי להוסיף להגדלות");
  hint->setObjectName(QStringLiteral("emptyHint"));
  auto* upload = new QLabel();
  upload->setObjectName(QStringLiteral("emptyUpload"));
  auto* drag = trLabel("או גרור תמונות ישירות לכאן");
  drag->setObjectName(QStringLiteral("emptyDrag"));
  for (QLabel* l : {star, title, hint, upload, drag}) {
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
  }
  return box;
}

QWidget* StarredPage::buildGridPage() {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  scroll_ = new QScrollArea();
  scroll_->setObjectName(QStringLiteral("starredGrid"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(false);
  content_ = new QWidget();
  // The photos fill left to right in both languages, as on the home screen.
  content_->setLayoutDirection(Qt::LeftToRight);
  scroll_->setWidget(content_);
  scroll_->viewport()->setBackgroundRole(QPalette::Window);
  scroll_->viewport()->installEventFilter(this);
  column->addWidget(scroll_, 1);

  auto* hintBar = new QWidget();
  hintBar->setObjectName(QStringLiteral("dragHintBar"));
  auto* row = new QHBoxLayout(hintBar);
  row->setContentsMargins(12, 8, 12, 8);
  auto* icon = new QLabel();
  icon->setObjectName(QStringLiteral("hintIcon"));
  hint_ = trLabel("גרור תמונות לכאן כדי להחליף את כל ההגדלות");
  row->addStretch(1);
  row->addWidget(icon);
  row->addWidget(hint_);
  row->addStretch(1);
  column->addWidget(hintBar);
  return page;
}

QWidget* StarredPage::buildDragOverlay() {
  auto* overlay = new QWidget();
  overlay->setObjectName(QStringLiteral("dragOverlay"));
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  overlay->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(overlay);
  column->setAlignment(Qt::AlignCenter);
  auto* icon = new QLabel();
  icon->setObjectName(QStringLiteral("overlayIcon"));
  auto* title = trLabel("גרור תמונות לכאן");
  QFont big = title->font();
  big.setPixelSize(22);
  big.setWeight(QFont::DemiBold);
  title->setFont(big);
  auto* text = trLabel("התמונות יתווספו להגדלות");
  for (QLabel* l : {icon, title, text}) {
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
  }
  return overlay;
}

// --- rebuild ------------------------------------------------------------------------

void StarredPage::rebuild() {
  const AppTheme& theme = AppTheme::of(this);
  setLayoutDirection(AppLocale::direction());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  retranslate();

  back_->setToolTip(loc::tr("חזרה"));
  back_->setIcon(appIcon("arrow_back", theme.iconColor(), kIconSize, IconStyle::filled, rtl));
  title_->setText(loc::tr("הגדלות ({0})", {QString::number(items_.size())}));
  title_->setFont(theme.appBarTitle().font());
  zoomOut_->setToolTip(loc::tr("זום אאוט"));
  zoomOut_->setIcon(appIcon("zoom_out", theme.iconColor(), kIconSize));
  zoomOut_->setEnabled(columns_ < 6);
  zoomIn_->setToolTip(loc::tr("זום אין"));
  zoomIn_->setIcon(appIcon("zoom_in", theme.iconColor(), kIconSize));
  zoomIn_->setEnabled(columns_ > 2);
  const QString count = QString::number(int(columns_));
  zoomLabel_->setText(count + QStringLiteral("×") + count);

  sizeButton_->setText(sizeLabel(size_));
  const bool hasItems = !items_.isEmpty();
  strokeRow_->setVisible(hasItems);
  startFrom_->setVisible(hasItems);
  reset_->setVisible(hasItems);
  strokeIcon_->setPixmap(appIcon("filter_frames", theme.iconColor(), 18).pixmap(18, 18));
  strokeSlider_->setValue(stroke_);
  strokeSlider_->setToolTip(strokeText(stroke_));
  strokePx_->setText(strokeText(stroke_));
  startFrom_->setText(startFromZero_ ? loc::tr("התחל מ-0") : loc::tr("התחל מ-1"));
  reset_->setText(loc::tr("איפוס הגדלות"));

  const QColor faint = AppTheme::withOpacity(theme.colors.onSurface, 0.5);
  empty_->findChild<QLabel*>(QStringLiteral("emptyStar"))
      ->setPixmap(appIcon("star_border", faint, 64).pixmap(64, 64));
  empty_->findChild<QLabel*>(QStringLiteral("emptyUpload"))
      ->setPixmap(appIcon("cloud_upload", faint, 32).pixmap(32, 32));
  QFont titleFont = theme.text.titleMedium.font();
  empty_->findChild<QLabel*>(QStringLiteral("emptyTitle"))->setFont(titleFont);
  gridPage_->findChild<QLabel*>(QStringLiteral("hintIcon"))
      ->setPixmap(appIcon("cloud_upload", faint, 18).pixmap(18, 18));
  overlay_->findChild<QLabel*>(QStringLiteral("overlayIcon"))
      ->setPixmap(appIcon("cloud_upload", theme.colors.primary, 56).pixmap(56, 56));
  QPalette overlayPalette = overlay_->palette();
  overlayPalette.setColor(QPalette::Window, AppTheme::withOpacity(theme.colors.primaryContainer, 0.92));
  overlay_->setPalette(overlayPalette);
  overlay_->setVisible(dragging_);

  refreshCells();
  stack_->setCurrentWidget(hasItems ? gridPage_ : empty_);
  printSidebar_->setParams(shadowItems(), false, {});
  refreshEffectsPanel();
  placeOverlays();
  emit rebuilt();
}

void StarredPage::retranslate() {
  for (QLabel* label : findChildren<QLabel*>()) {
    const QVariant hebrew = label->property("hebrew");
    if (hebrew.isValid()) label->setText(loc::tr(hebrew.toString()));
  }
}

StarredPage::Cell StarredPage::makeCell(const ImageItem& shadow) {
  Cell cell;
  cell.box = new QWidget(content_);
  ImageGridItem::Callbacks callbacks;
  // Every callback finds the enlargement again by its id: the cell's copy may be old.
  const QString id = fromShadowId(shadow.id);
  callbacks.onImageUpdated = [this](const ImageItem& edited) { updateFraming(edited); };
  callbacks.onDuplicateCountChanged = [this, id](int count) { setDuplicateCount(id, count); };
  callbacks.onEffectsPressed = [this](const ImageItem& item) { openEffects(item); };
  callbacks.onStarToggled = [this](const ImageItem& item) {
    // The cell goes with the item: not from within its own click.
    QPointer<StarredPage> self(this);
    QTimer::singleShot(0, this, [self, item] {
      if (self) self->toggleStar(item);
    });
  };
  cell.item = new ImageGridItem(shadow, std::move(callbacks), false, false, cell.box);
  cell.remove = new QPushButton(cell.box);
  cell.remove->setObjectName(QStringLiteral("removeBadge"));
  cell.remove->setCursor(Qt::PointingHandCursor);
  cell.remove->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                            "border-radius: 9px; padding: 2px 10px; font-size: 11px; "
                                            "font-weight: 600; }")
                                 .arg(QColor::fromRgba(kRed).name()));
  connect(cell.remove, &QPushButton::clicked, this, [this, id] {
    QPointer<StarredPage> self(this);
    QTimer::singleShot(0, this, [self, id] {
      if (!self) return;
      const int i = self->indexOf(id);
      if (i >= 0) self->removeStar(self->items_[i]);
    });
  });
  return cell;
}

void StarredPage::refreshCells() {
  QSet<QString> shown;
  for (const ImageItem& item : items_) {
    const ImageItem shadow = withShadowId(item);
    shown.insert(shadow.id);
    auto it = cells_.find(shadow.id);
    if (it == cells_.end()) {
      it = cells_.insert(shadow.id, makeCell(shadow));
    } else {
      it->item->setState(shadow, false, false);
    }
    it->remove->setText(loc::tr("הסר"));
  }
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (!shown.contains(it.key())) {
      it->box->hide();
      it->box->deleteLater();
      it = cells_.erase(it);
    } else {
      ++it;
    }
  }
  layoutCells();
}

void StarredPage::layoutCells() {
  const int width = scroll_->viewport()->width();
  const double windowWidth = window() ? window()->width() : this->width();
  const MagnetSizeModel size =
      size_ ? *size_ : (magnetSizeManager_ ? magnetSizeManager_->currentSize() : PredefinedMagnetSizes::defaultSize());
  double x = kSpacing;
  int top = kSpacing;
  int rowHeight = 0;
  for (const ImageItem& item : items_) {
    const auto found = cells_.constFind(toShadowId(item.id));
    if (found == cells_.constEnd()) continue;  // made by the rebuild under way
    const Cell& cell = *found;
    const QSizeF s = cellSize(windowWidth, columns_, size, item);
    const int w = int(std::lround(s.width()));
    const int h = int(std::lround(s.height()));
    if (x > kSpacing && x + w > width - kSpacing) {
      x = kSpacing;
      top += rowHeight + kSpacing;
      rowHeight = 0;
    }
    cell.box->setGeometry(int(std::lround(x)), top, w, h);
    cell.item->setGeometry(0, 0, w, h);
    const bool copiesRow = ImageGridItem::hasCopiesRow(item);
    const int pictureBottom = copiesRow ? h - ImageGridItem::kCopiesRowHeight : h;
    const QSize badge = cell.remove->sizeHint();
    cell.remove->setGeometry(6, pictureBottom - badge.height() - 6, badge.width(),
                             badge.height());
    cell.remove->setVisible(!item.isEditMode);
    cell.remove->raise();
    cell.box->show();
    x += w + kSpacing;
    rowHeight = std::max(rowHeight, h);
  }
  const int height = items_.isEmpty() ? 0 : top + rowHeight + kSpacing;
  content_->setFixedSize(width, height);
}

void StarredPage::refreshEffectsPanel() {
  EffectsSidebar::Config config;
  config.visible = showEffectsPanel_;
  config.positionResetKey = 0;
  if (selectedId_) {
    config.selectedImageId = toShadowId(*selectedId_);
    const int i = indexOf(*selectedId_);
    if (i >= 0) config.selectedPicturePath = items_[i].path;
  }
  config.onClose = [this] { closeEffectsPanel(); };
  config.onEffectsChanged = [this] { rebuild(); };
  // The panel calls back from its own handlers: never reconfigure it within them.
  QPointer<EffectsSidebar> panel(effectsSidebar_);
  QTimer::singleShot(0, this, [this, panel, config = std::move(config)]() mutable {
    if (!panel) return;
    panel->setVisible(config.visible);
    panel->setConfig(std::move(config));
    placeOverlays();
  });
}

void StarredPage::placeOverlays() {
  overlay_->setGeometry(body_->rect());
  overlay_->raise();
  const int width = effectsSidebar_->sizeHint().width();
  effectsSidebar_->setGeometry(body_->width() - width, 0, width, body_->height());
  effectsSidebar_->raise();
}

// --- actions ------------------------------------------------------------------------

void StarredPage::zoomOut() {
  if (columns_ >= 6) return;
  columns_ += 1;
  rebuild();
}

void StarredPage::zoomIn() {
  if (columns_ <= 2) return;
  columns_ -= 1;
  rebuild();
}

// The stroke replaces only the shadows' own border width: the stored default
// border of the home photos must stay as it is.
void StarredPage::setStroke(double value) {
  stroke_ = std::clamp(value, 0.0, 1.0);
  rebuild();
  for (const ImageItem& item : items_) {
    const QString shadow = toShadowId(item.id);
    effectsManager_->setImageEffects(shadow,
                                     effectsManager_->getImageEffects(shadow).setEffect(EffectType::stroke, stroke_));
  }
  PrintPreferencesService::saveStarredStroke(stroke_);
}

void StarredPage::toggleStartFromZero() {
  startFromZero_ = !startFromZero_;
  rebuild();
  PrintPreferencesService::saveStarredStartFromZero(startFromZero_);
  setAllDuplicateCount(startFromZero_ ? 0 : 1);
}

void StarredPage::setAllDuplicateCount(int count) {
  for (ImageItem& item : items_) item = item.copyWith({.duplicateCount = count});
  rebuild();
  for (const ImageItem& item : items_) {
    const Result<void> saved = StarredStorageService::saveItem(item);
    if (saved.isFailure()) AppConsole::print(QStringLiteral("ERROR: StarredPage - ") + saved.error()->message);
  }
}

void StarredPage::setDuplicateCount(const QString& id, int count) {
  const int i = indexOf(id);
  if (i < 0) return;
  items_[i] = items_[i].copyWith({.duplicateCount = std::clamp(count, 0, 99)});
  rebuild();
  const Result<void> saved = StarredStorageService::saveItem(items_[i]);
  if (saved.isFailure()) AppConsole::print(QStringLiteral("ERROR: StarredPage - ") + saved.error()->message);
}

void StarredPage::unstarHomePhoto(const QString& path) {
  for (const ImageItem& photo : imageManager_->images()) {
    if (photo.path == path) {
      imageManager_->updateImage(photo.copyWith({.isStarred = false}));
      return;
    }
  }
}

void StarredPage::removeStar(const ImageItem& item) {
  const QString path = item.path;
  unstarHomePhoto(path);
  const Result<void> removed = StarredStorageService::removeItem(path);
  if (removed.isFailure()) AppConsole::print(QStringLiteral("ERROR: StarredPage - ") + removed.error()->message);
  items_.removeIf([&](const ImageItem& i) { return i.path == path; });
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

void StarredPage::openEffects(const ImageItem& item) {
  selectedId_ = fromShadowId(item.id);
  showEffectsPanel_ = true;
  rebuild();
}

void StarredPage::closeEffectsPanel() {
  showEffectsPanel_ = false;
  rebuild();
}

void StarredPage::updateFraming(const ImageItem& edited) {
  const int i = indexOf(edited.id);
  if (i < 0) return;
  // A cell's first layout only records its size (and moves the offset with it):
  // the stored enlargement carries no framing, so handing that to the home photo
  // would undo the zoom, pan and straighten made there.
  const ImageItem& before = items_[i];
  const bool layoutOnly = edited.editorViewportSize != before.editorViewportSize &&
                          edited.imageScale == before.imageScale && edited.imageRotation == before.imageRotation &&
                          edited.isEditMode == before.isEditMode && edited.cropLocked == before.cropLocked &&
                          edited.isAutoDetected == before.isAutoDetected &&
                          edited.detectedFacesCount == before.detectedFacesCount;
  for (const ImageItem& photo : imageManager_->images()) {
    if (layoutOnly || photo.path != edited.path) continue;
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
  if (!edited.isEditMode) rebuild();
}

void StarredPage::showSizePicker() {
  MagnetSizeDialog::Options options;
  options.initialSize = size_;
  options.updateCurrentSize = false;
  QPointer<StarredPage> self(this);
  options.onSizeSelected = [self](const MagnetSizeModel& size) {
    if (self) self->applySize(size);
  };
  MagnetSizeDialog::open(this, std::move(options));
}

void StarredPage::applySize(const MagnetSizeModel& size) {
  size_ = size;
  rebuild();
  if (magnetSizeManager_) magnetSizeManager_->setCurrentSize(size);
}

QCoro::Task<void> StarredPage::clearAllStarred() { return runClearAll(QPointer<StarredPage>(this)); }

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
  QPointer<AppDialog> dialog = new AppDialog(loc::tr("איפוס הגדלות"), {text}, {cancel, clear}, self->window(), 400);
  dialog->setObjectName(QStringLiteral("clearStarredDialog"));
  dialog->setLayoutDirection(AppLocale::direction());
  QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(0); });
  QObject::connect(clear, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(1); });
  dialog->open();
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int result = co_await finished;
  if (dialog) dialog->deleteLater();
  if (result != 1 || !self) co_return;
  for (const ImageItem& item : self->items_) self->unstarHomePhoto(item.path);
  const Result<void> cleared = StarredStorageService::clearAll();
  if (cleared.isFailure()) AppConsole::print(QStringLiteral("ERROR: StarredPage - ") + cleared.error()->message);
  self->items_.clear();
  self->selectedId_.reset();
  self->showEffectsPanel_ = false;
  self->rebuild();
}

// --- drop ---------------------------------------------------------------------------

QCoro::Task<void> StarredPage::handleDroppedFiles(QStringList paths) {
  return runDrop(QPointer<StarredPage>(this), std::move(paths));
}

QCoro::Task<void> StarredPage::runDrop(QPointer<StarredPage> self, QStringList paths) {
  const QStringList pictures = DroppedFiles::acceptedPictures(paths);
  if (!self || pictures.isEmpty()) co_return;
  QSet<QString> present;
  for (const ImageItem& item : self->items_) present.insert(item.path);
  const qint64 micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  QList<ImageItem> added;
  QStringList unreadable;
  for (int j = 0; j < pictures.size(); ++j) {
    const QString path = pictures[j];
    if (present.contains(path)) continue;
    present.insert(path);
    auto reading = QtConcurrent::run(&self->readers_, &readablePictureSize, path);
    const std::optional<QSize> size = co_await reading;
    if (!self) co_return;
    if (!size) {
      unreadable << fileNameAfterLastSlash(path);
      continue;
    }
    ImageItem item;
    item.id = QStringLiteral("starred_%1_%2").arg(micros).arg(j);
    item.path = path;
    item.orientation = size->width() > size->height() ? ImageOrientation::Landscape : ImageOrientation::Portrait;
    item.dimensions = QSizeF(*size);
    item.frameType = FrameType::None;
    item.duplicateCount = 1;
    item.isStarred = true;
    const Result<void> saved = StarredStorageService::saveItem(item);
    if (saved.isFailure()) AppConsole::print(QStringLiteral("ERROR: StarredPage - ") + saved.error()->message);
    added << item;
  }
  if (added.isEmpty()) {
    self->say(unreadable.isEmpty() ? loc::tr("כל התמונות שנגררו כבר קיימות בהגדלות")
                                   : loc::tr("חלק מהתמונות לא הועלו: {0}", {unreadable.join(QStringLiteral(", "))}));
    co_return;
  }
  self->items_ << added;
  self->rebuild();
  for (const ImageItem& item : added) self->copyEffectsToShadow(item);
  self->say(loc::tr("נוספו {0} תמונות להגדלות", {QString::number(added.size())}));
  if (!unreadable.isEmpty()) self->say(loc::tr("חלק מהתמונות לא הועלו: {0}", {unreadable.join(QStringLiteral(", "))}));
}

void StarredPage::say(const QString& text) {
  MessageBar::Style style;
  style.durationMs = kMessageMs;
  style.queued = true;
  MessageBar::show(this, text, style);
  emit messageShown(text);
}

void StarredPage::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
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
  handleDroppedFiles(DroppedFiles::localPaths(event->mimeData()));
}

// --- lookups and events -------------------------------------------------------------

ImageGridItem* StarredPage::cellFor(const QString& id) const {
  const auto it = cells_.find(toShadowId(fromShadowId(id)));
  return it == cells_.end() ? nullptr : it->item;
}

QPushButton* StarredPage::removeBadgeFor(const QString& id) const {
  const auto it = cells_.find(toShadowId(fromShadowId(id)));
  return it == cells_.end() ? nullptr : it->remove;
}

void StarredPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCells();
  placeOverlays();
}

bool StarredPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) layoutCells();
  return QWidget::eventFilter(watched, event);
}

void StarredPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    QPointer<StarredPage> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->rebuild();
    });
  }
}
