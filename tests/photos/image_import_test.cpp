// Importing picture files into the photo list.
#include <gtest/gtest.h>

#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QUuid>
#include <QThread>
#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <tuple>

#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/image_meta_isolate_pool.h"
#include "app/core/services/image_meta_worker.h"
#include "app/core/services/photo_meta_cache.h"
#include "app/core/services/service_locator.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/photos/photo_test_support.h"

namespace {

using Progress = std::tuple<int, int, QString>;

// Fixture for the import tests. `env` gives each test its own files, and `frames` is a member so
// that it outlives the ImageManager objects the test bodies build on it. `workerThreads` is
// appended to from worker threads, so it is read and written under `mutex`.
struct ImportTest : ::testing::Test {
  phototest::PhotoEnv env;
  QMutex mutex;
  QList<QThread*> workerThreads;
  FrameManager frames;

  // The real metadata workers, noting the threads they run on; `before`
  // runs first in each job.
  void registerPool(int processors = 4,
                    std::chrono::milliseconds limit = FileWorkPool::kDefaultLimit,
                    std::function<void(const QString& path)> before = {}) {
    // `before` is captured by copy because the jobs run long after registerPool has returned.
    // Tests that count on the workers must call this before they start an import.
    ServiceLocator::registerSingleton(std::make_unique<ImageMetaIsolatePool>(processors, [this, before](const QVariantMap& r) {
      {
        // The lock covers the append alone and ends with this inner block. `before` may wait on a
        // semaphore, and holding the mutex through that wait would stall the other workers and the
        // test thread that looks at `workerThreads`.
        QMutexLocker lock(&mutex);
        workerThreads.append(QThread::currentThread());
      }
      // Runs after the thread was noted, so a test can take a filled `workerThreads` as the sign
      // that a job has begun, even when `before` then blocks.
      if (before) before(r.value(QStringLiteral("path")).toString());
      return imageMetaWorkerFromPath(r);
    }, limit));
  }

  // The content is a single letter, not a picture. That is enough where the fake host or a cache
  // entry supplies the size, since the file then only has to exist.
  QString existing(const QString& name) {
    const QString path = env.file(name);
    EXPECT_TRUE(phototest::writeText(path, "x"));
    return path;
  }

  // Runs one import to its end and returns its result. It suits tests where the host answers by
  // itself or the workers do the job; a test that answers the host by hand has to start the import
  // without waiting.
  static Result<QList<ImageItem>> import(ImageManager& images, QStringList paths, int copies = 1,
                                         QList<Progress>* progress = nullptr) {
    return coretest::await(images.addImagesFromPathsConcurrent(
        std::move(paths), copies, [progress](int done, int total, const QString& path) {
          if (progress) progress->append({done, total, path});
        }));
  }

  static QStringList names(const QList<ImageItem>& photos) {
    QStringList out;
    for (const ImageItem& p : photos) out.append(p.displayName());
    return out;
  }
};

}  // namespace

