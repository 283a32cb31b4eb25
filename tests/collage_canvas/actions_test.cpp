// Files dropped on the canvas and the photo replaced from the cell menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "app/core/localization/app_locale.h"
#include "app/core/services/service_locator.h"
#include "app/features/collage/presentation/collage_canvas.h"
#include "app/features/collage/presentation/collage_cell_actions.h"
#include "app/features/collage/services/collage_service.h"
#include "app/shared/dropped_files.h"
#include "app/shared/message_bar.h"
#include "tests/collage_canvas/canvas_test_support.h"

namespace {

using namespace canvastest;

// The paths travel as local file URLs, the form in which a file manager hands dropped files to a
// Qt widget. The caller owns the returned data and has to keep it alive while events point at it.
std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
  data->setUrls(urls);
  return data;
}

// Takes the point in canvas coordinates and turns it into widget coordinates through fromCanvas.
// Both events go out with sendEvent, so their handlers have run on return, but the placing itself
// may still be under way. The MIME data dies with this function, so work that goes on after the
// drop event can't read from it. Callers that expect photos wait for isDragOver to turn false.
void dragAndDrop(CollageCanvas& canvas, QPointF at, const QStringList& paths) {
  const auto data = filesData(paths);
  const QPointF local = canvas.fromCanvas(at);
  QDragEnterEvent enter(local.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&canvas, &enter);
  QDropEvent drop(local, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&canvas, &drop);
}

// With (1, 0) taken and the drop on (0, 1), the free cells in row order are (1, 1) and then,
// wrapping round, (0, 0). Three of the five pictures therefore land, and the last two find no
// cell.
TEST(CollageCanvasDrop, FillsTheTargetThenTheFreeCellsAfterItAndCountsWhatWasPlaced) {
  CanvasEnv env;
  env.place(1, 0, env.solid("taken", {300, 300}));
  CollageCanvas canvas(env.service());
  canvas.resize(416, 416);
  canvas.show();
  testutil::pump(0);

  QStringList files;
  for (int i = 1; i <= 5; ++i) files << env.solid(QStringLiteral("f%1").arg(i), {200, 100});
  // The temporary QFile creates an empty file and closes it again at the end of the statement.
  QFile(env.path("notes.txt")).open(QIODevice::WriteOnly);
  // Upper-case extensions count; a text file does not.
  QFile::rename(files[1], env.path("F2.PNG"));
  // The list still holds the path from before the rename, so it is brought in line; otherwise the
  // drop would name a file that no longer exists.
  files[1] = env.path("F2.PNG");
  // The point has x 297 and y 103, which is column 1 of row 0. The text file comes first to show
  // that a refused file doesn't use up the target cell.
  dragAndDrop(canvas, {297, 103}, QStringList{env.path("notes.txt")} + files);
  // The photos are read through pointers below, so the test must not go on before the drop has
  // finished.
  ASSERT_TRUE(testutil::waitUntil([&] { return !canvas.isDragOver(); }));

  const auto pathAt = [&](int r, int c) { return env.service().getPhotoAt(r, c)->imagePath; };
  EXPECT_EQ(pathAt(0, 1), files[0]);
  EXPECT_EQ(pathAt(1, 1), files[1]);
  EXPECT_EQ(pathAt(0, 0), files[2]);
  EXPECT_TRUE(pathAt(1, 0).endsWith("taken.png"));
  // One photo from the setup plus three placed.
  EXPECT_EQ(env.project().photoItems.size(), 4);
  // The text file is named, not dropped without a word.
  EXPECT_EQ(MessageBar::current(&canvas)->text(),
            QString::fromUtf8("התווספו 3 תמונות לקולאז׳ • ") + DroppedFiles::notTakenText({env.path("notes.txt")}));
  EXPECT_FALSE(canvas.hoverCell());
}

