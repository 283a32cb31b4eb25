// Face detector on 50 generated 12-megapixel JPEG photos: time per photo and
// peak memory, from the file and from already decoded pixels.
//
//   face_detector_bench [photo count [OpenCV threads]]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "base/face/blazeface_detector.h"
#include "base/face/upright_picture.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Both sides divide evenly by 8, so the noise in writePhoto starts at 500x375 and is enlarged
// exactly eightfold.
constexpr int kWidth = 4000, kHeight = 3000;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Upright BGR pixels of a picture file at full size.
cv::Mat readPicture(const fs::path& path) {
  face::UprightPicture picture;
  // The largest int as the size limit keeps the full size; the decoding loop in main passes 512
  // instead.
  face::decodeUpright(readFile(path), std::numeric_limits<int>::max(), picture);
  return picture.bgr;
}

// kB of a /proc/self/status line such as "VmHWM:".
long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // rfind from position 0 matches only at the start of the line. stol skips the blanks and stops
    // at the unit, so "VmRSS:   51200 kB" gives 51200.
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  }
  return -1;
}

// Resets the peak resident size, so that the next reading covers what follows.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A photo: textured background and 1 to 6 heads of 150 to 600 pixels.
int writePhoto(const fs::path& path, const cv::Mat& astronaut, int seed) {
  // Head sizes and places follow from the seed alone, but the noise does not: cv::randu draws from
  // OpenCV's own generator.
  std::mt19937 rng(seed);
  cv::Mat noise(kHeight / 8, kWidth / 8, CV_8UC3);
  cv::randu(noise, cv::Scalar::all(40), cv::Scalar::all(220));
  cv::Mat photo;
  cv::resize(noise, photo, {kWidth, kHeight}, 0, 0, cv::INTER_CUBIC);
  cv::GaussianBlur(photo, photo, {0, 0}, 3);
  const cv::Rect head(140, 30, 170, 190);
  // Seeds 0 to 5 give 1 to 6 heads, then it starts over; 50 photos hold 8 * 21 + 1 + 2 = 171
  // heads.
  const int heads = 1 + seed % 6;
  std::uniform_int_distribution<int> faceSize(150, 600);
  for (int i = 0; i < heads; ++i) {
    // The scale counts 108 pixels of the cut-out as the face. A face of 600 gives 5.56, which
    // makes the 170x190 cut-out 944x1056.
    const double s = faceSize(rng) / 108.0;
    cv::Mat copy;
    cv::resize(astronaut(head), copy, {}, s, s, cv::INTER_LINEAR);
    // One head per column of the photo, so that they never overlap.
    const int column = kWidth / heads;
    // A copy can be wider than its column (944 against 666 with six heads). The lower limit of 0
    // keeps the distribution's range valid; the copy then starts at the column's left edge.
    const int x = i * column + std::uniform_int_distribution<int>(0, std::max(0, column - copy.cols))(rng);
    const int y = std::uniform_int_distribution<int>(0, kHeight - copy.rows)(rng);
    // The last of six columns starts at 3330, so a copy 944 wide would end at 4274. It is cut to
    // 670, because OpenCV throws on a region outside the picture.
    const cv::Rect visible(0, 0, std::min(copy.cols, kWidth - x), copy.rows);
    copy(visible).copyTo(photo(visible + cv::Point(x, y)));
  }
  // stb expects RGB and takes no row stride, so the rows must also lie in memory without gaps, as
  // they do in this freshly made Mat.
  cv::cvtColor(photo, photo, cv::COLOR_BGR2RGB);
  if (!stbi_write_jpg(path.c_str(), photo.cols, photo.rows, 3, photo.data, 90)) return -1;
  return heads;
}

struct Summary {
  double mean, median, p95, max;
};
// Takes its own copy to sort and needs at least one value. For 50 values the median is index 25,
// the upper of the middle two, and p95 is index 47.
Summary summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  return {sum / ms.size(), ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back()};
}

}  // namespace