TEST_F(ImportTest, SortedByCaptureTimeThenName) {
  phototest::FakeHost host;
  const qint64 t2019 = phototest::localMillis(2019, 3, 1, 12, 0, 0);
  const qint64 t2021 = phototest::localMillis(2021, 3, 1, 12, 0, 0);
  // Two photos get a capture time and two get none, so both halves of the sort order are
  // exercised. The sizes cover landscape, portrait and square.
  QHash<std::string, engine::Value> answers{
      {env.file("Beach.jpg").toStdString(), phototest::metaReply(4000, 3000)},
      {env.file("apple.jpg").toStdString(), phototest::metaReply(3000, 4000)},
      {env.file("z.jpg").toStdString(), phototest::metaReply(3000, 3000, t2021)},
      {env.file("y.jpg").toStdString(), phototest::metaReply(4000, 3000, t2019)},
  };
  host.autoAnswerMediaInfo = [&](const phototest::FakeHost::Call& c) { c.result->success(answers.value(c.path())); };
  ImageManager images(frames, nullptr, 4);
  // Has to come before the import, because the default is applied to photos as they are added; the
  // loop below expects `cropLocked` on each of them.
  images.saveCropLockDefault(true);  // new photos start crop-locked
  const QStringList paths{existing("Beach.jpg"), existing("apple.jpg"), existing("z.jpg"), existing("y.jpg")};
  QList<Progress> progress;
  // A copy count of 0 is passed on purpose: it must arrive as 0 in `duplicateCount` and not be
  // raised to 1.
  const auto result = import(images, paths, 0, &progress);

  ASSERT_TRUE(result.isSuccess()) << result.error()->message.toStdString();
  EXPECT_EQ(names(result.value()), (QStringList{"Beach.jpg", "apple.jpg", "z.jpg", "y.jpg"}));  // input order
  // Without capture time after all with one; names compared in lower case.
  EXPECT_EQ(names(images.images()), (QStringList{"y.jpg", "z.jpg", "apple.jpg", "Beach.jpg"}));
  const QList<ImageItem> list = images.images();
  // y.jpg was taken in 2019 and z.jpg in 2021, so y.jpg leads although it was passed last.
  EXPECT_EQ(list[0].capturedAt, QDateTime::fromMSecsSinceEpoch(t2019));
  EXPECT_EQ(list[0].orientation, ImageOrientation::Landscape);
  EXPECT_EQ(list[1].orientation, ImageOrientation::Portrait);  // square
  EXPECT_EQ(list[2].dimensions, QSizeF(3000, 4000));
  EXPECT_FALSE(list[3].capturedAt.has_value());
  for (const ImageItem& p : list) {
    EXPECT_EQ(p.duplicateCount, 0);
    EXPECT_EQ(p.frameType, FrameType::None);
    EXPECT_TRUE(p.cropLocked);
    EXPECT_EQ(QUuid::fromString(p.id).version(), QUuid::Random);
  }
  ASSERT_EQ(progress.size(), 4);
  // The done count climbs 1, 2, 3, 4 whichever photo finishes first, so the path in each report is
  // left unchecked.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::get<0>(progress[i]), i + 1);
    EXPECT_EQ(std::get<1>(progress[i]), 4);
  }
}

TEST_F(ImportTest, BatchSizeBoundsTheCreationsInFlight) {
  // The batch is not simply the processor count: 16 processors give 6, 5 give 4, and 2 give 2.
  for (auto [processors, batch] : {std::pair{16, 6}, std::pair{2, 2}, std::pair{5, 4}}) {
    SCOPED_TRACE(processors);
    EXPECT_EQ(ImageManager::importBatchSize(processors), batch);
    phototest::FakeHost host;
    ImageManager images(frames, nullptr, processors);
    QStringList paths;
    for (int i = 0; i < 10; ++i) paths.append(existing(QStringLiteral("p%1.jpg").arg(i)));
    std::optional<Result<QList<ImageItem>>> outcome;
    // Started without waiting, because this test itself plays the host and must answer while the
    // import is under way.
    auto run = phototest::storeResult(images.addImagesFromPathsConcurrent(paths, 1, {}), &outcome);
    int answered = 0;
    while (answered < 10) {
      // The last batch may be smaller. With ten photos a batch of 6 goes 6 then 4, a batch of 4
      // goes 4, 4, 2, and a batch of 2 goes five times 2.
      const int expected = std::min(batch, 10 - answered);
      ASSERT_TRUE(testutil::waitUntil([&] { return host.pendingMediaInfo.size() == expected; }));
      // The condition is never true, so this simply lets 30 ms pass. A request sent too early
      // would arrive in that time and show up in the count below.
      testutil::waitUntil([] { return false; }, 30);
      ASSERT_EQ(host.mediaInfoCalls, answered + expected);  // the next batch waits for this one
      for (const auto& call : host.pendingMediaInfo) call.result->success(phototest::metaReply(10, 20));
      answered += expected;
      host.pendingMediaInfo.clear();
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->isSuccess());
    EXPECT_EQ(images.images().size(), 10);
    ServiceLocator::resetForTesting();
  }
}

