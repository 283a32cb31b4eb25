// The cost of one refresh of the home screen's title bar, control bar, status
// bar and print panel, as every rebuild of the home screen asks for it (an
// import's progress, a scroll's cells, a copy count): the same values again,
// and one changed value. The home screen makes its frame chips anew for each
// refresh, and so does this bench. The status bar's values are made
// beforehand: counting the photos is the home screen's work, not the bar's.
// Each case runs kRounds times with the event loop turning between them;
// prints the median and the 90th percentile in microseconds.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/core/services/image_manager.h"
#include "app/features/home/presentation/frame_type_chip.h"
#include "app/features/home/presentation/home_control_bar.h"
#include "app/features/home/presentation/home_status_bar.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/home_app_bar.h"
#include "tests/print_panel/panel_rig.h"

namespace {

constexpr int kRounds = 300;
constexpr int kPhotos = 500;
constexpr int kPapers = 40;  // as many as a photo printer's driver lists

QList<QWidget*> frameChips() {
  QList<QWidget*> chips;
  for (FrameType type : {FrameType::None, FrameType::Landscape, FrameType::Portrait, FrameType::Polaroid})
    chips << new FrameTypeChip(type, type == FrameType::None, false, {}, {});
  return chips;
}

HomeControlBarParams barParams(int starred) {
  HomeControlBarParams p;
  p.frameTypeButtons = frameChips();
  p.onUploadImages = p.onDetectFaces = p.onToggleEffects = p.onChooseMagnetSize = p.onResetCopies =
      p.onOpenStarred = [] {};
  p.magnetSizeLabel = QStringLiteral("7.5x10");
  p.hasImages = true;
  p.starredCount = starred;
  return p;
}

// As the home screen fills the title bar.
HomeAppBarParams appBarParams(int pagesPrinted) {
  HomeAppBarParams p;
  p.title = QStringLiteral("Stickora");
  p.eventPagesPrinted = pagesPrinted;
  p.currencySymbol = QStringLiteral("₪");
  p.eventCostText = QString::number(pagesPrinted * 2.5, 'f', 2);
  p.onOpenSettings = p.onShowAbout = p.onEditPrice = p.onResetEvent = p.onCreateFrame = p.onCreateCollage =
      p.onOpenStatistics = p.onZoomIn = p.onZoomOut = p.onShowBatchHistory = [] {};
  p.batchHistoryCount = 3;
  return p;
}

HomeStatusBarParams statusBarParams(const ImageManager& images) {
  HomeStatusBarParams p;
  p.statistics = images.getStatistics();
  p.versionText = QStringLiteral("v3.0 Lumera Edition");
  p.onChanged = [] {};
  return p;
}

// `refresh` timed kRounds times; the event loop turns between rounds, untimed.
void measure(const char* name, const std::function<void(int)>& refresh) {
  std::vector<double> us;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer clock;
    clock.start();
    refresh(round);
    us.push_back(clock.nsecsElapsed() / 1e3);
    testutil::pump(1);
  }
  std::sort(us.begin(), us.end());
  std::printf("%-44s %10.1f %10.1f\n", name, us[us.size() / 2], us[us.size() * 9 / 10]);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  paneltest::PanelRig rig;
  rig.env.host.printers = {paneltest::printerMap("Photo", true)};
  engine::ValueList papers = paneltest::pwgPapers();
  for (int i = 0; int(papers.size()) < kPapers; ++i)
    papers.push_back(paneltest::paperMap("custom_" + std::to_string(i), "Custom " + std::to_string(i), 90 + i, 130 + i));
  rig.env.host.papers["Photo"] = papers;
  QList<ImageItem> photos;
  for (int i = 0; i < kPhotos; ++i) photos << paneltest::photo(QStringLiteral("p%1").arg(i), 1);
  PrintSidebar& panel = rig.make(photos, false, [] {});

  // The photo list and today's pages the status bar reads.
  auto ownedImages = std::make_unique<ImageManager>(*rig.env.flow.frames, rig.env.flow.store.store, 2);
  ImageManager& images = *ownedImages;
  ServiceLocator::registerSingleton(std::move(ownedImages));
  for (const ImageItem& photo : photos) images.restoreImageCopy(photo, 1);
  ServiceLocator::registerSingleton(std::make_unique<EventStatsService>());
  if (ServiceLocator::get<EventStatsService>().init().isFailure()) return 1;

  QWidget window;
  auto* appBar = new HomeAppBar(appBarParams(12), nullptr, &window);
  HomeControlBar* bar = new HomeControlBar(barParams(0), &window);
  auto* statusBar = new HomeStatusBar(statusBarParams(images), &window);
  window.resize(1280, 240);
  appBar->setGeometry(0, 0, 1280, HomeAppBar::kHeight);
  bar->setGeometry(0, HomeAppBar::kHeight, 1280, bar->height());
  statusBar->setGeometry(0, 200, 1280 - PrintSidebar::kWidth, HomeStatusBar::kHeight);
  window.show();
  testutil::pump(50);

  std::printf("%-44s %10s %10s\n", "refresh", "median us", "p90 us");
  measure("title bar, same values", [&](int) { appBar->setParams(appBarParams(12)); });
  measure("title bar, printed pages change", [&](int round) { appBar->setParams(appBarParams(12 + round % 2)); });
  measure("control bar, same values", [&](int) { bar->setParams(barParams(0)); });
  measure("control bar, enlargements count changes", [&](int round) { bar->setParams(barParams(round % 2)); });
  const HomeStatusBarParams status = statusBarParams(images);
  measure("status bar, same 500 photos", [&](int) { statusBar->setParams(status); });
  // The copy count of one photo goes between 1 and 2; the photo list itself stays.
  const QString firstId = images.images().first().id;
  HomeStatusBarParams statusByCopies[2];
  for (int copies : {2, 1}) {
    images.updateImageDuplicateCount(firstId, copies);
    statusByCopies[copies - 1] = statusBarParams(images);
  }
  measure("status bar, copies of one photo change",
          [&](int round) { statusBar->setParams(statusByCopies[round % 2]); });
  measure("print panel, same 500 photos", [&](int) { panel.setParams(photos, false, [] {}); });
  measure("print panel, copies of one photo change", [&](int round) {
    photos[0].duplicateCount = 1 + round % 2;
    panel.setParams(photos, false, [] {});
  });
  return 0;
}
