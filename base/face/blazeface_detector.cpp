/*
 * Finds faces by running a 256 x 256 network over squares cut from a reduced copy of the picture.
 * Encoded bytes, files and raw pixels all end in Impl::run, which evaluates the squares, maps
 * their faces back, merges duplicates and scales the result to the full picture. initialize() must
 * succeed first; until then detect and detectPixels return kNotInitialized. Networks are lent from
 * a small pool, each to one caller at a time. Separate mutexes guard the initialisation state, the
 * pool and the counters.
 */
#include "base/face/blazeface_detector.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <system_error>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "base/face/blazeface_postprocess.h"
#include "base/face/tile_plan.h"
#include "base/face/upright_picture.h"

namespace face {
namespace {

// The picture is brought to at most this size before it is cut into squares.
constexpr int kWorkShorterSide = 768;
constexpr int kWorkLongerSide = 4096;
// JPEG decoding may reduce the picture as long as its shorter side keeps this
// much: the smallest squares (half that side) then still hold the model's whole
// input, and a 12-megapixel photo decodes at a quarter of its size.
constexpr int kDecodeShorterSide = 2 * kModelInputSize;
constexpr double kIouThreshold = 0.3;
// A face may reach this share of its size past a square's inner edge before it
// counts as cut off there.
constexpr double kEdgeTolerance = 0.1;
// Both file limits are checked before reading, because the buffer is allocated at the full file
// size.
constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t(1) << 30;
constexpr std::uintmax_t kMaxModelFileBytes = std::uintmax_t(64) << 20;
// Models evaluated at the same time; OpenCV already spreads each over the cores.
constexpr int kMaxNets = 2;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Width and height stay 0 and the face list empty, so a failed result carries nothing but its
// error and message.
Detection failure(DetectError error, std::string message) {
  Detection d;
  d.error = error;
  d.message = std::move(message);
  return d;
}

// The model's four outputs, told apart by their shapes.
struct HeadOutputs {
  cv::Mat fineLogits, coarseLogits, fineRegressors, coarseRegressors;
};

// The four wanted outputs have different element counts (512 and 384 scores, 8192 and 6144
// regressor values), so the count alone identifies each one and the order in which the network
// returns them does not matter. Outputs of other sizes are passed over; a missing one makes the
// result false.
bool sortOutputs(std::vector<cv::Mat>& outs, HeadOutputs& heads) {
  for (cv::Mat& m : outs) {
    // The decoder walks the data through a plain float pointer, which needs 32-bit floats without
    // gaps between rows.
    if (m.type() != CV_32F || !m.isContinuous()) return false;
    const size_t n = m.total();
    if (n == size_t(kFineHead.anchors())) heads.fineLogits = m;
    if (n == size_t(kCoarseHead.anchors())) heads.coarseLogits = m;
    if (n == size_t(kFineHead.anchors()) * kValuesPerAnchor) heads.fineRegressors = m;
    if (n == size_t(kCoarseHead.anchors()) * kValuesPerAnchor) heads.coarseRegressors = m;
  }
  return !heads.fineLogits.empty() && !heads.coarseLogits.empty() && !heads.fineRegressors.empty() &&
         !heads.coarseRegressors.empty();
}

// Runs the model on a 256 x 256 BGR input; faces in input pixels.
std::vector<Face> evaluate(cv::dnn::Net& net, const cv::Mat& inputBgr) {
  cv::Mat rgb;
  cv::cvtColor(inputBgr, rgb, cv::COLOR_BGR2RGB);
  cv::Mat values;
  rgb.convertTo(values, CV_32FC3, 1.0 / 127.5, -1.0);  // the model expects -1..1
  const int shape[] = {1, kModelInputSize, kModelInputSize, 3};  // NHWC
  // This Mat is only a header over the memory of `values`, which therefore has to stay alive while
  // the header is in use. It turns the 256 x 256 three-channel image into a four-dimensional
  // tensor without moving any data.
  net.setInput(cv::Mat(4, shape, CV_32F, values.data));
  std::vector<cv::Mat> outs;
  net.forward(outs, net.getUnconnectedOutLayersNames());
  HeadOutputs heads;
  // load() depends on this exception too: a model with the wrong outputs is turned down during
  // initialisation.
  if (!sortOutputs(outs, heads)) throw std::runtime_error("the face model gave outputs of unexpected shapes");
  std::vector<Face> faces;
  decodeHead(kFineHead, heads.fineLogits.ptr<float>(), heads.fineRegressors.ptr<float>(),
             BlazeFaceDetector::kMinScore, faces);
  decodeHead(kCoarseHead, heads.coarseLogits.ptr<float>(), heads.coarseRegressors.ptr<float>(),
             BlazeFaceDetector::kMinScore, faces);
  return faces;
}

// The model's input for one square: the picture's part scaled to 256 x 256,
// black where the square reaches past the picture.
cv::Mat squareInput(const cv::Mat& work, const Tile& t) {
  cv::Mat input(kModelInputSize, kModelInputSize, CV_8UC3, cv::Scalar::all(0));
  const cv::Rect source = cv::Rect(t.x, t.y, t.side, t.side) & cv::Rect(0, 0, work.cols, work.rows);
  if (source.empty()) return input;
  // With a side of 512, k is 0.5; if the picture is only 400 pixels wide and the square starts at
  // 0, input columns 0 to 199 are filled and the rest stay black.
  const double k = double(kModelInputSize) / t.side;
  auto to = [&](int v, int origin) { return std::clamp(int(std::lround((v - origin) * k)), 0, kModelInputSize); };
  const int x0 = to(source.x, t.x), x1 = to(source.x + source.width, t.x);
  const int y0 = to(source.y, t.y), y1 = to(source.y + source.height, t.y);
  // A very thin overlap can round to no pixels at all, and resize does not accept an empty target.
  if (x1 <= x0 || y1 <= y0) return input;
  cv::Mat target = input(cv::Rect(x0, y0, x1 - x0, y1 - y0));
  // `target` is a view into `input` that already has the requested size, so resize writes straight
  // into it. Area averaging is used for shrinking, linear interpolation otherwise.
  cv::resize(work(source), target, target.size(), 0, 0, k < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  return input;
}

bool cutOffAtInnerEdge(const Face& f, const Tile& t) {
  // The tolerance grows with the face: one 50 pixels wide may reach 5 pixels past an inner edge,
  // so a left of -4 is kept and -6 is dropped. An edge not marked as inner never drops a face.
  const double mx = kEdgeTolerance * f.width, my = kEdgeTolerance * f.height;
  const double end = kModelInputSize;
  return (t.innerLeft && f.left < -mx) || (t.innerTop && f.top < -my) || (t.innerRight && f.right() > end + mx) ||
         (t.innerBottom && f.bottom() > end + my);
}

Face scaled(const Face& f, double sx, double sy, double dx = 0, double dy = 0) {
  // Copying first carries the score over; box and landmarks are then scaled, and only positions,
  // not sizes, get the offset.
  Face out = f;
  out.left = dx + f.left * sx;
  out.top = dy + f.top * sy;
  out.width = f.width * sx;
  out.height = f.height * sy;
  for (int k = 0; k < kLandmarkCount; ++k) out.landmarks[k] = {dx + f.landmarks[k].x * sx, dy + f.landmarks[k].y * sy};
  return out;
}

// The working size for a picture of w x h pixels.
cv::Size workSize(int w, int h) {
  // The 1.0 prevents enlarging. A 4000 x 3000 picture gets f = 768 / 3000 = 0.256 and becomes 1024
  // x 768; for 12000 x 1000 the longer side decides, giving 4096 x 341.
  const double f = std::min({1.0, double(kWorkShorterSide) / std::min(w, h), double(kWorkLongerSide) / std::max(w, h)});
  return {std::max(1, int(std::lround(w * f))), std::max(1, int(std::lround(h * f)))};
}

}  // namespace

std::filesystem::path defaultModelPath() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without the link the relative path is returned, which then resolves against the current
  // directory.
  if (ec) return kModelRelativePath;
  return exe.parent_path() / kModelRelativePath;
}

struct BlazeFaceDetector::Impl {
  std::filesystem::path modelPath;

