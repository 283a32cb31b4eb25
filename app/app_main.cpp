// The application library's entry point, called by the host's engine.
#include "app/core/app_startup.h"
#include "engine/engine.h"

extern "C" __attribute__((visibility("default"))) void stickora_app_main(engine::Engine* engine) {
  // The command-line arguments in engine->project() are not used.
  StartupOptions options;
  options.services.messenger = engine->messenger();
  runApplication(engine->view(), options);
}
