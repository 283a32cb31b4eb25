#include "app/features/framed_photo/home_image_grid.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/services/service_locator.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/features/magnet/magnet_size_manager.h"

namespace {

// Presses on the content that no cell takes are background taps.
class GridContent : public QWidget {
 public:
  explicit GridContent(std::function<void()>* onTap) : onTap_(onTap) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && *onTap_) (*onTap_)();
    event->accept();
  }

 private:
  std::function<void()>* onTap_;
};

}  // namespace

HomeImageGrid::Geometry HomeImageGrid::computeGeometry(double gridWidth, double windowWidth, double gridZoom) {
  Geometry g;
  g.columns = std::max(1, int(gridZoom));
  const double gaps = 2.0 * kPadding + (g.columns - 1) * double(kSpacing);
  const double w0 = (windowWidth - gaps) / g.columns;
  const double w1 = (gridWidth - gaps) / g.columns;
  g.cellWidth = std::max(1.0, std::min(w0, w1));
  // The most cells of that width that fit, counted in whole cells with a
  // tolerance for the rounding of the division above.
  const double room = gridWidth - 2.0 * kPadding + kSpacing;
  int perRow = int(std::floor(room / (g.cellWidth + kSpacing) + 1e-9));
  g.perRow = std::clamp(perRow, 1, g.columns);
  return g;
}

QSizeF HomeImageGrid::pictureSize(double cellWidth, double aspect) {
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1.0;
  double width = cellWidth;
  double height = cellWidth / aspect;
  if (height > 2 * cellWidth) {
    height = 2 * cellWidth;
    width = height * aspect;
  }
  if (width > 2 * height) {
    width = 2 * height;
    height = width / aspect;
  }
  return {width, height};
}

QSizeF HomeImageGrid::cellSize(const ImageItem& photo, double cellWidth, double aspect) {
  QSizeF size = pictureSize(cellWidth, aspect);
  if (ImageGridItem::hasCopiesRow(photo)) size.rheight() += ImageGridItem::kCopiesRowHeight;
  return size;
}

