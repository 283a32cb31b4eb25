// The recent-prints dialog and its tiles: paging through earlier batches,
// putting a photo back (copies, effects, a missing file), the batch's time,
// the tiles made only near the view, and the tile's shape and picture.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/core/services/file_work_pool.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/image_meta_isolate_pool.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/home/presentation/batch_history_dialog.h"
#include "app/features/home/presentation/batch_thumbnail.h"
#include "app/features/home/presentation/home_batch_history.h"
#include "app/features/home/presentation/home_page.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/shared/home_app_bar.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/home_page/home_actions_support.h"
#include "tests/home_page/home_page_support.h"
#include "tests/support/clear_pictures.h"
#include "tests/support/timed_file_hold.h"
#include "tests/support/window_thread_stats.h"

using hometest::HomeEnv;
using hometest::HomeWindow;
using hometest::takeMessage;

namespace {

// `batches` cleared batches of `perBatch` photos each; the newest holds "b<batches-1>_*".
void makeHistory(HomeEnv& env, int batches, int perBatch = 2) {
  for (int b = 0; b < batches; ++b) {
    for (int i = 0; i < perBatch; ++i) env.addPhoto(QStringLiteral("b%1_%2").arg(b).arg(i), QSize(30, 40));
    env.images().clearAllImages();
  }
}

BatchHistoryDialog* openHistory(HomeWindow& home) {
  home.state().batchHistory()->showBatchHistory();
  BatchHistoryDialog* dialog = nullptr;
  testutil::waitUntil([&] {
    dialog = home.app.root->window()->findChild<BatchHistoryDialog*>(QStringLiteral("batchHistoryDialog"));
    return dialog && dialog->isVisible();
  });
  return dialog;
}

}  // namespace

TEST(HomeBatchHistory, EmptyHistoryOnlySaysSo) {
  HomeEnv env;
  HomeWindow home;
  EXPECT_FALSE(home.state().appBar()->historyButton()->isEnabled());
  home.state().batchHistory()->showBatchHistory();
  EXPECT_EQ(takeMessage(home.page()), QStringLiteral("אין הדפסות אחרונות"));
  EXPECT_FALSE(home.app.root->window()->findChild<BatchHistoryDialog*>());
}

TEST(HomeBatchHistory, PagesFromTheNewestToTheOldest) {
  HomeEnv env;
  makeHistory(env, 1);
  {
    HomeWindow home;
    EXPECT_TRUE(home.state().appBar()->historyButton()->isEnabled());
    BatchHistoryDialog* dialog = openHistory(home);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->positionLabel()->text(), QStringLiteral("הדפסה 1 מתוך 1"));
    EXPECT_FALSE(dialog->olderButton()->isEnabled());
    EXPECT_FALSE(dialog->newerButton()->isEnabled());
  }
  makeHistory(env, 2, 3);
  HomeWindow home;
  BatchHistoryDialog* dialog = openHistory(home);
  ASSERT_NE(dialog, nullptr);
  EXPECT_LE(dialog->width(), BatchHistoryDialog::kMaxWidth);
  EXPECT_LE(dialog->height(), BatchHistoryDialog::kMaxHeight);
  struct Page {
    QString position;
    bool older, newer;
    int tiles;
  };
  const Page pages[] = {{QStringLiteral("הדפסה 3 מתוך 3"), true, false, 3},
                        {QStringLiteral("הדפסה 2 מתוך 3"), true, true, 3},
                        {QStringLiteral("הדפסה 1 מתוך 3"), false, true, 2}};
  for (const Page& p : pages) {
    EXPECT_EQ(dialog->positionLabel()->text(), p.position);
    EXPECT_EQ(dialog->olderButton()->isEnabled(), p.older) << p.position.toStdString();
    EXPECT_EQ(dialog->newerButton()->isEnabled(), p.newer) << p.position.toStdString();
    EXPECT_EQ(dialog->tiles().size(), p.tiles);
    dialog->olderButton()->click();
  }
  EXPECT_EQ(dialog->index(), 2);  // the oldest stays
  dialog->newerButton()->click();
  EXPECT_EQ(dialog->positionLabel()->text(), QStringLiteral("הדפסה 2 מתוך 3"));
}

