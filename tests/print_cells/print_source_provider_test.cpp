// Print sources: optimised copies, fast bakes, their cache and their queues.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/services/picture_decoder.h"
#include "app/core/services/print_source_provider.h"
#include "tests/core/core_test_util.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/photos/photo_test_support.h"
#include "tests/print_cells/cell_test_support.h"
#include "tests/support/clear_pictures.h"
#include "tests/support/window_thread_stats.h"

namespace {

using celltest::decode;
using coretest::await;

QImage noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = random.generate() | 0xff000000u;
  }
  return image;
}

QImage gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = qRgb(x * 255 / width, y * 255 / height, 128);
  }
  return image;
}

class PrintSourceProviderTest : public ::testing::Test {
 protected:
  QString file(const QString& name) const { return env.file(name); }
  QString cacheDir() const { return env.file("cache/Stickora/stickora_print_src_cache"); }
  QStringList cachedFiles() const { return QDir(cacheDir()).entryList(QDir::Files); }
  QString writePicture(const QString& name, const QImage& image, const char* format = "png", int quality = -1) {
    const QString path = file(name);
    EXPECT_TRUE(celltest::writeFile(path, celltest::encode(image, format, quality)));
    return path;
  }

  phototest::PhotoEnv env;
  PrintSourceProvider provider{PrintSourceProvider::Options{{}, 4}};
};

TEST_F(PrintSourceProviderTest, OptimisationLowersTheQualityInStepsOfFourUntilTheTargetFits) {
  // Noise never fits 819,200 bytes at 2560 px: every step down to 76 is tried.
  const auto noisy = PrintSourceProvider::optimizeImage(celltest::encode(noise(2800, 1000), "png"), 2560, 819200,
                                                        78, 92);
  ASSERT_TRUE(noisy);
  EXPECT_EQ(noisy->quality, 76);
  EXPECT_EQ(noisy->size, QSize(2560, 914));
  EXPECT_EQ(decode(noisy->jpeg).size(), QSize(2560, 914));

  const auto smooth = PrintSourceProvider::optimizeImage(celltest::encode(gradient(3000, 2000), "png"), 2560,
                                                         819200, 78, 92);
  ASSERT_TRUE(smooth);
  EXPECT_EQ(smooth->quality, 92);
  EXPECT_LE(smooth->jpeg.size(), 819200);

  EXPECT_FALSE(PrintSourceProvider::optimizeImage("not a picture", 2560, 819200, 78, 92));
}

TEST_F(PrintSourceProviderTest, OptimisedCopyIsCachedOnlyWhenSmallerThanThePhoto) {
  const QString big = writePicture("big.png", noise(2800, 1000));
  const QString optimized = await(provider.getOptimizedPath(big));
  EXPECT_NE(optimized, big);
  EXPECT_TRUE(optimized.startsWith(cacheDir() + "/"));
  EXPECT_EQ(decode(celltest::readFile(optimized)).size(), QSize(2560, 914));
  // Asked again: the same copy, not made again.
  const QDateTime made = QFileInfo(optimized).lastModified();
  EXPECT_EQ(await(provider.getOptimizedPath(big)), optimized);
  EXPECT_EQ(QFileInfo(optimized).lastModified(), made);
  const Result<QByteArray> bytes = await(provider.getOptimizedBytes(big));
  ASSERT_TRUE(bytes.isSuccess());
  EXPECT_EQ(bytes.value(), celltest::readFile(optimized));

  // A small, strongly compressed JPEG cannot be made smaller: its own path, nothing cached.
  const QString small = writePicture("small.jpg", gradient(200, 150), "jpeg", 20);
  const int before = int(cachedFiles().size());
  EXPECT_EQ(await(provider.getOptimizedPath(small)), small);
  EXPECT_EQ(await(provider.getOptimizedPath(small)), small);
  EXPECT_EQ(cachedFiles().size(), before);

  const QString missing = file("missing.jpg");
  EXPECT_EQ(await(provider.getOptimizedPath(missing)), missing);
  EXPECT_TRUE(await(provider.getOptimizedBytes(missing)).isFailure());
}

