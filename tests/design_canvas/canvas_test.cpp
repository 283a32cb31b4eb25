// The design canvas component: fitting, presses and drags, the hit test, the
// text edit, drops, input suppression and the loading of pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "app/core/localization/app_locale.h"
#include "app/core/services/file_work_service.h"
#include "app/features/frame_designer/presentation/element_asset_mime.h"
#include "app/shared/app_dialog.h"
#include "tests/design_canvas/canvas_test_support.h"
#include "tests/support/held_file_reads.h"
#include "tests/support/test_util.h"

using namespace canvastest;

namespace {

// The fit test's numbers rest on this template being 1875 wide and 2500 high, so they change with
// the first default template.
const FrameTemplate kPortrait = FrameTemplate::getDefaultTemplates().at(0);

// Returns the open dialog, or null when none is visible. Null is also how the tests read that no
// edit is open.
AppDialog* textEditDialog(DesignCanvas* canvas) {
  // A closed dialog may wait for its deletion a little longer.
  for (auto* dialog : canvas->findChildren<AppDialog*>(QStringLiteral("textEditDialog"))) {
    if (dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// Presses the named button of the open text edit and waits until the dialog is gone. An empty
// string in `text` still replaces the field's content; only nullopt leaves it as it opened. The
// assertions leave this helper alone, so the calling test goes on after a failure here.
void finishTextEdit(DesignCanvas* canvas, const QString& button, std::optional<QString> text = std::nullopt) {
  AppDialog* dialog = textEditDialog(canvas);
  ASSERT_NE(dialog, nullptr);
  if (text) dialog->findChild<QPlainTextEdit*>(QStringLiteral("textEditField"))->setPlainText(*text);
  dialog->findChild<QPushButton*>(button)->click();
  // The next tap may look for a dialog at once and must not find this one still showing.
  ASSERT_TRUE(testutil::waitUntil([&] { return !textEditDialog(canvas); }));
  testutil::pump(1);
}

TEST(DesignCanvasFitTest, FitsAndCentresAndRefitsAfterAOnePixelResize) {
  Bench bench(kPortrait);
  // The view starts at zoom 1, so another value is the sign that the fit has run.
  ASSERT_TRUE(testutil::waitUntil([&] { return bench.service.canvasZoom() != 1; }));
  // 600 / 2500 limits: 0.24 x 0.85.
  EXPECT_NEAR(bench.service.canvasZoom(), 0.204, 1e-9);
  // The template is 382.5 pixels wide at this zoom, which leaves 208.75 on each side. Its height
  // is 510, which leaves the 45 above and below checked next.
  EXPECT_NEAR(bench.service.canvasOffset().x(), (800 - 1875 * 0.204) / 2, 1e-9);
  EXPECT_NEAR(bench.service.canvasOffset().y(), 45, 1e-9);

  bench.service.setCanvasZoom(2);  // the operator's own view is dropped by the refit
  // The height still limits the fit, so the zoom comes back to 0.204 and only the horizontal
  // offset changes, by half a pixel.
  bench.canvas->resize(801, 600);
  ASSERT_TRUE(testutil::waitUntil([&] { return bench.service.canvasZoom() != 2; }));
  EXPECT_NEAR(bench.service.canvasZoom(), 0.204, 1e-9);
  EXPECT_NEAR(bench.service.canvasOffset().x(), (801 - 1875 * 0.204) / 2, 1e-9);
}

TEST(DesignCanvasFitTest, NoFitForATemplateWithoutArea) {
  Bench bench(plainTemplate("flat", {0, 500}));
  // Nothing announces a fit that is not made, so the test can only give it time to happen before
  // looking.
  testutil::pump(20);
  EXPECT_EQ(bench.service.canvasZoom(), 1);
  EXPECT_EQ(bench.service.canvasOffset(), QPointF(0, 0));
}

class DesignCanvasTest : public ::testing::Test {
 protected:
  // A 1000 x 1000 template at zoom 0.5 from the canvas's corner: template
  // point p is canvas point p / 2.
  Bench bench{plainTemplate("plain", {1000, 1000})};
  // The fit after showing the canvas would overwrite a view set too early, so settle waits for it.
  // This template fits at 600 / 1000 x 0.85 = 0.51, which differs from the starting zoom of 1, as
  // that wait requires.
  void SetUp() override { bench.settle(0.5, {0, 0}); }
  std::optional<QString> selected() const { return bench.service.selectedElementId(); }
};

TEST_F(DesignCanvasTest, SecondPressOnATextWithin350msOpensTheTextEdit) {
  const QStringList ids =
      bench.setElements({text("t", {100, 100}, "Hi", {400, 200}),
                         DesignerElement::imageElement("p", "/none.png", {600, 600}, {200, 200}, 1)});
  // Canvas point (100, 100) is template point (200, 200), inside the text's box. Point (350, 350)
  // is (700, 700), the middle of the picture. The two text cases sit on either side of the limit,
  // which itself no longer counts as a second press.
  const struct {
    const char* what;
    QPointF at;
    qint64 gap;
    bool opens;
  } cases[] = {
      {"text, 349 ms", {100, 100}, 349, true},
      {"text, 350 ms", {100, 100}, 350, false},
      {"picture, 10 ms", {350, 350}, 10, false},
  };
  for (const auto& c : cases) {
    // The clock stands still between cases, so without this tap the last press of one case could
    // pair with the first press of the next. Template point (10, 10) lies outside both elements.
    bench.tap({5, 5});  // on nothing: forgets the last tap
    bench.tap(c.at);
    // Time passes only here, which makes the one millisecond between the first two cases exact.
    bench.clock->advance(c.gap);
    bench.tap(c.at);
    EXPECT_EQ(textEditDialog(bench.canvas.get()) != nullptr, c.opens) << c.what;
    // A press selects what it hits, whether or not it also opens the edit.
    EXPECT_EQ(selected(), c.at == QPointF(100, 100) ? ids[0] : ids[1]) << c.what;
    if (c.opens) finishTextEdit(bench.canvas.get(), "textEditCancel");
  }
  EXPECT_EQ(bench.element(ids[0]).text, "Hi") << "a cancelled edit changes nothing";
}

TEST_F(DesignCanvasTest, SavingTheTextEditSetsTheTextAlsoWhenEmpty) {
  const QString id = bench.setElements({text("t", {100, 100}, "Hello", {400, 200})}).first();
  // The first round saves two lines of Hebrew, the second clears them, so the empty text has
  // something to replace.
  for (const QString& words : {QStringLiteral("שלום\nעולם"), QString()}) {
    bench.tap({100, 100});
    bench.clock->advance(100);
    bench.tap({100, 100});
    finishTextEdit(bench.canvas.get(), "textEditSave", words);
    EXPECT_EQ(bench.element(id).text, words);
    // Moves past the 350 ms window, so the next round's first tap cannot count as the second press
    // of this one.
    bench.clock->advance(1000);
  }
}

TEST_F(DesignCanvasTest, DragMovesByThePointerDistanceOverTheZoom) {
  const QString id = bench.setElements({shape("s", {100, 100, 200, 200}, kRed)}).first();
  // Template point (120, 120), inside the shape but not at its corner: the drag must keep the
  // distance between pointer and corner.
  bench.press({60, 60});
  EXPECT_EQ(selected(), id);
  bench.move({70, 60});
  // Ten canvas pixels at zoom 0.5 are 20 template pixels.
  EXPECT_EQ(bench.element(id).position, QPointF(120, 100));
  bench.move({40, 600});  // no limit: also far off the template
  // Counted from the press, the pointer went -20 and +540 canvas pixels, or -40 and +1080 in the
  // template, added to the start at (100, 100).
  EXPECT_EQ(bench.element(id).position, QPointF(60, 1180));
  bench.release({40, 600});
  // This event still reports the left button as held, so it is the release before it that must
  // have ended the drag.
  bench.move({90, 90});
  EXPECT_EQ(bench.element(id).position, QPointF(60, 1180)) << "released: no drag";
}

TEST_F(DesignCanvasTest, ReleaseOfAnotherButtonKeepsTheDrag) {
  const QString id = bench.setElements({shape("s", {100, 100, 200, 200}, kRed)}).first();
  bench.press({60, 60});
  // The second button goes down over the dragged shape too, so neither its press nor its release
  // may end or restart the drag.
  bench.press({60, 60}, Qt::RightButton);
  bench.release({60, 60}, Qt::RightButton);
  // The 20 canvas pixels since the left press give 40 template pixels, from 100 to 140.
  bench.move({80, 60});
  EXPECT_EQ(bench.element(id).position, QPointF(140, 100));
}

TEST_F(DesignCanvasTest, HitTestTakesTheHighestZIndexAndRotationOnlyOfStoredBoxes) {
  // The stored box spans 400 to 600 across and 480 to 520 down. Turned about its centre it spans
  // 480 to 520 across and 400 to 600 down, so (500, 420) is a hit and (420, 500) is not.
  DesignerElement turned = shape("turned", {400, 480, 200, 40}, kBlue, 1);
  turned.rotation = M_PI / 2;  // upright through (500, 500)
  // With no stored size the box is measured from the words. The quarter turn is set to show that
  // the hit test leaves it out for such a box.
  DesignerElement words = text("words", {100, 700}, "Hello", {0, 0});
  words.rotation = M_PI / 2;
  const QStringList ids = bench.setElements(
      {shape("high", {0, 0, 300, 300}, kRed, 7), shape("low", {100, 100, 300, 300}, kGreen, 2), turned, words});
  DesignCanvas* c = bench.canvas.get();
  // The hit test takes template points, while tap takes canvas pixels. This one lies in both
  // shapes, and the winner is listed first, so the order of the list does not decide.
  EXPECT_EQ(c->getElementAtPoint({200, 200})->id, ids[0]) << "overlap: higher zIndex";
  EXPECT_EQ(c->getElementAtPoint({350, 350})->id, ids[1]);
  EXPECT_EQ(c->getElementAtPoint({500, 420})->id, ids[2]) << "inside the turned box";
  EXPECT_FALSE(c->getElementAtPoint({420, 500})) << "inside the box before turning only";
  EXPECT_EQ(c->getElementAtPoint({105, 705})->id, ids[3]) << "automatic box: unrotated";
  EXPECT_FALSE(c->getElementAtPoint({95, 705}));
  bench.tap({100, 100});
  EXPECT_EQ(selected(), ids[0]);
  // At zoom 0.5 this is template point (1998, 1998), beyond the template and every element.
  bench.tap({999, 999});
  EXPECT_EQ(selected(), std::nullopt) << "a press on nothing deselects";
}

TEST_F(DesignCanvasTest, InputIsSuppressedForOneTurnAfterATemplateChange) {
  const QString id = bench.setElements({shape("s", {100, 100, 200, 200}, kRed)}).first();
  // The service notifies the canvas within this call, so the suppression can be checked on the
  // next line without running the event loop.
  bench.service.changeTemplate(plainTemplate("other", {1000, 1000}));
  EXPECT_TRUE(bench.canvas->isInputSuppressed());
  bench.tap({100, 100});
  // setElements left nothing selected, so a selection here could only come from the tap.
  EXPECT_EQ(selected(), std::nullopt);
  testutil::pump(1);
  // Sets the view again, so that the tap lands on template point (200, 200) inside the shape
  // whatever the template change did to zoom and offset.
  bench.service.setCanvasZoom(0.5);
  bench.service.setCanvasOffset({0, 0});
  bench.tap({100, 100});
  EXPECT_EQ(selected(), id);
}

TEST_F(DesignCanvasTest, DropPutsTheElementCornerAtTheDragImageCorner) {
  // An offset other than zero shows whether the drop takes it into account.
  bench.service.setCanvasOffset({10, 20});
  const ElementAsset heart{"custom_1", "Heart", "/d/heart.svg", ElementCategoryType::wedding, {}, {80, 60}, {"custom"}};
  // The point sent with the asset is where the pointer holds the drag image, measured from its
  // corner. The events below only point to this data, so it must outlive them.
  std::unique_ptr<QMimeData> data(ElementAssetMime::encode({heart, QPointF(30, 20)}));
  QDragEnterEvent enter(QPoint(130, 120), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bench.canvas.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(130, 120), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bench.canvas.get(), &drop);
  ASSERT_TRUE(bench.dropped);
  EXPECT_EQ(bench.dropped->first, heart);
  EXPECT_EQ(bench.dropped->second, QPointF(180, 160));  // (130 - 30 - 10, 120 - 20 - 20) / 0.5

  // Plain text carries no encoded asset, so its drop must report nothing even though the text
  // names one.
  QMimeData other;
  other.setText("heart");
  // Clears the first drop, which would otherwise look like a result of the second.
  bench.dropped.reset();
  QDropEvent foreign(QPointF(130, 120), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bench.canvas.get(), &foreign);
  EXPECT_FALSE(bench.dropped);
}

TEST_F(DesignCanvasTest, TextKeepsItsOwnOrderInEitherLanguage) {
  // One text a row, letters 60 canvas pixels high.
  QList<DesignerElement> texts;
  for (const ExclaimedText& t : exclaimedTexts())
    texts << text(QString::number(texts.size()), {50, 100 + 400.0 * texts.size()}, t.words, {0, 0}, 120);
  bench.setElements(texts);
  bench.service.selectElement(std::nullopt);
  // The locale belongs to the whole process, so both settings are made explicitly here and the
  // test ends by turning English off again.
  AppLocale::setEnglish(false);
  const QImage hebrew = bench.canvas->grab().toImage();
  AppLocale::setEnglish(true);
  const QImage english = bench.canvas->grab().toImage();
  AppLocale::setEnglish(false);
  // Where each "!" stands is checked on the exported picture, drawn by the same painter.
  EXPECT_TRUE(hebrew == english);
}

TEST_F(DesignCanvasTest, MissingOrDamagedElementFilesDrawNothingAndStopNothing) {
  const QString bad = writeFile(bench.dir.filePath("bad.svg"), "<svg");
  // The loads start with the elements, so the spy must be listening before they are set.
  QSignalSpy loaded(bench.canvas.get(), &DesignCanvas::picturesChanged);
  bench.setElements({DesignerElement::imageElement("p", bench.dir.filePath("none.png"), {0, 0}, {400, 400}, 0),
                     DesignerElement::svgElement("v", {0, 0}, {400, 400}, bad, 1),
                     shape("s", {100, 100, 100, 100}, kGreen, 2)});
  // A load that fails is announced as well: one signal for the missing picture and one for the
  // damaged drawing.
  ASSERT_TRUE(testutil::waitUntil([&] { return loaded.count() >= 2; }));
  const QImage shown = bench.canvas->grab().toImage();
  // Canvas point (75, 75) is (150, 150) in the shape on top. Point (25, 25) is (50, 50), inside
  // both broken elements but outside the shape, where only the background may show.
  EXPECT_TRUE(near(shown.pixel(75, 75), kGreen));
  EXPECT_TRUE(near(shown.pixel(25, 25), kWhite));
}

TEST_F(DesignCanvasTest, ElementPicturesLoadOncePerPathAndLeaveWithTheirElements) {
  const QString photo = writePng(bench.dir.filePath("photo.png"), {40, 20}, kBlue);
  QSignalSpy loaded(bench.canvas.get(), &DesignCanvas::picturesChanged);
  const QStringList ids = bench.setElements({DesignerElement::imageElement("a", photo, {0, 0}, {400, 200}, 0),
                                             DesignerElement::imageElement("b", photo, {0, 400}, {400, 200}, 1)});
  ASSERT_TRUE(testutil::waitUntil([&] { return bench.canvas->pictures().pictures.size() == 1; }));
  // A second load of the same path would arrive late, so it gets time to show up in the count.
  testutil::pump(20);
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_TRUE(near(bench.canvas->grab().toImage().pixel(100, 250), kBlue)) << "both drawn from the one picture";

  // The picture is shared by path: it stays while the other element still uses it, and goes as
  // soon as the last one is deleted.
  bench.service.deleteElement(ids[0]);
  EXPECT_EQ(bench.canvas->pictures().pictures.size(), 1);
  bench.service.deleteElement(ids[1]);
  EXPECT_TRUE(bench.canvas->pictures().pictures.isEmpty());
}

TEST(DesignCanvasTemplatePictureTest, DecodedOncePerPathAndKeptAfterAFailedLoad) {
  QTemporaryDir dir;
  auto custom = [&](const QString& id, const QString& path) {
    FrameTemplate t = plainTemplate(id, {100, 100});
    t.customImagePath = path;
    return t;
  };
  const QString good = writePng(dir.filePath("gold.png"), {20, 20}, kRed);
  Bench bench(custom("a", good));
  QSignalSpy loaded(bench.canvas.get(), &DesignCanvas::picturesChanged);
  ASSERT_TRUE(testutil::waitUntil([&] { return !bench.canvas->pictures().templateImage.isNull(); }));
  // Copies of an image share this key and a new decode gets a new one, so an equal key proves that
  // the same picture was kept.
  const qint64 key = bench.canvas->pictures().templateImage.cacheKey();

  bench.service.changeTemplate(custom("b", good));
  testutil::pump(50);
  EXPECT_EQ(bench.canvas->pictures().templateImage.cacheKey(), key) << "same path: not decoded again";
  // Counted before the broken file is requested, so the wait below ends with that load's own
  // signal.
  const int loads = loaded.count();

  bench.service.changeTemplate(custom("c", writeFile(dir.filePath("broken.png"), "not a png")));
  ASSERT_TRUE(testutil::waitUntil([&] { return loaded.count() > loads; }));
  EXPECT_EQ(bench.canvas->pictures().templateImage.cacheKey(), key) << "a failed load keeps the picture";

  bench.service.changeTemplate(plainTemplate("none", {100, 100}));
  EXPECT_TRUE(bench.canvas->pictures().templateImage.isNull()) << "no picture path: none painted";
}

// The template picture and an element's picture are decoded at the size the
// canvas shows them, not whole, and again larger once the operator zooms in;
// each keeps its file's size for the layout.
TEST(DesignCanvasTemplatePictureTest, PicturesAreDecodedAtTheSizeShown) {
  QTemporaryDir dir;
  const QString big = writePng(dir.filePath("big.png"), {2000, 2000}, kRed);
  FrameTemplate frame = plainTemplate("big", {2000, 2000});
  frame.customImagePath = big;
  Bench bench(frame);
  ASSERT_TRUE(testutil::waitUntil([&] { return bench.service.canvasZoom() != 1; }));
  // 600 / 2000 x 0.85: shown at 510 pixels a side.
  ASSERT_NEAR(bench.service.canvasZoom(), 0.255, 1e-9);
  bench.setElements({DesignerElement::imageElement("p", big, {0, 0}, {400, 400}, 0)});
  const double dpr = bench.canvas->devicePixelRatioF();
  // The element's picture is found by its path; a null image means that it has not arrived yet.
  const auto held = [&] { return bench.canvas->pictures().pictures.value(big); };
  ASSERT_TRUE(testutil::waitUntil([&] { return !bench.canvas->pictures().templateImage.isNull() && !held().isNull(); }));
  // The decode may exceed the shown size by a quarter. At a pixel ratio of 1 that allows 638
  // pixels for the template, and 128 for the element, whose 400 template pixels are shown as 102.
  EXPECT_LE(bench.canvas->pictures().templateImage.width(), std::ceil(510 * dpr * 1.25));
  EXPECT_LE(held().width(), std::ceil(102 * dpr * 1.25));
  // The decoded image has fewer pixels but still reports the file's size in device-independent
  // units, which is what the layout reads.
  EXPECT_EQ(bench.canvas->pictures().templateImage.deviceIndependentSize(), QSizeF(2000, 2000));
  EXPECT_EQ(held().deviceIndependentSize(), QSizeF(2000, 2000));

  bench.service.setCanvasZoom(1);
  // At zoom 1 the template needs all of its file's 2000 pixels and the element 400 times the pixel
  // ratio, never more than the file holds. The larger decodes arrive later, so the test waits for
  // them.
  ASSERT_TRUE(testutil::waitUntil([&] {
    return bench.canvas->pictures().templateImage.width() == 2000 && held().width() >= std::min(2000.0, 400 * dpr);
  }));
  EXPECT_LE(held().width(), std::ceil(400 * dpr * 1.25));
}

// Whether this process has `path` open.
bool holdsOpen(const std::string& path) {
  std::error_code error;
  // Linux lists each open descriptor here as a link to its file. A link that cannot be read gives
  // an empty path, which matches no picture.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error))
    if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
  return false;
}

// Qt's end routines are plain functions that can capture nothing, so the path and the hold are
// kept in globals.
std::string gHeldPicture;
// Never deleted: an end routine still uses it after the task has returned.
testutil::HeldFileReads* gHold = nullptr;

// A canvas goes while its template picture is read, and the application ends
// at once. The read waits at the picture's header until the application's end
// has begun (with "waits", long enough to count as waiting on its file, as on
// a share that stopped answering and answers again); exits 0 only when the
// decode had ended before the end went on.
const testutil::ChildTask kCanvasGoesWhileItsPictureLoads("canvas-goes-while-its-picture-loads",
                                                          [](const testutil::ChildArgs& args) {
  gHeldPicture = args.at(0);
  const bool waitsOnItsFile = args.at(1) == "waits";
  // Registered first, called last of the application's end routines.
  qAddPostRoutine([] { std::_Exit(holdsOpen(gHeldPicture) ? 3 : 0); });
  // The hold must stand before the bench exists, because the canvas begins to read its template
  // picture on its own.
  gHold = new testutil::HeldFileReads(gHeldPicture, 16);
  {
    FrameTemplate frame = plainTemplate("held", {1500, 1500});
    frame.customImagePath = QString::fromStdString(gHeldPicture);
    Bench bench(frame);
    // The canvas may go only once the read is under way. Exit code 2 means it never began, 4 that
    // it never counted as waiting on its file, and 3, from the routine above, that the file was
    // still open at the end.
    if (!testutil::waitUntil([] { return gHold->waiting() > 0; })) return 2;
    if (waitsOnItsFile && !testutil::waitUntil([] { return FileWorkService::instance().sparesOut() > 0; })) return 4;
  }
  // Called first: the read goes on as the application ends.
  qAddPostRoutine([] { gHold->release(); });
  // The code that counts on this path comes from the routine registered first, which ends the
  // process before this value is used.
  return 0;
});

// The canvas's reads are never waited for when it goes, but the application's
// end waits for them: they run Qt's picture readers, which that end takes down.
TEST(DesignCanvasTemplatePictureTest, TheApplicationsEndWaitsForTheLoadOfACanvasThatWent) {
  QTemporaryDir dir;
  // The folder belongs to this process and stays until every child has run; the children only
  // receive the path.
  const QString picture = writePng(dir.filePath("held.png"), {1500, 1500}, kRed, kBlue);
  // A few times: without the wait, the read let go may rarely have closed the file before the look.
  for (const std::string read : {"reads", "waits"})
    for (int run = 0; run < 3; ++run)
      EXPECT_EQ(testutil::runChild("canvas-goes-while-its-picture-loads", {picture.toStdString(), read}), 0)
          << read << " " << run;
}

TEST(DesignCanvasTemplatePictureTest, ALatePictureOfATemplateLeftBehindIsDropped) {
  QTemporaryDir dir;
  auto custom = [&](const QString& id, const QString& path) {
    FrameTemplate t = plainTemplate(id, {100, 100});
    t.customImagePath = path;
    return t;
  };
  // The large picture takes longer to decode than the small one asked for after it.
  const QString slow = writePng(dir.filePath("slow.png"), {1500, 1500}, kRed);
  const QString quick = writePng(dir.filePath("quick.png"), {10, 10}, kBlue);
  Bench bench(custom("slow", slow));
  QSignalSpy loaded(bench.canvas.get(), &DesignCanvas::picturesChanged);
  // Asked for without running the event loop in between, so the first picture can only come back
  // after its template has been left.
  bench.service.changeTemplate(custom("quick", quick));
  // The dropped picture is announced too. Checking after one signal could miss the slow picture
  // replacing the quick one.
  ASSERT_TRUE(testutil::waitUntil([&] { return loaded.count() == 2; }));  // both decodes are back
  EXPECT_EQ(bench.canvas->pictures().templateImage.size(), QSize(10, 10));
}

}  // namespace
