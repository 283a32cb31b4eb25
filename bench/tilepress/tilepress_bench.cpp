// Times bin/tilepress on A4 pages of 12-megapixel photos, on one CPU and on all, and prints pages per second and peak memory.
//
// Usage: tilepress_bench [--keep] [--repeat N] [--tagged] [path/to/tilepress]
//
// With --tagged every photo carries an Adobe RGB colour profile, which turns
// its colours into sRGB as it is decoded: the cost of that conversion.
//
// The photos (24 JPEGs of 4000 x 3000, every third stored turned with EXIF
// orientation 6), two frame PNGs and the configurations are generated in a
// fresh temporary folder. Each run starts tilepress as a child process whose
// CPU affinity is limited to the CPUs the run may use: tilepress sizes its
// worker pool from its affinity, so the program's contract stays untouched.
// Peak memory is the child's maximum resident set and CPU time its user plus
// system time (wait4); with --repeat the fastest of N runs is shown.
#include <fcntl.h>
#include <lcms2.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/tilepress/picture_fixtures.h"
#include "tilepress/grid_config.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000, kPhotos = 24;
constexpr int kPageWidth = 3720, kPageHeight = 5262;  // A4 at 450 dpi
constexpr int kRows = 4, kCols = 3;

// A photo-like picture: smooth colour fields with fine grain, so that the
// JPEG decoder does real work.
tilepress::PageImage makePhoto(int seed) {
  tilepress::PageImage p = fixtures::solid(kPhotoWidth, kPhotoHeight, {0, 0, 0});
  std::uint32_t state = 0x9E3779B9u * static_cast<std::uint32_t>(seed + 1);
  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int grain = static_cast<int>(state & 15) - 8;
      std::uint8_t* q = p.pixel(x, y);
      const int r = (x * 255 / kPhotoWidth + seed * 37) % 256, g = (y * 255 / kPhotoHeight + seed * 11) % 256;
      const int b = ((x + y) / 24 + seed * 53) % 256;
      q[0] = static_cast<std::uint8_t>(std::clamp(r + grain, 0, 255));
      q[1] = static_cast<std::uint8_t>(std::clamp(g + grain, 0, 255));
      q[2] = static_cast<std::uint8_t>(std::clamp(b + grain, 0, 255));
    }
  }
  return p;
}

tilepress::PageImage makeFrame(int width, int height, fixtures::Colour colour) {
  tilepress::PageImage f = fixtures::solid(width, height, colour);
  const int border = width / 16;
  fixtures::fillRect(f, border, border, width - 2 * border, height - 2 * border, {255, 255, 255, 0});
  fixtures::fillRect(f, border, border, width - 2 * border, border / 2, {colour.r, colour.g, colour.b, 128});
  return f;
}

// An Adobe RGB profile, as cameras embed it.
std::vector<std::uint8_t> adobeRgbProfile() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  cmsSetProfileVersion(profile, 2.1);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Puts `profile` (one APP2 segment's worth) into the JPEG at `path`, after its start marker.
void embedProfile(const fs::path& path, const std::vector<std::uint8_t>& profile) {
  std::vector<char> jpeg;
  {
    std::ifstream in(path, std::ios::binary);
    jpeg.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t length = 2 + 14 + profile.size();
  std::vector<char> segment{char(0xFF), char(0xE2), char(length >> 8), char(length & 0xFF)};
  const char tag[] = "ICC_PROFILE";
  segment.insert(segment.end(), tag, tag + sizeof tag);  // with its terminating zero
  segment.insert(segment.end(), {1, 1});
  segment.insert(segment.end(), profile.begin(), profile.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  std::ofstream(path, std::ios::binary).write(jpeg.data(), std::streamsize(jpeg.size()));
}

void generateInputs(const fs::path& dir, bool tagged) {
  std::vector<std::thread> workers;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = static_cast<int>(t); i < kPhotos; i += static_cast<int>(threads)) {
        const fs::path photo = dir / ("photo_" + std::to_string(i) + ".jpg");
        fixtures::writeJpeg(photo, makePhoto(i), i % 3 == 0 ? 6 : 0, 90);
        if (tagged) embedProfile(photo, adobeRgbProfile());
      }
    });
  }
  for (auto& w : workers) w.join();
  fixtures::writePng(dir / "frame_portrait.png", makeFrame(1200, 1600, {200, 40, 90}));
  fixtures::writePng(dir / "frame_landscape.png", makeFrame(1600, 1200, {30, 90, 200}));
}