TEST_F(PrintSourceProviderTest, SourcesAreBakedUpright) {
  // Stored 3000 × 2000 with its top-left quarter red, orientation 6 (a quarter turn clockwise).
  const QString turned = file("turned.jpg");
  ASSERT_TRUE(phototest::writeJpeg(turned, {.width = 3000, .height = 2000, .orientation = 6, .quality = 100}));

  const Result<QByteArray> fast = await(provider.getFastBakeBytes(turned, 1000));
  ASSERT_TRUE(fast.isSuccess());
  const QImage baked = decode(fast.value());
  ASSERT_EQ(baked.size(), QSize(667, 1000));
  EXPECT_TRUE(celltest::pixelNear(baked, 600, 100, QColor(255, 0, 0), 40));  // the stored top left, now top right
  EXPECT_TRUE(celltest::pixelNear(baked, 60, 100, QColor(0, 0, 255), 40));

  const QImage optimized = decode(celltest::readFile(await(provider.getOptimizedPath(turned))));
  ASSERT_EQ(optimized.size(), QSize(1707, 2560));
  EXPECT_TRUE(celltest::pixelNear(optimized, 1600, 200, QColor(255, 0, 0), 40));
}

TEST_F(PrintSourceProviderTest, FastBakeReachesTheRequestedEdgeButNeverEnlarges) {
  const QString photo = writePicture("photo.png", celltest::quadrants(4000, 3000));
  const QString small = writePicture("small.png", celltest::quadrants(300, 200));
  // Thinner than 16:1: only the middle at 16:1 is kept, at the scale it needs,
  // instead of a side of one pixel.
  const QString wide = writePicture("wide.png", gradient(65000, 4));
  const QString tall = writePicture("tall.png", gradient(4, 65000));
  const QString band = writePicture("band.png", gradient(8000, 100));
  struct Case {
    QString path;
    int maxEdge;
    QSize expected;
  };
  for (const Case& c : {Case{photo, 1000, {1000, 750}}, Case{photo, 2560, {2560, 1920}}, Case{small, 2560, {300, 200}},
                        Case{wide, 2560, {64, 4}}, Case{tall, 2560, {4, 64}}, Case{band, 1000, {1000, 63}}}) {
    const Result<QByteArray> bytes = await(provider.getFastBakeBytes(c.path, c.maxEdge));
    ASSERT_TRUE(bytes.isSuccess());
    EXPECT_EQ(decode(bytes.value()).size(), c.expected) << c.maxEdge;
    const std::optional<QString> cached = provider.peekFastBakePath(c.path, c.maxEdge);
    ASSERT_TRUE(cached);
    EXPECT_EQ(celltest::readFile(*cached), bytes.value());
  }
}

TEST_F(PrintSourceProviderTest, CachedBakeIsReusedAndAChangedPhotoGetsANewOne) {
  const QString photo = writePicture("photo.png", celltest::quadrants(800, 600));
  ASSERT_TRUE(phototest::setModified(photo, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)));
  EXPECT_FALSE(provider.peekFastBakePath(photo, 500));
  const QString first = await(provider.getFastBakePath(photo, 500));
  EXPECT_EQ(provider.peekFastBakePath(photo, 500), first);
  EXPECT_NE(first, photo);
  const QDateTime made = QFileInfo(first).lastModified();

  // A fresh provider (a later run) finds the copy and does not bake again.
  PrintSourceProvider later(PrintSourceProvider::Options{{}, 4});
  EXPECT_EQ(await(later.getFastBakePath(photo, 500)), first);
  EXPECT_TRUE(await(later.getFastBakeBytes(photo, 500)).isSuccess());
  EXPECT_EQ(QFileInfo(first).lastModified(), made);

  // Another max edge is another copy.
  EXPECT_NE(await(provider.getFastBakePath(photo, 400)), first);

  // The photo changed: a new copy under a new name; the old one stays.
  ASSERT_TRUE(celltest::writeFile(photo, celltest::encode(celltest::quadrants(600, 800), "png")));
  ASSERT_TRUE(phototest::setModified(photo, QDateTime::fromMSecsSinceEpoch(1'700'000'100'000)));
  EXPECT_FALSE(provider.peekFastBakePath(photo, 500));
  const QString second = await(provider.getFastBakePath(photo, 500));
  EXPECT_NE(second, first);
  EXPECT_NE(second, photo);
  EXPECT_EQ(decode(celltest::readFile(second)).size(), QSize(375, 500));
  EXPECT_TRUE(QFileInfo::exists(first));
}