// The child writes the photos and their head counts first. The parent then loads the model and
// measures three passes with the peak memory reset between them: whole files, decoding alone, and
// ready pixels.
int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, which becomes one photo. The count never falls
  // below 1, as summarise and the averages need.
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  if (argc > 2) cv::setNumThreads(std::max(1, std::atoi(argv[2])));
  const fs::path model = fs::path(STICKORA_BIN_DIR) / face::kModelRelativePath;
  const fs::path astronautPath = fs::path(STICKORA_TEST_DATA_DIR) / "astronaut.png";
  char tmpl[] = "/tmp/face_bench_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;

  // The photos are made in a child process, so that making them does not count
  // towards this process's memory.
  std::printf("generating %d photos of %dx%d in %s\n", count, kWidth, kHeight, dir.c_str());
  // The child leaves through _exit on each path, so it neither flushes its copy of the parent's
  // buffered output, which would print the line above twice, nor returns into the measurements.
  if (const pid_t child = fork(); child == 0) {
    const cv::Mat astronaut = readPicture(astronautPath);
    if (astronaut.empty()) _exit(2);
    {
      std::ofstream heads(dir / "heads.txt");
      for (int i = 0; i < count; ++i) {
        const int written = writePhoto(dir / ("photo" + std::to_string(i) + ".jpg"), astronaut, i);
        if (written < 0) _exit(4);
        heads << written << '\n';
      }
      // _exit runs no destructors, so the counts must be flushed by hand; this also shows a failed
      // write.
      if (!heads.flush()) _exit(3);
    }
    _exit(0);
  } else {
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so WIFEXITED is asked first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "generating the photos failed (is %s there?)\n", astronautPath.c_str());
      return 1;
    }
  }
  std::vector<int> heads;
  {
    std::ifstream in(dir / "heads.txt");
    for (int h; in >> h;) heads.push_back(h);
  }
  // Line i belongs to photo i, and heads[i] is read below without a check, so the number of lines
  // must match.
  if (int(heads.size()) != count) {
    std::fprintf(stderr, "the photo list is incomplete\n");
    return 1;
  }
  uintmax_t bytes = 0;
  for (int i = 0; i < count; ++i) bytes += fs::file_size(dir / ("photo" + std::to_string(i) + ".jpg"));
  std::printf("average JPEG size %.1f MB; OpenCV threads %d\n", bytes / 1e6 / count, cv::getNumThreads());

  // Read before the detector exists, so the growth printed below includes the object as well as
  // its model.
  const long startKb = statusKb("VmRSS:");
  face::BlazeFaceDetector detector(model);
  auto t0 = Clock::now();
  std::string why;
  if (!detector.initialize(&why)) {
    std::fprintf(stderr, "initialise failed: %s\n", why.c_str());
    return 1;
  }
  std::printf("model load: %.1f ms, resident %ld -> %ld kB\n",
              std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), startKb, statusKb("VmRSS:"));

  // From the file: read, JPEG decoded at a reduced size, orientation, detection.
  resetPeak();
  const long baseKb = statusKb("VmRSS:");
  std::vector<double> fileMs;
  int found = 0, pasted = 0, exact = 0;
  for (int i = 0; i < count; ++i) {
    t0 = Clock::now();
    const face::Detection d = detector.detectFile(dir / ("photo" + std::to_string(i) + ".jpg"));
    fileMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // A failed photo does not end the run: its time stays in the figures and its heads still count
    // as pasted.
    if (!d.ok()) std::fprintf(stderr, "photo %d: %s\n", i, d.message.c_str());
    found += int(d.faces.size());
    pasted += heads[i];
    // Compares numbers only, not places: one missed head and one false face still make an exact
    // count.
    exact += int(d.faces.size()) == heads[i];
  }
  // Must be read before the next loops, whose full-size pictures would raise the peak.
  const long filePeakKb = statusKb("VmHWM:");
  const Summary f = summarise(fileMs);
  std::printf("from file:   %.1f ms per photo (median %.1f, p95 %.1f, max %.1f)\n", f.mean, f.median, f.p95, f.max);
  std::printf("             peak resident %.1f MB (%.1f MB before the first photo)\n", filePeakKb / 1024.0,
              baseKb / 1024.0);
  std::printf("             faces found %d of %d; photos with the exact count %d of %d\n", found, pasted, exact, count);

  // The decoding share of that time: read and decode upright at the working size.
  std::vector<double> decodeMs;
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> bytes = readFile(dir / ("photo" + std::to_string(i) + ".jpg"));
    // The clock starts after the file is read, so only decodeUpright is timed.
    t0 = Clock::now();
    face::UprightPicture picture;
    face::decodeUpright(bytes, 512, picture);
    decodeMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("             of which decoding %.1f ms per photo\n", summarise(decodeMs).mean);

  // From decoded pixels (as a caller that decodes itself would hand them over);
  // decoding is not timed here.
  std::vector<double> pixelMs;
  long pixelPeakKb = 0, pixelBaseKb = 0;
  for (int i = 0; i < std::min(count, 10); ++i) {
    cv::Mat bgr = readPicture(dir / ("photo" + std::to_string(i) + ".jpg"));
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    // Frees the 36 MB BGR picture before the reset, so that only the 48 MB of RGBA count as the
    // caller's pixels.
    bgr.release();
    resetPeak();
    pixelBaseKb = std::max(pixelBaseKb, statusKb("VmRSS:"));
    t0 = Clock::now();
    const face::Detection d =
        detector.detectPixels({rgba.data, rgba.cols, rgba.rows, rgba.step, face::PixelFormat::kRgba8888});
    pixelMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // Base and peak are each the highest over the photos, so they may come from different ones.
    pixelPeakKb = std::max(pixelPeakKb, statusKb("VmHWM:"));
    if (!d.ok()) std::fprintf(stderr, "photo %d pixels: %s\n", i, d.message.c_str());
  }
  const Summary p = summarise(pixelMs);
  std::printf("from pixels: %.1f ms per photo (median %.1f, max %.1f) over %zu photos of 12 MP RGBA\n", p.mean,
              p.median, p.max, pixelMs.size());
  std::printf("             peak resident %.1f MB (%.1f MB with the pixels, before detecting)\n", pixelPeakKb / 1024.0,
              pixelBaseKb / 1024.0);

  const auto stats = detector.statistics();
  // The cast keeps the fraction that an integer division would drop.
  std::printf("model runs per photo %.1f\n", double(stats.modelRuns) / stats.pictures);
  fs::remove_all(dir);
  return 0;
}
