// The application library's entry point, called by the host's engine.
#include <QWidget>

#include "engine/engine.h"

extern "C" __attribute__((visibility("default"))) void stickora_app_main(engine::Engine* engine) {
  // The command-line arguments in engine->project() are not used.
  auto* root = new QWidget();
  root->setObjectName(QStringLiteral("appRoot"));
  engine->view()->setRoot(root);
}