TEST_F(PrintSourceProviderTest, CopiesAnEarlierProgramKeptAreNotReused) {
  // The program once named its copies by the photo alone, and kept the
  // colours hidden under a photo's clear parts in them: such files stay on
  // the operator's disk and must not be printed from.
  const std::vector<clearpics::Kind> kinds = clearpics::writeKinds(env.file(""));
  ASSERT_FALSE(kinds.empty());
  const clearpics::Kind& kind = kinds.front();
  const QFileInfo info(kind.path);
  const QString stamp = QString::number(info.size()) + "|" + QString::number(info.lastModified().toMSecsSinceEpoch());
  const auto earlierName = [this](const QString& prefix, const QString& key) {
    return cacheDir() + "/" + prefix +
           QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(40) + ".jpg";
  };
  const QString earlierBake = earlierName("fast_", "fastbake|" + kind.path + "|" + stamp + "|2560");
  const QString earlierOptimized = earlierName("opt_", kind.path + "|" + stamp + "|2560|819200|92");
  ASSERT_TRUE(QDir().mkpath(cacheDir()));
  for (const QString& path : {earlierBake, earlierOptimized}) {
    QImage wrong(clearpics::kWidth, clearpics::kHeight, QImage::Format_RGB32);
    wrong.fill(Qt::magenta);
    ASSERT_TRUE(celltest::writeFile(path, celltest::encode(wrong, "jpeg")));
  }

  const QString bake = await(provider.getFastBakePath(kind.path, 2560));
  EXPECT_NE(bake, earlierBake);
  const QImage baked = decode(celltest::readFile(bake));
  EXPECT_EQ(clearpics::lookAt(baked, baked.rect(), kind), "");
  EXPECT_NE(await(provider.getOptimizedPath(kind.path)), earlierOptimized);
}

TEST_F(PrintSourceProviderTest, LongHebrewPathStillHitsTheCache) {
  // Three folders of 120 Hebrew letters: 720 bytes of path in folder names alone.
  QString folder = env.dir().path();
  for (int i = 0; i < 3; ++i) {
    folder += "/" + QString(120, QChar(0x05D0 + i));
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  const QString photo = folder + "/" + QString(100, QChar(0x05E9)) + ".png";
  ASSERT_TRUE(celltest::writeFile(photo, celltest::encode(celltest::quadrants(640, 480), "png")));

  const QString baked = await(provider.getFastBakePath(photo, 320));
  ASSERT_NE(baked, photo);
  EXPECT_EQ(provider.peekFastBakePath(photo, 320), baked);
  EXPECT_LT(QFileInfo(baked).fileName().toUtf8().size(), 255);
  EXPECT_EQ(decode(celltest::readFile(baked)).size(), QSize(320, 240));
  const QString optimized = await(provider.getOptimizedPath(photo));
  EXPECT_TRUE(optimized == photo || QFileInfo(optimized).fileName().toUtf8().size() < 255);
}

TEST_F(PrintSourceProviderTest, MissingAndUndecodablePhotos) {
  const QString missing = file("missing.jpg");
  const Result<QByteArray> none = await(provider.getFastBakeBytes(missing, 2560));
  ASSERT_TRUE(none.isFailure());
  EXPECT_EQ(none.error()->kind, AppError::Kind::FileSystem);
  EXPECT_FALSE(provider.peekFastBakePath(missing, 2560));
  EXPECT_EQ(await(provider.getFastBakePath(missing, 2560)), missing);
  EXPECT_EQ(await(provider.getFastBakePath(QString(), 2560)), QString());

  // Not a picture: its own bytes, no copy, and the photo's path to print from.
  const QString text = file("notes.jpg");
  ASSERT_TRUE(celltest::writeFile(text, "just some text"));
  const Result<QByteArray> own = await(provider.getFastBakeBytes(text, 2560));
  ASSERT_TRUE(own.isSuccess());
  EXPECT_EQ(own.value(), QByteArray("just some text"));
  EXPECT_FALSE(provider.peekFastBakePath(text, 2560));
  EXPECT_EQ(await(provider.getFastBakePath(text, 2560)), text);
  EXPECT_TRUE(cachedFiles().isEmpty());
}

// What each print copy request came to. Two pipes nobody writes hold both
// decode slots of 4 processors: each is given up after the limit, and the
// photo queued behind them still gets its copy.
TEST_F(PrintSourceProviderTest, EachPrintCopySaysWhatBecameOfItsPhotoWithinTheDecodeLimit) {
  using Outcome = PrintSourceProvider::CopyOutcome;
  PrintSourceProvider limited(PrintSourceProvider::Options{{}, 4, std::chrono::seconds(2)});
  const QString photo = writePicture("photo.png", celltest::quadrants(800, 600));
  const QString text = file("notes.jpg");
  ASSERT_TRUE(celltest::writeFile(text, "just some text"));
  const QString held1 = file("held1.jpg"), held2 = file("held2.jpg");
  for (const QString& pipe : {held1, held2}) ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

  struct Case {
    QString path;
    Outcome outcome;
  };
  const std::vector<Case> cases = {{held1, Outcome::Unfinished}, {held2, Outcome::Unfinished},
                                   {photo, Outcome::Made},       {text, Outcome::Undecodable},
                                   {file("missing.jpg"), Outcome::Undecodable}};
  std::vector<std::optional<PrintSourceProvider::PrintCopy>> copies(cases.size());
  std::vector<QCoro::Task<void>> asking;
  for (size_t i = 0; i < cases.size(); ++i) asking.push_back(phototest::storeResult(limited.getPrintCopy(cases[i].path, 500), &copies[i]));
  ASSERT_TRUE(testutil::waitUntil([&] { return std::all_of(copies.begin(), copies.end(), [](auto& c) { return c.has_value(); }); },
                                  testutil::kRealWorkMs));
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(copies[i]->outcome, cases[i].outcome) << cases[i].path.toStdString();
    EXPECT_EQ(copies[i]->path, cases[i].outcome == Outcome::Made ? *limited.peekFastBakePath(photo, 500) : cases[i].path);
  }

  // The stuck readers get an end, so that their workers end too.
  for (const QString& pipe : {held1, held2}) {
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(writer, 0);
    ::close(writer);
  }
}

