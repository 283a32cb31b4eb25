/*
 * Turns a list of print requests into JPEG files and reports one outcome for each request it
 * accepts. The handler decodes the channel arguments, drops items that lack a required value, and
 * passes the rest to a pool of threads that claim work from a shared counter. Each claimed request
 * is drawn on a white canvas in the order photo, stroke, frame, then gets the colour profile and
 * is written to a folder shared by the call. A failed image fills only its own result, so the
 * others still finish. The calling thread waits for the pool before it builds the reply.
 */
#include "host/photo_baking.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sys/stat.h>
#include <thread>

#include "base/work_dir.h"
#include "host/color_profiles.h"
#include "host/upright_picture.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxBakeThreads = 8;
// 65535 is also the longest side a JPEG header can hold, so a canvas that passes this limit can be
// written.
constexpr int kMaxSide = 65535;
// 2^28 pixels at 4 bytes each is 1 GiB for one canvas, and every running worker holds its own.
// 16384 x 16384 is exactly at the limit and still accepted.
constexpr std::int64_t kMaxCanvasPixels = std::int64_t{1} << 28;
// Above this the zoomed photo is not scaled on its own first: the painter
// draws only what lands on the canvas.
constexpr std::int64_t kMaxPrescaledPixels = std::int64_t{1} << 26;

// Numbers every baked file of the process, so names never repeat.
int nextBakeFileNumber() {
  // Atomic because several workers name their files at the same time; each call gets a different
  // number, starting at 0.
  static std::atomic<int> counter{0};
  return counter.fetch_add(1);
}

// Uses localtime_r because workers call this concurrently and plain localtime hands out a shared
// buffer. `millis` may be null; otherwise it receives the 0..999 part of the same instant.
std::tm localNow(int* millis) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  if (millis) {
    *millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  }
  return tm;
}

// Stickora_Baking_ then year, two-digit month, day, "_", hour, minute, second
// (8 July 2026, 06:02:25 gives Stickora_Baking_2026078_6225).
std::string outputFolderName() {
  const std::tm tm = localNow(nullptr);
  const int month = tm.tm_mon + 1;
  return "Stickora_Baking_" + std::to_string(tm.tm_year + 1900) + (month < 10 ? "0" : "") + std::to_string(month) +
         std::to_string(tm.tm_mday) + "_" +
         std::to_string(tm.tm_hour) + std::to_string(tm.tm_min) + std::to_string(tm.tm_sec);
}

// A folder of ours below the private working folder; an existing one is reused.
fs::path makeOutputFolder(std::string* why) {
  // `why` must not be null, as the failure paths below write to it directly. An empty path
  // returned from here means failure.
  const fs::path work = base::ensureWorkDir(why);
  if (work.empty()) return {};
  const fs::path dir = work / outputFolderName();
  // The name changes only once a second, so two calls within one second meet in the same folder.
  // EEXIST is therefore no failure, and the running number in the file names keeps their files
  // apart.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = std::strerror(errno);
    return {};
  }
  // EEXIST does not say what exists under that name. lstat does not follow links, so a plain file
  // or a symbolic link, even one to a folder, is refused.
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *why = dir.string() + " is not a folder";
    return {};
  }
  return dir;
}

// The index is padded to four digits (7 gives 0007) and longer ones stay whole. The time parts are
// not padded, so different times can give the same digits (1:11 and 11:1 both give 111); the
// running number at the end is what makes the name unique within the process.
std::string bakedFileName(int index) {
  int ms = 0;
  const std::tm tm = localNow(&ms);
  std::string idx = std::to_string(index);
  if (idx.size() < 4) idx.insert(0, 4 - idx.size(), '0');
  return "baked_" + idx + "_" + std::to_string(tm.tm_hour) + std::to_string(tm.tm_min) +
         std::to_string(tm.tm_sec) + std::to_string(ms) + "_" + std::to_string(nextBakeFileNumber()) + ".jpg";
}

// To the nearest whole pixel on an even side, to the nearest half on an odd
// one (halves away from zero), then truncated toward zero.
int placeOnAxis(int side, int drawn, double offset) {
  // Even side: 1000 with 1501 drawn gives 500 - 750.5 = -250.5, which rounds to -251. Odd side:
  // 1001 with 1500 drawn gives -249.5, which is already a half, and the cast makes it -249.
  double v = side / 2.0 - drawn / 2.0 + offset;
  v = side % 2 == 0 ? static_cast<double>(std::lround(v)) : std::lround(2 * v) / 2.0;
  return static_cast<int>(v);
}

