#include "app/features/collage/services/collage_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>

#include "app/core/localization/app_locale.h"
#include "tests/collage_core/collage_test_support.h"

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
