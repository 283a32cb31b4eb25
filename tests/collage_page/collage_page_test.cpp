// The collage screen: opening and leaving, the setup view, the workspace and its project actions.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/service_locator.h"
#include "app/features/collage/models/collage_layout_preset.h"
#include "app/features/collage/presentation/collage_canvas.h"
#include "app/features/collage/presentation/collage_effects_sidebar.h"
#include "app/features/collage/presentation/collage_page.h"
#include "app/features/collage/presentation/collage_settings_sidebar.h"
#include "app/features/collage/presentation/collage_starred_picker.h"
#include "app/features/collage/presentation/grid_selector_widget.h"
#include "app/features/collage/services/collage_service.h"
#include "app/features/magnet/magnet_size_dialog.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/shared/app_dialog.h"
#include "app/shared/home_app_bar.h"
#include "tests/collage_core/collage_test_support.h"
#include "tests/collage_panels/collage_panels_support.h"
#include "tests/support/scripted_file_dialogs.h"

namespace {

MagnetSizeModel size10x15() { return {QStringLiteral("10x15"), QStringLiteral("10×15"), 10, 15, false}; }

// Fixture for tests that drive a CollagePage through its buttons and compare the result with the
// project held by CollageService. The service outlives a page, so tests can close one page and
// open another on the same project.
class CollagePageTest : public CollagePanelsTest {
 protected:
  void SetUp() override {
    CollagePanelsTest::SetUp();
    // Made at the first lookup, in the language of the window: templates keep the language they were made in.
    ServiceLocator::registerLazySingleton<CollageService>([] { return std::make_unique<CollageService>(); });
    // The fixture only points at the installed dialogs. Tests set the next answer in `open` or
    // `save` before the action that asks for it.
    dialogs_ = &testutil::ScriptedFileDialogs::install();
  }
  CollageService& service() { return ServiceLocator::get<CollageService>(); }
  MagnetSizeManager& sizes() { return ServiceLocator::get<MagnetSizeManager>(); }

  // Shows the root with an empty page under a new collage page, as the home screen pushes it.
  CollagePage* openPage(bool english = false, QSize size = {1280, 800}) {
    // The window is made once and reused, so `english` and `size` count only while window_ is
    // empty. A test that wants a second language must reset window_ first. The empty page lies
    // below, so closing the collage page leaves one to return to.
    if (!window_) {
      window_ = std::make_unique<testutil::AppWindow>(english, size);
      window_->root->push(new QWidget());
    }
    auto* page = new CollagePage();
    window_->root->push(page);
    testutil::pump(50);
    return page;
  }
  template <class T>
  T* shownChild(const QString& name) {
    // Searches from the window rather than the page, so sheets and dialogs placed elsewhere in the
    // window are found too. The result is null if no child of that name turned up in time, and can
    // be a hidden child if it was found but was not shown.
    T* found = nullptr;
    testutil::waitUntil([&] {
      found = root()->window()->findChild<T*>(name);
      return found && found->isVisible();
    });
    return found;
  }
  // `count` pictures of 40 × 30 in the temporary folder.
  QStringList pictures(int count) {
    // The files are named p0.png, p1.png and so on, so a later call writes the same paths again:
    // pictures(8) after pictures(1) rewrites p0.png and adds seven more.
    QStringList paths;
    for (int i = 0; i < count; ++i)
      paths << collagetest::writeSolid(dir_.path(), QStringLiteral("p%1").arg(i), {40, 30}, Qt::red);
    return paths;
  }
  // Blocks until the service has finished placing, so the project can be checked on the next line.
  // It goes through the service and not the page, which means it needs an open project but no open
  // page.
  void fill(int count) { collagetest::await(service().autoFillWithPhotos(pictures(count))); }
  // Takes the page from the workspace to the setup view through its options sheet. No question is
  // asked on the way, and the project is gone afterwards, so anything to be compared must be
  // copied before.
  void startOver(CollagePage* page) {
    page->showProjectOptions();
    shownChild<QAbstractButton>("startOver")->click();
    testutil::pump(20);
  }