TEST(HomeBatchHistory, ATappedPhotoComesBackWithItsEffectsAndStartCopies) {
  HomeEnv env;
  makeHistory(env, 1, 3);
  const ImageBatchSnapshot batch = env.images().batchHistory().first();
  env.effects().applyEffectToImage(batch.images[1].id, EffectType::exposure, 40);
  for (bool startFromZero : {true, false}) {
    PrintPreferencesService::saveHomeStartFromZero(startFromZero);
    for (const ImageItem& p : env.images().images()) env.images().removeImage(p.id);
    HomeWindow home;
    BatchHistoryDialog* dialog = openHistory(home);
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(dialog->tiles()[1]->alreadyAdded());
    dialog->tiles()[1]->click();
    ASSERT_TRUE(testutil::waitUntil([&] { return env.images().images().size() == 1; }));
    const ImageItem back = env.images().images().last();
    EXPECT_EQ(back.path, batch.images[1].path);
    EXPECT_NE(back.id, batch.images[1].id);
    EXPECT_EQ(back.duplicateCount, startFromZero ? 0 : 1);
    EXPECT_EQ(env.effects().getImageEffects(back.id).getEffect(EffectType::exposure), 40);
    EXPECT_EQ(takeMessage(home.page()), QStringLiteral("התמונה נוספה לתמונות שעל המסך"));
    // Its tile turns at once; the others stay tappable.
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->tiles()[1]->alreadyAdded(); }));
    EXPECT_FALSE(dialog->tiles()[0]->alreadyAdded());
    // Not added twice.
    EXPECT_FALSE(coretest::await(home.state().batchHistory()->restore(batch.images[1])));
    EXPECT_EQ(env.images().images().size(), 1);
    EXPECT_EQ(home.state().grid()->params().images.size(), 1);
  }
}

TEST(HomeBatchHistory, APhotoWhoseFileIsGoneStaysTappable) {
  HomeEnv env;
  makeHistory(env, 1, 2);
  const ImageItem gone = env.images().batchHistory().first().images[0];
  ASSERT_TRUE(QFile::remove(gone.path));
  HomeWindow home;
  BatchHistoryDialog* dialog = openHistory(home);
  ASSERT_NE(dialog, nullptr);
  for (int attempt = 0; attempt < 2; ++attempt) {
    dialog->tiles()[0]->click();
    EXPECT_EQ(takeMessage(home.page()), QStringLiteral("קובץ התמונה לא נמצא בדיסק"));
    testutil::pump(10);
    EXPECT_FALSE(dialog->tiles()[0]->alreadyAdded());
  }
  EXPECT_TRUE(env.images().images().isEmpty());
}

// A batch whose first two photos lie on a share that stopped answering, the
// third on the local disk.
struct HeldHistory {
  explicit HeldHistory(HomeEnv& env) : share(QFile::encodeName(env.file(QStringLiteral("share"))).toStdString()) {
    EXPECT_TRUE(QDir().mkpath(env.file(QStringLiteral("share"))));
    for (const char* name : {"share/a", "share/b", "c"}) env.addPhoto(QString::fromLatin1(name), QSize(30, 40));
    env.images().clearAllImages();
  }
  std::string share;
};

