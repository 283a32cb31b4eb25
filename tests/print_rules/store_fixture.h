// A registered preferences store on a temporary file, for the print-rule suites.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "tests/core/core_test_util.h"

struct RegisteredStore {
  coretest::CleanState clean;
  QTemporaryDir dir;
  PreferencesStore* store = nullptr;

  // `json`: the whole preferences file as it starts.
  explicit RegisteredStore(const char* json = "{}") {
    QFile f(path());
    if (f.open(QIODevice::WriteOnly)) f.write(json);
    f.close();
    auto owned = std::make_unique<PreferencesStore>(path());
    store = owned.get();
    ServiceLocator::registerSingleton(std::move(owned));
  }
  QString path() const { return dir.filePath("preferences.json"); }
  // The file as written, after pending changes.
  QByteArray fileBytes() {
    store->flush();
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};
