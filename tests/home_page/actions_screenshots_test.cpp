// Screenshots of the home screen's frame sheet, delete confirmation, face
// detection progress and recent-prints dialog, in Hebrew and English.
#include <gtest/gtest.h>

#include <QDialog>

#include "app/core/services/image_manager.h"
#include "app/features/home/presentation/batch_history_dialog.h"
#include "app/features/home/presentation/batch_thumbnail.h"
#include "app/features/home/presentation/face_copies_action.h"
#include "app/features/home/presentation/frame_options_sheet.h"
#include "app/features/home/presentation/home_batch_history.h"
#include "app/features/home/presentation/home_frame_actions.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/shared/app_dialog.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/home_page/home_page_support.h"

using hometest::HomeEnv;
using hometest::HomeWindow;

namespace {

// Looks the dialog up by object name again on every poll, since it may be created only after the
// call that asks for it. When the wait runs out, the last lookup's result is returned: null if
// nothing had that name, or a dialog that is still hidden.
QDialog* shownDialog(HomeWindow& home, const char* name) {
  QDialog* dialog = nullptr;
  testutil::waitUntil([&] {
    dialog = home.app.root->window()->findChild<QDialog*>(QString::fromLatin1(name));
    return dialog && dialog->isVisible();
  });
  return dialog;
}

}  // namespace

TEST(HomeActions, Screenshots) {
  for (bool english : {false, true}) {
    const QString lang = english ? QStringLiteral("en") : QStringLiteral("he");
    HomeEnv env;
    const QColor colours[] = {QColor(200, 80, 60), QColor(60, 140, 200), QColor(90, 170, 90), QColor(220, 180, 60)};
    for (int i = 0; i < 7; ++i) {
      // Photos 0, 3 and 6 are landscape and the other four portrait, so the history shows both
      // shapes.
      env.addPhoto(QStringLiteral("old%1").arg(i), i % 3 == 0 ? QSize(400, 300) : QSize(300, 400), colours[i % 4]);
    }
    // Clearing turns the seven photos into one earlier batch, which the history dialog shows
    // below; the four added next stay on the screen.
    env.images().clearAllImages();
    for (int i = 0; i < 4; ++i) env.addPhoto(QStringLiteral("p%1").arg(i), QSize(300, 400), colours[i % 4]);
    HomeWindow home(english);
    HomePageState& state = home.state();

    auto* sheet = new FrameOptionsSheet(FrameType::Landscape, {}, {}, {}, home.app.root->window());
    sheet->show();
    testutil::pump(100);
    ASSERT_EQ(sheet->layoutDirection(), english ? Qt::LeftToRight : Qt::RightToLeft);
    testutil::saveScreenshot(sheet, QStringLiteral("home_frame_options_sheet_") + lang);
    // Deleted here so that it does not cover the window in the next screenshots.
    delete sheet;

    state.frameActions()->confirmDeleteFrame(FrameType::Landscape);
    QDialog* confirm = shownDialog(home, "deleteFrameDialog");
    ASSERT_NE(confirm, nullptr);
    testutil::pump(100);
    testutil::saveScreenshot(confirm, QStringLiteral("home_delete_frame_") + lang);
    // Rejecting closes the question without confirming the deletion.
    confirm->reject();

    AppDialog* progress = FaceCopiesAction::makeProgressDialog(12, {}, home.app.root->window());
    progress->show();
    testutil::pump(200);
    testutil::saveScreenshot(progress, QStringLiteral("home_face_detection_") + lang);
    delete progress;

    state.batchHistory()->showBatchHistory();
    // The cast keeps a null pointer null, so the check below still catches a dialog that was never
    // found.
    auto* history = static_cast<BatchHistoryDialog*>(shownDialog(home, "batchHistoryDialog"));
    ASSERT_NE(history, nullptr);
    history->tiles()[1]->click();  // one photo back on the screen
    // Tiles load their pictures after they are made, so the screenshot waits for all of them. The
    // list is fetched anew on each poll, as tiles can come and go.
    testutil::waitUntil([&] {
      for (BatchThumbnail* t : history->tiles()) {
        if (!t->isLoaded()) return false;
      }
      return true;
    });
    testutil::pump(200);
    testutil::saveScreenshot(history, QStringLiteral("home_batch_history_") + lang);
    history->reject();
    // Lets the closing dialog's pending events run before home, and then env, are destroyed at the
    // end of the round.
    testutil::pump(20);
  }
}
