/*
 * Keeps at most one content widget filling the view: the constructor sets up the layout in which
 * setRoot later swaps widgets.
 */
#include "engine/engine_view.h"

#include <QVBoxLayout>

namespace engine {

EngineView::EngineView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setFocusPolicy(Qt::StrongFocus);
}

void EngineView::setRoot(QWidget* root) {
  if (root_ == root) return;
  if (root_) {
    layout()->removeWidget(root_);
    // Deferred deletion lets the old root finish an event it may still be handling.
    root_->deleteLater();
  }
  root_ = root;
  if (root_) {
    layout()->addWidget(root_);
    root_->show();
  }
}

}  // namespace engine
