// Imports N generated 12-megapixel JPEGs (4000 x 3000, EXIF capture dates in
// shuffled order) into the photo list and prints the time until every photo
// has its size and capture time, and the peak resident memory of the import.
//
//   photo_import_bench [--tagged] [N ...]          (default: 100 500)
//
// With --tagged the photos carry an Adobe RGB colour profile, which the
// workers' decodes turn into sRGB: the cost of that conversion.
//
// Two paths per N: "host" (the host's quick metadata over media_info_channel,
// served by its real handler) and "workers" (no host: the metadata workers
// decode every file). The files are made once per run in a private temporary
// folder and deleted at the end.
#include <QBuffer>
#include <QColorSpace>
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

#include "app/core/services/frame_manager.h"
#include "app/core/services/host_channels.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/image_meta_isolate_pool.h"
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QImageReader::setAllocationLimit(1024);
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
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