  void screenshots(bool english);

  testutil::ScriptedFileDialogs* dialogs_ = nullptr;
};

TEST_F(CollagePageTest, OpensA2x2OrTheOpenProjectAndBackKeepsIt) {
  CollagePage* page = openPage();
  ASSERT_TRUE(service().currentProject());
  // A copy, since the project itself can change under the later steps.
  const CollageProject first = *service().currentProject();
  EXPECT_EQ(first.name, loc::tr("קולאז׳ - {0}", sizes().currentSize().name));
  EXPECT_EQ(first.size, sizes().currentSize());
  EXPECT_EQ(std::pair(first.gridRows, first.gridCols), std::pair(2, 2));
  EXPECT_TRUE(page->workspace() && page->workspace()->isVisible());
  EXPECT_FALSE(page->setupView());

  // Back closes the page and keeps the project; the next page shows it unchanged.
  const int pagesBefore = window_->root->pageCount();
  ASSERT_TRUE(page->appBar()->backButton());
  page->appBar()->backButton()->click();
  EXPECT_EQ(window_->root->pageCount(), pagesBefore - 1);
  ASSERT_TRUE(service().currentProject());
  // The photo is added while no collage page is open. It makes the project differ from a new 2 ×
  // 2, so the equality below fails if the second page starts a new project instead of showing this
  // one.
  fill(1);
  const CollageProject kept = *service().currentProject();
  page = openPage();
  EXPECT_EQ(*service().currentProject(), kept);
  EXPECT_EQ(page->stripTitle()->text(), kept.name);
}

TEST_F(CollagePageTest, ExitAsksThenDropsTheProjectAndClosesThePage) {
  CollagePage* page = openPage();
  const int pagesBefore = window_->root->pageCount();
  // The page is destroyed some time after the exit is confirmed, and the QPointer turns null then.
  // A plain pointer could not show that.
  QPointer<CollagePage> guard(page);
  // A press outside the dialog cancels it as "בטל" does.
  for (const std::string answer : {"outside", "cancelExit", "confirmExit"}) {
    page->showProjectOptions();
    shownChild<QAbstractButton>("exitCollage")->click();
    // The dialog may be deleted once it is answered, so it is held by a QPointer, and the check
    // after the click accepts either a deleted or a hidden dialog.
    QPointer<AppDialog> dialog = shownChild<AppDialog>("exitCollageDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleLabel()->text(), loc::tr("יציאה מהקולאז׳"));
    if (answer == "outside") {
      // x = -20 is 20 pixels left of the dialog's own left edge, at half its height, so the press
      // falls outside it.
      QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(-20, dialog->height() / 2));
    } else {
      dialog->findChild<QPushButton*>(QString::fromStdString(answer))->click();
    }
    testutil::pump(20);
    EXPECT_TRUE(!dialog || !dialog->isVisible()) << answer;
    if (answer != "confirmExit") {
      EXPECT_TRUE(service().currentProject()) << answer;
    }
  }
  // Deletion is waited for, because the page may still exist for a moment after the click that
  // closes it.
  ASSERT_TRUE(testutil::waitUntil([&] { return !guard; }));
  EXPECT_FALSE(service().currentProject());
  EXPECT_EQ(window_->root->pageCount(), pagesBefore - 1);
  // The next collage starts a new 2 × 2 project.
  openPage();
  ASSERT_TRUE(service().currentProject());
  EXPECT_EQ(service().currentProject()->photoItems.size(), 0);
}

TEST_F(CollagePageTest, StartOverShowsTheSetupAtOnceAndSaveChangesNothing) {
  CollagePage* page = openPage();
  fill(2);
  // Comparing whole projects catches a change in any compared part, not just in the photos.
  const CollageProject before = *service().currentProject();
  page->showProjectOptions();
  QPointer<QDialog> sheet = page->optionsSheet();
  shownChild<QAbstractButton>("saveProject")->click();
  // The sheet may be deleted as it closes, so a null pointer counts as closed.
  ASSERT_TRUE(testutil::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
  EXPECT_EQ(*service().currentProject(), before);
  EXPECT_TRUE(page->workspace());

  startOver(page);
  EXPECT_FALSE(service().currentProject());
  EXPECT_FALSE(page->workspace());
  ASSERT_TRUE(page->setupView());
  EXPECT_TRUE(page->setupView()->isVisible());
  // Starting over swaps the content within the same page; it does not push or pop one.
  EXPECT_EQ(window_->root->currentPage(), page);
}

TEST_F(CollagePageTest, SetupTemplatesNameTheProjectAndPickersClearTheChoice) {
  CollagePage* page = openPage();
  startOver(page);
  const QList<CollageGridTemplate>& templates = service().defaultTemplates();
  ASSERT_EQ(page->gridSelector()->cards().size(), templates.size());
  // The start button exists only while a template is chosen, so its absence shows that nothing is
  // selected yet.
  EXPECT_FALSE(page->gridSelector()->startButton());

  page->gridSelector()->select(1);
  ASSERT_TRUE(page->gridSelector()->startButton());
  // A picker press rebuilds the page: the choice and its start button are gone.
  page->setupStepButton(true, true)->click();
  EXPECT_FALSE(page->gridSelector()->selectedTemplate());
  EXPECT_FALSE(page->gridSelector()->startButton());
  EXPECT_EQ(page->setupRows(), 3);

  const CollageGridTemplate square = templates[1];
  // The template has to be chosen again, since the picker press cleared it. Its own rows and
  // columns then decide the grid, not the 3 rows left in the picker.
  page->gridSelector()->select(1);
  page->gridSelector()->startButton()->click();
  testutil::pump(20);
  ASSERT_TRUE(service().currentProject());
  EXPECT_EQ(service().currentProject()->name, square.name + " - " + sizes().currentSize().name);
  EXPECT_EQ(std::pair(service().currentProject()->gridRows, service().currentProject()->gridCols),
            std::pair(square.rows, square.cols));
  EXPECT_TRUE(page->workspace());

  // The mini grid marks at most three cells.
  EXPECT_EQ(GridSelectorWidget::markedCells({1, 1, "a", {}}), 1);
  EXPECT_EQ(GridSelectorWidget::markedCells({3, 3, "b", {}}), 3);
}

TEST_F(CollagePageTest, SetupPickersStayWithin1To20AndStartTheCustomCollage) {
  CollagePage* page = openPage();
  startOver(page);
  // The range from 1 to 20 takes 19 steps, so 25 presses pass the upper end from any start. The
  // surplus presses must leave the value at 20, and the columns likewise must not fall below 1.
  for (int i = 0; i < 25; ++i) page->setupStepButton(true, true)->click();
  for (int i = 0; i < 5; ++i) page->setupStepButton(false, false)->click();
  EXPECT_EQ(page->setupRows(), 20);
  EXPECT_EQ(page->setupCols(), 1);
  EXPECT_EQ(page->setupRowsValue()->text(), "20");
  // The setup steppers stay enabled at the ends of the range, unlike the zoom buttons of the bar,
  // which are disabled there.
  for (bool rows : {true, false})
    for (bool plus : {true, false}) EXPECT_TRUE(page->setupStepButton(rows, plus)->isEnabled());

  page->setupView()->findChild<QPushButton*>("startFromSetup")->click();
  testutil::pump(20);
  ASSERT_TRUE(service().currentProject());
  EXPECT_EQ(service().currentProject()->name, loc::tr("קולאז׳ מותאם - {0}", sizes().currentSize().name));
  // The custom collage takes both picker values at their limits: 20 rows by 1 column.
  EXPECT_EQ(std::pair(service().currentProject()->gridRows, service().currentProject()->gridCols), std::pair(20, 1));
}

TEST_F(CollagePageTest, SizeChosenWithoutAProjectChangesOnlyTheCurrentSize) {
  CollagePage* page = openPage();
  startOver(page);
  const MagnetSizeModel other = sizes().availableSizes().last();
  // If the last size were already the current one, choosing it would change nothing and the checks
  // below would prove nothing.
  ASSERT_NE(other, sizes().currentSize());
  page->sizeButton()->click();
  MagnetSizeDialog* dialog = nullptr;
  // The dialog is looked up by type and waited for, then driven by its own select and confirm, in
  // that order.
  ASSERT_TRUE(testutil::waitUntil([&] { return (dialog = root()->window()->findChild<MagnetSizeDialog*>()); }));
  dialog->select(other);
  dialog->confirm();
  testutil::pump(20);
  EXPECT_EQ(sizes().currentSize(), other);
  // Without a project the choice goes to the size manager alone; it must not create one.
  EXPECT_FALSE(service().currentProject());
  EXPECT_EQ(page->sizeButton()->text(), page->currentSizeText());
  EXPECT_TRUE(page->sizeButton()->text().contains(other.name));
}

TEST_F(CollagePageTest, ExportSizeIsRoundedAndLimited) {
  // The expected sizes fit 300 pixels per inch with sides in centimetres: 10 / 2.54 × 300 = 1181.1
  // gives 1181, and 15 gives 1771.7, so 1772. Each side is limited by itself, without keeping the
  // proportions: 0.1 would be 12 and is raised to 64 while 2 stays 236, and 200 would be 23622 and
  // is cut to 12000 while 5 stays 591.
  const struct {
    double w, h;
    QSize pixels;
  } cases[] = {{10, 15, {1181, 1772}}, {0.1, 2, {64, 236}}, {200, 5, {12000, 591}}};
  for (const auto& c : cases)
    EXPECT_EQ(CollagePage::exportPixelSize({"s", "s", c.w, c.h, true}), c.pixels) << c.w << "x" << c.h;
}

TEST_F(CollagePageTest, StripCountsPlacesAndExportNeedsAPhoto) {
  CollagePage* page = openPage();
  EXPECT_FALSE(page->exportButton()->isEnabled());
  // Three of the four places of the 2 × 2 are taken: 3 / 4 is 75 %, with one free.
  fill(3);
  EXPECT_TRUE(page->exportButton()->isEnabled());
  EXPECT_EQ(page->fillPercent(), 75);
  EXPECT_EQ(page->freePlaces(), 1);
  const CollageProject& p = *service().currentProject();
  EXPECT_EQ(page->stripInfo()->text(), loc::tr("{0}×{1} • {2}% מלא • {3}", 2, 2, 75, CollagePage::sizeText(p.size)));

  // A merged cell is one place: a full layout with merges is 100 % with nothing free.
  const CollageLayoutPreset& preset = CollageLayoutPreset::all()[2];
  // The preset is picked by its position in the list, so this guards the test: without spans there
  // would be no merged cell to count.
  ASSERT_FALSE(preset.spans.isEmpty());
  service().applyLayoutPreset(preset);
  fill(9);
  EXPECT_EQ(page->fillPercent(), 100);
  EXPECT_EQ(page->freePlaces(), 0);

  // Strip steppers go through the service.
  page->stripButton("stripColsPlus")->click();
  // The stepper changes the column count of the preset by one, seen in the service's project and
  // not just on the strip.
  EXPECT_EQ(service().currentProject()->gridCols, preset.cols + 1);
}

TEST_F(CollagePageTest, AddingPhotosReportsWhatWasPlaced) {
  CollagePage* page = openPage();
  fill(1);  // 3 cells free
  // Eight pictures are offered for three free cells. The message must count the three placed, not
  // the eight chosen, and the project ends at 1 + 3 = 4.
  dialogs_->open = FileDialogAnswer::chosenPaths(pictures(8));
  awaitDone(page->addPhotos());
  EXPECT_EQ(service().currentProject()->photoItems.size(), 4);
  EXPECT_EQ(messageText(), loc::tr("התווספו {0} תמונות לקולאז׳", 3));
  ASSERT_EQ(dialogs_->openRequests.size(), 1u);
  EXPECT_EQ(dialogs_->openRequests[0].nameFilters, QStringList{QString::fromUtf8("תמונות (*.bmp *.gif *.jpeg *.jpg *.png)")});

  startOver(page);
  // The new 2 × 2 is empty, so here four of the eight fit. The starred route has a message of its
  // own.
  page->createNewCollage("t", 2, 2);
  awaitDone(page->addStarredPaths(pictures(8)));
  EXPECT_EQ(messageText(), loc::tr("התווספו {0} תמונות מההגדלות לקולאז׳", 4));

  // A dialog that cannot be shown is an error; the project keeps what it has.
  dialogs_->open = FileDialogAnswer::unavailable();
  awaitDone(page->addPhotos());
  EXPECT_EQ(messageText(), loc::tr("שגיאה בהוספת התמונות"));
  EXPECT_EQ(service().currentProject()->photoItems.size(), 4);
}

TEST_F(CollagePageTest, OnlyPicturesArePlacedAndTheOtherFilesAreNamed) {
  CollagePage* page = openPage();
  // The name ends in .jpg but the content is text, so a check of the file name alone would accept
  // it. Only reading the file tells it apart.
  QFile text(dir_.filePath("notes.jpg"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("a shopping list, not a picture");
  text.close();
  const QString photo = pictures(1).front();
  const QString skipped = loc::tr("קבצים שלא נקראו כתמונה ולא נוספו: {0}", loc::isolated("notes.jpg"));
  const struct {
    bool starred;
    QString added;
  } cases[] = {
      {false, loc::tr("התווספו {0} תמונות לקולאז׳", 1)},
      {true, loc::tr("התווספו {0} תמונות מההגדלות לקולאז׳", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.starred);
    // Each case begins with an empty 2 × 2, so the count of one and the cell at (0, 0) belong to
    // this case alone.
    startOver(page);
    page->createNewCollage("t", 2, 2);
    if (c.starred) {
      awaitDone(page->addStarredPaths({text.fileName(), photo}));
    } else {
      dialogs_->open = FileDialogAnswer::chosenPaths({text.fileName(), photo});
      awaitDone(page->addPhotos());
    }
    ASSERT_EQ(service().currentProject()->photoItems.size(), 1);
    // The unreadable file stands first in both lists, yet the photo lies in the first cell: a
    // skipped file leaves no empty place behind.
    EXPECT_EQ(service().getPhotoAt(0, 0)->imagePath, photo);
    EXPECT_EQ(messageText(), c.added + QStringLiteral(" • ") + skipped);
  }
}

TEST_F(CollagePageTest, ExportTellsSavedCancelledAndFailedApart) {
  CollagePage* page = openPage();
  // Fixes the size whatever the current one is, so the pixel size at the end is known: 10 × 15
  // gives 1181 × 1772.
  service().setMagnetSize(size10x15());
  fill(1);
  const QString target = dir_.filePath("out.png");
  // A saved file is named without its folder, a failed one with its full path. The failure comes
  // from a folder that does not exist.
  const struct {
    FileDialogAnswer answer;
    QString message;
  } cases[] = {
      {FileDialogAnswer::chosenPaths({target}), loc::tr("הקולאז׳ נשמר בהצלחה: {0}", loc::isolatedPath("out.png"))},
      {FileDialogAnswer::cancelled(), loc::tr("הייצוא בוטל")},
      // A picture that cannot be written names the chosen file and why.
      {FileDialogAnswer::chosenPaths({dir_.filePath("missing/dir/out.png")}),
       loc::tr("שגיאה בייצוא הקולאז׳: {0}",
               loc::tr("לא ניתן לכתוב את {0}: {1}", loc::isolatedPath(dir_.filePath("missing/dir/out.png")),
                       loc::tr("התיקייה אינה קיימת")))},
  };
  for (const auto& c : cases) {
    dialogs_->save = c.answer;
    awaitDone(page->exportCollage());
    EXPECT_EQ(messageText(), c.message);
    // The progress must be gone after each outcome, whether it was deleted or only hidden.
    EXPECT_FALSE(page->findChild<QDialog*>("collageExportProgress") &&
                 page->findChild<QDialog*>("collageExportProgress")->isVisible());
  }
  // Read after all the cases, so this also shows that the cancelled and failed exports left the
  // saved picture alone.
  EXPECT_EQ(QImageReader(target).size(), QSize(1181, 1772));
}

// The save dialog opened over the export's progress takes the keyboard, so a
// typed name goes into it. Only a display server moves the keyboard between
// windows: the suite runs this test once more under one.
TEST_F(CollagePageTest, TheSaveDialogHasTheKeyboardWhenItOpens) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    GTEST_SKIP() << "every window shown is active without a display server";
  CollagePage* page = openPage();
  fill(1);
  dialogs_->realSaveDialog = true;
  // The task is kept and not awaited yet: it cannot finish while the dialog is open, and the
  // dialog must be examined in between. It is awaited after the reject.
  QCoro::Task<void> exporting = page->exportCollage();
  QFileDialog* dialog = nullptr;
  // A window of its own, over the progress.
  ASSERT_TRUE(testutil::waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* shown = qobject_cast<QFileDialog*>(w); shown && shown->isVisible()) dialog = shown;
    return dialog != nullptr;
  }, testutil::kRealWorkMs));
  // Becoming visible and becoming the active window are separate steps on a display server, so
  // activation is waited for as well.
  EXPECT_TRUE(testutil::waitUntil([&] { return QApplication::activeWindow() == dialog; }))
      << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
  // An active window is not enough for typing: the focused widget must also lie inside the dialog.
  QWidget* typing = QApplication::focusWidget();
  EXPECT_TRUE(typing && dialog->isAncestorOf(typing)) << (typing ? typing->metaObject()->className() : "nothing");
  // Rejecting ends the export as a cancel, which lets the waiting task finish before the test
  // does.
  dialog->reject();
  awaitDone(std::move(exporting));
  EXPECT_EQ(messageText(), loc::tr("הייצוא בוטל"));
}

TEST_F(CollagePageTest, ZoomRunsFrom2To6WithTheBarsButtons) {
  CollagePage* page = openPage();
  HomeAppBar* bar = page->appBar();
  // Clicks on a disabled button do nothing, so surplus presses are harmless once the end of the
  // range is reached.
  for (int i = 0; i < 3; ++i) bar->zoomInButton()->click();
  EXPECT_EQ(page->topZoom(), 6);
  // The canvas zoom is the bar's step divided by five: 6 gives 1.2 and 2 gives 0.4.
  EXPECT_DOUBLE_EQ(page->canvas()->zoom(), 1.2);
  EXPECT_FALSE(page->appBar()->zoomInButton()->isEnabled());
  EXPECT_TRUE(page->appBar()->zoomOutButton()->isEnabled());
  // Four presses lead from 6 down to 2; the other two must not go below it.
  for (int i = 0; i < 6; ++i) page->appBar()->zoomOutButton()->click();
  EXPECT_EQ(page->topZoom(), 2);
  EXPECT_DOUBLE_EQ(page->canvas()->zoom(), 0.4);
  EXPECT_FALSE(page->appBar()->zoomOutButton()->isEnabled());
  EXPECT_TRUE(page->appBar()->zoomInButton()->isEnabled());
}

TEST_F(CollagePageTest, LanguageChangeRetranslatesTheWorkspace) {
  CollagePage* page = openPage();
  fill(1);
  AppLocale::setEnglish(true);
  // The button is fetched again at each try, because the switch builds the workspace anew and an
  // old pointer could dangle.
  ASSERT_TRUE(testutil::waitUntil([&] { return page->exportButton() && page->exportButton()->text() == "Export collage"; }));
  EXPECT_TRUE(page->exportButton()->isEnabled());
  EXPECT_EQ(page->stripButton("addPhotos")->text(), "Add photos");
}

// The workspace is built anew on a language switch while a page lies over
// it: coming back, the panels lie at the body's right edge, as high as it.
TEST_F(CollagePageTest, PanelsKeepTheirEdgeAfterALanguageSwitch) {
  CollagePage* page = openPage(false, {1200, 800});
  page->settingsSidebar()->findChild<QPushButton*>("openEffectsButton")->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return page->effectsSidebar() && page->effectsSidebar()->isVisible(); }));
  // The covering page must be in place before the language changes, so that the workspace is
  // rebuilt while it is not shown. That is the case in which the panels could get a wrong size.
  window_->root->push(new QWidget());
  testutil::pump(50);
  AppLocale::setEnglish(true);
  testutil::pump(50);
  window_->root->pop();
  ASSERT_TRUE(testutil::waitUntil([&] { return page->exportButton() && page->exportButton()->text() == "Export collage"; }));
  testutil::pump(400);  // the panel's slide, for the screenshot
  testutil::saveScreenshot(root()->window(), QStringLiteral("collage_page_effects_after_switch"));
  QWidget* body = page->effectsSidebar()->parentWidget();
  EXPECT_TRUE(page->effectsSidebar()->isVisible());
  // Geometry is relative to the body: the left edge is the body's width less the panel's, the top
  // is 0 and the height is the body's. The picker is held to the same rule, though only the
  // effects panel was opened.
  EXPECT_EQ(page->effectsSidebar()->geometry(),
            QRect(body->width() - CollageEffectsSidebar::kWidth, 0, CollageEffectsSidebar::kWidth, body->height()));
  EXPECT_EQ(page->starredPicker()->geometry(),
            QRect(body->width() - CollageStarredPicker::kWidth, 0, CollageStarredPicker::kWidth, body->height()));
}