  std::mutex initMutex;
  std::condition_variable initDone;
  bool initializing = false;
  // Atomic because detect, detectPixels and isInitialized read it without taking initMutex.
  std::atomic<bool> ready{false};
  int attempts = 0;
  std::string lastError;
  std::vector<char> model;  // the model file; written before `ready` is set, read-only after

  std::mutex netMutex;
  std::condition_variable netFree;
  std::vector<std::unique_ptr<cv::dnn::Net>> idleNets;
  // Counts networks that are idle, lent out or still being built, so it can exceed idleNets.size()
  // but not kMaxNets.
  int netCount = 0;

  mutable std::mutex statsMutex;
  uint64_t pictures = 0;
  uint64_t failures = 0;
  uint64_t modelRuns = 0;
  double totalMs = 0;

  std::unique_ptr<cv::dnn::Net> makeNet() const {
    // Parses the model afresh from the bytes in memory, so a second network needs no further file
    // access.
    auto net = std::make_unique<cv::dnn::Net>(cv::dnn::readNetFromONNX(model.data(), model.size()));
    net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
  }

  // Reads the model and proves it on a blank input. Empty on success.
  std::string load() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(modelPath, ec)) return "model file not found: " + modelPath.string();
    const auto size = std::filesystem::file_size(modelPath, ec);
    if (ec || size == 0 || size > kMaxModelFileBytes) return "model file has an unusable size: " + modelPath.string();
    std::ifstream in(modelPath, std::ios::binary);
    std::vector<char> bytes(size);
    if (!in.read(bytes.data(), std::streamsize(size))) return "model file cannot be read: " + modelPath.string();
    // makeNet() reads this member, so it has to be filled before the trial below and is emptied
    // again if the trial fails.
    model = std::move(bytes);
    try {
      auto net = makeNet();
      if (net->empty()) throw std::runtime_error("empty network");
      // The result is ignored; the run counts only for whether it throws. The network that passed
      // becomes the first one in the pool.
      evaluate(*net, cv::Mat(kModelInputSize, kModelInputSize, CV_8UC3, cv::Scalar::all(0)));
      std::lock_guard lock(netMutex);
      idleNets.push_back(std::move(net));
      netCount = 1;
    } catch (const std::exception& e) {
      model.clear();
      return "model cannot be used: " + modelPath.string() + ": " + e.what();
    }
    return {};
  }

  // A network for the caller's exclusive use, handed back by its deleter.
  struct NetReturn {
    Impl* impl;
    void operator()(cv::dnn::Net* net) const {
      {
        // The inner scope ends the lock before the notification, so the woken thread does not run
        // straight into a held mutex.
        std::lock_guard lock(impl->netMutex);
        impl->idleNets.emplace_back(net);
      }
      impl->netFree.notify_one();
    }
  };
  using NetLease = std::unique_ptr<cv::dnn::Net, NetReturn>;

  NetLease lease() {
    std::unique_lock lock(netMutex);
    // Waits only when no network is idle and the limit is reached. A lease must therefore be given
    // up before the same thread asks for another, or threads could wait on each other.
    netFree.wait(lock, [&] { return !idleNets.empty() || netCount < kMaxNets; });
    if (!idleNets.empty()) {
      // Ownership moves from the pool's plain unique_ptr to one whose deleter returns the network;
      // pop_back then removes an empty pointer and destroys no network.
      NetLease net(idleNets.back().release(), NetReturn{this});
      idleNets.pop_back();
      return net;
    }
    // The slot is claimed before unlocking, so concurrent callers cannot exceed the limit while
    // this network is built. Building happens outside the lock so that others can still return or
    // take networks.
    ++netCount;
    lock.unlock();
    try {
      return NetLease(makeNet().release(), NetReturn{this});
    } catch (...) {
      // Gives the claimed slot back and wakes a waiter, which may now try to build a network
      // itself; otherwise it could wait for one that never comes.
      lock.lock();
      --netCount;
      lock.unlock();
      netFree.notify_one();
      throw;
    }
  }

  // Faces in upright BGR pixels standing for a picture of width x height.
  Detection run(const cv::Mat& upright, int width, int height, Clock::time_point start) {
    Detection d;
    d.width = width;
    d.height = height;
    int runs = 0;
    try {
      cv::Mat work = upright;
      const cv::Size size = workSize(upright.cols, upright.rows);
      if (size != upright.size()) cv::resize(upright, work, size, 0, 0, cv::INTER_AREA);
      std::vector<Face> found;
      {
        // One network serves all squares of the picture, and the scope hands it back before the
        // merging, which does not need it.
        NetLease net = lease();
        for (const Tile& t : planTiles(work.cols, work.rows)) {
          // Counted before evaluating, so a run that throws is included in the statistics.
          ++runs;
          // Input pixels back to working pixels: in a square of side 512 at x = 256, a face at
          // left 30 lands at 30 * 2 + 256 = 316.
          const double back = double(t.side) / kModelInputSize;
          for (const Face& f : evaluate(*net, squareInput(work, t))) {
            if (!cutOffAtInnerEdge(f, t)) found.push_back(scaled(f, back, back, t.x, t.y));
          }
        }
      }
      // Computed per axis because the working size was rounded per axis. The caller's width and
      // height are used rather than those of `upright`, which may already be a reduced decode.
      const double sx = double(width) / work.cols, sy = double(height) / work.rows;
      // Merging runs over the faces of all squares together, so a face seen in two overlapping
      // squares is reported once.
      for (const Face& merged : weightedNonMaxSuppression(std::move(found), kIouThreshold)) {
        Face f = scaled(merged, sx, sy);
        // Boxes stay inside the picture; landmarks (ears) may lie outside.
        const double left = std::clamp(f.left, 0.0, double(width)), top = std::clamp(f.top, 0.0, double(height));
        const double right = std::clamp(f.right(), 0.0, double(width));
        const double bottom = std::clamp(f.bottom(), 0.0, double(height));
        // A box lying wholly outside the picture collapses to zero size when clamped and is left
        // out.
        if (right - left <= 0 || bottom - top <= 0) continue;
        f.left = left;
        f.top = top;
        f.width = right - left;
        f.height = bottom - top;
        d.faces.push_back(f);
      }
    } catch (const std::exception& e) {
      // Replaces the whole result, so faces gathered before the exception are not returned and the
      // size goes back to 0.
      d = failure(DetectError::kInferenceFailed, std::string("face model failed: ") + e.what());
    }
    std::lock_guard lock(statsMutex);
    modelRuns += runs;
    ++pictures;
    if (d.ok()) {
      // Only successful pictures add time, so an average has to divide by pictures that succeeded,
      // not by all of them.
      totalMs += millisecondsSince(start);
    } else {
      ++failures;
    }
    return d;
  }

  // Counts a call that ended before run(). `pictures` is left alone here, whereas a failure inside
  // run() raises both counters.
  Detection failed(Detection d) {
    std::lock_guard lock(statsMutex);
    ++failures;
    return d;
  }
};

