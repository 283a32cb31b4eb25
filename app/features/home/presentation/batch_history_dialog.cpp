#include "app/features/home/presentation/batch_history_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"
#include "app/features/home/presentation/batch_thumbnail.h"
#include "app/shared/app_icon.h"

namespace {

QToolButton* roundButton(const QIcon& icon, const QString& tip, const char* name) {
  auto* b = new QToolButton();
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(icon);
  b->setIconSize(QSize(22, 22));
  b->setFixedSize(40, 40);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

BatchHistoryDialog::BatchHistoryDialog(QList<ImageBatchSnapshot> snapshots,
                                       std::function<bool(const QString&)> isOnScreen, Restore onRestore,
                                       FileWorkPool& pictures, QWidget* parent)
    : AppDialog(QString(), {}, {}, parent, kMaxWidth, 1.0),
      snapshots_(std::move(snapshots)),
      isOnScreen_(std::move(isOnScreen)),
      onRestore_(std::move(onRestore)),
      pictures_(pictures) {
  setObjectName(QStringLiteral("batchHistoryDialog"));
  setLayoutDirection(AppLocale::isEnglish() ? Qt::LeftToRight : Qt::RightToLeft);
  const AppTheme& theme = AppTheme::of(parent);
  const ColorScheme& c = theme.colors;
  layout()->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

  // The dialog's own body: header, navigation, hint, then the tiles.
  auto* content = body()->widget();
  auto* column = static_cast<QVBoxLayout*>(content->layout());
  column->setSpacing(10);

  auto* header = new QHBoxLayout();
  auto* icon = new QLabel();
  icon->setPixmap(appIcon("history", c.primary, 24).pixmap(24, 24));
  auto* title = new QLabel(loc::tr("הדפסות אחרונות"));
  title->setObjectName(QStringLiteral("historyTitle"));
  QFont titleFont = theme.text.titleMedium.font();
  titleFont.setWeight(QFont::DemiBold);
  title->setFont(titleFont);
  close_ = roundButton(appIcon("close", c.onSurfaceVariant, 22), loc::tr("סגירה"), "closeHistory");
  connect(close_, &QToolButton::clicked, this, &QDialog::accept);
  header->addWidget(icon);
  header->addSpacing(8);
  header->addWidget(title, 1);
  header->addWidget(close_);

  // Older first in the reading direction, its chevron pointing back.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  older_ = roundButton(appIcon("chevron_left", c.onSurface, 22, IconStyle::filled, rtl), loc::tr("הדפסה ישנה יותר"),
                       "olderBatch");
  newer_ = roundButton(appIcon("chevron_right", c.onSurface, 22, IconStyle::filled, rtl), loc::tr("הדפסה חדשה יותר"),
                       "newerBatch");
  connect(older_, &QToolButton::clicked, this, &BatchHistoryDialog::showOlder);
  connect(newer_, &QToolButton::clicked, this, &BatchHistoryDialog::showNewer);
  position_ = new QLabel();
  position_->setObjectName(QStringLiteral("batchPosition"));
  position_->setAlignment(Qt::AlignCenter);
  position_->setFont(theme.text.titleSmall.font());
  batch_ = new QLabel();
  batch_->setObjectName(QStringLiteral("batchInfo"));
  batch_->setAlignment(Qt::AlignCenter);
  batch_->setFont(theme.text.bodySmall.font());
  auto* labels = new QVBoxLayout();
  labels->setSpacing(2);
  labels->addWidget(position_);
  labels->addWidget(batch_);
  auto* nav = new QHBoxLayout();
  nav->addStretch(1);
  nav->addWidget(older_);
  nav->addSpacing(16);
  nav->addLayout(labels);
  nav->addSpacing(16);
  nav->addWidget(newer_);
  nav->addStretch(1);

  auto* hint = new QLabel(loc::tr("לחיצה על תמונה תוסיף עותק שלה לתמונות שעל המסך"));
  hint->setObjectName(QStringLiteral("historyHint"));
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignCenter);
  hint->setFont(theme.text.bodySmall.font());
  hint->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name(QColor::HexArgb)));

  // The tiles' room, as high as all of their rows; the tiles themselves are
  // made as their rows come near the view.
  grid_ = new QWidget();
  grid_->installEventFilter(this);
  body()->viewport()->installEventFilter(this);
  connect(body()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTiles(); });

  // Above the stretch AppDialog ends its body with.
  int at = 0;
  column->insertLayout(at++, header);
  column->insertLayout(at++, nav);
  column->insertWidget(at++, hint);
  column->insertWidget(at++, grid_);
  rebuild();
}

// The tiles' decodes that still run answer nobody: nothing waits for a file
// that may not answer.
BatchHistoryDialog::~BatchHistoryDialog() = default;

void BatchHistoryDialog::showOlder() {
  if (index_ >= snapshots_.size() - 1) return;
  ++index_;
  rebuild();
}

void BatchHistoryDialog::showNewer() {
  if (index_ < 1) return;
  --index_;
  rebuild();
}

