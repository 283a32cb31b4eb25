// The widget the application fills: the engine's view inside the host window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "engine/engine_export.h"

namespace engine {

class ENGINE_EXPORT EngineView : public QWidget {
  Q_OBJECT
 public:
  explicit EngineView(QWidget* parent = nullptr);

  // Replaces the view's content; the view takes ownership of `root`.
  void setRoot(QWidget* root);
  QWidget* root() const { return root_; }

 private:
  QPointer<QWidget> root_;
};

}  // namespace engine