TEST_F(ImportTest, WithoutHostMetadataTheWorkersDecodeOffTheUiThread) {
  phototest::FakeHost host;
  // The host knows nothing useful: a zero size, and no answer at all.
  host.autoAnswerMediaInfo = [](const phototest::FakeHost::Call& c) {
    if (c.path().ends_with("a.jpg")) c.result->success(phototest::metaReply(0, 0));
    else c.result->notImplemented();
  };
  registerPool();
  const QString a = env.file("a.jpg"), b = env.file("b.jpg"), c = env.file("c.jpg");
  // The pixels are stored 40 x 30 and orientation 6 means a quarter turn, so the upright size is
  // 30 x 40. The 2001 date is a decoy: were it used, a.jpg would sort first and its `capturedAt`
  // would be wrong.
  ASSERT_TRUE(phototest::writeJpeg(a, {.width = 40, .height = 30, .orientation = 6,
                                       .dateTimeOriginal = "2001:01:01 01:01:01"}));
  ASSERT_TRUE(phototest::writeJpeg(b, {.width = 40, .height = 30}));
  ASSERT_TRUE(phototest::writeText(c, "not a picture"));
  // The file times are 9:00 for b, 9:01 for a and 9:02 for c, an order that matches neither the
  // input nor the names, so only sorting by time can produce it.
  const QDateTime early(QDate(2022, 1, 1), QTime(9, 0), Qt::LocalTime);
  ASSERT_TRUE(phototest::setModified(a, early.addSecs(60)));
  ASSERT_TRUE(phototest::setModified(b, early));
  ASSERT_TRUE(phototest::setModified(c, early.addSecs(120)));
  ImageManager images(frames, nullptr, 4);

  const auto result = import(images, {a, b, c});
  ASSERT_TRUE(result.isSuccess());
  // The workers skip EXIF: the capture time is the file time.
  EXPECT_EQ(names(images.images()), (QStringList{"b.jpg", "a.jpg", "c.jpg"}));
  const ImageItem turned = *images.getImageById(result.value()[0].id);
  EXPECT_EQ(turned.dimensions, QSizeF(30, 40));
  EXPECT_EQ(turned.orientation, ImageOrientation::Portrait);
  EXPECT_EQ(turned.capturedAt, early.addSecs(60));
  // A file that does not decode still becomes a photo, 0 x 0.
  const ImageItem broken = *images.getImageById(result.value()[2].id);
  EXPECT_EQ(broken.dimensions, QSizeF(0, 0));
  EXPECT_EQ(broken.orientation, ImageOrientation::Portrait);
  QMutexLocker lock(&mutex);
  // One job per file, including a.jpg: a host reply with a zero size counts as no answer and sends
  // the file on to the workers.
  EXPECT_EQ(workerThreads.size(), 3);
  for (QThread* t : workerThreads) EXPECT_NE(t, QThread::currentThread());
}