TEST(CollageCanvasDrop, AFileThatDoesNotReadAsAPictureChangesNothingAndIsReported) {
  CanvasEnv env;
  env.place(0, 1, env.solid("good", {300, 300}));
  const CollageProject before = env.project();
  CollageCanvas canvas(env.service());
  canvas.resize(416, 416);
  canvas.show();
  testutil::pump(0);
  // A picture's name, not a picture's bytes; a name that starts with digits
  // keeps its order in the Hebrew line.
  QFile broken(env.path("2024-06-01 party.jpg"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();

  dragAndDrop(canvas, {297, 103}, {env.path("2024-06-01 party.jpg")});
  ASSERT_TRUE(testutil::waitUntil([&] { return !canvas.isDragOver(); }));
  EXPECT_EQ(env.project().photoItems, before.photoItems);
  // The name sits between U+2068 and U+2069, the Unicode marks that isolate a run of text, so its
  // digits and Latin letters are laid out apart from the right-to-left sentence.
  const QString named = QString::fromUtf8("קבצים שלא נקראו כתמונה ולא נוספו: \u20682024-06-01 party.jpg\u2069");
  EXPECT_EQ(MessageBar::current(&canvas)->text(), named);

  // With good files beside it, the target takes the first good one and only the good ones count.
  const QString fresh = env.solid("fresh", {200, 100});
  const QString other = env.solid("other", {200, 100});
  // The unreadable file leads the list, yet the target still goes to the first readable one. That
  // cell already holds a photo, which is replaced, while the next file goes to the free cell (1,
  // 0); hence two photos at the end, not three.
  dragAndDrop(canvas, {297, 103}, {env.path("2024-06-01 party.jpg"), fresh, other});
  ASSERT_TRUE(testutil::waitUntil([&] { return !canvas.isDragOver(); }));
  EXPECT_EQ(env.service().getPhotoAt(0, 1)->imagePath, fresh);
  EXPECT_EQ(env.service().getPhotoAt(1, 0)->imagePath, other);
  EXPECT_EQ(env.project().photoItems.size(), 2);
  EXPECT_EQ(MessageBar::current(&canvas)->text(), QString::fromUtf8("התווספו 2 תמונות לקולאז׳ • ") + named);
}

TEST(CollageCanvasDrop, IgnoresDropsBeforeLayoutAndFilesOfOtherKinds) {
  CanvasEnv env;
  const QString photo = env.solid("p", {200, 100});
  {
    // This canvas is never resized or shown, so it has had no layout when the drop arrives.
    CollageCanvas hidden(env.service());
    dragAndDrop(hidden, {100, 100}, {photo});
    // Nothing is meant to happen, so there is no condition to wait for; the pump gives a late
    // placement the chance to show itself.
    testutil::pump(50);
    EXPECT_TRUE(env.project().photoItems.isEmpty());
  }
  CollageCanvas canvas(env.service());
  canvas.resize(416, 416);
  canvas.show();
  testutil::pump(0);
  QFile(env.path("doc.pdf")).open(QIODevice::WriteOnly);
  dragAndDrop(canvas, {100, 100}, {env.path("doc.pdf")});
  // Checked without waiting: a drop with no picture among its files must be settled within the
  // events themselves.
  EXPECT_FALSE(canvas.isDragOver());
  EXPECT_TRUE(env.project().photoItems.isEmpty());
  ASSERT_NE(MessageBar::current(&canvas), nullptr);
  EXPECT_EQ(MessageBar::current(&canvas)->text(), QString::fromUtf8("קבצים שאינם תמונות נתמכות, לא הועלו: \u2068doc.pdf\u2069"));
}

// A project with one photo at (0, 0) whose effects and framing differ from the defaults, so that a
// replacement which resets them shows up. The environment is declared first and so exists before
// the dialog is installed and the constructor body fills it.
struct ReplaceEnv {
  ReplaceEnv() {
    env.place(0, 0, env.solid("old", {400, 300}));
    const CollagePhotoItem photo = *env.service().getPhotoAt(0, 0);
    ImageEffectsModel effects = ImageEffectsModel().setEffect(EffectType::contrast, 0.4);
    env.service().updatePhotoEffects(0, 0, effects);
    // The copy starts from the item as it stands after the effects were set, so the contrast of
    // 0.4 stays beside the new rotation, offset and scale.
    env.service().updateProject(env.project().copyWith(
        {.photoItems = QList<CollagePhotoItem>{env.project().photoItems.front().copyWith(
             {.rotation = 12, .offset = QPointF(3, -4), .scale = 1.7})}}));
    // Taken last, so the snapshot holds the effects and the framing together.
    before = *env.service().getPhotoAt(0, 0);
  }
  void answer(const QStringList& paths) { dialog.next = FileDialogAnswer::chosenPaths(paths); }
  // Waits for the whole replacement, so it suits a dialog that answers at once; with the dialog
  // held it would not return.
  CollageCellActions::Replaced replace(CollageCell cell) {
    return await(CollageCellActions::replacePhoto(&env.service(), cell, nullptr));
  }
  CanvasEnv env;
  ScriptedOpenDialog& dialog = ScriptedOpenDialog::install();
  CollagePhotoItem before;
};

TEST(CollageCellActions, ReplaceKeepsIdFramingAndEffectsAndTakesTheNewSize) {
  ReplaceEnv r;
  const QString next = r.env.solid("new", {200, 500});
  r.answer({next});
  EXPECT_EQ(r.replace({0, 0}), CollageCellActions::Replaced::Replaced);
  EXPECT_EQ(r.dialog.seen.title, QString::fromUtf8("בחר תמונה"));
  const CollagePhotoItem after = *r.env.service().getPhotoAt(0, 0);
  // The expected item is the earlier one with just path and size exchanged, so a lost id, rotation
  // of 12 or scale of 1.7 fails the comparison.
  EXPECT_EQ(after, r.before.copyWith({.imagePath = next, .imageWidth = 200, .imageHeight = 500}));
}

// The dialog's file types are named in the interface's language.
TEST(CollageCellActions, TheReplaceDialogNamesItsFileTypesInTheInterfacesLanguage) {
  ReplaceEnv r;
  for (const bool english : {false, true}) {
    AppLocale::setEnglish(english);
    r.replace({0, 0});  // cancelled
    ASSERT_EQ(r.dialog.seen.nameFilters.size(), 1);
    const QString filter = r.dialog.seen.nameFilters[0];
    EXPECT_TRUE(filter.startsWith(english ? QStringLiteral("Images (*.") : QString::fromUtf8("תמונות (*.")))
        << filter.toStdString();
    EXPECT_TRUE(filter.contains(QStringLiteral("*.heic"))) << filter.toStdString();
  }
  // The language is set through a static call and outlives this test, so Hebrew is put back for
  // the tests that follow.
  AppLocale::setEnglish(false);
}

TEST(CollageCellActions, ReplacingWithAFileThatIsNoPictureChangesNothingAndSaysSo) {
  ReplaceEnv r;
  QFile(r.env.path("empty.png")).open(QIODevice::WriteOnly);
  QFile text(r.env.path("notes.jpg"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("a shopping list, not a picture");
  text.close();
  CollageCanvas canvas(r.env.service());
  canvas.resize(416, 416);
  canvas.show();
  testutil::pump(0);
  const CollageProject before = r.env.project();
  // The photo's cell and an empty one, through the cell menu's replace.
  for (const QPointF at : {QPointF(103, 103), QPointF(297, 297)}) {
    for (const QString& name : {QStringLiteral("empty.png"), QStringLiteral("notes.jpg")}) {
      SCOPED_TRACE(name.toStdString());
      // A marker text makes the new message recognisable. The same file name is refused in both
      // cells, so without it the wait could be satisfied by the message of an earlier round.
      MessageBar::show(&canvas, QStringLiteral("-"));
      r.answer({r.env.path(name)});
      const QPoint local = canvas.fromCanvas(at).toPoint();
      QContextMenuEvent event(QContextMenuEvent::Mouse, local, canvas.mapToGlobal(local));
      QApplication::sendEvent(&canvas, &event);
      auto* menu = canvas.findChild<QMenu*>(QStringLiteral("collageCellMenu"));
      ASSERT_NE(menu, nullptr);
      // The replace entry is expected to be the first in the menu.
      menu->actions().front()->trigger();
      menu->close();
      // Deferred deletions normally wait for the event loop. Carrying them out here keeps the
      // closed menu from being found by name in the next round.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ASSERT_TRUE(testutil::waitUntil([&] { return MessageBar::current(&canvas)->text() != QStringLiteral("-"); }));
      // The refusal names the file it did not take.
      const QString told = MessageBar::current(&canvas)->text();
      EXPECT_TRUE(told.startsWith(QString::fromUtf8("שגיאה בהחלפת התמונה: "))) << told.toStdString();
      EXPECT_TRUE(told.contains(name)) << told.toStdString();
      EXPECT_EQ(r.env.project().photoItems, before.photoItems);
    }
  }
}

TEST(CollageCellActions, ReplaceKeepsPhotosPlacedWhileTheDialogWasOpen) {
  ReplaceEnv r;
  const QString next = r.env.solid("new", {200, 500});
  r.answer({next});
  // The held dialog gives no answer, which leaves the replacement suspended while the test changes
  // the project.
  r.dialog.hold = true;

  std::optional<CollageCellActions::Replaced> result;
  // The lambda lives in a variable: its coroutine refers to its captures.
  auto run = [&]() -> QCoro::Task<void> {
    QCoro::Task<CollageCellActions::Replaced> replacing =
        CollageCellActions::replacePhoto(&r.env.service(), {0, 0}, nullptr);
    result = co_await replacing;
  };
  // A QCoro task starts running when it is called, so the dialog is already open when the next
  // line adds photos.
  QCoro::Task<void> started = run();
  const int filled =
      await(r.env.service().autoFillWithPhotos({r.env.solid("x", {10, 10}), r.env.solid("y", {10, 10})})).placed;
  EXPECT_EQ(filled, 2);
  r.dialog.hold = false;
  ASSERT_TRUE(testutil::waitUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, CollageCellActions::Replaced::Replaced);
  // The original photo plus the two added meanwhile. Writing back a project remembered from before
  // the dialog would leave one.
  EXPECT_EQ(r.env.project().photoItems.size(), 3);
  EXPECT_EQ(r.env.service().getPhotoAt(0, 0)->imagePath, next);
}

TEST(CollageCellActions, ReplaceOnAnEmptyCellAddsAndACancelChangesNothing) {
  ReplaceEnv r;
  const QString next = r.env.solid("new", {200, 500});
  r.answer({next});
  EXPECT_EQ(r.replace({1, 1}), CollageCellActions::Replaced::Added);
  EXPECT_EQ(r.env.service().getPhotoAt(1, 1)->imagePath, next);
  // The new photo starts at scale 1.0 and takes nothing from the 1.7 of the photo at (0, 0).
  EXPECT_DOUBLE_EQ(r.env.service().getPhotoAt(1, 1)->scale, 1.0);

  const CollageProject before = r.env.project();
  r.dialog.next = FileDialogAnswer::cancelled();
  EXPECT_EQ(r.replace({0, 0}), CollageCellActions::Replaced::Cancelled);
  // A dialog that can't be shown is told apart from one the user cancelled, though both leave the
  // project as it was.
  r.dialog.next = FileDialogAnswer::unavailable();
  EXPECT_EQ(r.replace({0, 0}), CollageCellActions::Replaced::Failed);
  EXPECT_EQ(r.env.project(), before);
}

}  // namespace
