// The work that once crashed the window's thread, many rounds of it at once
// on the real services at random moments: imports that overlap and replace
// each other, print copies asked for together and given up, a print while the
// background preparation is replaced (the host's page grids through the real
// tilepress), the screen's decodes and filters, preference writes, and file
// work that runs past its limit. Nothing may crash, every request must be
// answered, and each answer must fit what was asked.
//
// STICKORA_STRESS_SECONDS: how long new work keeps coming (5 by default);
// STICKORA_STRESS_SEED: the random choices of an earlier run, which it prints.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/core/models/image_item.h"
#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/file_work_pool.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/rendering/effects_renderer.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/paper_size_model.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/startup/service_registration.h"
#include "tests/core/core_test_util.h"
#include "tests/host_grid/grid_fixture.h"
#include "tests/support/test_util.h"

namespace {

using std::chrono::milliseconds;

int fromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

struct Photo {
  QString path;
  QSize size;          // upright, in pixels
  qint64 bytes = 0;    // the file's size
  bool decodes = true;
};

// What went wrong, by kind: how often, and the first time it did.
class Findings {
 public:
  void note(const std::string& kind, const QString& example) {
    auto& [count, first] = byKind_[kind];
    if (count++ == 0) first = example;
  }
  bool empty() const { return byKind_.empty(); }
  std::string summary() const {
    std::string out;
    for (const auto& [kind, seen] : byKind_)
      out += kind + " (" + std::to_string(seen.first) + " times), first: " + seen.second.toStdString() + "\n";
    return out;
  }

