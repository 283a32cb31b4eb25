// The frame designer page in an application window, over a designer service
// of its own and scripted file dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/core/services/preferences_store.h"
#include "app/features/frame_designer/presentation/frame_designer_page.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/shared/file_dialogs.h"
#include "tests/support/app_window.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/test_util.h"

namespace pagetest {

// An uploaded element at `path` of `size`.
ElementAsset asset(const QString& path, QSizeF size);

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Pushes a new page over an empty one, as the home screen does.
  FrameDesignerPage* openPage(bool english = false, QSize size = {1280, 800});
  // A new project on the built-in template of this kind.
  void createProject(FrameTemplateType type = FrameTemplateType::portrait);
  // A shape element of `box` and `color` put into the project; its id.
  QString addShape(QRectF box, QRgb color);
  // The text of the message bar shown now, or empty.
  QString message() const;
  // Hides the message bar shown now, so that the next message can be waited for.
  void clearMessage();
  // Waits for a shown dialog of this object name (one closed before may not be deleted yet).
  template <class T>
  T* shownDialog(const QString& name) const {
    T* found = nullptr;
    testutil::waitUntil([&] {
      for (T* candidate : window_->root->window()->findChildren<T*>(name)) {
        if (candidate->isVisible()) found = candidate;
      }
      return found != nullptr;
    });
    return found;
  }

  QTemporaryDir dir_;
  PreferencesStore store_{dir_.filePath("preferences.json")};
  // Made with the window, in its language: the templates keep the language they were made in.
  std::unique_ptr<FrameDesignerService> service_;
  testutil::ScriptedFileDialogs* dialogs_ = nullptr;
  std::unique_ptr<testutil::AppWindow> window_;  // goes first, with the pages
};

}  // namespace pagetest
