// The application library's entry point, called by the host's engine.
#include "app/startup/app_startup.h"
#include "app/core/services/service_locator.h"
#include "engine/engine.h"

extern "C" __attribute__((visibility("default"))) void stickora_app_main(engine::Engine* engine) {
  // The host makes a new engine only once the old one is gone: the services of
  // an earlier start in this process hold its messenger and go first.
  static bool startedBefore = false;
  if (startedBefore) ServiceLocator::clear();
  startedBefore = true;
  // The command-line arguments in engine->project() are not used.
  StartupOptions options;
  options.services.messenger = engine->messenger();
  runApplication(engine->view(), options);
}
