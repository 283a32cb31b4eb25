// A whole preparation through the host's real printing channel, its page-grid
// job table and the real tilepress child.
#include <gtest/gtest.h>

#include <QImageReader>
#include <filesystem>

#include "tests/host_grid/grid_fixture.h"
#include "tests/print_workflow/workflow_fixture.h"

namespace {

using namespace flowtest;

TEST(EndToEnd, TwelvePhotosBecomePageJpegsOfThePageSize) {
  if (!std::filesystem::exists(gridtest::realTilepress())) GTEST_SKIP() << "tilepress is not built";
  FlowEnv env;
  gridtest::GridChannel host;

  PrintingWorkflowOrchestrator::Dependencies deps;
  deps.gateway = PrintingChannelGateway(&host.appSide);
  PrintingWorkflowOrchestrator flow(std::move(deps));

  QList<ImageItem> photos;
  std::vector<QColor> colours;
  for (int i = 0; i < 12; ++i) {
    colours.push_back(QColor::fromHsv(i * 30, 220, 220));
    photos.append(photoItem(QString("P%1").arg(i), env.photo(QString("photo_%1.jpg").arg(i), colours.back(), 300, 200),
                            1, QSizeF(300, 200)));
  }
  BackgroundPrintSettings s = settings(3, 2);  // 6 cells a page: two pages
  s.dpi = 150;
  s.marginTopMm = s.marginRightMm = s.marginBottomMm = s.marginLeftMm = 0;

  const Result<PreparedPrintJob> result = finish(flow.prepareForPrint(photos, {}, s), testutil::kRealWorkMs);
  ASSERT_TRUE(result.isSuccess()) << result.error()->message.toStdString();
  const PreparedPrintJob& job = result.value();
  ASSERT_EQ(job.pagePaths.size(), 2);

  // A4 at 150 dpi, turned when the layout prints landscape.
  const QSize portrait(1240, 1754);
  const QSize expected = job.isLandscape ? portrait.transposed() : portrait;
  for (int p = 0; p < 2; ++p) {
    QImageReader reader(job.pagePaths[p]);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), expected) << p;
  }
  // The first cell of each page shows that page's first photo.
  for (int p = 0; p < 2; ++p) {
    const QColor centre = gridtest::pixelOf(job.pagePaths[p].toStdString(), expected.width() / 4, expected.height() / 6);
    EXPECT_TRUE(gridtest::near(centre, colours[static_cast<size_t>(p * 6)])) << p << " " << centre.name().toStdString();
  }
}

}  // namespace