// A tap on a photo whose file does not answer holds neither the window nor
// the other photos: its tile waits, taking no second tap, the local photo
// comes back meanwhile, the dialog closes at once, and the held photo comes
// back when its file answers.
TEST(HomeBatchHistory, APhotoOnAShareThatStoppedAnsweringHoldsOnlyItsOwnTile) {
  HomeEnv env;
  // The held photo is not given up while the test runs.
  ServiceLocator::registerSingleton(std::make_unique<ImageMetaIsolatePool>(
      2, ImageMetaIsolatePool::Work{}, std::chrono::milliseconds(testutil::kRealWorkMs)));
  const HeldHistory history(env);
  HomeWindow home;
  testutil::TimedFileHold held(history.share);
  testutil::WindowThreadStats stats(history.share);
  QPointer<BatchHistoryDialog> dialog = openHistory(home);
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->tiles().size(), 3);
  const auto tileOf = [&](const QString& name) {
    for (BatchThumbnail* tile : dialog->tiles())
      if (tile->item().displayName() == name) return tile;
    return static_cast<BatchThumbnail*>(nullptr);
  };
  tileOf("share/a")->click();
  EXPECT_TRUE(tileOf("share/a")->isBusy());
  testutil::pump(100);
  tileOf("share/a")->click();  // no second copy
  EXPECT_FALSE(coretest::await(home.state().batchHistory()->restore(tileOf("share/a")->item())));

  tileOf("c")->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return env.images().images().size() == 1; }, testutil::kRealWorkMs));
  EXPECT_EQ(env.images().images().first().displayName(), "c");
  ASSERT_TRUE(testutil::waitUntil([&] { return tileOf("c")->alreadyAdded(); }));
  EXPECT_TRUE(tileOf("share/a")->isBusy());
  EXPECT_FALSE(tileOf("share/b")->isBusy());

  // Its tiles' pictures may still be read: the dialog goes without waiting for them.
  dialog->closeButton()->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return dialog.isNull(); }));
  EXPECT_FALSE(held.expired());
  stats.stop();
  EXPECT_EQ(stats.count(), 0);

  held.release();
  ASSERT_TRUE(testutil::waitUntil([&] { return env.images().images().size() == 2; }, testutil::kRealWorkMs));
  EXPECT_TRUE(home.state().batchHistory()->isOnScreen(env.file("share/a.png")));
}

// A photo whose file gives no answer within the import's limit is named and
// not added; its tile takes taps again.
TEST(HomeBatchHistory, APhotoThatGivesNoAnswerInTimeIsNamed) {
  HomeEnv env;
  ServiceLocator::registerSingleton(
      std::make_unique<ImageMetaIsolatePool>(2, ImageMetaIsolatePool::Work{}, std::chrono::seconds(1)));
  const HeldHistory history(env);
  HomeWindow home;
  testutil::TimedFileHold held(history.share);
  BatchHistoryDialog* dialog = openHistory(home);
  ASSERT_NE(dialog, nullptr);
  BatchThumbnail* tile = dialog->tiles()[0];
  ASSERT_EQ(tile->item().displayName(), "share/a");
  // Named again at once while its file is still stuck.
  for (int attempt = 0; attempt < 2; ++attempt) {
    tile->click();
    EXPECT_EQ(takeMessage(home.page(), 30000), QStringLiteral("קבצים שלא ניתן לקרוא, לא יודפסו: \u2068a.png\u2069"));
    ASSERT_TRUE(testutil::waitUntil([&] { return !tile->isBusy(); }));
    EXPECT_FALSE(tile->alreadyAdded());
  }
  EXPECT_TRUE(env.images().images().isEmpty());
  EXPECT_FALSE(held.expired());
}

TEST(HomeBatchHistory, TheBatchShowsItsPhotosAndTimeOfDay) {
  HomeEnv env;
  testutil::AppWindow app(false);
  ImageItem photo;
  photo.path = env.file(QStringLiteral("x.png"));
  ImageBatchSnapshot batch{QDateTime(QDate(2026, 3, 1), QTime(9, 5, 40)), {photo, photo, photo, photo}};
  FileWorkPool pictures(FileWorkLane::HistoryTiles, FileWorkPool::kDefaultLimit);
  BatchHistoryDialog dialog(
      {batch}, [](const QString&) { return false; },
      [](ImageItem) -> QCoro::Task<bool> { co_return false; }, pictures, app.root);
  EXPECT_EQ(dialog.batchLabel()->text(), QStringLiteral("4 תמונות • 09:05"));
  // The tiles stand in the home grid's order from the dialog's leading edge: the first at the right in Hebrew.
  dialog.show();
  ASSERT_EQ(dialog.tiles().size(), 4);
  EXPECT_GT(dialog.tiles()[0]->mapTo(&dialog, QPoint()).x(), dialog.tiles()[1]->mapTo(&dialog, QPoint()).x());
}

