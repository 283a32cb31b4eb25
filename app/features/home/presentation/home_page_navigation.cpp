// The pages the home screen opens: settings, statistics, enlargements, collage, frame designer, full-screen editor.
#include "app/features/home/presentation/home_page_state.h"

#include <QPointer>
#include <QTimer>
#include <functional>

#include "app/core/navigation/page_navigator.h"
#include "app/features/collage/presentation/collage_page.h"
#include "app/features/editor/fullscreen_image_editor.h"
#include "app/features/frame_designer/presentation/frame_designer_page.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/settings/app_settings_service.h"
#include "app/features/settings/settings_page.h"
#include "app/features/starred/starred_page.h"
#include "app/features/starred/starred_storage_service.h"
#include "app/features/stats/stats_page.h"

// --- pages ---------------------------------------------------------------------

void HomePageState::pushPage(QWidget* page, std::function<void()> onClosed) {
  // The caller hands over ownership of the page. Without a navigator above this widget the page is
  // deleted here, before any connection is made, so onClosed does not run for a page that was not
  // shown.
  PageNavigator* root = PageNavigator::of(this);
  if (!root) {
    delete page;
    return;
  }
  if (onClosed) {
    QPointer<HomePageState> self(this);
    // Runs once the page is gone, on the next turn: not inside its destruction.
    connect(page, &QObject::destroyed, this, [self, onClosed = std::move(onClosed)] {
      // The screen is also the timer's context, so a callback still queued when the screen is
      // destroyed is dropped. The callbacks passed in capture a bare this and rely on that.
      if (self) QTimer::singleShot(0, self, onClosed);
    });
  }
  root->push(page);
}

void HomePageState::openSettings() {
  pushPage(new SettingsPage(), [this] {
    loadAutoAdvanceSetting();
    reloadStartCopiesMode();
  });
}

void HomePageState::loadAutoAdvanceSetting() {
  autoAdvanceOnCopy_ = AppSettingsService::getAutoAdvanceOnCopy();
  rebuild();
}

void HomePageState::reloadStartCopiesMode() {
  startFromZero_ = PrintPreferencesService::loadHomeStartFromZero();
  rebuild();
}

void HomePageState::openStatistics() { pushPage(new StatsPage()); }

void HomePageState::openStarred() {
  isStarredPageOpen_ = true;
  rebuild();
  pushPage(new StarredPage(), [this] {
    isStarredPageOpen_ = false;
    // Counted again from storage, because toggleStar only moves the count by one and cannot follow
    // what happens to the list while the page is open.
    starredCount_ = int(StarredStorageService::loadStarredItems().size());
    rebuild();
  });
}

void HomePageState::openCollage() { pushPage(new CollagePage()); }

void HomePageState::openFrameDesigner() { pushPage(new FrameDesignerPage()); }

// --- full-screen editor ----------------------------------------------------------

void HomePageState::openFullscreenEditor(const QString& id) { runFullscreenEditor(QPointer<HomePageState>(this), id); }

// Both parameters are values, so they stay in the coroutine's frame while it waits; the id
// reference given to openFullscreenEditor may be gone by then.
QCoro::Task<void> HomePageState::runFullscreenEditor(QPointer<HomePageState> self, QString id) {
  if (!self) co_return;
  auto editor = FullscreenImageEditor::open(self, id);
  co_await editor;
  // The screen can be destroyed while the editor is open, so self is tested again after the wait.
  if (self) self->rebuild();
}