HomeImageGrid::HomeImageGrid(HomeImageGridParams params, QWidget* parent)
    : QScrollArea(parent), params_(std::move(params)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Shown by the layout, which knows whether the cells fit without it.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  // The arrow keys belong to the home screen's photo focus, not to scrolling.
  setFocusPolicy(Qt::NoFocus);
  content_ = new GridContent(&params_.onBackgroundTap);
  setWidget(content_);
  // The page's background shows between the cells.
  viewport()->setBackgroundRole(QPalette::Window);
  viewport()->setAutoFillBackground(true);
  content_->setAutoFillBackground(false);
  buildMargin_.setSingleShot(true);
  buildMargin_.setInterval(0);
  connect(&buildMargin_, &QTimer::timeout, this, [this] { buildNextMarginCell(); });
  makeSpares_.setSingleShot(true);
  makeSpares_.setInterval(0);
  connect(&makeSpares_, &QTimer::timeout, this, [this] { makeSpare(); });
  scrollAnimation_.setEasingCurve(QEasingCurve::InOutCubic);
  connect(&scrollAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
  relayout();
}

void HomeImageGrid::setParams(HomeImageGridParams params) {
  params_ = std::move(params);
  relayout();
}

double HomeImageGrid::aspectFor(const ImageItem& photo) const {
  const MagnetSizeManager* sizes = ServiceLocator::tryGet<MagnetSizeManager>();
  return sizes ? sizes->effectiveAspectForImage(photo.orientation == ImageOrientation::Landscape) : 1.0;
}

// A cell with no photo yet: it answers for whichever photo it is given.
ImageGridItem* HomeImageGrid::makeCell() {
  auto cell = std::make_shared<ImageGridItem*>(nullptr);
  ImageGridItem::Callbacks callbacks;
  // Cells look their photo up again: the one they hold may be old.
  auto current = [this, cell]() -> std::optional<ImageItem> {
    const int i = indexById_.value((*cell)->imageItem().id, -1);
    if (i < 0) return std::nullopt;
    return params_.images.at(i);
  };
  callbacks.onTap = [this, current] {
    if (auto photo = current(); photo && params_.onSelectImage) params_.onSelectImage(*photo);
  };
  callbacks.onImageUpdated = [this](const ImageItem& photo) {
    if (params_.onImageUpdated) params_.onImageUpdated(photo);
  };
  callbacks.onDuplicateCountChanged = [this, cell](int count) {
    if (params_.onDuplicateCountChanged) params_.onDuplicateCountChanged((*cell)->imageItem().id, count);
  };
  callbacks.onEffectsPressed = [this](const ImageItem& photo) {
    if (params_.onToggleEffects) params_.onToggleEffects(photo);
  };
  if (params_.onDetectFaces) {
    callbacks.onDetectFaces = [this](const ImageItem& photo) {
      if (params_.onDetectFaces) params_.onDetectFaces(photo);
    };
  }
  callbacks.onStarToggled = [this](const ImageItem& photo) {
    if (params_.onToggleStar) params_.onToggleStar(photo);
  };
  *cell = new ImageGridItem(ImageItem{}, std::move(callbacks), false, false, content_);
  (*cell)->hide();
  return *cell;
}

ImageGridItem* HomeImageGrid::cellForPhoto(const ImageItem& photo) {
  ImageGridItem* cell = spares_.isEmpty() ? makeCell() : spares_.takeLast();
  cell->setState(photo, params_.effectsImageId == photo.id, params_.selectedImageId == photo.id);
  return cell;
}

// About a screenful of cells at the size the grid shows at (its stack's,
// while it waits hidden), less the cells it has.
int HomeImageGrid::sparesWanted() const {
  const QSize size = isVisible() || !parentWidget() ? viewport()->size() : parentWidget()->size();
  if (size.isEmpty()) return 0;
  const Geometry g =
      computeGeometry(size.width(), params_.windowWidth > 0 ? params_.windowWidth : size.width(), params_.gridZoom);
  const MagnetSizeManager* sizes = ServiceLocator::tryGet<MagnetSizeManager>();
  double lowest = g.cellWidth;
  for (bool landscape : {false, true}) {
    const double aspect = sizes ? sizes->effectiveAspectForImage(landscape) : 1.0;
    lowest = std::min(lowest, pictureSize(g.cellWidth, aspect).height());
  }
  const double rowHeight = lowest + ImageGridItem::kCopiesRowHeight + kSpacing;
  const int rows = int(std::ceil((size.height() - kPadding) / rowHeight));
  // A bound for a grid not laid out yet.
  constexpr int kMostSpares = 60;
  return std::clamp(rows * g.perRow, 0, kMostSpares) - int(cells_.size());
}

void HomeImageGrid::makeSpare() {
  if (int(spares_.size()) >= sparesWanted()) return;
  ImageGridItem* cell = makeCell();
  cell->prepare();
  spares_ << cell;
  makeSpares_.start();
}

void HomeImageGrid::relayout() {
  // The index is made again only when the photos or their order changed: the
  // owner sets the same list again for every change to one photo.
  bool sameOrder = ids_.size() == params_.images.size();
  for (qsizetype i = 0; sameOrder && i < ids_.size(); ++i) sameOrder = ids_.at(i) == params_.images.at(i).id;
  if (!sameOrder) {
    ids_.clear();
    ids_.reserve(params_.images.size());
    indexById_.clear();
    indexById_.reserve(params_.images.size());
    for (int i = 0; i < params_.images.size(); ++i) {
      ids_ << params_.images.at(i).id;
      indexById_.insert(ids_.last(), i);
    }
  }
  Arrangement arranged = arrange();
  const int width = arranged.width;
  const int height = arranged.height;

  // The same photos in the same places (a rebuild for a change elsewhere, or
  // of one photo's framing): the built cells stay where they are and only
  // those whose photo or flags changed take their new state.
  const bool samePlaces =
      !layoutPending_ && sameOrder && arranged.rows == rows_ && content_->size() == QSize(width, height);
  geometry_ = arranged.geometry;
  rows_ = std::move(arranged.rows);
  // Not laid out yet (made hidden, or resized while hidden): the size seen now
  // is not the one it shows at, and the resize Qt sends before it shows lays it
  // out again, reusing the cells it has. Cells built now would be built at a
  // wrong size and placed over in that same turn.
  layoutPending_ = testAttribute(Qt::WA_PendingResizeEvent);
  if (layoutPending_) {
    built_.clear();
    buildMargin_.stop();
    if (int(spares_.size()) < sparesWanted()) makeSpares_.start();
    return;
  }
  if (samePlaces) {
    for (auto it = built_.cbegin(); it != built_.cend(); ++it) {
      const Row& row = rows_[it.key()];
      for (int k = 0; k < it.value().size(); ++k) {
        const ImageItem& photo = params_.images.at(row.first + k);
        it.value()[k]->setState(photo, params_.effectsImageId == photo.id, params_.selectedImageId == photo.id);
      }
    }
    buildVisibleRows();
    showBar(arranged.bar);
    return;
  }
  content_->setFixedSize(width, height);

  // Every built row is laid out again; cells of photos that stay are reused.
  built_.clear();
  buildVisibleRows();
  QSet<QString> used;
  for (const auto& cells : std::as_const(built_)) {
    for (ImageGridItem* cell : cells) used.insert(cell->imageItem().id);
  }
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (!used.contains(it.key())) {
      delete it.value();
      it = cells_.erase(it);
    } else {
      ++it;
    }
  }
  if (int(spares_.size()) < sparesWanted()) makeSpares_.start();
  // Last: the viewport's resize it makes lays out again, and finds every cell in place.
  showBar(arranged.bar);
}

