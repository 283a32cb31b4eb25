// The one list of the application's services, registered at start-up in order.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace engine {
class BinaryMessenger;
}

struct ServiceConfig {
  // The preferences file; empty means PreferencesStore::defaultFilePath().
  QString preferencesPath;
  // The host's messenger; without it (some tests) HostChannels is not registered
  // and services that call the host find no channels.
  engine::BinaryMessenger* messenger = nullptr;
};

// Fills ServiceLocator, each group awaited before the next: first the core
// services, then the photo, effect and print services. Called once by start-up.
QCoro::Task<void> registerServices(ServiceConfig config = {});