TEST_F(ImportTest, FailuresAreCountedAndTheRestIsAdded) {
  phototest::FakeHost host;
  host.autoAnswerMediaInfo = [](const phototest::FakeHost::Call& c) { c.result->success(phototest::metaReply(8, 6)); };
  ImageManager images(frames, nullptr, 4);
  const QString first = existing("first.jpg");
  ASSERT_TRUE(import(images, {first}).isSuccess());

  QList<Progress> progress;
  const QString good = existing("good.jpg");
  // Two different failures in one call: a file that does not exist and one already in the list
  // from the import above. good.jpg is still added although the call as a whole reports failure.
  const auto result = import(images, {good, env.file("missing.jpg"), first}, 1, &progress);
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error()->message, "Failed to add 2 images");
  EXPECT_EQ(names(images.images()), (QStringList{"first.jpg", "good.jpg"}));
  ASSERT_EQ(progress.size(), 3);
  // The total stays 3 because files that fail are reported as progress too.
  for (const auto& p : progress) EXPECT_EQ(std::get<1>(p), 3);

  // The same new path twice in one call: two photos.
  const QString twice = existing("twice.jpg");
  const auto both = import(images, {twice, twice});
  ASSERT_TRUE(both.isSuccess());
  ASSERT_EQ(both.value().size(), 2);
  EXPECT_NE(both.value()[0].id, both.value()[1].id);

  // An exception thrown by the progress callback comes back as a failed result and does not escape
  // from the awaited call.
  const auto thrown = coretest::await(images.addImagesFromPathsConcurrent(
      {existing("x.jpg")}, 1, [](int, int, const QString&) { throw std::runtime_error("boom"); }));
  ASSERT_TRUE(thrown.isFailure());
  EXPECT_EQ(thrown.error()->message, "Batch add failed: boom");
  // first.jpg, good.jpg and twice.jpg two times make 4; x.jpg, whose report threw, is not in the
  // list.
  EXPECT_EQ(images.images().size(), 4);
}

// A file that gives no answer, to the host or to the metadata worker, ends
// the import within its limit: it is not added, the others are; and a pipe
// is no photo. The file that answers at last holds nobody.
TEST_F(ImportTest, AFileThatGivesNoAnswerIsNotAddedAndTheImportEnds) {
  struct Case {
    const char* name;
    bool hostAnswers;   // else its answer about stuck.jpg never comes
    bool workerEnds;    // else the decode of stuck.jpg waits until the test lets it go
  };
  for (const Case c : {Case{"the host never answers", false, true}, Case{"the worker never ends", true, false}}) {
    SCOPED_TRACE(c.name);
    phototest::FakeHost host;
    // Shared, so that a worker job waking late still has a live semaphore after this round's own
    // pointer is gone.
    auto held = std::make_shared<QSemaphore>();
    // The one second limit replaces the default so that giving up on stuck.jpg does not hold the
    // test up for long.
    registerPool(4, std::chrono::seconds(1), [held, c](const QString& path) {
      if (!c.workerEnds && path.endsWith("stuck.jpg")) held->acquire();
    });
    ImageManager images(frames, nullptr, 4);
    const QString good = env.file("good.jpg"), stuck = env.file("stuck.jpg"), pipe = env.file("pipe.jpg");
    ASSERT_TRUE(phototest::writeJpeg(good, {.width = 40, .height = 30}));
    ASSERT_TRUE(phototest::writeJpeg(stuck, {.width = 40, .height = 30}));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    std::optional<Result<QList<ImageItem>>> outcome;
    auto run = phototest::storeResult(images.addImagesFromPathsConcurrent({good, stuck, pipe}, 1, {}), &outcome);
    // Two requests for three paths: the pipe is turned away before the host is asked about it.
    ASSERT_TRUE(testutil::waitUntil([&] { return host.pendingMediaInfo.size() == 2; }));
    QList<phototest::FakeHost::Call> unanswered;
    for (const auto& call : host.pendingMediaInfo) {
      if (c.hostAnswers || !call.path().ends_with("stuck.jpg")) {
        // Declining sends the file on to the workers. good.jpg takes that way in both cases,
        // stuck.jpg only in the second, where its decode then blocks.
        call.result->notImplemented();
      } else {
        unanswered << call;
      }
    }
    host.pendingMediaInfo = unanswered;
    ASSERT_TRUE(testutil::waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->isFailure());
    // The two are stuck.jpg and pipe.jpg.
    EXPECT_EQ(outcome->error()->message, "Failed to add 2 images");
    EXPECT_EQ(names(images.images()), QStringList{"good.jpg"});

    // Frees the blocked job before the pool is dropped by the reset. Where nobody waits, the spare
    // permits do no harm.
    held->release(10);
    ServiceLocator::resetForTesting();
    // The next round makes a pipe at the same path, and mkfifo fails when the name already exists.
    ASSERT_TRUE(QFile::remove(pipe));
  }
}