BlazeFaceDetector::BlazeFaceDetector(std::filesystem::path modelPath) : impl_(std::make_unique<Impl>()) {
  impl_->modelPath = std::move(modelPath);
}

BlazeFaceDetector::~BlazeFaceDetector() = default;

bool BlazeFaceDetector::initialize(std::string* error) {
  Impl& d = *impl_;
  std::unique_lock lock(d.initMutex);
  if (d.ready) return true;
  if (d.initializing) {
    d.initDone.wait(lock, [&] { return !d.initializing; });
  } else {
    d.initializing = true;
    ++d.attempts;
    // Loading runs unlocked so that statistics() can answer meanwhile; the `initializing` flag
    // keeps a second caller from loading at the same time.
    lock.unlock();
    std::string why = d.load();
    lock.lock();
    d.initializing = false;
    // Set on success too, when `why` is empty, which clears the message of an earlier failed
    // attempt.
    d.lastError = why;
    // Set only after load() has stored the model and the first network, because a detection may
    // start as soon as this is true.
    if (why.empty()) d.ready = true;
    d.initDone.notify_all();
  }
  if (!d.ready && error) *error = d.lastError;
  return d.ready;
}

bool BlazeFaceDetector::isInitialized() const { return impl_->ready; }

Detection BlazeFaceDetector::detect(std::span<const uint8_t> encoded) const {
  // Taken before decoding, so the reported time includes it; detectFile reads its file before this
  // point, and that time is not counted.
  const auto start = Clock::now();
  if (!impl_->ready) return impl_->failed(failure(DetectError::kNotInitialized, "the face detector is not initialised"));
  UprightPicture picture;
  switch (decodeUpright(encoded, kDecodeShorterSide, picture)) {
    case DecodeStatus::kOk: break;
    case DecodeStatus::kTooLarge:
      return impl_->failed(failure(DetectError::kTooLarge, "the picture has too many pixels"));
    case DecodeStatus::kUndecodable:
      return impl_->failed(failure(DetectError::kUndecodable, "the picture cannot be decoded"));
  }
  Detection d = impl_->run(picture.bgr, picture.width, picture.height, start);
  // run() knows nothing of orientation, so it is filled in afterwards.
  d.orientation = picture.orientation;
  return d;
}