// A batch of hundreds of photos has tiles, and so pictures, only in the rows
// in view and within the margin around it. Scrolled, the rows that come near
// get theirs and those left far behind let theirs go; a photo put back shows
// as added when its tile is made again.
TEST(HomeBatchHistory, ALargeBatchHasTilesOnlyNearTheView) {
  HomeEnv env;
  testutil::AppWindow app(false);
  constexpr int kPhotos = 500;
  QList<ImageItem> photos;
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  for (int i = 0; i < kPhotos; ++i) {
    ImageItem photo;
    photo.path = env.file(QStringLiteral("p%1.png").arg(i));
    ASSERT_TRUE(picture.save(photo.path));
    photos << photo;
  }
  QSet<QString> onScreen;
  FileWorkPool pictures(FileWorkLane::HistoryTiles, FileWorkPool::kDefaultLimit);
  BatchHistoryDialog dialog(
      {{QDateTime(QDate(2026, 3, 1), QTime(9, 0)), photos}},
      [&](const QString& path) { return onScreen.contains(path); },
      [&](ImageItem photo) -> QCoro::Task<bool> {
        onScreen.insert(photo.path);
        co_return true;
      },
      pictures, app.root);
  dialog.show();
  ASSERT_NE(dialog.tileAt(0), nullptr);
  dialog.tileAt(0)->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return dialog.tileAt(0)->alreadyAdded(); }));

  QScrollArea* body = dialog.body();
  QScrollBar* bar = body->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  for (const int at : {bar->maximum() / 2, bar->maximum(), 0}) {
    SCOPED_TRACE(at);
    bar->setValue(at);
    // The view and the margin around it, in the body's content.
    const QRect view(QPoint(0, bar->value()), body->viewport()->size());
    const QRect near = view.adjusted(0, -BatchHistoryDialog::kBuildMargin, 0, BatchHistoryDialog::kBuildMargin);
    const auto placeOf = [&](const BatchThumbnail* tile) {
      return QRect(tile->mapTo(body->widget(), QPoint()), tile->size());
    };
    int first = -1, last = -1;
    for (int i = 0; i < kPhotos; ++i) {
      const BatchThumbnail* tile = dialog.tileAt(i);
      if (!tile) continue;
      EXPECT_TRUE(near.intersects(placeOf(tile))) << i;
      EXPECT_TRUE(first < 0 || last == i - 1) << "a gap before " << i;
      if (first < 0) first = i;
      last = i;
    }
    ASSERT_GE(first, 0);
    EXPECT_LT(last - first, kPhotos / 4);
    // Nothing in view is missing: the tiles reach past both of its edges.
    EXPECT_TRUE(first == 0 || placeOf(dialog.tileAt(first)).top() < view.top());
    EXPECT_TRUE(last == kPhotos - 1 || placeOf(dialog.tileAt(last)).bottom() > view.bottom());
    EXPECT_EQ(dialog.tiles().size(), last - first + 1);
    ASSERT_TRUE(testutil::waitUntil([&] {
      const QList<BatchThumbnail*> tiles = dialog.tiles();
      return std::all_of(tiles.begin(), tiles.end(), [](BatchThumbnail* t) { return t->isLoaded(); });
    }));
    for (const BatchThumbnail* tile : dialog.tiles()) EXPECT_FALSE(tile->picture().isNull());
  }
  EXPECT_TRUE(dialog.tileAt(0)->alreadyAdded());
  EXPECT_FALSE(dialog.tileAt(1)->alreadyAdded());
}

