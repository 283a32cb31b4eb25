// Photos at the full size of today's phones and cameras (HEIC of 24 to 64
// megapixels, 8 and 10 bits a sample; JPEG of 108 and 200), and PNGs of 256
// in colour and in grey, on every route a photo takes: the import's check and
// size, the home cell, the print's copy and the export, all at once as the
// program runs them, within the program's memory.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <optional>
#include <string>

#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_meta_worker.h"
#include "app/core/services/picture_file_check.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/services/export_service.h"
#include "app/shared/display_decode_sizing.h"
#include "tests/photos/photo_test_support.h"
#include "tests/support/flat_pictures.h"
#include "tests/support/test_util.h"

namespace {

// A figure of /proc/self/status ("VmHWM") in MiB; -1 when unread.
long statusMiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ')[0].toLong() / 1024;
  return -1;
}

// In a child of its own: writes the photo (kind "heic", "heic10", "jpeg",
// "progressive", "png" or "grey-png", width, height) in the folder, then runs its routes at once
// and writes what each came to, and the peak memory they took the process
// to, into the report file: one "route value" line each.
const testutil::ChildTask kRoutes("large-photo-routes", [](const testutil::ChildArgs& args) {
  if (args.size() != 5) return 2;
  const QString kind = QString::fromStdString(args[0]);
  const int width = std::stoi(args[1]), height = std::stoi(args[2]);
  const QString folder = QString::fromStdString(args[3]);
  const bool heic = kind.startsWith(QLatin1String("heic"));
  const bool png = kind.endsWith(QLatin1String("png"));
  const QString path = folder + QStringLiteral("/photo.") + (heic ? "heic" : png ? "png" : "jpg");
  const bool written = heic  ? flat::writeHeic(path, width, height, kind == QLatin1String("heic10") ? 10 : 8)
                       : png ? flat::writePng(path, width, height, kind == QLatin1String("grey-png"))
                             : flat::writeJpeg(path, {.width = width, .height = height, .progressive = kind == "progressive"});
  if (!written) return 3;
  // The peak counts from here: writing the photo is the test's, not the program's.
  {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return 4;
  }

  phototest::PhotoEnv env;
  ServiceLocator::registerSingleton(std::make_unique<FrameManager>());
  ServiceLocator::registerSingleton(std::make_unique<EffectsManager>());
  ServiceLocator::registerSingleton(std::make_unique<MagnetSizeManager>());  // 7.5 × 10 cm

  QThreadPool pool;
  pool.setMaxThreadCount(4);
  QFuture<PictureFileProblem> check = QtConcurrent::run(&pool, [path] { return picture_file_check::check(path); });
  QFuture<QVariantMap> meta = QtConcurrent::run(&pool, [path] {
    return imageMetaWorkerFromPath({{"path", path}, {"thumb", false}, {"longEdge", 256}, {"skipExif", true}});
  });
  QFuture<QSize> cell = QtConcurrent::run(&pool, [path, width, height] {
    // A cell of the photo grid at the window's first size.
    const DisplayDecode shown = DisplayDecodeSizing::compute({240, 180}, 1.0, false, 1.0, QSizeF(width, height));
    const auto limit = shown.wider ? DecodedPictureCache::Limit::Width : DecodedPictureCache::Limit::Height;
    return DecodedPictureCache::decodeWithPictureDecoder(
               {path, limit, shown.wider ? shown.decodeWidth : shown.decodeHeight})
        .size();
  });
  // The print's copy, made as the program makes it, within the program's own
  // limit: minutes waiting for the room on a loaded machine are not the file's.
  PrintSourceProvider sources({.cacheDir = env.file("copies")});
  std::optional<Result<QByteArray>> printCopy;
  const auto bake = [&]() -> QCoro::Task<void> {
    printCopy = co_await sources.getFastBakeBytes(path, PrintSourceProvider::kDefaultMaxEdge);
  };
  const QCoro::Task<void> baking = bake();
  ImageItem photo;
  photo.id = QStringLiteral("large");
  photo.path = path;
  photo.dimensions = QSizeF(width, height);
  photo.orientation = width > height ? ImageOrientation::Landscape : ImageOrientation::Portrait;
  photo.duplicateCount = 1;
  ExportService exporter;
  const QList<ImageItem> photos{photo};
  const QString out = env.file("out");
  std::optional<Result<ExportOutcome>> exported;
  const auto run = [&]() -> QCoro::Task<void> { exported = co_await exporter.exportImages(600, photos, 90, out); };
  const QCoro::Task<void> exporting = run();
  // It waits for the room behind the other routes: minutes on a loaded machine.
  if (!testutil::waitUntil([&] { return exported.has_value() && printCopy.has_value(); }, 11 * 60 * 1000)) return 6;
  check.waitForFinished();
  meta.waitForFinished();
  cell.waitForFinished();
  const long peak = statusMiB("VmHWM");

  QFile report(QString::fromStdString(args[4]));
  if (!report.open(QIODevice::WriteOnly)) return 5;
  report.write("check " + QByteArray::number(int(check.result())) + '\n');
  report.write("size " + QByteArray::number(meta.result().value("width").toInt()) + 'x' +
               QByteArray::number(meta.result().value("height").toInt()) + '\n');
  report.write("cell " + QByteArray::number(cell.result().isEmpty() ? 0 : 1) + '\n');
  // A copy, not the photo's own bytes: no larger than the print asks.
  QByteArray copy = printCopy->isSuccess() ? printCopy->value() : QByteArray();
  QBuffer copyBuffer(&copy);
  const QSize copySize = QImageReader(&copyBuffer).size();
  const bool copied = copySize.isValid() && std::max(copySize.width(), copySize.height()) <= PrintSourceProvider::kDefaultMaxEdge;
  report.write("print " + QByteArray::number(copied ? 1 : 0) + '\n');
  report.write("export " + QByteArray::number(exported->isSuccess() ? exported->value().written.size() : -1) + '\n');
  // The magnet at 600 dpi, named so.
  if (exported->isSuccess() && !exported->value().written.isEmpty()) {
    const QString file = exported->value().written.first();
    const QSize size = QImageReader(file).size();
    report.write("exported " + QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) +
                 (file.contains(QLatin1String("_600dpi_")) ? " 600dpi" : "") + '\n');
  }
  report.write("peak " + QByteArray::number(qint64(peak)) + '\n');
  return 0;
});

}  // namespace

