/*
 * Checks how the engine's progress counts turn into what the user sees, and how the one progress
 * dialog opens, updates, cancels and closes. A count, a total and a message go through
 * ProgressState::fromEngine, which yields an optional bar value and a localized message. The
 * dialog tests reach the dialog through an ActionRig and pump events so that pending work runs
 * before a check. The interface language is shared by the whole process, so the screenshot test
 * sets it for each pass and sets it back at the end.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/core/localization/app_locale.h"
#include "app/shared/app_dialog.h"
#include "tests/print_action/action_rig.h"

namespace {

using actiontest::ActionRig;

TEST(ProgressState, FromEngine) {
  struct Case {
    int done, total;
    QString message;
    std::optional<double> value;
    QString shown;
  };
  // With nothing done or no total the bar has no value, and a count over the total is held to it:
  // 7 of 4 shows 4 of 4 and a value of 1.0. A message that is not recognised is shown as it came.
  const Case cases[] = {
      {0, 5, "Preparing images", std::nullopt, loc::tr("מעבד תמונות...")},
      {2, 4, "Creating print pages...", 0.675, loc::tr("מרכיב עמודים להדפסה: {0} מתוך {1}", 2, 4)},
      {0, 4, "Creating print pages...", std::nullopt, loc::tr("מרכיב עמודים להדפסה: {0} מתוך {1}", 0, 4)},
      {7, 4, "Creating print pages...", 1.0, loc::tr("מרכיב עמודים להדפסה: {0} מתוך {1}", 4, 4)},
      {0, 0, "Creating print pages...", std::nullopt, loc::tr("מרכיב עמודים להדפסה...")},
      {3, 3, "Complete", 1.0, loc::tr("כמעט מוכן...")},
      {1, 0, "Spooling", std::nullopt, "Spooling"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString() + " " + std::to_string(c.done) + "/" + std::to_string(c.total));
    const ProgressState s = ProgressState::fromEngine(c.done, c.total, c.message);
    ASSERT_EQ(s.value.has_value(), c.value.has_value());
    if (c.value) {
      EXPECT_NEAR(*s.value, *c.value, 1e-9);
    }
    EXPECT_EQ(s.message, c.shown);
  }
}

TEST(PrintProgressDialog, SecondOpenUpdatesTheOneDialogAndItsCancelHandlerWhichEscapePresses) {
  ActionRig r({paneltest::photo("a", 1)});
  PrintProgressDialog& progress = r.progress();
  int first = 0, second = 0;
  progress.open("one", [&] { ++first; });
  QDialog* dialog = progress.dialog();
  progress.open("two", [&] { ++second; });
  testutil::pump(30);
  EXPECT_EQ(progress.dialog(), dialog);
  EXPECT_EQ(r.rig.window->findChildren<QDialog*>().size(), 1);
  EXPECT_EQ(progress.content()->message(), "two");
  // Only the handler given to the latest open runs, so first stays at 0.
  r.pressCancel();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // Escape is its Cancel.
  QTest::keyClick(progress.dialog(), Qt::Key_Escape);
  // The dialog is still there after the button press, so Escape reaches the same handler and
  // raises the count from 1 to 2.
  EXPECT_EQ(second, 2);

  // Without a handler there is no Cancel button, and Escape does not close it.
  progress.open("three");
  EXPECT_EQ(progress.content()->cancelButton(), nullptr);
  QTest::keyClick(progress.dialog(), Qt::Key_Escape);
  testutil::pump(30);
  EXPECT_TRUE(progress.isOpen());
  EXPECT_EQ(second, 2);
  progress.close();
  progress.close();  // harmless when closed
  EXPECT_FALSE(progress.isOpen());
}

TEST(PrintProgressDialog, ClosingLeavesOtherDialogsOpen) {
  ActionRig r({paneltest::photo("a", 1)});
  r.rig.panel->openMarginsPresetDialog();
  // The presets dialog has to be on screen first, or the visibility check at the end would say
  // nothing about what close leaves alone.
  ASSERT_TRUE(testutil::waitUntil([&] { return r.rig.panel->presetsDialog() && r.rig.panel->presetsDialog()->isVisible(); }));
  r.progress().open("working");
  r.progress().close();
  testutil::pump(50);
  ASSERT_NE(r.rig.panel->presetsDialog(), nullptr);
  EXPECT_TRUE(r.rig.panel->presetsDialog()->isVisible());
}

TEST(PrintProgressDialog, Screenshots) {
  for (const bool english : {false, true}) {
    ActionRig r({paneltest::photo("a", 1)});
    // Set before any text is made, since the loc::tr calls below depend on the language.
    AppLocale::setEnglish(english);
    r.rig.window->resize(700, 700);
    r.progress().open(loc::tr("מכין תמונות להדפסה..."), [] {});
    r.progress().update(ProgressState::fromEngine(2, 4, "Creating print pages..."));
    testutil::pump(100);
    testutil::saveScreenshot(r.progress().dialog(), english ? "print_progress_en" : "print_progress_he");
    r.progress().close();
    MessageBar::show(r.rig.panel, loc::tr("הודפסו {0} דפים • עלות משוערת: {1}{2}", "2", "₪", "25.00"),
                     {.background = QColor::fromRgba(PrintSidebar::kGreen)});
    testutil::pump(100);
    testutil::saveScreenshot(r.rig.window.get(), english ? "print_success_en" : "print_success_he");
  }
  AppLocale::setEnglish(false);
}

}  // namespace