Detection BlazeFaceDetector::detectFile(const std::filesystem::path& path) const {
  std::error_code ec;
  // A path with a NUL byte would open some other file than the one named.
  if (path.native().find('\0') != std::string::npos || !std::filesystem::is_regular_file(path, ec))
    return impl_->failed(failure(DetectError::kFileOpenFailed, "no such picture file: " + path.string()));
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return impl_->failed(failure(DetectError::kFileOpenFailed, "cannot read " + path.string()));
  if (size > kMaxPictureFileBytes)
    return impl_->failed(failure(DetectError::kTooLarge, "the picture file is too large: " + path.string()));
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(size);
  // A read that comes up short, for instance because the file shrank after its size was taken,
  // also counts as a failure.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
    return impl_->failed(failure(DetectError::kFileOpenFailed, "cannot read " + path.string()));
  return detect(bytes);
}

Detection BlazeFaceDetector::detectPixels(const PixelView& p) const {
  const auto start = Clock::now();
  if (!impl_->ready) return impl_->failed(failure(DetectError::kNotInitialized, "the face detector is not initialised"));
  // The defaults describe kRgb888, which is why its case is empty. A code of -1 means that the
  // pixels are already BGR and need no conversion.
  int type = CV_8UC3, code = cv::COLOR_RGB2BGR, channels = 3;
  switch (p.format) {
    case PixelFormat::kGray8: type = CV_8UC1, code = cv::COLOR_GRAY2BGR, channels = 1; break;
    case PixelFormat::kRgb888: break;
    case PixelFormat::kBgr888: code = -1; break;
    case PixelFormat::kRgba8888: type = CV_8UC4, code = cv::COLOR_RGBA2BGR, channels = 4; break;
    case PixelFormat::kBgra8888: type = CV_8UC4, code = cv::COLOR_BGRA2BGR, channels = 4; break;
  }
  // Rows may be padded but not shorter than their pixels: 100 pixels of RGB need at least 300
  // bytes per line, RGBA 400.
  if (!p.data || p.width <= 0 || p.height <= 0 || p.bytesPerLine < size_t(p.width) * channels)
    return impl_->failed(failure(DetectError::kUndecodable, "the pixels are not a valid picture"));
  // Multiplied in 64 bits, since 100000 x 100000 would overflow an int.
  if (int64_t(p.width) * p.height > kMaxPicturePixels)
    return impl_->failed(failure(DetectError::kTooLarge, "the picture has too many pixels"));
  // The constructor takes a non-const pointer, hence the cast; the view borrows the caller's
  // memory and is only read.
  const cv::Mat view(p.height, p.width, type, const_cast<uint8_t*>(p.data), p.bytesPerLine);
  cv::Mat small, bgr;
  try {
    // Reduce before converting: the conversion then touches only the small copy.
    const cv::Size size = workSize(p.width, p.height);
    if (size != view.size()) {
      cv::resize(view, small, size, 0, 0, cv::INTER_AREA);
    } else {
      small = view;
    }
    if (code >= 0) {
      cv::cvtColor(small, bgr, code);
    } else {
      // When no reduction was needed, `small` still refers to the caller's memory; the clone gives
      // run() pixels of its own.
      bgr = small.clone();
    }
  } catch (const cv::Exception& e) {
    return impl_->failed(failure(DetectError::kUndecodable, std::string("the pixels cannot be read: ") + e.what()));
  }
  return impl_->run(bgr, p.width, p.height, start);
}

DetectorStatistics BlazeFaceDetector::statistics() const {
  DetectorStatistics s;
  {
    // The two locks are taken one after the other, not together, so the initialisation state and
    // the counters may stem from slightly different moments.
    std::lock_guard lock(impl_->initMutex);
    s.initialized = impl_->ready;
    s.initAttempts = impl_->attempts;
    s.lastInitError = impl_->lastError;
  }
  s.modelPath = impl_->modelPath.string();
  std::lock_guard lock(impl_->statsMutex);
  s.pictures = impl_->pictures;
  s.failures = impl_->failures;
  s.modelRuns = impl_->modelRuns;
  s.totalMs = impl_->totalMs;
  return s;
}

}  // namespace face