// The grid tip shows whole at the start-up window size, at first opening and
// when the collage is opened again: no line it shows is wider than the label.
TEST_F(CollagePageTest, GridTipLinesFitTheirLabel) {
  // The second round reuses the window and finds the project still open, so it covers reopening
  // and not just a second first opening.
  for (const char* opening : {"first", "again"}) {
    SCOPED_TRACE(opening);
    CollagePage* page = openPage(false, {1200, 800});
    testutil::pump(100);
    QLabel* tip = page->settingsSidebar()->gridHint();
    testutil::saveScreenshot(tip, QStringLiteral("collage_grid_tip_%1").arg(QLatin1String(opening)));
    EXPECT_TRUE(tip->text().remove(QLatin1Char('\n')).contains(QStringLiteral("כדי")));
    const QFontMetricsF metrics(tip->font());
    // The tip carries its own line breaks, so each line is measured separately in the label's
    // font.
    for (const QString& line : tip->text().split(QLatin1Char('\n')))
      EXPECT_LE(metrics.horizontalAdvance(line), tip->contentsRect().width()) << line.toStdString();
    // A visible region smaller than the label would mean that a parent or a sibling covers or
    // clips part of it.
    EXPECT_EQ(tip->visibleRegion().boundingRect(), tip->rect());
    page->appBar()->backButton()->click();
    testutil::pump(50);
  }
}

