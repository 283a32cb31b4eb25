#include "app/features/collage/services/collage_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/features/collage/presentation/collage_cell_actions.h"
#include "app/shared/file_name_list.h"
#include "app/shared/message_bar.h"
#include "tests/collage_core/collage_test_support.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/timed_file_hold.h"
#include "tests/support/window_thread_stats.h"

using collagetest::await;

namespace {

const MagnetSizeModel kSize{"size_7_5x10", "7.5x10", 7.5, 10, false};

// Every photo reads as 400 × 300 without touching the disk.
std::optional<QSize> fourByThree(const QString&) { return QSize(400, 300); }

QList<CollageCell> photoCells(const CollageService& service) {
  QList<CollageCell> cells;
  for (const CollagePhotoItem& item : service.currentProject()->photoItems) cells.append({item.row, item.col});
  return cells;
}

// A size reader that waits until the test lets it go.
struct HeldReads {
  QSemaphore gate;
  std::atomic<int> started = 0;
  CollageService::SizeReader reader() {
    return [this](const QString&) -> std::optional<QSize> {
      ++started;
      gate.acquire();
      return QSize(400, 300);
    };
  }
  ~HeldReads() { gate.release(100); }
};

}  // namespace

TEST(CollageService, AutoFillSkipsTakenAndCoveredCellsAndCountsWhatItPlaced) {
  CollageService service(fourByThree);
  service.createNewProject("c", kSize, 2, 2);
  ASSERT_TRUE(await(service.addPhotoToCell(0, 1, "/taken.jpg")));
  QSignalSpy changes(&service, &CollageService::changed);
  EXPECT_EQ(await(service.autoFillWithPhotos({"/1", "/2", "/3", "/4", "/5"})).placed, 3);
  EXPECT_EQ(photoCells(service), (QList<CollageCell>{{0, 1}, {0, 0}, {1, 0}, {1, 1}}));
  EXPECT_EQ(changes.count(), 3) << "one notification per placed photo";

  service.createNewProject("c", kSize, 2, 2);
  service.applyLayout(2, 2, std::nullopt, std::nullopt, {{0, 0, 2, 1}});
  EXPECT_EQ(await(service.autoFillWithPhotos({"/1", "/2", "/3", "/4"})).placed, 3);
  EXPECT_EQ(photoCells(service), (QList<CollageCell>{{0, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(await(service.autoFillWithPhotos({"/x"})).placed, 0) << "no free cell";
}

TEST(CollageService, AutoFillLeavesOutFilesThatDoNotReadAsPictures) {
  QTemporaryDir dir;
  CollageService service;  // the real header read
  service.createNewProject("c", kSize, 1, 2);
  const QString photo = collagetest::writeSolid(dir.path(), "p", QSize(30, 20), Qt::red);
  QFile text(dir.filePath("notes.jpg"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("a shopping list, not a picture");
  text.close();
  const CollageService::Filled filled =
      await(service.autoFillWithPhotos({dir.filePath("missing.jpg"), text.fileName(), photo}));
  EXPECT_EQ(filled.placed, 1);
  EXPECT_EQ(filled.unreadable, (QStringList{dir.filePath("missing.jpg"), text.fileName()}));
  EXPECT_EQ(service.getPhotoAt(0, 0)->imagePath, photo) << "the first cell waits for a picture";
  EXPECT_EQ(service.getPhotoAt(0, 0)->pixelSize(), QSizeF(30, 20));
  EXPECT_EQ(service.currentProject()->filledCells(), 1);
}

TEST(CollageService, AReadablePlacementLeavesTheCellAsItWasForAFileThatIsNoPicture) {
  QTemporaryDir dir;
  CollageService service;  // the real header read
  service.createNewProject("c", kSize, 1, 1);
  const QString photo = collagetest::writeSolid(dir.path(), "p", QSize(30, 20), Qt::red);
  EXPECT_EQ(await(service.addReadablePhotoToCell(0, 0, photo)), CollageService::Placing::Placed);
  const CollageProject before = *service.currentProject();
  QSignalSpy changes(&service, &CollageService::changed);
  EXPECT_EQ(await(service.addReadablePhotoToCell(0, 0, dir.filePath("missing.jpg"))),
            CollageService::Placing::Unreadable);
  EXPECT_EQ(*service.currentProject(), before);
  EXPECT_EQ(changes.count(), 0);
}

// Every route of the collage that reads or writes a file the operator chose
// asks it on a worker within the file limit: a file on a share that stopped
// answering is named as one that cannot be read (or, written, as a folder that
// does not answer), the rest goes on, and the window's thread asks the share
// nothing.
TEST(CollageService, AFileOnAShareThatStoppedAnsweringIsNamedAndHoldsNothing) {
  enum class Route { Add, Replace, ExportAPhoto, ExportTo };
  const char* names[] = {"add", "replace", "export a photo on the share", "export to the share"};
  for (const Route route : {Route::Add, Route::Replace, Route::ExportAPhoto, Route::ExportTo}) {
    SCOPED_TRACE(names[int(route)]);
    QTemporaryDir dir;
    const QString share = dir.filePath("share");
    ASSERT_TRUE(QDir().mkpath(share));
    const QString good = collagetest::writeSolid(dir.path(), "good", QSize(40, 30), Qt::red);
    const QString held = collagetest::writeSolid(share, "held", QSize(40, 30), Qt::blue);
    const QString chosen = route == Route::ExportTo ? share + "/out.png" : route == Route::Replace ? held
                                                                                                   : dir.filePath("out.png");
    collagetest::ScopedSaveDialog dialog(chosen);
    // Short, yet long enough for a photo's read on a busy machine.
    CollageService service({}, std::chrono::milliseconds(2000));
    service.createNewProject("c", kSize, 1, 2);
    ASSERT_TRUE(await(service.addPhotoToCell(0, 0, good)));
    if (route == Route::ExportAPhoto) {
      ASSERT_TRUE(await(service.addPhotoToCell(0, 1, held)));
    }
    const CollageProject before = *service.currentProject();

    testutil::TimedFileHold share_(QFile::encodeName(share + "/").toStdString());
    testutil::WindowThreadStats stats(QFile::encodeName(share + "/").toStdString());
    switch (route) {
      case Route::Add: {
        const CollageService::Filled filled = await(service.autoFillWithPhotos({held, good}));
        EXPECT_EQ(filled.placed, 1);
        EXPECT_EQ(filled.unreadable, QStringList{held});
        EXPECT_EQ(service.getPhotoAt(0, 1)->imagePath, good);
        break;
      }
      case Route::Replace:
        EXPECT_EQ(await(CollageCellActions::replacePhoto(&service, {0, 0}, nullptr)),
                  CollageCellActions::Replaced::NoAnswer);
        EXPECT_EQ(*service.currentProject(), before);
        break;
      case Route::ExportAPhoto: {
        const Result<CollageService::Exported> exported = await(service.exportToPng(200, 100));
        ASSERT_TRUE(exported.isSuccess()) << exported.error()->message.toStdString();
        EXPECT_EQ(exported.value().blank, QStringList{held});
        const QImage written(chosen);
        EXPECT_EQ(written.pixelColor(50, 50), QColor(Qt::red)) << "the other photo is drawn";
        break;
      }
      case Route::ExportTo: {
        const Result<CollageService::Exported> exported = await(service.exportToPng(200, 100));
        ASSERT_TRUE(exported.isFailure());
        EXPECT_EQ(exported.error()->code, "WRITE_ERROR");
        EXPECT_EQ(exported.error()->message,
                  loc::tr("לא ניתן לכתוב את {0}: {1}", loc::isolatedPath(chosen), loc::tr("התיקייה אינה עונה")));
        break;
      }
    }
    stats.stop();
    EXPECT_EQ(stats.count(), 0) << "the window's thread asked the share";
    EXPECT_FALSE(share_.expired());
  }
}

// A picture too large for any decode is named as too large, not as a file
// that does not read as a picture, and takes no cell.
TEST(CollageService, APictureTooLargeToDecodeIsNamedAsTooLarge) {
  QTemporaryDir dir;
  // More pixels than any decode takes, whatever its kind.
  const QString huge = dir.filePath("huge.png");
  ASSERT_TRUE(hostile::writeInflatingPng(huge, 16400, 16400));
  QFile text(dir.filePath("notes.jpg"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("a shopping list, not a picture");
  text.close();
  const QString good = collagetest::writeSolid(dir.path(), "good", QSize(40, 30), Qt::red);
  CollageService service;
  service.createNewProject("c", kSize, 1, 2);
  const CollageService::Filled filled = await(service.autoFillWithPhotos({huge, text.fileName(), good}));
  EXPECT_EQ(filled.placed, 1);
  EXPECT_EQ(filled.tooLarge, QStringList{huge});
  EXPECT_EQ(filled.unreadable, QStringList{text.fileName()});
  EXPECT_EQ(CollageCellActions::placedMessage("1", filled),
            QStringList({"1", loc::tr("קבצים שלא נקראו כתמונה ולא נוספו: {0}", fileNameList({text.fileName()})),
                         loc::tr("תמונות גדולות מדי ולא נוספו: {0}", fileNameList({huge}))})
                .join(QStringLiteral(" • ")));
  EXPECT_EQ(await(service.addReadablePhotoToCell(0, 1, huge)), CollageService::Placing::TooLarge);
}

// A replace with a file the collage cannot show names the file and why, as a
// drop names it, and changes nothing, in a cell with a photo and in an empty one.
TEST(CollageService, AReplaceWithAFileItCannotShowNamesTheFileAndWhy) {
  QTemporaryDir dir;
  const QString text = dir.filePath("notes.jpg");
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a shopping list, not a picture");
  }
  const QString damaged = dir.filePath("short.bmp");
  ASSERT_TRUE(hostile::writeShortOfPixels(damaged, hostile::kShortOfPixels[0]));
  const QString huge = dir.filePath("huge.png");
  ASSERT_TRUE(hostile::writeInflatingPng(huge, 16400, 16400));
  const QString good = collagetest::writeSolid(dir.path(), "good", QSize(40, 30), Qt::red);
  const struct {
    QString path;
    const char* why;
  } cases[] = {
      {text, "קבצים שלא נקראו כתמונה ולא נוספו: {0}"},
      {damaged, "קבצים פגומים, חלק מהתמונה חסר: {0}"},
      {huge, "תמונות גדולות מדי ולא נוספו: {0}"},
  };
  for (const auto& c : cases) {
    for (const CollageCell cell : {CollageCell{0, 0}, CollageCell{0, 1}}) {
      SCOPED_TRACE(testing::Message() << c.path.toStdString() << " into cell " << cell.col);
      collagetest::ScopedSaveDialog dialog(c.path);
      CollageService service;
      service.createNewProject("c", kSize, 1, 2);
      ASSERT_TRUE(await(service.addPhotoToCell(0, 0, good)));
      const CollageProject before = *service.currentProject();
      QWidget parent;
      EXPECT_EQ(await(CollageCellActions::replacePhoto(&service, cell, &parent)),
                CollageCellActions::Replaced::Refused);
      EXPECT_EQ(*service.currentProject(), before);
      ASSERT_NE(MessageBar::current(&parent), nullptr);
      EXPECT_EQ(MessageBar::current(&parent)->text(),
                loc::tr("שגיאה בהחלפת התמונה: {0}", loc::tr(c.why, fileNameList({c.path}))));
    }
  }
}

// A JPEG cut short reads its header and decodes with its lower part grey: no
// route that places a photo takes it, and each names it as it names a file it
// cannot show; the whole JPEG it was cut from is placed by the same route.
TEST(CollageService, EveryRouteRefusesAJpegCutShortAndTakesItWhole) {
  QTemporaryDir dir;
  const QString whole = dir.filePath("whole.jpg");
  ASSERT_TRUE(phototest::writeJpeg(whole, {.width = 640, .height = 480}));
  const QString cut = dir.filePath("cut.jpg");
  ASSERT_TRUE(QFile::copy(whole, cut));
  {
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
  }
  const QString good = collagetest::writeSolid(dir.path(), "good", QSize(40, 30), Qt::red);
  const QString damagedInReplace =
      loc::tr("שגיאה בהחלפת התמונה: {0}", loc::tr("קבצים פגומים, חלק מהתמונה חסר: {0}", fileNameList({cut})));
  const QString unreadableInSummary = loc::tr("קבצים שלא נקראו כתמונה ולא נוספו: {0}", fileNameList({cut}));
  enum class Route { Add, Replace, Drop, AutoFill };
  const struct {
    Route route;
    const char* name;
    QString told;
  } routes[] = {
      {Route::Add, "add into an empty cell", damagedInReplace},
      {Route::Replace, "replace a photo", damagedInReplace},
      {Route::Drop, "drop", unreadableInSummary},
      {Route::AutoFill, "auto-fill", unreadableInSummary},
  };
  for (const auto& r : routes) {
    for (const QString& path : {cut, whole}) {
      SCOPED_TRACE(testing::Message() << r.name << " with " << path.toStdString());
      collagetest::ScopedSaveDialog dialog(path);
      CollageService service;
      service.createNewProject("c", kSize, 1, 2);
      ASSERT_TRUE(await(service.addPhotoToCell(0, 0, good)));
      const CollageProject before = *service.currentProject();
      const CollageCell cell = r.route == Route::Replace ? CollageCell{0, 0} : CollageCell{0, 1};
      QWidget parent;
      QString told;
      switch (r.route) {
        case Route::Add:
        case Route::Replace: {
          const CollageCellActions::Replaced replaced = await(CollageCellActions::replacePhoto(&service, cell, &parent));
          if (MessageBar::current(&parent)) told = MessageBar::current(&parent)->text();
          EXPECT_EQ(replaced, path == whole ? (r.route == Route::Add ? CollageCellActions::Replaced::Added
                                                                     : CollageCellActions::Replaced::Replaced)
                                            : CollageCellActions::Replaced::Refused);
          break;
        }
        case Route::Drop:
          told = CollageCellActions::placedMessage("", await(CollageCellActions::placeAtDrop(&service, {path}, cell)));
          break;
        case Route::AutoFill:
          told = CollageCellActions::placedMessage("", await(service.autoFillWithPhotos({path})));
          break;
      }
      if (path == cut) {
        EXPECT_EQ(*service.currentProject(), before) << "nothing changed";
        EXPECT_EQ(told, r.told);
      } else {
        EXPECT_EQ(service.getPhotoAt(cell.row, cell.col)->imagePath, whole);
        EXPECT_EQ(service.getPhotoAt(cell.row, cell.col)->pixelSize(), QSizeF(640, 480));
      }
    }
  }
}

TEST(CollageService, APhotoReadWhileTheProjectGoesAwayIsNotPlaced) {
  for (bool startAnother : {false, true}) {
    SCOPED_TRACE(startAnother);
    HeldReads reads;
    CollageService service(reads.reader());
    service.createNewProject("first", kSize, 2, 2);
    std::optional<int> placed;
    const QStringList paths{"/1", "/2", "/3"};
    auto fill = [&]() -> QCoro::Task<void> {
      const CollageService::Filled filled = co_await service.autoFillWithPhotos(paths);
      placed = filled.placed;
    };
    auto running = fill();
    ASSERT_TRUE(testutil::waitUntil([&] { return reads.started == 1; }));

    service.closeCurrentProject();
    if (startAnother) service.createNewProject("second", kSize, 2, 2);
    reads.gate.release(3);
    ASSERT_TRUE(testutil::waitUntil([&] { return placed.has_value(); }));
    EXPECT_EQ(*placed, 0);
    EXPECT_EQ(reads.started, 1) << "the fill ended";
    if (startAnother)
      EXPECT_EQ(service.currentProject()->filledCells(), 0) << "the next collage stays empty";
    else
      EXPECT_FALSE(service.currentProject().has_value());
  }
}

TEST(CollageService, GridSizeAtTheSameSizeEvensTheGridAndAppliesTheCoverRule) {
  CollageService service(fourByThree);
  service.createNewProject("c", kSize, 2, 2);
  await(service.addPhotoToCell(0, 0, "/p.jpg"));
  CollageProject p = *service.currentProject();
  p.rowFractions = {0.8, 0.2};
  p.photoItems[0] = p.photoItems[0].copyWith({.offset = QPointF(90, 0), .scale = 0.4});
  service.updateProject(p);
  EXPECT_EQ(service.getPhotoAt(0, 0)->scale, 0.4) << "updateProject stores as given";

  service.setCanvasSize(QSizeF(220, 220));  // cells of 100 × 100
  service.setGridSize(2, 2);
  const CollageProject& now = *service.currentProject();
  EXPECT_EQ(now.rowFractions, CollageProject::equalFractions(2));
  EXPECT_DOUBLE_EQ(now.photoItems[0].scale, 1.02);
  EXPECT_DOUBLE_EQ(now.photoItems[0].offset.x(), 18);
}

TEST(CollageService, TransformsFollowTheCoverRuleOfTheDrawnCell) {
  CollageService service(fourByThree);
  service.createNewProject("c", kSize, 1, 2);
  await(service.autoFillWithPhotos({"/a", "/b"}));
  service.updatePhotoTransform(0, 0, {.offset = QPointF(500, 500), .scale = 0.1});
  EXPECT_EQ(service.getPhotoAt(0, 0)->scale, 0.1) << "before the first layout values are kept";
  EXPECT_EQ(service.getPhotoAt(0, 0)->offset, QPointF(500, 500));

  CollageProject p = *service.currentProject();
  p.spacing = 0;
  p.outerMargin = 0;
  service.updateProject(p);
  service.setCanvasSize(QSizeF(200, 100));  // two 100 × 100 cells
  service.updatePhotoTransform(0, 1, {.offset = QPointF(50, 50)});
  EXPECT_EQ(service.getPhotoAt(0, 1)->offset, QPointF(18, 1));

  // Merged 2 × 1 into 200 × 100: the photo fits 200 × 150 and may move 2 across, 26.5 down.
  service.applyLayout(1, 2, std::nullopt, std::nullopt, {{0, 0, 1, 2}});
  service.updatePhotoTransform(0, 0, {.offset = QPointF(50, 50), .rotation = 0, .scale = 0.5});
  EXPECT_DOUBLE_EQ(service.getPhotoAt(0, 0)->scale, 1.02);
  EXPECT_EQ(service.getPhotoAt(0, 0)->offset, QPointF(2, 26.5));

  // The cell being edited takes any offset; its scale still keeps the cover.
  service.setSelectedCell(0, 0);
  service.setEditingActive(true);
  service.updatePhotoTransform(0, 0, {.offset = QPointF(80, -70), .scale = 0.5});
  EXPECT_EQ(service.getPhotoAt(0, 0)->offset, QPointF(80, -70));
  EXPECT_DOUBLE_EQ(service.getPhotoAt(0, 0)->scale, 1.02);
}

TEST(CollageService, MagnetSizeKeepsEveryTransform) {
  CollageService service(fourByThree);
  service.createNewProject("c", kSize, 1, 1);
  await(service.addPhotoToCell(0, 0, "/a"));
  service.updatePhotoTransform(0, 0, {.offset = QPointF(40, 0), .rotation = 12, .scale = 1.5});
  const CollagePhotoItem before = *service.getPhotoAt(0, 0);
  service.setCanvasSize(QSizeF(100, 100));
  service.setMagnetSize(MagnetSizeModel{"w", "w", 20, 5, true});
  EXPECT_EQ(*service.getPhotoAt(0, 0), before);
}

TEST(CollageService, AMagnetSizeInTheNameFollowsTheNewSize) {
  const MagnetSizeModel larger{"size_10x15", "10x15", 10, 15, false};
  struct Case {
    QString name;
    QString renamed;
  } cases[] = {
      {"Collage - 7.5x10", "Collage - 10x15"},
      {QString::fromUtf8("ריבוע (2x2) - 7.5x10"), QString::fromUtf8("ריבוע (2x2) - 10x15")},
      {"My collage", "My collage"},          // a name without the size stays
      {"7.5x10 - mine", "7.5x10 - mine"},   // the size elsewhere in it stays
  };
  for (const Case& c : cases) {
    CollageService service(fourByThree);
    service.createNewProject(c.name, kSize, 1, 1);
    service.setMagnetSize(larger);
    EXPECT_EQ(service.currentProject()->name, c.renamed);
    EXPECT_EQ(service.currentProject()->size, larger);
  }
}

TEST(CollageService, CaptionsAndTheirSelection) {
  CollageService service;
  QSignalSpy changes(&service, &CollageService::changed);
  EXPECT_EQ(service.addTextItem("x"), "") << "no project";
  EXPECT_EQ(changes.count(), 0);

  service.createNewProject("c", kSize, 1, 1);
  const QString first = service.addTextItem("first");
  const QString second = service.addTextItem("second");
  EXPECT_EQ(service.selectedTextId(), second);
  EXPECT_EQ(service.selectedText()->text, "second");
  EXPECT_EQ(service.selectedText()->fontSizeFrac, 0.08);
  service.removeTextItem(first);
  EXPECT_EQ(service.selectedTextId(), second) << "another caption removed";
  service.removeTextItem(second);
  EXPECT_FALSE(service.selectedTextId().has_value());
  EXPECT_TRUE(service.currentProject()->textItems.isEmpty());
}

TEST(CollageService, TemplateDescriptionsMatchTheirGrids) {
  AppLocale::setEnglish(true);
  const CollageService english(fourByThree);
  AppLocale::setEnglish(false);
  const struct {
    int rows, cols;
    const char* description;  // in English; "" for none
  } expected[] = {
      {1, 1, ""},
      {2, 2, "Four photos in a square"},
      {2, 3, "Two rows of three"},
      {3, 2, "Three rows of two"},
      {1, 3, "Three photos side by side"},
      {3, 3, "Nine photos in a square"},
  };
  const QList<CollageGridTemplate>& templates = english.defaultTemplates();
  ASSERT_EQ(templates.size(), std::size(expected));
  for (qsizetype i = 0; i < templates.size(); ++i) {
    SCOPED_TRACE(templates[i].name.toStdString());
    EXPECT_EQ(std::pair(templates[i].rows, templates[i].cols), std::pair(expected[i].rows, expected[i].cols));
    EXPECT_EQ(templates[i].description.value_or(QString()), QString::fromUtf8(expected[i].description));
  }
}

TEST(CollageService, TemplatesAndEffects) {
  CollageService service(fourByThree);
  ASSERT_EQ(service.defaultTemplates().size(), 6);
  EXPECT_EQ(service.defaultTemplates()[3].rows, 3);
  EXPECT_EQ(service.defaultTemplates()[3].cols, 2);

  service.createNewProject("c", kSize, 1, 2);
  await(service.addPhotoToCell(0, 0, "/a"));
  const ImageEffectsModel grey = ImageEffectsModel().setEffect(EffectType::grayscale, 1);
  service.updatePhotoEffects(0, 0, grey);
  service.updatePhotoEffects(0, 1, grey);
  EXPECT_EQ(service.getPhotoEffectsOrDefault(0, 0), grey);
  EXPECT_FALSE(service.hasPhotoAt(0, 1)) << "an empty cell takes no effects";
  EXPECT_EQ(service.getPhotoEffectsOrDefault(0, 1), ImageEffectsModel());
}
