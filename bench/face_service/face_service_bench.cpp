// The face detection service on generated 12-megapixel JPEG photos: time per
// photo through the whole service (decode at 1280 on the longer side, detect,
// count) and peak memory, one batch as the home screen sends it.
//
//   face_service_bench [photo count]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "app/core/services/picture_decoder.h"
#include "app/features/face_detection/on_device_face_detection_service.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Resident and peak resident memory of this process, in MB.
double residentMb() {
  // statm counts in pages: the first number is the total size, the second the resident part. 51200
  // pages of 4096 bytes are 200 MB.
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}
// ru_maxrss is in kB on Linux and covers the whole life of the process, so loading the model is
// included. RUSAGE_SELF leaves out the child that makes the photos.
double peakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// A noisy backdrop with 1 to 6 frontal heads, faces 150 to 600 pixels wide;
// returns the number of heads, or -1.
int makePhoto(const QString& file, const QImage& astronaut, int seed) {
  // The noise and the heads draw from this one generator in turn, so changing the noise size also
  // changes the heads that follow.
  std::mt19937 rng(seed);
  QImage noise(kWidth / 8, kHeight / 8, QImage::Format_RGB888);
  std::uniform_int_distribution<int> level(40, 220);
  for (int y = 0; y < noise.height(); ++y) {
    // Rows are filled through scanLine because QImage may pad each one to a multiple of 4 bytes.
    uchar* row = noise.scanLine(y);
    for (int x = 0; x < noise.width() * 3; ++x) row[x] = uchar(level(rng));
  }
  QImage photo = noise.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&photo);
  const QRect head(140, 30, 170, 190);
  const int heads = 1 + seed % 6, column = kWidth / heads;
  std::uniform_int_distribution<int> faceWidth(150, 600);
  for (int i = 0; i < heads; ++i) {
    // A face of 150 gives 1.39 and a copy of 236x263; one of 600 gives 5.56 and 944x1055, as int()
    // cuts off the fraction.
    const double s = faceWidth(rng) / 108.0;
    const QImage copy = astronaut.copy(head).scaled(int(head.width() * s), int(head.height() * s),
                                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // With six heads a column is 666 wide and a copy can be wider; the limit of 0 then puts it at
    // the column's left edge.
    const int x = i * column + std::uniform_int_distribution<int>(0, std::max(0, column - copy.width()))(rng);
    const int y = std::uniform_int_distribution<int>(0, kHeight - copy.height())(rng);
    // The painter clips at the photo's edge, so a copy that runs past the right side needs no
    // cutting.
    painter.drawImage(x, y, copy);
  }
  // The painter must let go of the photo before it is saved.
  painter.end();
  return photo.save(file, "JPEG", 90) ? heads : -1;
}

}  // namespace

