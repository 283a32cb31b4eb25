// The cost of one refresh of the home screen's control bar and print panel,
// as every rebuild of the home screen asks for it (an import's progress, a
// scroll's cells, a copy count): the same values again, and one changed
// value. The home screen makes its frame chips anew for each refresh, and so
// does this bench. Each case runs kRounds times with the event loop turning
// between them; prints the median and the 90th percentile in microseconds.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/features/home/presentation/frame_type_chip.h"
#include "app/features/home/presentation/home_control_bar.h"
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

  QWidget window;
  HomeControlBar* bar = new HomeControlBar(barParams(0), &window);
  window.resize(1280, 80);
  bar->resize(1280, bar->height());
  window.show();
  testutil::pump(50);

  std::printf("%-44s %10s %10s\n", "refresh", "median us", "p90 us");
  measure("control bar, same values", [&](int) { bar->setParams(barParams(0)); });
  measure("control bar, enlargements count changes", [&](int round) { bar->setParams(barParams(round % 2)); });
  measure("print panel, same 500 photos", [&](int) { panel.setParams(photos, false, [] {}); });
  measure("print panel, copies of one photo change", [&](int round) {
    photos[0].duplicateCount = 1 + round % 2;
    panel.setParams(photos, false, [] {});
  });
  return 0;
}