// Logs before the text is moved away, so the reason reaches the log even when the caller passes no
// `error`.
void setError(std::string* error, std::string text) {
  std::cerr << "ERROR: " << text << std::endl;
  if (error) *error = std::move(text);
}

BakeResult failed(int index, std::string why) {
  BakeResult r;
  r.index = index;
  r.error = std::move(why);
  return r;
}

// Path, width and height are required and must have exactly the expected kind; a width sent as a
// real drops the whole request. Any other value that is absent or of another kind keeps the
// default from BakeRequest.
std::optional<BakeRequest> decodeBakeRequest(const engine::Value& item) {
  if (!item.is<engine::ValueMap>()) return std::nullopt;
  const auto* source = item.find("sourcePath");
  const auto* width = item.find("canvasWidth");
  const auto* height = item.find("canvasHeight");
  if (!source || !source->is<std::string>() || !width || !width->is<std::int32_t>() || !height ||
      !height->is<std::int32_t>()) {
    return std::nullopt;
  }
  BakeRequest r;
  r.sourcePath = *source->getIf<std::string>();
  r.canvasWidth = *width->getIf<std::int32_t>();
  r.canvasHeight = *height->getIf<std::int32_t>();
  if (const auto* v = item.find("framePath"); v && v->is<std::string>()) r.framePath = *v->getIf<std::string>();
  // Optional values count only with exactly their kind: reals never as integers.
  auto real = [](const engine::Value* map, const char* key) -> std::optional<double> {
    const auto* v = map ? map->find(key) : nullptr;
    if (v && v->is<double>()) return *v->getIf<double>();
    return std::nullopt;
  };
  // Non-finite numbers pass through here; RenderImageWithEffects rejects them, so the image is
  // reported as failed instead of vanishing from the list.
  if (auto v = real(&item, "imageScale")) r.imageScale = *v;
  if (auto v = real(&item, "offsetX")) r.offsetX = *v;
  if (auto v = real(&item, "offsetY")) r.offsetY = *v;
  if (const auto* v = item.find("rotateForOutput"); v && v->is<bool>()) r.rotateForOutput = *v->getIf<bool>();
  const engine::Value* effects = item.find("effects");
  if (effects && effects->is<engine::ValueMap>()) {
    struct Key {
      const char* name;
      float BakeRequest::*field;
    };
    // Maps each key to the field it fills. A further real-valued effect needs a float field in
    // BakeRequest and a row here.
    static constexpr Key kReals[] = {
        {"exposure", &BakeRequest::exposure},       {"brightness", &BakeRequest::brightness},
        {"contrast", &BakeRequest::contrast},       {"saturation", &BakeRequest::saturation},
        {"grayscale", &BakeRequest::grayscale},     {"hue", &BakeRequest::hue},
        {"temperature", &BakeRequest::temperature}, {"blur", &BakeRequest::blur},
        {"sharpness", &BakeRequest::sharpness},     {"stroke", &BakeRequest::stroke},
        {"strokeScale", &BakeRequest::strokeScale},
    };
    for (const auto& key : kReals) {
      // The bound keeps the value well inside the range of float, where the narrowing cast is
      // defined.
      if (auto v = real(effects, key.name); v && std::isfinite(*v) && std::fabs(*v) < 1e30) {
        r.*(key.field) = static_cast<float>(*v);
      }
    }
    if (auto v = real(effects, "strokeExternal")) r.strokeExternal = *v >= 0.5;
    // The colour arrives as a real. Going through a signed 64-bit integer accepts both spellings
    // of the same ARGB bits: 4278190080 and -16777216 both become 0xFF000000. The bound stays
    // below 2^63 so that the first cast is defined.
    if (auto v = real(effects, "strokeColor"); v && std::isfinite(*v) && std::fabs(*v) < 9.2e18) {
      r.strokeColor = static_cast<std::uint32_t>(static_cast<std::int64_t>(*v));
    }
  }
  return r;
}

}  // namespace