// The x of the leftmost and rightmost ink of `label` in its window.
std::pair<int, int> inkSpan(QWidget* label) {
  // The top left pixel is taken as the background, and each pixel of another colour counts as ink.
  // A label at x = 10 with ink from 5 to 60 gives {15, 70}. With no ink at all the left value ends
  // up greater than the right one.
  const QImage shot = label->grab().toImage();
  const QRgb background = shot.pixel(0, 0);
  int left = shot.width(), right = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) != background) left = std::min(left, x), right = std::max(right, x);
  const int origin = label->mapTo(label->window(), QPoint(0, 0)).x();
  return {origin + left, origin + right};
}

// A project named in one language keeps its name after a live switch to the
// other; the name and the line under it still start where the line starts.
TEST_F(CollagePageTest, StripTextsStartAtTheLineStartAfterALanguageSwitch) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "Hebrew to English" : "English to Hebrew");
    CollagePage* page = openPage(english);
    fill(1);
    // The project was named when the page opened, so its title stays in the old language while the
    // layout turns to the new direction.
    AppLocale::setEnglish(!english);
    ASSERT_TRUE(testutil::waitUntil([&] { return page->exportButton() && page->stripTitle(); }));
    testutil::pump(100);
    testutil::saveScreenshot(root()->window(), QStringLiteral("collage_page_switched_to_%1").arg(english ? "he" : "en"));
    const int width = root()->window()->width();
    for (QLabel* text : {page->stripTitle(), page->stripInfo()}) {
      const auto [left, right] = inkSpan(text);
      if (english)  // now right to left: the texts end at the strip's right edge
        EXPECT_GT(right, width - 40) << text->text().toStdString();
      else
        EXPECT_LT(left, 40) << text->text().toStdString();
    }
    // The window must go, or openPage would reuse it and ignore the other language. The project
    // must be closed too, or the next round would show the name made in this one.
    window_.reset();
    service().closeCurrentProject();
    AppLocale::setEnglish(false);
  }
}