fs::path writeConfig(const fs::path& dir, int pages) {
  tilepress::GridConfig c;
  c.rows = kRows;
  c.cols = kCols;
  c.pageWidth = kPageWidth;
  c.pageHeight = kPageHeight;
  c.marginLeft = c.marginRight = c.marginTop = c.marginBottom = 89;  // 5 mm
  c.jpegQuality = 95;
  c.showCutGrid = true;
  c.cutGridWidthMm = 0.2;
  c.dpi = 450;
  const int cells = pages * kRows * kCols;
  for (int i = 0; i < cells; ++i) {
    c.images.push_back((dir / ("photo_" + std::to_string(i % kPhotos) + ".jpg")).string());
    // Frames on half the cells, effects on all.
    c.frames.push_back(i % 2 == 0 ? (dir / (i % 4 == 0 ? "frame_portrait.png" : "frame_landscape.png")).string()
                                  : std::string());
    tilepress::EffectSettings e;
    e.brightness = 0.55f;
    e.contrast = 0.1f;
    e.saturation = 0.6f;
    e.temperature = 0.1f;
    e.sharpness = 0.3f;
    e.gamma = 1.1f;
    if (i % 3 == 0) e.stroke = 0.1f;
    c.effects.push_back(e);
  }
  const fs::path out = dir / ("pages_" + std::to_string(pages));
  fs::create_directories(out);
  for (int p = 0; p < pages; ++p) c.outputs.push_back((out / ("page_" + std::to_string(p + 1) + ".jpg")).string());
  const fs::path path = dir / ("grid_config_" + std::to_string(pages) + ".txt");
  std::string error;
  if (!tilepress::writeGridConfigFile(path.string(), c, nullptr, &error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
    std::exit(1);
  }
  return path;
}

struct Measurement {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakRssKb = 0;
  int exitCode = -1;
};

double toSeconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs tilepress on `config` with its affinity limited to the first `cpus` of `allowed`.
Measurement runOnce(const std::string& tilepress, const fs::path& config, const std::vector<int>& allowed, int cpus) {
  Measurement m;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < cpus; ++i) CPU_SET(allowed[static_cast<size_t>(i)], &set);
    sched_setaffinity(0, sizeof set, &set);
    const int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    execl(tilepress.c_str(), tilepress.c_str(), config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakRssKb = usage.ru_maxrss;
  m.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  bool keep = false, tagged = false;
  int repeat = 1;
  std::string tilepress = TILEPRESS_PATH;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keep") {
      keep = true;
    } else if (arg == "--tagged") {
      tagged = true;
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      tilepress = arg;
    }
  }
  cpu_set_t own;
  CPU_ZERO(&own);
  sched_getaffinity(0, sizeof own, &own);
  std::vector<int> allowed;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &own)) allowed.push_back(c);
  }
  const int allCpus = static_cast<int>(allowed.size());

  std::string pattern = (fs::temp_directory_path() / "tilepress_bench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  std::printf("tilepress benchmark: %s\n", tilepress.c_str());
  std::printf("generating %d photos of %dx%d (every third with EXIF orientation 6%s) in %s ...\n", kPhotos,
              kPhotoWidth, kPhotoHeight, tagged ? ", all tagged Adobe RGB" : "", dir.c_str());
  std::fflush(stdout);
  generateInputs(dir, tagged);

  const double canvasMb = kPageWidth * static_cast<double>(kPageHeight) * 4 / (1 << 20);
  const double photoMb = kPhotoWidth * static_cast<double>(kPhotoHeight) * 4 / (1 << 20);
  std::printf("A4 at 450 dpi: %dx%d pages, %dx%d cells, frames on half the cells, effects on all\n\n", kPageWidth,
              kPageHeight, kCols, kRows);
  std::printf("%6s %8s %10s %10s %12s %12s %12s %5s\n", "pages", "threads", "seconds", "pages/s", "CPU seconds",
              "peak RSS MB", "bound MB", "exit");
  double single8 = 0, all8 = 0, single2 = 0;
  for (int pages : {2, 8}) {
    const fs::path config = writeConfig(dir, pages);
    for (int cpus : {1, allCpus}) {
      Measurement m = runOnce(tilepress, config, allowed, cpus);
      for (int r = 1; r < repeat; ++r) {
        const Measurement again = runOnce(tilepress, config, allowed, cpus);
        if (again.seconds < m.seconds) m = again;
      }
      const int threads = std::min(cpus, 16);
      const double bound = threads * (canvasMb + 2 * photoMb) + 64;
      std::printf("%6d %8d %10.2f %10.3f %12.1f %12.1f %12.1f %5d\n", pages, threads, m.seconds, pages / m.seconds,
                  m.cpuSeconds, m.peakRssKb / 1024.0, bound, m.exitCode);
      std::fflush(stdout);
      if (pages == 8 && cpus == 1) single8 = m.seconds;
      if (pages == 8 && cpus == allCpus) all8 = m.seconds;
      if (pages == 2 && cpus == 1) single2 = m.seconds;
    }
  }
  std::printf("\n8 pages / 2 pages on one thread: %.2f (4.00 is linear)\n", single8 / single2);
  std::printf("8 pages on %d threads / on one thread: %.3f (target at most 0.333 on 8 threads)\n", allCpus,
              all8 / single8);
  if (keep) {
    std::printf("inputs and pages kept in %s\n", dir.c_str());
  } else {
    fs::remove_all(dir);
  }
  return 0;
}