int bakeThreadCount(int maxThreads, unsigned hardwareThreads) {
  int count = maxThreads;
  // The test for 0 or 1 comes first because 0 - 1 would wrap around in unsigned arithmetic. With 4
  // hardware threads this gives 3; with 16 it gives 15, which the clamp lowers to 8.
  if (count <= 0) count = hardwareThreads <= 1 ? 1 : static_cast<int>(std::min(hardwareThreads - 1, 1024u));
  return std::clamp(count, 1, kMaxBakeThreads);
}

QImage LoadImageForBake(const std::string& path, int requiredWidth, int requiredHeight) {
  UprightPicture picture(path);
  const QSize size = picture.size();
  QSize target;
  if (size.isValid() && requiredWidth > 0 && requiredHeight > 0 &&
      (size.width() > requiredWidth || size.height() > requiredHeight)) {
    const int w = size.width(), h = size.height();
    // The larger ratio is the cover fit. A 6000x4000 photo for 1500x2250 gives max(0.5625, 0.25) =
    // 0.5625, so 3375x2250; 3375 is below 0.75 * 6000 = 4500, and the reduced decode is used.
    const double f = std::max(static_cast<double>(requiredHeight) / h, static_cast<double>(requiredWidth) / w);
    const int tw = static_cast<int>(f * w), th = static_cast<int>(f * h);
    // Only a real saving is worth a reduced decode.
    if (tw >= 1 && th >= 1 && (tw < static_cast<int>(0.75 * w) || th < static_cast<int>(0.75 * h))) {
      target = QSize(tw, th);
      std::cerr << "DEBUG: Scaled decode " << w << "x" << h << " -> " << tw << "x" << th << std::endl;
    }
  }
  // `target` is still an invalid QSize when no reduction was chosen or the size could not be
  // learned beforehand.
  QImage image = picture.read(target);
  if (image.isNull()) {
    std::cerr << "ERROR: Failed to load image, status=" << picture.errorString().toStdString() << std::endl;
    return {};
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage RenderImageWithEffects(const BakeRequest& r, std::string* error) {
  const int W = r.canvasWidth, H = r.canvasHeight;
  // The product is taken in 64 bits because two sides of 65535 overflow an int.
  if (W < 1 || H < 1 || W > kMaxSide || H > kMaxSide || std::int64_t{W} * H > kMaxCanvasPixels) {
    setError(error, "Invalid canvas size " + std::to_string(W) + "x" + std::to_string(H));
    return {};
  }
  if (!std::isfinite(r.imageScale) || !std::isfinite(r.offsetX) || !std::isfinite(r.offsetY) ||
      std::fabs(r.offsetX) > 1e8 || std::fabs(r.offsetY) > 1e8) {
    setError(error, "Invalid image scale or offset");
    return {};
  }
  // Asking for one and a half times the canvas keeps some spare detail for zooming in and for
  // smooth scaling.
  QImage photo = LoadImageForBake(r.sourcePath, static_cast<int>(1.5 * W), static_cast<int>(1.5 * H));
  if (photo.isNull()) {
    setError(error, "Failed to load image");
    return {};
  }
  const int w = photo.width(), h = photo.height();
  // `w` and `h` are the sides before the turn, so the rotated case pairs canvas width with photo
  // height. A 3000x2000 photo on a 1000x1200 canvas gives max(0.5, 0.4) = 0.5; turned, it is drawn
  // at 1000x1500 and covers the canvas.
  double s = r.rotateForOutput ? std::max(static_cast<double>(W) / h, static_cast<double>(H) / w)
                               : std::max(static_cast<double>(H) / h, static_cast<double>(W) / w);
  if (r.rotateForOutput) photo = turnedClockwise(photo);
  s *= r.imageScale;
  const double swReal = photo.width() * s, shReal = photo.height() * s;
  // Written as a negated comparison so that NaN fails too. Together with the offset limit it keeps
  // the positions computed below within int.
  if (!(swReal < 1e8) || !(shReal < 1e8)) {
    setError(error, "Invalid image scale");
    return {};
  }
  const int sw = static_cast<int>(swReal), sh = static_cast<int>(shReal);
  const int x = placeOnAxis(W, sw, r.offsetX), y = placeOnAxis(H, sh, r.offsetY);

  QImage canvas(W, H, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) {
    setError(error, "Cannot allocate the canvas");
    return {};
  }
  // A new QImage holds undefined pixels. The white also shows through transparent parts of the
  // photo and wherever a shift or a small zoom leaves the canvas uncovered.
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (sw > 0 && sh > 0) {
    // At the limit of 2^26 pixels the scaled copy takes 256 MiB. Both branches cover the same
    // rectangle.
    if (std::int64_t{sw} * sh <= kMaxPrescaledPixels) {
      painter.drawImage(QPoint(x, y), photo.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
      painter.drawImage(QRect(x, y, sw, sh), photo);
    }
  }
  // Frees the decoded photo before the frame is loaded, so the two are not held in memory
  // together.
  photo = QImage();
  if (r.stroke > 0) {
    // A stroke of 0.5 on a 1000x1500 canvas gives a pen 1000 * 0.5 * 0.1 = 50 pixels wide.
    const double p = std::min(W, H) * static_cast<double>(r.stroke) * 0.1;
    QPen pen(QColor::fromRgba(r.strokeColor), p);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (r.strokeExternal) {
      // The pen is centred on the canvas edge, so about half its width falls outside and is cut
      // off: of 50 pixels, about 25 show.
      painter.drawRect(QRectF(0, 0, W - 1, H - 1));
    } else {
      painter.drawRect(QRectF(p / 2, p / 2, W - p, H - p));  // keeps the whole pen inside
    }
  }
  if (!r.framePath.empty()) {
    QImage frame = UprightPicture(r.framePath).read();
    // A frame that cannot be read does not fail the bake; the picture is finished without it. A
    // readable one is stretched to the whole canvas whatever its proportions, and covers the
    // stroke where it is opaque.
    if (!frame.isNull()) {
      if (r.rotateForOutput) frame = turnedClockwise(frame);
      painter.drawImage(QRect(0, 0, W, H), frame);
    }
  }
  // The painter has to release the canvas before the image is handed to the caller.
  painter.end();
  return canvas;
}

BakeResult BakeSingleImage(const BakeRequest& request, int index, const fs::path& outputDir,
                           const std::string& colorProfile, int jpegQuality) {
  std::string why;
  const QImage canvas = RenderImageWithEffects(request, &why);
  // The result carries this general text; the precise reason in `why` has already been logged by
  // setError.
  if (canvas.isNull()) return failed(index, "Failed to render image with effects");
  ApplyColorProfile(&canvas, colorProfile);
  const fs::path path = outputDir / bakedFileName(index);
  QImageWriter writer(QFile::decodeName(QByteArray::fromStdString(path.string())), "jpeg");
  writer.setQuality(jpegQuality);
  if (!writer.write(canvas)) return failed(index, "Failed to save baked image: " + writer.errorString().toStdString());
  BakeResult r;
  r.bakedPath = path.string();
  r.success = true;
  r.index = index;
  return r;
}

std::vector<BakeResult> BakeImagesParallel(const std::vector<BakeRequest>& requests, int maxThreads,
                                           const std::string& colorProfile, int jpegQuality) {
  const int n = static_cast<int>(requests.size());
  const int threads = bakeThreadCount(maxThreads, std::thread::hardware_concurrency());
  // No more threads than images, since a surplus one would find nothing to claim.
  const int workers = std::min(threads, n);
  std::string why;
  const fs::path outputDir = makeOutputFolder(&why);
  std::cerr << "INFO: Starting parallel baking with " << threads << " threads for " << n << " images" << std::endl;
  // Sized before any thread starts and not resized afterwards, so each worker can write its own
  // element without a lock.
  std::vector<BakeResult> results(static_cast<size_t>(n));
  if (outputDir.empty()) {
    std::cerr << "ERROR: Failed to create output directory, error=" << why << std::endl;
    for (int i = 0; i < n; ++i) results[static_cast<size_t>(i)] = failed(i, "Failed to create output directory");
    return results;
  }
  std::cerr << "INFO: Output directory: " << outputDir.string() << std::endl;

  std::atomic<int> claim{0};
  auto worker = [&] {
    for (;;) {
      // Each index is handed out once. Threads take the next image as they become free, so a slow
      // one does not hold up the rest.
      const int i = claim.fetch_add(1);
      if (i >= n) return;
      auto& slot = results[static_cast<size_t>(i)];
      // An exception that left a thread function would end the whole process, so it becomes this
      // image's failure instead.
      try {
        slot = BakeSingleImage(requests[static_cast<size_t>(i)], i, outputDir, colorProfile, jpegQuality);
      } catch (const std::exception& e) {
        slot = failed(i, std::string("Thread exception: ") + e.what());
      } catch (...) {
        slot = failed(i, "Thread unknown exception");
      }
      if (!slot.success) std::cerr << "ERROR: Bake of image " << i << " failed: " << slot.error << std::endl;
    }
  };
  std::vector<std::thread> pool;
  // Starting a thread can throw. Destroying a joinable std::thread calls std::terminate, so those
  // already running must be joined before the exception goes on to the handler.
  try {
    for (int t = 0; t < workers; ++t) pool.emplace_back(worker);
  } catch (...) {
    // The workers already started finish the list; then the call fails as a whole.
    for (auto& thread : pool) thread.join();
    throw;
  }
  // The results may be read only after these joins.
  for (auto& thread : pool) thread.join();
  const auto ok = std::count_if(results.begin(), results.end(), [](const BakeResult& r) { return r.success; });
  std::cerr << "INFO: Parallel baking completed: " << ok << " succeeded, " << n - ok << " failed" << std::endl;
  return results;
}

void handleBakeImagesForPrinting(HostContext& ctx, const engine::Value& args,
                                 std::unique_ptr<engine::MethodResult> result) {
  if (!args.is<engine::ValueMap>()) {
    result->error("INVALID_ARGUMENTS", std::string("Expected map of arguments"));
    return;
  }
  const auto* list = args.find("requests");
  if (!list || !list->is<engine::ValueList>()) {
    result->error("INVALID_ARGUMENTS", std::string("Missing or invalid 'requests' parameter"));
    return;
  }
  int maxThreads = 0, jpegQuality = 95;
  if (const auto* v = args.find("maxThreads"); v && v->is<std::int32_t>()) maxThreads = *v->getIf<std::int32_t>();
  if (const auto* v = args.find("jpegQuality"); v && v->is<std::int32_t>()) jpegQuality = *v->getIf<std::int32_t>();
  jpegQuality = std::max(1, std::min(jpegQuality, 100));

  std::vector<BakeRequest> requests;
  for (const auto& item : *list->getIf<engine::ValueList>()) {
    // Items that cannot be decoded are skipped without an entry in the reply, and `index` counts
    // accepted requests only: if the second of three is dropped, the third is reported as index 1.
    if (auto r = decodeBakeRequest(item)) requests.push_back(std::move(*r));
  }
  if (requests.empty()) {
    result->error("NO_REQUESTS", std::string("No valid bake requests found"));
    return;
  }
  const std::string profile = ctx.settings ? ReadColorProfileSetting(*ctx.settings) : std::string("srgb");
  std::cerr << "INFO: Using color profile: " << profile << std::endl;

  std::vector<BakeResult> baked;
  try {
    baked = BakeImagesParallel(requests, maxThreads, profile, jpegQuality);
  } catch (const std::exception& e) {
    result->error("BAKING_EXCEPTION", std::string(e.what()));
    return;
  } catch (...) {
    result->error("BAKING_EXCEPTION", std::string("Unknown exception during parallel baking"));
    return;
  }
  try {
    engine::ValueList list;
    std::int32_t successes = 0, failures = 0;
    for (const auto& r : baked) {
      engine::ValueMap entry{{"success", r.success}, {"index", static_cast<std::int32_t>(r.index)}};
      if (r.success) {
        entry.emplace("bakedPath", r.bakedPath);
        ++successes;
      } else {
        entry.emplace("error", r.error);
        ++failures;
      }
      list.emplace_back(std::move(entry));
    }
    // The call counts as a success even when every image failed; the caller has to look at
    // `failureCount` or at the single entries.
    result->success(engine::ValueMap{
        {"results", std::move(list)}, {"successCount", successes}, {"failureCount", failures}});
  } catch (const std::exception& e) {
    result->error("RESULT_PROCESSING_ERROR", std::string(e.what()));
  }
}

}  // namespace host
