// The one list of the application's services, registered at start-up in order.
#pragma once

#include <QString>
#include <chrono>
#include <filesystem>
#include <qcoro/qcorotask.h>

#include "app/core/services/file_work_pool.h"

namespace engine {
class BinaryMessenger;
}

struct ServiceConfig {
  // The preferences file; empty means PreferencesStore::defaultFilePath().
  QString preferencesPath;
  // The host's messenger; without it (some tests) HostChannels is not registered
  // and services that call the host find no channels.
  engine::BinaryMessenger* messenger = nullptr;
  // How long the photos' and the pages' work waits on any one file before it
  // is given up and told (tests shorten it).
  std::chrono::milliseconds fileLimit = FileWorkPool::kDefaultLimit;
  // The face detector's model; empty means the one beside the executable
  // (tests run elsewhere).
  std::filesystem::path faceModelPath = {};
};

// Fills ServiceLocator, each group awaited before the next: first the core
// services, then the photo, effect and print services. Called once by start-up.
QCoro::Task<void> registerServices(ServiceConfig config = {});
