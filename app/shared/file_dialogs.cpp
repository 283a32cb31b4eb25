/*
 * Returns the registered dialogs if there are any, else a chooser built once and never deleted.
 */
#include "app/shared/file_dialogs.h"

#include "app/core/services/service_locator.h"
#include "app/shared/chooser_file_dialogs.h"

FileDialogs& FileDialogs::current() {
  if (auto* registered = ServiceLocator::tryGet<FileDialogs>()) return *registered;
  static auto* chooser = new ChooserFileDialogs(ChooserFileDialogs::besideTheProgram());
  return *chooser;
}