void HomeImageGrid::showBar(bool shown) {
  const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
}

// The width is chosen from the grid's own size, never from its viewport's:
// the viewport narrows when the vertical bar shows, and cells laid out at that
// width may then fit without it, which hid the bar, which widened the cells,
// for ever. Cells that fit at the whole width take it; otherwise they leave
// room for the bar, which shows only when they do not fit at that width either.
HomeImageGrid::Arrangement HomeImageGrid::arrange() const {
  const QRect area = contentsRect().marginsRemoved(viewportMargins());
  Arrangement a;
  a.width = std::max(0, area.width());
  a.rows = layRows(a.width, a.geometry, a.height);
  if (a.height > area.height() && !params_.images.isEmpty()) {
    a.width = std::max(0, a.width - verticalScrollBar()->sizeHint().width());
    a.rows = layRows(a.width, a.geometry, a.height);
    a.bar = a.height > area.height();
  }
  return a;
}

QList<HomeImageGrid::Row> HomeImageGrid::layRows(int width, Geometry& geometry, int& height) const {
  geometry = computeGeometry(width, params_.windowWidth > 0 ? params_.windowWidth : width, params_.gridZoom);
  QList<Row> rows;
  int top = kPadding;
  const int n = int(params_.images.size());
  for (int first = 0; first < n; first += geometry.perRow) {
    Row row;
    row.first = first;
    row.count = std::min(geometry.perRow, n - first);
    row.top = top;
    for (int k = 0; k < row.count; ++k) {
      const ImageItem& photo = params_.images.at(first + k);
      const QSizeF size = cellSize(photo, geometry.cellWidth, aspectFor(photo));
      row.cells << size;
      row.height = std::max(row.height, int(std::ceil(size.height())));
    }
    top += row.height + kSpacing;
    rows << row;
  }
  height = rows.isEmpty() ? 0 : top - kSpacing + kPadding;
  return rows;
}

// How far the row lies outside the view: 0 when it shows.
int HomeImageGrid::distanceFromView(const Row& row) const {
  const int top = verticalScrollBar()->value();
  const int bottom = top + viewport()->height();
  if (row.top > bottom) return row.top - bottom;
  return std::max(0, top - (row.top + row.height));
}

void HomeImageGrid::buildVisibleRows() {
  if (layoutPending_) return;
  bool marginPending = false;
  for (int r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    const int distance = distanceFromView(row);
    const bool near = distance <= kBuildMargin;
    const bool seen = distance == 0;
    if (!near && built_.contains(r)) dropRow(r);
    if (built_.value(r).size() == row.count) continue;
    // Rows in view now, and those whose cells exist already (placed again by a
    // relayout); the other cells of the margin one a turn, so that no turn makes them all.
    if (seen || (near && hasCells(row))) {
      placeCells(r, row.count);
    } else if (near) {
      marginPending = true;
    }
  }
  if (marginPending) buildMargin_.start();
}

bool HomeImageGrid::hasCells(const Row& row) const {
  for (int k = 0; k < row.count; ++k)
    if (!cells_.contains(params_.images.at(row.first + k).id)) return false;
  return true;
}

void HomeImageGrid::buildNextMarginCell() {
  // The first missing cell of the unfinished row of the margin nearest the view.
  int next = -1, nextDistance = 0;
  for (int r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    const int distance = distanceFromView(row);
    if (built_.value(r).size() == row.count || distance > kBuildMargin) continue;
    if (next < 0 || distance < nextDistance) {
      next = r;
      nextDistance = distance;
    }
  }
  if (next < 0) return;
  placeCells(next, int(built_.value(next).size()) + 1);
  buildMargin_.start();
}