// Without a cache folder nothing keeps the copy, so what the photo's decode
// came to is kept instead: the same file is not decoded again, a changed one is.
TEST_F(PrintSourceProviderTest, WithoutACacheFolderEachPhotoIsDecodedOnce) {
  using Outcome = PrintSourceProvider::CopyOutcome;
  const QString blocker = file("blocker");
  ASSERT_TRUE(celltest::writeFile(blocker, "a file where the cache folder would go"));
  PrintSourceProvider uncached(PrintSourceProvider::Options{blocker + "/cache", 4});
  const QString photo = writePicture("photo.png", celltest::quadrants(800, 600));
  const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
  ASSERT_TRUE(phototest::setModified(photo, stamp));

  const PrintSourceProvider::PrintCopy first = await(uncached.getPrintCopy(photo, 500));
  EXPECT_EQ(first.outcome, Outcome::Decodes);
  EXPECT_EQ(first.path, photo);

  // Bytes that no longer decode, of the same size and time: the first answer stands, so they were not read.
  const qint64 size = QFileInfo(photo).size();
  ASSERT_TRUE(celltest::writeFile(photo, QByteArray(size, 'x')));
  ASSERT_TRUE(phototest::setModified(photo, stamp));
  EXPECT_EQ(await(uncached.getPrintCopy(photo, 500)).outcome, Outcome::Decodes);
  EXPECT_EQ(await(uncached.getFastBakePath(photo, 500)), photo);

  ASSERT_TRUE(phototest::setModified(photo, stamp.addSecs(60)));
  EXPECT_EQ(await(uncached.getPrintCopy(photo, 500)).outcome, Outcome::Undecodable);
}

// What a print's compositor draws from is a copy, never the photo's own file:
// the kept copy, else one made now into the print's folder; a photo that does
// not decode gives none.
TEST_F(PrintSourceProviderTest, PrintSourceIsTheKeptCopyOrOneMadeIntoThePrintsFolder) {
  using Outcome = PrintSourceProvider::CopyOutcome;
  const QString blocker = file("blocker");
  ASSERT_TRUE(celltest::writeFile(blocker, "a file where the cache folder would go"));
  PrintSourceProvider uncached(PrintSourceProvider::Options{blocker + "/cache", 4});
  const QString folder = file("print_bg_1");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString photo = writePicture("photo.png", celltest::quadrants(800, 600));
  const QString text = file("notes.jpg");
  ASSERT_TRUE(celltest::writeFile(text, "just some text"));

  const PrintSourceProvider::PrintCopy kept = await(provider.getPrintSource(photo, 500, folder));
  EXPECT_EQ(kept.outcome, Outcome::Made);
  EXPECT_EQ(kept.path, provider.peekFastBakePath(photo, 500));

  const PrintSourceProvider::PrintCopy made = await(uncached.getPrintSource(photo, 500, folder));
  EXPECT_EQ(made.outcome, Outcome::Made);
  EXPECT_EQ(QFileInfo(made.path).dir(), QDir(folder));
  EXPECT_EQ(celltest::readFile(made.path), celltest::readFile(kept.path)) << "the same copy";

  const PrintSourceProvider::PrintCopy none = await(uncached.getPrintSource(text, 500, folder));
  EXPECT_EQ(none.outcome, Outcome::Undecodable);
  EXPECT_EQ(none.path, text);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(made.path).fileName()});
}