TEST(LargePhotos, ImportShowPrintAndExportAtOnceWithinTheProgramsMemory) {
  struct Case {
    const char* kind;
    int width;
    int height;
  };
  for (const Case c : {Case{"heic", 6000, 4000}, Case{"heic", 8000, 6000}, Case{"heic", 9248, 6936},
                       Case{"heic10", 8000, 6000}, Case{"heic10", 9248, 6936},
                       Case{"jpeg", 12000, 9000}, Case{"progressive", 12000, 9000}, Case{"jpeg", 16320, 12240},
                       Case{"progressive", 16320, 12240}, Case{"png", 16000, 16000},
                       Case{"grey-png", 16000, 16000}}) {
    const QString name = QStringLiteral("%1 %2x%3").arg(QLatin1String(c.kind)).arg(c.width).arg(c.height);
    SCOPED_TRACE(name.toStdString());
    QTemporaryDir dir;
    const QString reportPath = dir.filePath(QStringLiteral("report.txt"));
    ASSERT_EQ(testutil::runChild("large-photo-routes", {c.kind, std::to_string(c.width), std::to_string(c.height),
                                                        dir.path().toStdString(), reportPath.toStdString()}),
              0);
    QFile file(reportPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<QByteArray, QByteArray> report;
    for (const QByteArray& line : file.readAll().split('\n'))
      if (const qsizetype space = line.indexOf(' '); space > 0) report.insert(line.left(space), line.mid(space + 1));
    EXPECT_EQ(report.value("check"), QByteArray::number(int(PictureFileProblem::None)));
    EXPECT_EQ(report.value("size"), QStringLiteral("%1x%2").arg(c.width).arg(c.height).toLatin1());
    EXPECT_EQ(report.value("cell"), "1");
    EXPECT_EQ(report.value("print"), "1");
    EXPECT_EQ(report.value("export"), "1");
    EXPECT_EQ(report.value("exported"), "1772x2362 600dpi");
    const long peakMiB = report.value("peak").toLong();
    EXPECT_GT(peakMiB, 0);
    EXPECT_LT(peakMiB, 1500L * 1000 * 1000 / (1 << 20));  // 1.5 GB
  }
}
