// Imports N generated 12-megapixel JPEGs (4000 x 3000, EXIF capture dates in
// shuffled order) into the photo list and prints the time until every photo
// has its size and capture time, and the peak resident memory of the import.
//
//   photo_import_bench [--tagged] [N ...]          (default: 100 500)
//   photo_import_bench --heif FILE
//
// With --tagged the photos carry an Adobe RGB colour profile, which the
// workers' decodes turn into sRGB: the cost of that conversion.
//
// With --heif, one phone photo of 64 megapixels (9248 x 6936, photo-like
// texture; written to FILE when it is not there) is imported as the home
// screen imports it: the import's check of the file beside the metadata
// workers (the host reads no HEIF), then the home cell's picture (600 pixels
// wide). Prints the time, the peak resident memory and the decodes.
//
// Two paths per N: "host" (the host's quick metadata over media_info_channel,
// served by its real handler) and "workers" (no host: the metadata workers
// decode every file). The files are made once per run in a private temporary
// folder and deleted at the end.
#include <QBuffer>
#include <QColorSpace>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include "app/core/services/frame_manager.h"
#include "app/core/services/host_channels.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/image_meta_isolate_pool.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/picture_file_check.h"
#include "app/core/services/service_locator.h"
#include "engine/method_channel.h"
#include "host/media_channels.h"

namespace {

// A memory figure of /proc/self/status in MiB: "VmHWM:" (peak resident
// memory since the last reset) or "VmRSS:" (resident now).
double statusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  }
  return -1;
}
double peakRssMiB() { return statusMiB("VmHWM:"); }
double currentRssMiB() { return statusMiB("VmRSS:"); }

void resetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// A photo-like 12-megapixel picture: smooth gradients with fine texture, so
// that the JPEG has a realistic size.
QByteArray photoJpeg(bool tagged) {
  QImage image(4000, 3000, QImage::Format_RGB32);
  if (tagged) image.setColorSpace(QColorSpace::AdobeRgb);  // Qt's writer embeds it
  uint32_t seed = 12345;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = int(seed >> 26) - 32;  // sensor-like noise
      const int t = int(40 * std::sin(x * 0.05) * std::cos(y * 0.07)) + grain;
      row[x] = qRgb(std::clamp(x / 16 + t, 0, 255), std::clamp(y / 12 - t, 0, 255), std::clamp(128 + t * 2, 0, 255));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  writer.write(image);
  return bytes;
}

QStringList makePhotos(const QString& dir, int n, bool tagged) {
  const QByteArray jpeg = photoJpeg(tagged);
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[size_t(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  QStringList paths;
  for (int i = 0; i < n; ++i) {
    const QString path = QDir(dir).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) return {};
    f.close();
    const int minute = order[size_t(i)];
    char date[32];
    std::snprintf(date, sizeof date, "2023:07:14 %02d:%02d:%02d", 10 + minute / 3600, (minute / 60) % 60, minute % 60);
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = uint16_t(i % 4 == 0 ? 6 : 1);
    exif["Exif.Photo.DateTimeOriginal"] = std::string(date);
    image->setExifData(exif);
    image->writeMetadata();
    paths.append(path);
  }
  return paths;
}

struct Figures {
  qint64 ms = 0;
  double peakMiB = 0;
  double baseMiB = 0;
  int photos = 0;
  bool complete = false;
};

Figures runImport(const QStringList& paths, bool withHost) {
  ServiceLocator::resetForTesting();
  engine::BinaryMessenger messenger;
  engine::MethodChannel thumbnailHost(&messenger, host::kThumbnailChannelName);
  engine::MethodChannel mediaInfoHost(&messenger, host::kMediaInfoChannelName);
  std::unique_ptr<host::MediaChannels> hostSide;
  if (withHost) {
    hostSide = std::make_unique<host::MediaChannels>(thumbnailHost, mediaInfoHost);
    ServiceLocator::registerSingleton(std::make_unique<HostChannels>(&messenger));
  }
  ServiceLocator::registerLazySingleton<ImageMetaIsolatePool>([] { return std::make_unique<ImageMetaIsolatePool>(); });
  FrameManager frames;
  ImageManager images(frames, nullptr);

  Figures f;
  f.baseMiB = currentRssMiB();
  resetPeakRss();
  QElapsedTimer timer;
  timer.start();
  bool done = false;
  auto importer = [&]() -> QCoro::Task<void> {
    QCoro::Task<Result<QList<ImageItem>>> import = images.addImagesFromPathsConcurrent(paths, 1, {});
    co_await std::move(import);
    done = true;
  };
  auto task = importer();
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  f.ms = timer.elapsed();
  f.peakMiB = peakRssMiB();
  const QList<ImageItem> list = images.images();
  f.photos = int(list.size());
  f.complete = std::all_of(list.begin(), list.end(), [](const ImageItem& p) {
    return p.capturedAt.has_value() && p.dimensions.width() > 0 && p.dimensions.height() > 0;
  });
  hostSide.reset();
  ServiceLocator::resetForTesting();
  return f;
}

// A photo-like HEIC of `size`: smooth gradients with fine grain, coded as a
// phone codes it (4:2:0, 8 bits). The tests' flat grey HEIC decodes many
// times faster than a photo, so its time would say little here.
bool writePhotoHeic(const QString& path, QSize size) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
            heif_image_create(size.width(), size.height(), heif_colorspace_YCbCr, heif_chroma_420, &image).code ==
                heif_error_Ok;
  uint32_t seed = 12345;
  for (const heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
    const bool luma = channel == heif_channel_Y;
    const int w = luma ? size.width() : (size.width() + 1) / 2;
    const int h = luma ? size.height() : (size.height() + 1) / 2;
    ok = ok && heif_image_add_plane(image, channel, w, h, 8).code == heif_error_Ok;
    int stride = 0;
    uint8_t* plane = ok ? heif_image_get_plane(image, channel, &stride) : nullptr;
    for (int y = 0; plane && y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int grain = luma ? int(seed >> 27) - 16 : 0;
        const int t = int(40 * std::sin(x * 0.01) * std::cos(y * 0.013));
        plane[y * stride + x] = uint8_t(std::clamp(luma ? 128 + t + grain : 128 + t / 2, 0, 255));
      }
    }
  }
  if (ok) {
    heif_encoder_set_parameter(encoder, "preset", "ultrafast");
    heif_encoder_set_lossy_quality(encoder, 80);
    ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
         heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
  }
  if (image) heif_image_release(image);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(context);
  return ok;
}

