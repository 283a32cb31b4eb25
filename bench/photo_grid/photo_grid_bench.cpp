// The photo grid's first show of 500 photos, as the last turn of an import
// makes it: the grid is made hidden with the photo list and pushed onto the
// root page stack, which shows it; the cells of the rows in view are made,
// polished under the application's style sheet and shown in that turn. Then
// the first paint of the window, which follows in the next turn.
// Each round starts from a window without the grid; prints the first round
// (what the first import of a session meets: the memory the cells take is new
// to the process then), the median and the 90th percentile in milliseconds,
// and the cells made. `photo_grid_bench en` for English; ROUNDS=n to change
// the number of rounds.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/core/services/image_manager.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/home_page/home_page_support.h"

namespace {

const int kRounds = std::max(1, std::getenv("ROUNDS") ? std::atoi(std::getenv("ROUNDS")) : 40);
constexpr int kPhotos = 500;

void print(const char* name, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-40s %10.2f %10.2f\n", name, ms[ms.size() / 2], ms[ms.size() * 9 / 10]);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  const bool english = argc > 1 && QByteArray(argv[1]) == "en";
  hometest::HomeEnv env;
  QList<ImageItem> photos;
  for (int i = 0; i < 10; ++i) photos << env.addPhoto(QStringLiteral("p%1").arg(i), QSize(400, 300));
  for (int i = 10; i < kPhotos; ++i) photos << env.images().restoreImageCopy(photos[i % 10], 1);
  paneltest::AppWindow app(english, QSize(1280, 800));
  testutil::pump(50);

  HomeImageGridParams p;
  p.images = env.images().images();
  p.onSelectImage = p.onImageUpdated = p.onToggleEffects = p.onDetectFaces = p.onToggleStar =
      [](const ImageItem&) {};
  p.onDuplicateCountChanged = [](const QString&, int) {};
  p.onBackgroundTap = [] {};

  std::vector<double> shown, painted;
  int cells = 0;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer clock;
    clock.start();
    auto* grid = new HomeImageGrid(p);
    app.root->push(grid);
    shown.push_back(clock.nsecsElapsed() / 1e6);
    cells = int(grid->findChildren<ImageGridItem*>().size());
    clock.restart();
    app.root->repaint();
    painted.push_back(clock.nsecsElapsed() / 1e6);
    app.root->pop();
    // Outside an event loop a page let go of is not deleted by itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testutil::pump(5);
  }
  std::printf("%d photos, %d cells made, %s\n", kPhotos, cells, english ? "English" : "Hebrew");
  std::printf("%-40s %10s %10s\n", "", "median ms", "p90 ms");
  // The first round is the one an operator meets: the first import of a session.
  std::printf("%-40s %10.2f\n", "first round: grid made and shown", shown.front());
  std::printf("%-40s %10.2f\n", "first round: first paint", painted.front());
  print("grid made and shown", shown);
  print("first paint of the window", painted);
  return 0;
}
