// A photo whose print copy or pre-render fails, through the host's real
// page-grid jobs and tilepress: its cell is drawn right or the photo is named
// and takes no cell, and the next print after the copy exists draws the photo.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <filesystem>
#include <memory>

#include "app/core/services/service_locator.h"
#include "app/features/printing/domain/print_page_geometry.h"
#include "tests/host_grid/grid_fixture.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/print_workflow/failing_sources.h"
#include "tests/print_workflow/workflow_fixture.h"

namespace {

using namespace flowtest;
using Fault = FailingSources::Fault;

class FailedCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(gridtest::realTilepress())) GTEST_SKIP() << "tilepress is not built";
    auto owned = std::make_unique<FailingSources>(PrintSourceProvider::Options{env.work() + "/sources", 4});
    sources = owned.get();
    ServiceLocator::registerSingleton<PrintSourceProvider>(std::move(owned));
    PrintingWorkflowOrchestrator::Dependencies deps;
    deps.gateway = PrintingChannelGateway(&host.appSide);
    PrintingWorkflowOrchestrator::Options options;
    options.pollInterval = std::chrono::milliseconds(10);
    options.stageDelay = std::chrono::milliseconds(0);
    flow = std::make_unique<PrintingWorkflowOrchestrator>(std::move(deps), options);
  }

  PreparedPrintJob prepare(const QList<ImageItem>& photos) {
    const Result<PreparedPrintJob> result = finish(flow->prepareForPrint(photos, {}, s), testutil::kRealWorkMs);
    if (result.isFailure()) {
      ADD_FAILURE() << result.error()->message.toStdString();
      return {};
    }
    return result.value();
  }

  // The middle of each cell's photo on a page of this layout.
  QList<QColor> cellColours(const QString& page) const {
    const PageGeometry g = PrintPageGeometry::compute(s.cols, s.rows, s.marginsMm(), s.dpi, *s.paper,
                                                      env.magnets->currentSize());
    QList<QColor> colours;
    for (int k = 0; k < s.rows * s.cols; ++k)
      colours << gridtest::pixelOf(page.toStdString(),
                                   g.marginLeftPx + (k % s.cols) * g.cellWidthPx + g.effectiveCellWidthPx / 2,
                                   g.marginTopPx + (k / s.cols) * g.cellHeightPx + g.effectiveCellHeightPx / 2);
    return colours;
  }

  QString photo(const QString& name, QColor colour) const {
    const QString path = QDir(env.dir.path()).filePath(name);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(colour);
    const bool written = name.endsWith(".heic") ? phototest::writeHeic(path, picture) : picture.save(path, nullptr, 95);
    EXPECT_TRUE(written) << name.toStdString();
    return path;
  }

  FlowEnv env;
  gridtest::GridChannel host;
  FailingSources* sources = nullptr;
  std::unique_ptr<PrintingWorkflowOrchestrator> flow;
  BackgroundPrintSettings s = settings(2, 2);
};

TEST_F(FailedCopies, APhotoIsDrawnRightOrNamedAndNoBlankCellIsCached) {
  const QString green = photo("green.jpg", Qt::green);
  struct Case {
    const char* name;
    Fault fault;
    bool drawnNow;  // a copy can still be made for this print
  };
  const Case cases[] = {
      {"copy ran out of time", Fault::CopyUnfinished, true},
      {"copy not kept", Fault::CopyPruned, true},
      {"no copy to be had", Fault::NoPicture, false},
      {"pre-render failed", Fault::PreRender, false},
  };
  int n = 0;
  for (const char* format : {"heic", "webp", "tiff", "jpg"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format) + ": " + c.name);
      // A photo of its own each time, so that nothing an earlier case made is reused.
      const QString red = photo(QStringLiteral("red_%1.%2").arg(++n).arg(QLatin1String(format)), Qt::red);
      ImageItem failing = photoItem("R", red, 1, QSizeF(300, 200));
      if (c.fault == Fault::PreRender) failing.imageScale = 1.5;  // a zoomed photo's cell is pre-rendered
      const QList<ImageItem> photos{failing, photoItem("G", green, 3, QSizeF(300, 200))};
      sources->photo = red;
      sources->fault = c.fault;

      const PreparedPrintJob job = prepare(photos);
      ASSERT_EQ(job.pagePaths.size(), 1);
      const QList<QColor> cells = cellColours(job.pagePaths[0]);
      if (c.drawnNow) {
        EXPECT_TRUE(gridtest::near(cells[0], Qt::red)) << cells[0].name().toStdString();
        EXPECT_TRUE(job.leftOut.isEmpty());
        for (int k = 1; k < 4; ++k) EXPECT_TRUE(gridtest::near(cells[k], Qt::green)) << k;
      } else {
        EXPECT_EQ(job.leftOut, QStringList{red}) << "the photo is named";
        // No cell of its own: the others move up, and the page ends after them.
        for (int k = 0; k < 3; ++k)
          EXPECT_TRUE(gridtest::near(cells[k], Qt::green)) << k << ": " << cells[k].name().toStdString();
        EXPECT_TRUE(gridtest::near(cells[3], Qt::white)) << "no fourth cell";
      }
      // Every page of these photos has three cells or four: none is blank.
      const QDir cache(env.work() + "/page_cache");
      for (const QString& page : cache.entryList({"*.jpg"}, QDir::Files))
        for (const QColor& cell : cellColours(cache.filePath(page)).mid(0, 3))
          EXPECT_FALSE(gridtest::near(cell, Qt::white)) << "a cached page with a blank cell";

      // Alone, it leaves nothing to print: a job without pages that names it.
      if (!c.drawnNow) {
        ImageItem alone = failing;
        alone.id = QStringLiteral("alone");
        const PreparedPrintJob none = prepare({alone});
        EXPECT_TRUE(none.pagePaths.isEmpty());
        EXPECT_EQ(none.leftOut, QStringList{red});
      }

      // The copy exists now: the next print draws the photo.
      sources->fault = Fault::None;
      const PreparedPrintJob next = prepare(photos);
      ASSERT_EQ(next.pagePaths.size(), 1);
      EXPECT_TRUE(gridtest::near(cellColours(next.pagePaths[0])[0], Qt::red));
      EXPECT_TRUE(next.leftOut.isEmpty());
    }
  }
}

}  // namespace