void BatchHistoryDialog::rebuild() {
  const int count = int(snapshots_.size());
  older_->setEnabled(index_ < count - 1);
  newer_->setEnabled(index_ >= 1);
  position_->setText(loc::tr("הדפסה {0} מתוך {1}", {QString::number(count - index_), QString::number(count)}));
  qDeleteAll(tiles_);
  tiles_.clear();
  if (count == 0) return;
  const ImageBatchSnapshot& shown = snapshots_[index_];
  const QTime time = shown.createdAt.time();
  batch_->setText(loc::tr("{0} תמונות • {1}", {QString::number(shown.images.size()),
                                               twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute())}));
  layoutTiles(isVisible() ? width() : maxSizeFor(hostArea(this).size(), kMaxWidth, 1.0).width());
}

BatchThumbnail* BatchHistoryDialog::makeTile(int index) {
  const ImageItem& photo = snapshots_[index_].images[index];
  // Asked when the tile is made: a photo added since shows as added.
  const bool onScreen = isOnScreen_ && isOnScreen_(photo.path);
  std::function<void()> onTap;
  if (!onScreen) onTap = [self = QPointer<BatchHistoryDialog>(this), photo] { restore(self, photo); };
  auto* tile = new BatchThumbnail(photo, onScreen, std::move(onTap), pictures_, grid_);
  tile->setBusy(restoring_.contains(photo.path));
  return tile;
}

QCoro::Task<void> BatchHistoryDialog::restore(QPointer<BatchHistoryDialog> self, ImageItem photo) {
  if (!self || !self->onRestore_ || self->restoring_.contains(photo.path)) co_return;
  // The tiles of the photo wait, taking no tap, while its file is looked at.
  const QString path = photo.path;
  self->restoring_.insert(path);
  for (BatchThumbnail* tile : std::as_const(self->tiles_))
    if (tile->item().path == path) tile->setBusy(true);
  QCoro::Task<bool> restoring = self->onRestore_(std::move(photo));
  const bool added = co_await std::move(restoring);
  if (!self) co_return;
  self->restoring_.remove(path);
  for (BatchThumbnail* tile : std::as_const(self->tiles_)) {
    if (tile->item().path != path) continue;
    if (added) {
      tile->setAlreadyAdded();
    } else {
      tile->setBusy(false);
    }
  }
}

void BatchHistoryDialog::layoutTiles(int dialogWidth) {
  // Square tiles, five to a row across the body, room kept for its scroll bar.
  const int inner = dialogWidth - 2 * kMargin - kScrollBarRoom;
  side_ = std::max(24, (inner - (kColumns - 1) * kSpacing) / kColumns);
  const int count = snapshots_.isEmpty() ? 0 : int(snapshots_[index_].images.size());
  const int rows = (count + kColumns - 1) / kColumns;
  grid_->setMinimumWidth(kColumns * side_ + (kColumns - 1) * kSpacing);
  grid_->setFixedHeight(rows > 0 ? rows * side_ + (rows - 1) * kSpacing : 0);
  placeTiles();
}

void BatchHistoryDialog::placeTiles() {
  const int count = snapshots_.isEmpty() ? 0 : int(snapshots_[index_].images.size());
  const QScrollArea* scroll = body();
  if (count == 0 || !scroll->widget()->isAncestorOf(grid_)) return;
  // The rows within the margin of the view, in the grid's own coordinates.
  const int top = scroll->verticalScrollBar()->value() - grid_->mapTo(scroll->widget(), QPoint()).y();
  const int bottom = top + scroll->viewport()->height();
  // Row r covers [r * pitch, r * pitch + side): the rows that overlap [top - margin, bottom + margin).
  const int pitch = side_ + kSpacing;
  const int rows = (count + kColumns - 1) / kColumns;
  const auto floorDiv = [](int a, int b) { return a / b - (a % b != 0 && a < 0 ? 1 : 0); };
  const int firstRow = std::max(0, floorDiv(top - kBuildMargin - side_, pitch) + 1);
  const int lastRow = std::min(rows - 1, -floorDiv(-(bottom + kBuildMargin), pitch) - 1);
  const int first = firstRow * kColumns;
  const int end = std::min(count, (lastRow + 1) * kColumns);

  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (it.key() < first || it.key() >= end) {
      // Later: the tile may be in its own tap.
      it.value()->hide();
      it.value()->deleteLater();
      it = tiles_.erase(it);
    } else {
      ++it;
    }
  }
  // The photos stand in the order the home grid showed them, from the
  // dialog's leading edge: the first at the right in Hebrew.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int block = kColumns * side_ + (kColumns - 1) * kSpacing;
  const int left = std::max(0, (grid_->width() - block) / 2);
  for (int i = first; i < end; ++i) {
    BatchThumbnail* tile = tiles_.value(i);
    if (!tile) tile = tiles_[i] = makeTile(i);
    const int column = rtl ? kColumns - 1 - i % kColumns : i % kColumns;
    tile->setGeometry(left + column * pitch, (i / kColumns) * pitch, side_, side_);
    tile->show();
  }
}

bool BatchHistoryDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && (watched == grid_ || watched == body()->viewport())) placeTiles();
  return AppDialog::eventFilter(watched, event);
}

void BatchHistoryDialog::showEvent(QShowEvent* event) {
  // The tiles' size first: the dialog takes the height they need.
  layoutTiles(maxSizeFor(hostArea(this).size(), kMaxWidth, 1.0).width());
  AppDialog::showEvent(event);
  // At most 620 high, centred over the window again.
  if (height() > kMaxHeight) {
    const QRect host = hostArea(this);
    resize(width(), kMaxHeight);
    QRect frame(QPoint(), size());
    frame.moveCenter(host.center());
    move(frame.topLeft());
  }
}