int runHeif(const QString& path) {
  const QSize size(9248, 6936);
  if (!QFileInfo::exists(path) && !writePhotoHeic(path, size)) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return 1;
  }
  ServiceLocator::resetForTesting();
  ServiceLocator::registerLazySingleton<ImageMetaIsolatePool>([] { return std::make_unique<ImageMetaIsolatePool>(); });
  FrameManager frames;
  ImageManager images(frames, nullptr);
  QThreadPool checks;
  const double baseMiB = currentRssMiB();
  const qint64 decodesBefore = PictureDecoder::decodeCount();
  resetPeakRss();
  QElapsedTimer timer;
  timer.start();
  QFuture<PictureFileProblem> checking = QtConcurrent::run(&checks, [path] { return picture_file_check::check(path); });
  bool done = false;
  auto importer = [&]() -> QCoro::Task<void> {
    QCoro::Task<Result<QList<ImageItem>>> import = images.addImagesFromPathsConcurrent({path}, 1, {});
    co_await std::move(import);
    done = true;
  };
  auto task = importer();
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const bool checked = checking.result() == PictureFileProblem::None;
  const qint64 importMs = timer.elapsed();
  const QImage cell = DecodedPictureCache::decodeWithPictureDecoder(
      {.path = path, .limit = DecodedPictureCache::Limit::Width, .size = 600, .revision = 0, .onWhite = true});
  const qint64 ms = timer.elapsed();
  std::printf("64 MP HEIC (%d x %d, %.1f MB): import and check %lld ms, with the cell's picture %lld ms, peak RSS %.1f MiB "
              "(%+.1f MiB over the %.1f MiB before), %lld decodes%s\n",
              size.width(), size.height(), QFileInfo(path).size() / 1e6, static_cast<long long>(importMs),
              static_cast<long long>(ms), peakRssMiB(), peakRssMiB() - baseMiB, baseMiB,
              static_cast<long long>(PictureDecoder::decodeCount() - decodesBefore),
              checked && !cell.isNull() && images.images().size() == 1 ? "" : "  FAILED");
  ServiceLocator::resetForTesting();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QImageReader::setAllocationLimit(1024);
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  if (argc == 3 && std::string(argv[1]) == "--heif") return runHeif(QString::fromLocal8Bit(argv[2]));
  std::vector<int> counts;
  bool tagged = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--tagged") {
      tagged = true;
    } else {
      counts.push_back(std::atoi(argv[i]));
    }
  }
  if (counts.empty()) counts = {100, 500};

  std::printf("photo import: 12 MP JPEGs (4000 x 3000%s), %d logical processors, import batch %d\n",
              tagged ? ", tagged Adobe RGB" : "", QThread::idealThreadCount(), ImageManager::importBatchSize(QThread::idealThreadCount()));
  for (int n : counts) {
    QTemporaryDir dir;
    QElapsedTimer made;
    made.start();
    const QStringList paths = makePhotos(dir.path(), n, tagged);
    if (paths.size() != n) {
      std::fprintf(stderr, "could not write the photos\n");
      return 1;
    }
    std::printf("N=%d  (files written in %.1f s, %.1f MB each)\n", n, made.elapsed() / 1000.0,
                QFileInfo(paths.first()).size() / 1e6);
    for (bool withHost : {true, false}) {
      const Figures f = runImport(paths, withHost);
      std::printf("  %-8s %7lld ms  %6.2f ms/photo  peak RSS %7.1f MiB (%+.1f MiB over the %.1f MiB before)  %d photos%s\n",
                  withHost ? "host" : "workers", static_cast<long long>(f.ms), double(f.ms) / n, f.peakMiB,
                  f.peakMiB - f.baseMiB, f.baseMiB, f.photos, f.complete ? "" : "  INCOMPLETE");
    }
    std::fflush(stdout);
  }
  return 0;
}