// The child makes the photos before any Qt application object exists. The parent then loads the
// model through the service, sends all photos as one batch while it turns the event loop, and last
// times decoding and detection separately with a detector of its own.
int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  // Removes the folder with the photos when main returns, on the early returns too.
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  const QString astronautPath = QStringLiteral(STICKORA_TEST_DATA_DIR "/astronaut.png");

  // The photos are made in a child process, so that making them does not count
  // towards this process's memory.
  std::printf("generating %d photos of %dx%d in %s\n", count, kWidth, kHeight, qPrintable(dir.path()));
  // The child must end with _exit: returning would run the destructor of its copy of dir and
  // delete the photos before the parent reads them.
  if (const pid_t child = fork(); child == 0) {
    const QImage astronaut(astronautPath);
    if (astronaut.isNull()) _exit(2);
    std::ofstream heads(QDir(dir.path()).filePath("heads.txt").toStdString());
    for (int i = 0; i < count; ++i) {
      const int written = makePhoto(dir.filePath(QStringLiteral("photo%1.jpg").arg(i)), astronaut, i);
      if (written < 0) _exit(3);
      heads << written << '\n';
    }
    // _exit does not close the stream, so the counts are flushed here, and a failed write becomes
    // status 4.
    _exit(heads.flush() ? 0 : 4);
  } else {
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "generating the photos failed (is %s there?)\n", qPrintable(astronautPath));
      return 1;
    }
  }
  std::vector<int> heads;
  {
    std::ifstream in(QDir(dir.path()).filePath("heads.txt").toStdString());
    for (int h; in >> h;) heads.push_back(h);
  }
  // Later loops read heads[i] for each photo, so there must be exactly one count per photo.
  if (int(heads.size()) != count) return 1;

  QCoreApplication app(argc, argv);
  OnDeviceFaceDetectionService service(
      [] { return makeBlazeFaceBackend(std::string(STICKORA_BIN_DIR "/") + face::kModelRelativePath); });
  QStringList ids, paths;
  for (int i = 0; i < count; ++i) {
    ids.append(QString::number(i));
    paths.append(dir.filePath(QStringLiteral("photo%1.jpg").arg(i)));
  }

  QElapsedTimer clock;
  clock.start();
  bool started = false;
  // The coroutine reaches its captures through this lambda object, so the lambda has to stay alive
  // until the task ends; a temporary called on the spot would leave them dangling. The same holds
  // for run below.
  auto start = [&]() -> QCoro::Task<void> {
    QCoro::Task<void> init = service.initialize();
    co_await std::move(init);
    started = true;
  };
  auto startTask = start();
  while (!started) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  std::printf("model load: %lld ms\n", clock.elapsed());

  // Taken with the model loaded and before the batch, as the level to compare the peak with.
  const double baseMb = residentMb();
  // Empty until the batch ends, so it serves both as the result and as the signal that stops the
  // loop below.
  std::optional<Result<QList<FaceDetectionResult>>> done;
  auto run = [&]() -> QCoro::Task<void> {
    QCoro::Task<Result<QList<FaceDetectionResult>>> batch = service.detectFacesInImages(ids, paths);
    done = co_await std::move(batch);
  };
  clock.restart();
  auto runTask = run();
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double totalMs = double(clock.elapsed());
  // Read before the second detector is made below, since its memory would otherwise count towards
  // the service's peak.
  const double peakMb = peakResidentMb();
  if (done->isFailure()) {
    std::fprintf(stderr, "batch failed: %s\n", qPrintable(done->error()->message));
    return 1;
  }

  std::vector<int> ms;
  int found = 0, counted = 0, pasted = 0, exact = 0, failed = 0;
  for (int i = 0; i < count; ++i) {
    // Results are matched to photos by position, so result i must belong to path i.
    const FaceDetectionResult& r = done->value()[i];
    ms.push_back(r.processingTimeMs);
    failed += r.failed;
    found += int(r.detectedFaces.size());
    counted += r.facesCount;
    pasted += heads[i];
    // Compares facesCount, not the number of faces found, so a face that is found but not counted
    // can make a photo inexact.
    exact += r.facesCount == heads[i];
  }
  std::sort(ms.begin(), ms.end());
  // The average is the batch's wall time divided by the photos, while median, p95 and max come
  // from the times the service reports for each photo.
  std::printf("service:     %.1f ms per photo in one batch of %d (median %d, p95 %d, max %d per photo)\n",
              totalMs / count, count, ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)],
              ms.back());
  std::printf("             peak resident %.1f MB (%.1f MB before the batch, model loaded)\n", peakMb, baseMb);
  // Faces under 0.3 % of the photo (narrower than about 208 pixels here) are
  // found but do not count.
  std::printf("             faces found %d of %d, counted %d; photos counted exactly %d of %d; failed %d\n", found,
              pasted, counted, exact, count, failed);

  // The shares of decoding (upright at the analysis size) and of the detector,
  // here on this thread.
  auto detector = makeBlazeFaceBackend(std::string(STICKORA_BIN_DIR "/") + face::kModelRelativePath);
  if (!detector->initialize(nullptr)) return 1;
  qint64 decodeNs = 0, detectNs = 0;
  for (const QString& path : paths) {
    QElapsedTimer step;
    step.start();
    // Reading the picture's size falls inside the decoding time, because the target size is worked
    // out from it.
    const auto info = PictureDecoder::readInfo(path);
    if (!info) return 1;
    const QImage picture =
        PictureDecoder::decode(path, {.scaledSize = OnDeviceFaceDetectionService::prepareForDetection(info->size).size});
    decodeNs += step.nsecsElapsed();
    step.restart();
    // The faces are not used here; the call is made only for its time.
    detector->detect(picture);
    detectNs += step.nsecsElapsed();
  }
  std::printf("             of which decoding at 1280 x 960 %.1f ms, detection %.1f ms per photo\n",
              decodeNs / 1e6 / count, detectNs / 1e6 / count);
  return 0;
}