// Places the row's cells up to `upTo` (in row order), making those that do not exist.
void HomeImageGrid::placeCells(int r, int upTo) {
  const Row& row = rows_[r];
  QList<ImageGridItem*>& cells = built_[r];
  double x = kPadding;
  for (int k = 0; k < int(cells.size()); ++k) x += row.cells[k].width() + kSpacing;
  for (int k = int(cells.size()); k < std::min(upTo, row.count); ++k) {
    const ImageItem& photo = params_.images.at(row.first + k);
    ImageGridItem* cell = cells_.value(photo.id);
    if (!cell) {
      cell = cellForPhoto(photo);
      cells_.insert(photo.id, cell);
    } else {
      cell->setState(photo, params_.effectsImageId == photo.id, params_.selectedImageId == photo.id);
    }
    const QSizeF size = row.cells[k];
    cell->setGeometry(int(std::lround(x)), row.top, int(std::lround(size.width())), int(std::lround(size.height())));
    cell->show();
    cells << cell;
    x += size.width() + kSpacing;
  }
}

void HomeImageGrid::dropRow(int r) {
  for (ImageGridItem* cell : built_.take(r)) {
    cells_.remove(cell->imageItem().id);
    cell->deleteLater();
    cell->hide();
  }
}

QList<int> HomeImageGrid::builtRows() const {
  QList<int> out = built_.keys();
  std::sort(out.begin(), out.end());
  return out;
}

ImageGridItem* HomeImageGrid::cellFor(const QString& id) const {
  ImageGridItem* cell = cells_.value(id);
  return cell && cell->isVisible() ? cell : nullptr;
}

bool HomeImageGrid::firePendingTap() {
  // Collected first: a tap rebuilds the grid.
  QList<QPointer<InteractiveFramedImage>> pending;
  for (ImageGridItem* cell : std::as_const(cells_)) {
    if (cell->framedImage()->isTapPending()) pending.append(cell->framedImage());
  }
  for (const QPointer<InteractiveFramedImage>& framed : pending) {
    if (framed) framed->firePendingTap();
  }
  return !pending.isEmpty();
}

std::optional<QRect> HomeImageGrid::cellRect(const QString& id) const {
  const int i = indexById_.value(id, -1);
  if (i < 0 || geometry_.perRow < 1) return std::nullopt;
  const Row& row = rows_[i / geometry_.perRow];
  double x = kPadding;
  for (int k = 0; k < i - row.first; ++k) x += row.cells[k].width() + kSpacing;
  const QSizeF size = row.cells[i - row.first];
  return QRect(int(std::lround(x)), row.top, int(std::lround(size.width())), int(std::lround(size.height())));
}

void HomeImageGrid::animateScrollTo(int value, int ms) {
  scrollAnimation_.stop();
  QScrollBar* bar = verticalScrollBar();
  value = std::clamp(value, bar->minimum(), bar->maximum());
  if (value == bar->value()) return;
  scrollAnimation_.setDuration(ms);
  scrollAnimation_.setStartValue(bar->value());
  scrollAnimation_.setEndValue(value);
  scrollAnimation_.start();
}

void HomeImageGrid::scrollToCentre(const QString& id) {
  const std::optional<QRect> rect = cellRect(id);
  if (!rect) return;
  auto centred = [this, id]() {
    const std::optional<QRect> r = cellRect(id);
    return r ? r->center().y() - viewport()->height() / 2 : 0;
  };
  if (cellFor(id)) {
    animateScrollTo(centred(), 250);
    return;
  }
  // Not built yet: jump to the row's share of the scroll range, then centre
  // once the rows around it exist.
  const int i = indexById_.value(id);
  const int rows = int(rows_.size());
  if (rows <= 1) return;
  QScrollBar* bar = verticalScrollBar();
  const double share = double(i / geometry_.perRow) / double(rows - 1);
  scrollAnimation_.stop();
  bar->setValue(std::clamp(int(std::lround(share * bar->maximum())), 0, bar->maximum()));
  QPointer<HomeImageGrid> self(this);
  QTimer::singleShot(0, this, [self, id, centred] {
    if (self && self->cellFor(id)) self->animateScrollTo(centred(), 200);
  });
}

bool HomeImageGrid::event(QEvent* event) {
  // The bar is settled before the scroll area places its viewport, so that a
  // resize moves the viewport once, at the width the cells are laid out for.
  if (event->type() == QEvent::Resize && !layoutPending_) showBar(arrange().bar);
  return QScrollArea::event(event);
}

void HomeImageGrid::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

void HomeImageGrid::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  buildVisibleRows();
}