TEST_F(ImportTest, MetadataCacheEntryIsReadFirst) {
  phototest::FakeHost host;
  host.autoAnswerMediaInfo = [](const phototest::FakeHost::Call& c) { c.result->success(phototest::metaReply(8, 6)); };
  ImageManager images(frames, nullptr, 4);
  const QString cached = existing("cached.jpg");
  const QString damaged = existing("damaged.jpg");
  const QString cacheDir = photometa::ensureCacheDir();
  ASSERT_FALSE(cacheDir.isEmpty());
  EXPECT_TRUE(cacheDir.startsWith(env.file("cache")));
  // The modification time is part of the entry name, so an entry written for an older state of the
  // file is not found.
  const qint64 mtime = QFileInfo(cached).lastModified().toMSecsSinceEpoch();
  const QDir dir(cacheDir);
  // 600 x 900 differs from the 8 x 6 the host would give, which shows where the size came from.
  ASSERT_TRUE(phototest::writeText(dir.filePath(photometa::metaEntryName(cached, mtime)),
                                   R"({"width": 600, "height": 900, "capturedAtMillis": 1000})"));
  ASSERT_TRUE(phototest::writeText(dir.filePath(photometa::thumbEntryName(cached, mtime)), "jpeg"));
  ASSERT_TRUE(phototest::writeText(
      dir.filePath(photometa::metaEntryName(damaged, QFileInfo(damaged).lastModified().toMSecsSinceEpoch())), "{"));

  const auto result = import(images, {cached, damaged});
  ASSERT_TRUE(result.isSuccess());
  const ImageItem fromCache = result.value()[0];
  EXPECT_EQ(fromCache.dimensions, QSizeF(600, 900));
  EXPECT_EQ(fromCache.capturedAt, QDateTime::fromMSecsSinceEpoch(1000));
  EXPECT_EQ(fromCache.thumbnailPath, dir.filePath(photometa::thumbEntryName(cached, mtime)));
  // The damaged entry is passed over: the host answers for that file.
  EXPECT_EQ(result.value()[1].dimensions, QSizeF(8, 6));
  // Only damaged.jpg reached the host; a usable entry spares the request altogether.
  EXPECT_EQ(host.mediaInfoCalls, 1);
  // Entry names: base64url with padding of "<path>|<millis>|meta".
  EXPECT_EQ(photometa::metaEntryName("/ab", 5), QStringLiteral("L2FifDV8bWV0YQ==.json"));
  // This path is picked for its bytes: its first three encode to "L34_", where plain base64 would
  // have a slash that cannot stand in a file name.
  EXPECT_EQ(photometa::thumbEntryName("/~?>", 5), QStringLiteral("L34_Pnw1fDI1Nnw2MA==.jpg"));
}

TEST_F(ImportTest, FrameKindFollowsOrientationAndFrameFiles) {
  phototest::FakeHost host;
  host.autoAnswerMediaInfo = [](const phototest::FakeHost::Call& c) {
    c.result->success(c.path().ends_with("wide.jpg") ? phototest::metaReply(30, 20) : phototest::metaReply(20, 30));
  };
  const QString frame = env.file("frame.png");
  ASSERT_TRUE(phototest::writePng(frame, 20, 30, true));
  // Only Portrait gets a file, and before the import, since the kind is chosen as photos are
  // added. The wide photo therefore ends with None, not with a kind that has no file.
  ASSERT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Portrait, frame)).isSuccess());
  ImageManager images(frames, nullptr, 4);
  const auto result = import(images, {existing("tall.jpg"), existing("wide.jpg")});
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.value()[0].frameType, FrameType::Portrait);
  EXPECT_EQ(result.value()[1].frameType, FrameType::None);
}