 private:
  std::map<std::string, std::pair<int, QString>> byKind_;
};

// Requests of one kind: each one started must be answered.
struct Ledger {
  const char* kind;
  int started = 0;
  int answered = 0;
  bool settled() const { return answered == started; }
};

class Stress : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(gridtest::realTilepress())) GTEST_SKIP() << "tilepress is not built";
    seed_ = static_cast<unsigned>(fromEnvironment("STICKORA_STRESS_SEED", int(std::random_device{}() & 0x7fffffff)));
    random_.seed(seed_);
    durationMs_ = 1000 * std::max(1, fromEnvironment("STICKORA_STRESS_SECONDS", 5));
    std::printf("stress: %d s, STICKORA_STRESS_SEED=%u\n", durationMs_ / 1000, seed_);

    coretest::await(registerServices({dir_.filePath(QStringLiteral("preferences.json")), &host_.messenger}));
    writePhotos();
    for (int i = 0; i < 4; ++i) {
      QImage source(120 + 70 * i, 200 - 30 * i, QImage::Format_ARGB32);
      source.fill(QColor::fromHsv(i * 80, 180, 200));
      sources_.push_back(source);
    }
  }

  void TearDown() override {
    // A preparation still following its page-grid job would resume into
    // services that go with this test.
    if (auto* preparer = ServiceLocator::tryGet<BackgroundPrintPreparer>()) {
      preparer->cancel();
      EXPECT_TRUE(testutil::waitUntil([&] { return !preparer->isPreparing(); }, testutil::kRealWorkMs));
    }
  }

  // --- the photos --------------------------------------------------------------

  void writePhotos() {
    const QDir folder(dir_.filePath(QStringLiteral("photos")));
    folder.mkpath(QStringLiteral("."));
    const QSize sizes[] = {{240, 180}, {180, 240}, {320, 200}, {200, 320}, {400, 300}, {160, 160}, {500, 250}};
    for (int i = 0; i < int(std::size(sizes)); ++i) {
      // JPEGs, and PNGs with a clear corner, which the copies lay onto white.
      const bool png = i % 3 == 2;
      QImage picture(sizes[i], png ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      picture.fill(QColor::fromHsv(i * 50, 200, 220));
      QPainter painter(&picture);
      painter.fillRect(QRect(QPoint(0, 0), sizes[i] / 3), png ? QColor(Qt::transparent) : QColor(Qt::black));
      painter.end();
      const QString path = folder.filePath(QStringLiteral("photo_%1.%2").arg(i).arg(png ? "png" : "jpg"));
      ASSERT_TRUE(picture.save(path));
      photos_.push_back({path, sizes[i], QFileInfo(path).size()});
    }
    // Named as a photo, but no picture: every route must say so, not wait or crash.
    const QString broken = folder.filePath(QStringLiteral("not_a_picture.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\xff\xd8\xff\xe0 this is not a picture", 27));
    file.close();
    photos_.push_back({broken, QSize(0, 0), QFileInfo(broken).size(), false});
  }

  const Photo& anyPhoto() { return photos_[size_t(pick(0, int(photos_.size()) - 1))]; }
  const Photo& goodPhoto() { return photos_[size_t(pick(0, int(photos_.size()) - 2))]; }
  const Photo* photoAt(const QString& path) const {
    for (const Photo& photo : photos_)
      if (photo.path == path) return &photo;
    return nullptr;
  }

  // --- timing ------------------------------------------------------------------

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool going() const { return clock_.elapsed() < durationMs_; }
  QCoro::Task<void> pause(int mostMs) {
    QCoro::Task<void> sleeping = QCoro::sleepFor(milliseconds(pick(0, mostMs)));
    co_await std::move(sleeping);
  }

  // --- imports that overlap and are replaced ---------------------------------------

  QCoro::Task<void> importing() {
    auto& images = ServiceLocator::get<ImageManager>();
    while (going()) {
      QStringList paths;
      for (int n = pick(1, 6); n > 0; --n) paths << anyPhoto().path;
      // Now and then a new batch replaces the imports under way.
      if (pick(0, 3) == 0 || images.images().size() > 40)
        QTimer::singleShot(pick(0, 60), &images, [&images] { images.clearAllImages(); });
      ++imports_.started;
      auto progress = [this](int done, int total, const QString& path) {
        if (done < 1 || done > total || !photoAt(path)) findings_.note("an import's progress does not fit", path);
      };
      QCoro::Task<Result<QList<ImageItem>>> adding = images.addImagesFromPathsConcurrent(paths, pick(0, 2), progress);
      const Result<QList<ImageItem>> added = co_await std::move(adding);
      ++imports_.answered;
      if (added.isFailure()) {
        // Replaced by a newer batch, or some photos not added (the broken
        // one, or one already on screen): anything else is a fault.
        const QString why = added.error()->message;
        if (!why.startsWith(QStringLiteral("Import replaced by a newer batch")) &&
            !why.startsWith(QStringLiteral("Failed to add ")))
          findings_.note("an import failed", why);
      } else {
        if (added.value().size() != paths.size()) findings_.note("an import lost photos", paths.join(' '));
        // A file that is no picture comes in without a size; the screen names it.
        for (const ImageItem& photo : added.value()) {
          const Photo* known = photoAt(photo.path);
          if (!known || photo.dimensions != QSizeF(known->size))
            findings_.note("an imported photo has the wrong size", photo.path + QStringLiteral(" %1x%2").arg(photo.dimensions.width()).arg(photo.dimensions.height()));
        }
      }
      co_await pause(30);
    }
  }

  // --- print copies asked for together, and given up -------------------------------

  // One request for a print copy. `limited`: the provider may give up on the
  // work (Unfinished) or be closed meanwhile.
  QCoro::Task<void> askCopy(PrintSourceProvider* provider, Photo photo, int maxEdge, bool limited) {
    ++copies_.started;
    QCoro::Task<PrintSourceProvider::PrintCopy> asking = provider->getPrintCopy(photo.path, maxEdge);
    const PrintSourceProvider::PrintCopy copy = co_await std::move(asking);
    ++copies_.answered;
    using Outcome = PrintSourceProvider::CopyOutcome;
    if (!photo.decodes) {
      if (copy.outcome != Outcome::Undecodable && !(limited && copy.outcome == Outcome::Unfinished))
        findings_.note("a broken photo's copy was not refused", photo.path);
      co_return;
    }
    if (copy.outcome == Outcome::Made) {
      // Joined requests share one copy, made at the edge the first one asked.
      const QSize made = QImageReader(copy.path).size();
      const int longEdge = std::max(photo.size.width(), photo.size.height());
      const int madeEdge = std::max(made.width(), made.height());
      const double aspect = double(photo.size.width()) / photo.size.height();
      const bool fits = made.isValid() && (madeEdge == std::min(longEdge, 256) || madeEdge == std::min(longEdge, 512)) &&
                        std::abs(double(made.width()) / made.height() - aspect) < 0.05;
      if (!fits) findings_.note("a print copy does not show its photo", photo.path + QStringLiteral(" -> ") + copy.path);
    } else if (copy.outcome == Outcome::Undecodable || (!limited && copy.outcome == Outcome::Unfinished)) {
      findings_.note("a good photo's copy failed", photo.path);
    }
  }

  QCoro::Task<void> printCopies() {
    auto& provider = ServiceLocator::get<PrintSourceProvider>();
    while (going()) {
      const Photo& photo = anyPhoto();
      const int edge = pick(0, 1) ? 256 : 512;
      if (pick(0, 4) == 0) provider.warmFastBake({goodPhoto().path, anyPhoto().path}, edge);
      if (pick(0, 9) == 0) provider.forgetUndecodable();
      for (int joined = pick(1, 3); joined > 0; --joined) {
        QCoro::Task<void> asking = askCopy(&provider, photo, edge, false);  // runs on by itself
        Q_UNUSED(asking);
      }
      co_await pause(25);
    }
  }

  // Providers with a limit of a few milliseconds, closed while they work.
  QCoro::Task<void> copiesGivenUp() {
    const QString cache = dir_.filePath(QStringLiteral("given_up_copies"));
    while (going()) {
      auto provider = std::make_unique<PrintSourceProvider>(
          PrintSourceProvider::Options{.cacheDir = cache, .processors = 2, .decodeLimit = milliseconds(pick(1, 40))});
      for (int n = pick(2, 8); n > 0; --n) {
        QCoro::Task<void> asking = askCopy(provider.get(), anyPhoto(), 256, true);  // runs on by itself
        Q_UNUSED(asking);
      }
      co_await pause(80);
      provider.reset();
    }
  }

  // --- a print while the background preparation is replaced ------------------------

  struct PrintSet {
    QList<ImageItem> photos;
    BackgroundPrintSettings settings;
    int pages = 0;
  };

  PrintSet anyPrintSet() {
    PrintSet set;
    const std::pair<int, int> grids[] = {{2, 2}, {3, 2}, {4, 2}};
    const auto [rows, cols] = grids[size_t(pick(0, 2))];
    set.settings.rows = rows;
    set.settings.cols = cols;
    set.settings.dpi = 100;
    set.settings.paper = Papers::fallbackA4();
    int cells = 0;
    for (int n = pick(1, 5); n > 0; --n) {
      const Photo& photo = goodPhoto();
      ImageItem item;
      item.id = QStringLiteral("print-%1").arg(n);
      item.path = photo.path;
      item.dimensions = QSizeF(photo.size);
      item.orientation = photo.size.width() > photo.size.height() ? ImageOrientation::Landscape
                                                                  : ImageOrientation::Portrait;
      item.duplicateCount = pick(1, 4);
      // A zoomed photo is drawn by the application before tilepress lays it out.
      if (pick(0, 3) == 0) item.imageScale = 1.4;
      cells += item.duplicateCount;
      set.photos.append(item);
    }
    set.pages = (cells + rows * cols - 1) / (rows * cols);
    return set;
  }

  QCoro::Task<void> printing() {
    auto& preparer = ServiceLocator::get<BackgroundPrintPreparer>();
    while (going()) {
      // The print panel asks for its pages in the background, and asks again
      // as the operator changes them.
      PrintSet shown = anyPrintSet();
      preparer.schedulePreparation(shown.photos, shown.settings);
      co_await pause(400);
      if (pick(0, 2) == 0) {
        shown = anyPrintSet();
        preparer.schedulePreparation(shown.photos, shown.settings);
        co_await pause(400);
      }
      // Print: the pages being prepared (joined) or others (that run is
      // stopped), and now and then Cancel during the wait.
      const PrintSet printed = pick(0, 1) ? shown : anyPrintSet();
      const bool cancels = pick(0, 4) == 0;
      const qint64 cancelAt = clock_.elapsed() + pick(0, 600);
      std::function<bool()> cancelled;
      if (cancels) cancelled = [this, cancelAt] { return clock_.elapsed() >= cancelAt; };
      ++prints_.started;
      QCoro::Task<std::optional<PreparedPrintJob>> preparing =
          preparer.prepareNowAndGet(printed.photos, {}, printed.settings, cancelled);
      const std::optional<PreparedPrintJob> job = co_await std::move(preparing);
      ++prints_.answered;
      if (job) {
        if (job->pagePaths.size() != printed.pages)
          findings_.note("a print has the wrong pages", QStringLiteral("%1 pages of %2").arg(job->pagePaths.size()).arg(printed.pages));
        if (!job->isFilesValid()) findings_.note("a print's pages are missing", job->pagePaths.join(' '));
      } else if (!cancels) {
        findings_.note("a print came to nothing", QString::number(printed.pages) + QStringLiteral(" pages"));
      }
      if (pick(0, 5) == 0) preparer.invalidate();
      co_await pause(100);
    }
  }

  // --- the screen's decodes and filters --------------------------------------------

  struct Shown {
    Photo photo;
    DecodedPictureCache::Limit limit;
    int size;
  };

  void decoded(const QString& key, const std::optional<QPixmap>& picture) {
    const auto it = shown_.find(key);
    if (it == shown_.end()) return;
    const Shown& asked = it->second;
    if (!asked.photo.decodes) {
      if (picture) findings_.note("a broken photo showed a picture", key);
    } else if (!picture) {
      findings_.note("a good photo did not show", key);
    } else {
      const int side = asked.limit == DecodedPictureCache::Limit::Width ? picture->width() : picture->height();
      if (side != asked.size) findings_.note("a photo shows at the wrong size", key);
    }
    shown_.erase(it);
    ++screen_.answered;
  }

  QCoro::Task<void> screen() {
    auto& cache = ServiceLocator::get<DecodedPictureCache>();
    auto& renderer = ServiceLocator::get<EffectsRenderer>();
    QObject::connect(&cache, &DecodedPictureCache::loaded, &cache,
                     [this](const QString& key, const QPixmap& picture) { decoded(key, picture); });
    QObject::connect(&cache, &DecodedPictureCache::failed, &cache, [this](const QString& key) { decoded(key, {}); });
    while (going()) {
      const Photo& photo = anyPhoto();
      const auto limit = pick(0, 1) ? DecodedPictureCache::Limit::Width : DecodedPictureCache::Limit::Height;
      const int size = pick(40, 300);
      const QString key = cache.request({.path = photo.path, .limit = limit, .size = size, .onWhite = pick(0, 1) == 1});
      if (const auto found = cache.find(key)) {
        const int side = limit == DecodedPictureCache::Limit::Width ? found->width() : found->height();
        if (side != size) findings_.note("a cached photo has the wrong size", key);
      } else if (!shown_.count(key)) {
        shown_.emplace(key, Shown{photo, limit, size});
        ++screen_.started;
      }
      // A new batch decodes its files anew.
      if (pick(0, 30) == 0) DecodedPictureCache::forgetFiles();
      if (pick(0, 1) == 0) {
        QCoro::Task<void> filtering = filter(&renderer);  // runs on by itself
        Q_UNUSED(filtering);
      }
      co_await pause(15);
    }
  }

  QCoro::Task<void> filter(EffectsRenderer* renderer) {
    const int source = pick(0, int(sources_.size()) - 1);
    EffectsRenderer::Request request;
    request.sourceKey = QStringLiteral("stress-source-%1").arg(source);
    request.source = sources_[size_t(source)];
    request.size = QSize(pick(40, 200), pick(40, 200));
    request.filter.softLightGray = pick(0, 3) * 60;
    request.blurSigma = pick(0, 1) * 1.5;
    const QSize expected = request.source.width() > request.size.width() || request.source.height() > request.size.height()
                               ? request.size
                               : request.source.size();
    ++filters_.started;
    const QFuture<QImage> rendering = renderer->render(request);
    const QImage rendered = co_await rendering;
    ++filters_.answered;
    if (rendered.size() != expected) findings_.note("a filtered picture has the wrong size", request.sourceKey);
  }

  // --- preference writes --------------------------------------------------------

  QCoro::Task<void> preferences() {
    auto& store = ServiceLocator::get<PreferencesStore>();
    while (going()) {
      ++written_;
      store.setInt(QStringLiteral("stress_count"), written_);
      store.setString(QStringLiteral("stress_text"), QString::number(written_));
      if (pick(0, 3) == 0) {
        ++writes_.started;
        const QFuture<bool> writing = store.writeNow();
        const bool saved = co_await writing;
        ++writes_.answered;
        if (!saved) findings_.note("a preference write failed", QString::number(written_));
      }
      co_await pause(20);
    }
  }

  // --- file work past its limit ---------------------------------------------------

  // File work as fast as the window's thread can hand it over: looks at a
  // photo's size, some that outlast the limit, and most that end within
  // microseconds. A few microseconds of the window's own between pieces, and
  // pieces from nothing to tens of microseconds long, make workers end their
  // piece at every moment of the window's thread's handing over of the next.
  struct Asked {
    QFuture<std::optional<qint64>> answer;
    qint64 bytes;
  };

  void collect(std::vector<Asked>& asked) {
    std::erase_if(asked, [this](const Asked& a) {
      if (!a.answer.isFinished()) return false;
      ++files_.answered;
      const std::optional<qint64> size = a.answer.resultCount() > 0 ? a.answer.result() : std::nullopt;
      if (a.answer.resultCount() == 0 || (size && *size != a.bytes))
        findings_.note("file work answered wrongly", QString::number(a.bytes));
      return true;
    });
  }

  static void busyFor(int spins) {
    // Shared with workers that may outlive a closed pool: not the fixture's.
    static std::atomic<int> steps{0};
    for (int i = 0; i < spins; ++i) steps.fetch_add(1, std::memory_order_relaxed);
  }

  QCoro::Task<void> fileWork() {
    std::vector<Asked> asked;
    while (going()) {
      const int limitMs = pick(5, 50);
      auto pool = std::make_unique<FileWorkPool>(FileWorkLane::Pictures, 3, milliseconds(limitMs));
      for (int round = pick(5, 100); round > 0 && going(); --round) {
        for (int n = pick(1, 100); n > 0; --n) {
          const Photo& photo = anyPhoto();
          const int kind = pick(0, 99);
          const int sleepMs = kind < 99 ? 0 : pick(1, 2 * limitMs);
          const int spins = kind < 80 ? pick(0, 400) : -1;
          ++files_.started;
          asked.push_back({pool->run(photo.path, [path = photo.path, bytes = photo.bytes, sleepMs, spins] {
                             if (spins >= 0) {
                               busyFor(spins);
                               return bytes;
                             }
                             if (sleepMs > 0) std::this_thread::sleep_for(milliseconds(sleepMs));
                             return QFileInfo(path).size();
                           }),
                           photo.bytes});
          busyFor(pick(0, 1000));
        }
        collect(asked);
        co_await pause(2);
      }
      // Closed while it works: whatever it still had is answered.
      pool.reset();
      collect(asked);
      if (!asked.empty()) findings_.note("a closed pool left work unanswered", QString::number(asked.size()));
      asked.clear();
    }
  }

  // --- the run ----------------------------------------------------------------------

  QTemporaryDir dir_;
  testutil::ScopedEnv work_{"STICKORA_WORK_DIR", dir_.filePath(QStringLiteral("work")).toStdString()};
  testutil::ScopedEnv cache_{"XDG_CACHE_HOME", dir_.filePath(QStringLiteral("cache")).toStdString()};
  gridtest::GridChannel host_;
  // Declared last: the services go before the host they call.
  coretest::CleanState clean_;

  unsigned seed_ = 0;
  std::mt19937 random_;
  int durationMs_ = 0;
  QElapsedTimer clock_;
  std::vector<Photo> photos_;
  std::vector<QImage> sources_;
  std::map<QString, Shown> shown_;  // screen decodes not yet answered, by key
  int written_ = 0;
  Findings findings_;
  Ledger imports_{"imports"}, copies_{"print copies"}, prints_{"prints"}, screen_{"screen decodes"},
      filters_{"filters"}, writes_{"preference writes"}, files_{"file work"};
  std::vector<Ledger*> ledgers() { return {&imports_, &copies_, &prints_, &screen_, &filters_, &writes_, &files_}; }
};

