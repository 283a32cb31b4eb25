/*
 * Keeps one child widget centred at a width-to-height ratio read from the size manager, or at 1.0
 * when there is no manager or the ratio is not finite and positive. recompute() refreshes the
 * ratio and placeChild() turns it into a rectangle; a resize needs just the second step. The
 * manager's signal is connected from show to hide, so showing also reads the ratio again to catch
 * changes missed while hidden.
 */
#include "app/features/magnet/magnet_aspect.h"

#include <cmath>

#include "app/core/services/service_locator.h"
#include "app/features/magnet/magnet_size_manager.h"

MagnetAspect::MagnetAspect(QWidget* child, bool isLandscape, QWidget* parent, MagnetSizeManager* manager)
    : QWidget(parent), child_(child), isLandscape_(isLandscape),
      manager_(manager ? manager : ServiceLocator::tryGet<MagnetSizeManager>()) {
  if (child_) child_->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  recompute();
}

void MagnetAspect::setLandscape(bool isLandscape) {
  if (isLandscape == isLandscape_) return;
  isLandscape_ = isLandscape;
  recompute();
}

void MagnetAspect::recompute() {
  const double aspect = manager_ ? manager_->effectiveAspectForImage(isLandscape_) : 1.0;
  const double next = std::isfinite(aspect) && aspect > 0 ? aspect : 1.0;
  if (next != aspect_) {
    aspect_ = next;
    updateGeometry();
  }
  placeChild();
}

void MagnetAspect::placeChild() {
  if (!child_) return;
  // The largest box of the aspect that fits, centred.
  double w = width();
  // With an aspect of 0.75 in a 300x300 box the first try is 400 high, so the height is cut to 300
  // and the width becomes 225.
  double h = w / aspect_;
  if (h > height()) {
    h = height();
    w = h * aspect_;
  }
  const int cw = static_cast<int>(std::lround(w));
  const int ch = static_cast<int>(std::lround(h));
  child_->setGeometry((width() - cw) / 2, (height() - ch) / 2, cw, ch);
}

int MagnetAspect::heightForWidth(int width) const { return static_cast<int>(std::lround(width / aspect_)); }

QSize MagnetAspect::sizeHint() const {
  const int w = child_ ? child_->sizeHint().width() : 0;
  return {w, heightForWidth(w)};
}

void MagnetAspect::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (manager_ && !subscription_) subscription_ = connect(manager_, &MagnetSizeManager::changed, this, &MagnetAspect::recompute);
  recompute();
}

void MagnetAspect::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  disconnect(subscription_);
  subscription_ = {};
}

void MagnetAspect::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChild();
}