TEST_F(PrintSourceProviderTest, PendingPathRequestIsSharedWhateverItsMaxEdge) {
  const QString photo = writePicture("photo.png", celltest::quadrants(1200, 900));
  std::optional<QString> first;
  std::optional<QString> second;
  auto a = phototest::storeResult(provider.getFastBakePath(photo, 600), &first);
  auto b = phototest::storeResult(provider.getFastBakePath(photo, 300), &second);
  ASSERT_TRUE(testutil::waitUntil([&] { return first && second; }, testutil::kRealWorkMs));
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(decode(celltest::readFile(*first)).size(), QSize(600, 450));
  EXPECT_FALSE(provider.peekFastBakePath(photo, 300));
}

TEST_F(PrintSourceProviderTest, ConcurrentRequestsForOneCopyShareOneBake) {
  const QString photo = writePicture("photo.png", celltest::quadrants(1600, 1200));
  std::optional<Result<QByteArray>> first;
  std::optional<Result<QByteArray>> second;
  std::optional<QString> path;
  auto a = phototest::storeResult(provider.getFastBakeBytes(photo, 800), &first);
  auto b = phototest::storeResult(provider.getFastBakeBytes(photo, 800), &second);
  auto c = phototest::storeResult(provider.getFastBakePath(photo, 800), &path);
  ASSERT_TRUE(testutil::waitUntil([&] { return first && second && path; }, testutil::kRealWorkMs));
  ASSERT_TRUE(first->isSuccess());
  EXPECT_EQ(first->value(), second->value());
  EXPECT_EQ(celltest::readFile(*path), first->value());
  EXPECT_EQ(cachedFiles().size(), 1);
}

TEST_F(PrintSourceProviderTest, WarmingBakesEveryQueuedPhotoOnce) {
  const QString a = writePicture("a.png", celltest::quadrants(900, 600));
  const QString b = writePicture("b.png", celltest::quadrants(600, 900));
  const QString c = writePicture("c.png", celltest::quadrants(700, 700));
  // One warm bake at a time (4 processors): a starts, b waits.
  provider.warmFastBake({a, b, "", a});
  // b is queued already; c joins the queue. Both are baked at the edge of the
  // pump that takes them, the first one's.
  provider.warmFastBake({c, b}, 500);
  EXPECT_TRUE(testutil::waitUntil([&] {
    return provider.peekFastBakePath(a, 2560) && provider.peekFastBakePath(b, 2560) &&
           provider.peekFastBakePath(c, 2560);
  }, testutil::kRealWorkMs));
  EXPECT_FALSE(provider.peekFastBakePath(b, 500));
  EXPECT_EQ(cachedFiles().size(), 3);
}

// A photo on a share that stopped answering must not hold the window:
// warming asks the photo's size and time, and for its copy, on a worker.
TEST_F(PrintSourceProviderTest, WarmingAsksNothingOfThePhotoOnTheWindowsThread) {
  const QString photo = writePicture("watched.png", celltest::quadrants(600, 400));
  testutil::WindowThreadStats stats("watched");
  provider.warmFastBake({photo});
  const bool baked = testutil::waitUntil([&] { return cachedFiles().size() == 1; }, testutil::kRealWorkMs);
  stats.stop();
  EXPECT_TRUE(baked);
  EXPECT_EQ(stats.count(), 0);
  EXPECT_TRUE(provider.peekFastBakePath(photo, 2560));
}

TEST(PrintSourceProviderLimits, FromTheNumberOfProcessors) {
  struct Case {
    int processors, warm, path;
  };
  for (const Case& c : {Case{1, 1, 2}, Case{4, 1, 2}, Case{5, 1, 3}, Case{7, 1, 4}, Case{8, 2, 4}, Case{32, 2, 4}}) {
    EXPECT_EQ(PrintSourceProvider::fastWarmLimit(c.processors), c.warm) << c.processors;
    EXPECT_EQ(PrintSourceProvider::pathJobLimit(c.processors), c.path) << c.processors;
  }
}

}  // namespace