TEST_F(Stress, OverlappingWorkOnTheRealServicesIsAnsweredAndRight) {
  clock_.start();
  std::vector<QCoro::Task<void>> actors;
  actors.push_back(importing());
  actors.push_back(importing());
  actors.push_back(printCopies());
  actors.push_back(copiesGivenUp());
  actors.push_back(printing());
  actors.push_back(screen());
  actors.push_back(preferences());
  actors.push_back(fileWork());
  // New work stops at the end of the run; what was asked is still answered.
  const auto answered = [&] {
    for (Ledger* ledger : ledgers())
      if (!ledger->settled()) return false;
    return !going() && std::all_of(actors.begin(), actors.end(), [](const auto& actor) { return actor.isReady(); });
  };
  ASSERT_TRUE(testutil::waitUntil(answered, durationMs_ + testutil::kRealWorkMs)) << [&] {
    std::string open;
    for (Ledger* ledger : ledgers())
      open += std::string(ledger->kind) + " " + std::to_string(ledger->answered) + "/" + std::to_string(ledger->started) + "; ";
    return "answered of asked: " + open;
  }();
  for (Ledger* ledger : ledgers()) {
    std::printf("stress: %s %d\n", ledger->kind, ledger->started);
    EXPECT_GT(ledger->started, 0) << ledger->kind << " never ran";
  }

  // The last values written are in the file.
  auto& store = ServiceLocator::get<PreferencesStore>();
  ASSERT_TRUE(store.flush());
  const PreferencesStore reread(store.filePath());
  EXPECT_EQ(reread.getInt(QStringLiteral("stress_count")), written_);
  EXPECT_EQ(reread.getString(QStringLiteral("stress_text")), QString::number(written_));

  EXPECT_TRUE(findings_.empty()) << "seed " << seed_ << "\n" << findings_.summary();
}

}  // namespace