// The list goes (the window closes) while a photo's size is still asked of
// the host, or decoded on the workers: the import ends without touching it.
TEST_F(ImportTest, AnImportWhoseListWentEndsWithoutIt) {
  phototest::FakeHost host;
  // Atomic because the test thread sets it while worker jobs read it.
  std::atomic<bool> holdDecodes{false};
  QSemaphore letDecode;
  registerPool(2, FileWorkPool::kDefaultLimit, [&](const QString&) {
    if (holdDecodes) letDecode.acquire();
  });
  // The host round comes first, while no automatic answer is set and its request stays pending.
  // The second round installs one that declines, which pushes the photo to the workers.
  for (const bool decoded : {false, true}) {
    SCOPED_TRACE(decoded ? "decoded on the workers" : "asked of the host");
    holdDecodes = decoded;
    if (decoded) host.autoAnswerMediaInfo = [](const phototest::FakeHost::Call& c) { c.result->notImplemented(); };
    const int asked = int(host.pendingMediaInfo.size());
    auto images = std::make_unique<ImageManager>(frames, nullptr, 2);
    std::optional<Result<QList<ImageItem>>> outcome;
    auto run = phototest::storeResult(
        images->addImagesFromPathsConcurrent({existing(decoded ? "b.jpg" : "a.jpg")}, 1, {}), &outcome);
    if (decoded) {
      ASSERT_TRUE(testutil::waitUntil([&] {
        QMutexLocker lock(&mutex);
        return !workerThreads.isEmpty();
      }));
    } else {
      ASSERT_TRUE(testutil::waitUntil([&] { return int(host.pendingMediaInfo.size()) == asked + 1; }));
    }
    // The list is destroyed while the import is suspended, and only then is the answer or the
    // decode let through, so the import resumes with its list already gone.
    images.reset();
    if (decoded) letDecode.release();
    else host.pendingMediaInfo.back().result->success(phototest::metaReply(8, 6));
    ASSERT_TRUE(testutil::waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->isFailure());
    EXPECT_EQ(outcome->error()->message, "Image list closed");
  }
}

TEST_F(ImportTest, AnImportWhoseBatchWasReplacedAddsAndReportsNothing) {
  phototest::FakeHost host;
  ImageManager images(frames, nullptr, 2);  // batches of 2
  const int before = images.importGeneration();
  QList<Progress> progress;
  std::optional<Result<QList<ImageItem>>> outcome;
  auto run = phototest::storeResult(
      images.addImagesFromPathsConcurrent({existing("a.jpg"), existing("b.jpg"), existing("c.jpg")}, 1,
                                          [&](int done, int total, const QString& path) {
                                            progress.append({done, total, path});
                                          }),
      &outcome);
  ASSERT_TRUE(testutil::waitUntil([&] { return host.pendingMediaInfo.size() == 2; }));
  host.pendingMediaInfo[0].result->success(phototest::metaReply(8, 6));
  // Waiting for this first report shows that the import was running and reporting before the list
  // is cleared.
  ASSERT_TRUE(testutil::waitUntil([&] { return progress.size() == 1; }));

  images.clearAllImages();  // a new batch begins
  EXPECT_EQ(images.importGeneration(), before + 1);
  // The late answer belongs to the old batch. It must neither add b.jpg to the new list nor start
  // the batch that would read c.jpg.
  host.pendingMediaInfo[1].result->success(phototest::metaReply(8, 6));
  ASSERT_TRUE(testutil::waitUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->isFailure());
  EXPECT_EQ(outcome->error()->message, "Import replaced by a newer batch");
  EXPECT_TRUE(images.images().isEmpty());
  EXPECT_EQ(progress.size(), 1);         // nothing after the clear
  EXPECT_EQ(host.mediaInfoCalls, 2);     // the third photo was never read
}