// A tile scrolled away before a thread took its picture up reads nothing: the
// pictures in view wait behind no pictures that nobody will see. The second
// tile's picture is a pipe that nobody writes to; opened, it would hold the
// pool's one thread and the third tile would never load.
TEST(BatchThumbnail, ATileGoneBeforeItsTurnReadsNothing) {
  HomeEnv env;
  testutil::AppWindow app(false);
  ASSERT_TRUE(QDir().mkpath(env.file(QStringLiteral("share"))));
  const QString pipe = env.file(QStringLiteral("pipe.png"));
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  ImageItem held, gone, shown;
  held.path = env.file(QStringLiteral("share/held.png"));
  gone.path = pipe;
  shown = env.addPhoto(QStringLiteral("shown"), QSize(30, 40));
  FileWorkPool pool(FileWorkLane::HistoryTiles, 1, 2 * std::chrono::milliseconds(testutil::kRealWorkMs));
  pool.waitForNothingAtEnd();
  testutil::TimedFileHold hold(QFile::encodeName(env.file(QStringLiteral("share"))).toStdString());
  new BatchThumbnail(held, false, {}, pool, app.root);
  ASSERT_TRUE(testutil::waitUntil([&] { return hold.waiting() > 0; }));
  delete new BatchThumbnail(gone, false, {}, pool, app.root);
  auto* tile = new BatchThumbnail(shown, false, {}, pool, app.root);
  hold.release();
  EXPECT_TRUE(testutil::waitUntil([&] { return tile->isLoaded(); }));
  EXPECT_FALSE(tile->picture().isNull());
  // Nobody reads the pipe: a writer finds no reader.
  const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
  EXPECT_EQ(writer, -1);
  if (writer >= 0) ::close(writer);
}

TEST(BatchThumbnail, ShapeWithinHalfToTwice) {
  struct Case {
    QSizeF dimensions;
    double aspect;
  };
  for (const Case& c : {Case{QSizeF(0, 0), 1.0}, Case{QSizeF(4000, 1000), 2.0}, Case{QSizeF(200, 1000), 0.5},
                        Case{QSizeF(300, 200), 1.5}, Case{QSizeF(-3, 2), 1.0}}) {
    ImageItem photo;
    photo.dimensions = c.dimensions;
    EXPECT_DOUBLE_EQ(BatchThumbnail::tileAspect(photo), c.aspect) << c.dimensions.width();
  }
}

TEST(BatchThumbnail, APhotosClearPartsAreWhiteInEveryKindOfFile) {
  QTemporaryDir dir;
  for (const clearpics::Kind& kind : clearpics::writeKinds(dir.path())) {
    ImageItem photo;
    photo.path = kind.path;
    const QImage picture = BatchThumbnail::loadPicture(photo);
    EXPECT_EQ(clearpics::lookAt(picture, picture.rect(), kind), "");
  }
}

TEST(BatchThumbnail, FallsBackToThePhotoThenToTheBrokenPicture) {
  HomeEnv env;
  const ImageItem stored = env.addPhoto(QStringLiteral("photo"), QSize(600, 400));
  ImageItem photo = stored;
  photo.thumbnailPath = env.file(QStringLiteral("missing_thumb.png"));
  const QImage fromPhoto = BatchThumbnail::loadPicture(photo);
  EXPECT_EQ(fromPhoto.size(), QSize(BatchThumbnail::kDecodeWidth, 171));

  FileWorkPool pool(FileWorkLane::HistoryTiles, FileWorkPool::kDefaultLimit);
  bool tapped = false;
  testutil::AppWindow app(false);
  photo.path = env.file(QStringLiteral("missing_photo.png"));
  auto* tile = new BatchThumbnail(photo, false, [&] { tapped = true; }, pool, app.root);
  ASSERT_TRUE(testutil::waitUntil([&] { return tile->isLoaded(); }));
  EXPECT_TRUE(tile->picture().isNull());
  tile->click();
  EXPECT_TRUE(tapped);
  // A photo already on the screen has no tap.
  auto* added = new BatchThumbnail(stored, true, {}, pool, app.root);
  added->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return added->isLoaded(); }));
  EXPECT_FALSE(added->picture().isNull());
}