// Each row of the ⋮ sheet starts at the edge its language reads from: in
// Hebrew the icon at the right edge and the label beside it, in English at the left.
TEST_F(CollagePageTest, OptionsSheetRowsStartAtTheLanguagesEdge) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Hebrew");
    CollagePage* page = openPage(english);
    page->showProjectOptions();
    for (const char* name : {"startOver", "saveProject", "exitCollage"}) {
      SCOPED_TRACE(name);
      QAbstractButton* row = shownChild<QAbstractButton>(name);
      ASSERT_TRUE(row);
      if (!english) testutil::saveScreenshot(row->window(), QStringLiteral("collage_options_sheet_he"));
      // The span covers the icon and the label together. The outer end must lie within 40 pixels
      // of the edge, and the inner end in the same half, so a label stranded on the far side is
      // caught.
      const auto [left, right] = inkSpan(row);
      const int width = row->window()->width();
      if (english) {
        EXPECT_LT(left, 40);
        EXPECT_LT(right, width / 2);
      } else {
        EXPECT_GT(right, width - 40);
        EXPECT_GT(left, width / 2);
      }
    }
    // The sheet is closed before its window is destroyed, and the new window of the next round
    // then starts in the other language.
    page->optionsSheet()->close();
    window_.reset();
    AppLocale::setEnglish(false);
  }
}

// The workspace and the setup view with a chosen template, in one language.
void CollagePageTest::screenshots(bool english) {
  CollagePage* page = openPage(english);
  // Three photos in a 2 × 2 show filled cells and an empty one in the same picture.
  fill(3);
  testutil::pump(100);
  const QString language = english ? "en" : "he";
  testutil::saveScreenshot(root()->window(), "collage_page_workspace_" + language);
  // The workspace picture has to be taken before this, since starting over drops the project.
  startOver(page);
  page->gridSelector()->select(1);
  testutil::pump(100);
  testutil::saveScreenshot(root()->window(), "collage_page_setup_" + language);
}

TEST_F(CollagePageTest, ScreenshotsHebrew) { screenshots(false); }

TEST_F(CollagePageTest, ScreenshotsEnglish) { screenshots(true); }

}  // namespace
