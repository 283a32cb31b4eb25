/*
 * Answers a channel call with the faces found in a list of picture files, without holding up the
 * thread that receives the call. `handle` checks the arguments, copies the paths and queues one
 * pool task per call; the task runs `detectFaceRects`, which tries the detector's own decoder
 * first and Qt's readers second. The tasks share the detector and a stop flag through shared
 * pointers. Problems with a picture become `debugInfo` text in that picture's entry, so the call
 * itself still succeeds.
 */
#include "host/face_rects_channel.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include <QImage>

#include "base/face/blazeface_detector.h"
#include "host/upright_picture.h"

namespace host {
namespace {

// Longest side a picture is considered at in the detection summary.
constexpr int kSummaryMaxSide = 4096;

// Diagnostics go to the error stream, one whole line per write so that the
// lines of concurrent workers do not interleave.
void diagnostic(const std::string& line) { std::cerr << line + "\n" << std::flush; }

engine::Value faceRect(const face::Face& f) {
  return engine::ValueMap{{"left", f.left}, {"top", f.top}, {"width", f.width}, {"height", f.height}};
}

engine::Value entry(const std::string& path, engine::ValueList faces, std::string debugInfo) {
  return engine::ValueMap{{"imagePath", path}, {"faces", std::move(faces)}, {"debugInfo", std::move(debugInfo)}};
}

// Pictures the detector does not decode itself (WebP, TIFF) go through Qt's
// readers, which turn them upright as well.
face::Detection detectWithQt(const face::BlazeFaceDetector& detector, const std::string& path) {
  // A failure here is reported as `kUndecodable` again, so the caller handles it like a failure of
  // the detector's own decoder.
  UprightPicture picture(path);
  QImage image = picture.read();
  if (image.isNull()) {
    face::Detection d;
    d.error = face::DetectError::kUndecodable;
    d.message = "the picture cannot be decoded: " + picture.errorString().toStdString();
    return d;
  }
  image = image.convertToFormat(QImage::Format_RGB888);
  // The detector gets a pointer into `image`, which must therefore live until the call returns. Qt
  // pads rows to a multiple of 4 bytes, so the stride has to be passed: a row 5 pixels wide holds
  // 15 bytes of colour but takes 16.
  return detector.detectPixels({image.constBits(), image.width(), image.height(), size_t(image.bytesPerLine()),
                                face::PixelFormat::kRgb888});
}

}  // namespace

// Scales by the longer side and rounds to the nearest pixel, at least 1. For 6000 x 4000 the
// factor is 4096/6000, which gives `scaled=4096x2731`; a picture within the limit shows the same
// size twice. The returned text ends with a line break.
std::string faceSummaryLine(int width, int height, size_t faces) {
  int sw = width, sh = height;
  if (width > kSummaryMaxSide || height > kSummaryMaxSide) {
    const double f = double(kSummaryMaxSide) / std::max(width, height);
    sw = std::max(1, int(std::lround(width * f)));
    sh = std::max(1, int(std::lround(height * f)));
  }
  std::ostringstream out;
  out << "FD: ori=" << width << 'x' << height << " scaled=" << sw << 'x' << sh << " faces=" << faces << '\n';
  return out.str();
}

engine::ValueList detectFaceRects(face::BlazeFaceDetector& detector, const std::vector<std::string>& paths,
                                  const std::atomic<bool>* stop) {
  diagnostic("FD: Worker thread started, paths=" + std::to_string(paths.size()));
  std::string why;
  // A failed start does not end the run: the loop below still gives each path an entry, so the
  // caller can tell which pictures were not examined.
  const bool ready = detector.initialize(&why);
  diagnostic(ready ? "FD: detector ready" : "FD: detector create failed: " + why);

  engine::ValueList reply;
  for (const std::string& path : paths) {
    if (stop && stop->load()) {
      diagnostic("FD: stopped: the channel closed");
      // Entries already collected are dropped, so a stopped call never looks like a complete
      // shorter one.
      return {};
    }
    if (!ready) {
      reply.push_back(entry(path, {}, "FD: detector_create_failed"));
      continue;
    }
    diagnostic("FD: Opening path: " + path);
    face::Detection d = detector.detectFile(std::filesystem::path(path));
    // Only an undecodable picture gets the second attempt. Its result replaces `d`, so the checks
    // below judge the Qt attempt.
    if (d.error == face::DetectError::kUndecodable) d = detectWithQt(detector, path);
    if (d.error == face::DetectError::kFileOpenFailed) {
      diagnostic("FD: failed to open file: " + d.message);
      reply.push_back(entry(path, {}, "FD: file_open_failed"));
      continue;
    }
    if (!d.ok()) {
      // One picture that cannot be decoded or analysed fails only its own entry.
      const bool decoding = d.error == face::DetectError::kUndecodable || d.error == face::DetectError::kTooLarge;
      diagnostic("FD: failed to analyse " + path + ": " + d.message);
      reply.push_back(entry(path, {}, decoding ? "FD: decode_failed" : "FD: detection_failed"));
      continue;
    }
    const std::string summary = faceSummaryLine(d.width, d.height, d.faces.size());
    // Written directly because the summary already ends its line; `diagnostic` would add a blank
    // one.
    std::cerr << summary << std::flush;
    engine::ValueList faces;
    for (const face::Face& f : d.faces) faces.push_back(faceRect(f));
    reply.push_back(entry(path, std::move(faces), summary));
  }
  diagnostic("FD: Sending result with " + std::to_string(reply.size()) + " entries to UI thread");
  return reply;
}

// The handler captures `this`, so the object must stay in place while the handler is set; the
// destructor takes it away first.
FaceRectsChannel::FaceRectsChannel(engine::BinaryMessenger* messenger, std::filesystem::path modelPath)
    : channel_(messenger, kFaceRectsChannelName),
      detector_(std::make_shared<face::BlazeFaceDetector>(std::move(modelPath))),
      stopping_(std::make_shared<std::atomic<bool>>(false)) {
  workers_.setObjectName(QStringLiteral("face_rects_workers"));
  channel_.setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
    handle(call, std::move(result));
  });
}

// The order matters: with the handler gone no new task can be queued, the flag then makes running
// tasks leave early, and the wait keeps the pool alive until they have answered.
FaceRectsChannel::~FaceRectsChannel() {
  channel_.setMethodCallHandler({});
  stopping_->store(true);
  workers_.waitForDone();
}

// An unknown method is answered as not implemented, arguments that are no map with an empty
// success, and a missing or wrongly typed `imagePaths` with an empty list.
void FaceRectsChannel::handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
  if (call.method != kDetectFacesMethod) {
    result->notImplemented();
    return;
  }
  if (!call.arguments.is<engine::ValueMap>()) {
    result->success();
    return;
  }
  const engine::Value* list = call.arguments.find("imagePaths");
  if (!list || !list->is<engine::ValueList>()) {
    result->success(engine::ValueList{});
    return;
  }
  std::vector<std::string> paths;
  for (const engine::Value& v : *list->getIf<engine::ValueList>()) {
    // Elements that give no text are skipped, so the reply can be shorter than the list sent;
    // match entries by `imagePath`, not by index.
    if (auto text = v.asString()) paths.push_back(*text);
  }
  std::string line = "FD: channel detectFacesWindows, paths=" + std::to_string(paths.size());
  if (!paths.empty()) line += " first=\"" + paths.front() + "\"";
  diagnostic(line);

  // The answer is sent from the worker; the messenger brings it to the UI thread.
  std::shared_ptr<engine::MethodResult> pending(std::move(result));
  // The pool takes a copyable function, which a captured `unique_ptr` would prevent; hence the
  // shared `pending`. The task holds its own references to the detector and the flag and does not
  // touch `this`.
  workers_.start([detector = detector_, stop = stopping_, pending, paths = std::move(paths)] {
    engine::ValueList reply;
    // An exception must not leave the task, or the caller would get no answer. Both handlers clear
    // the reply, and control reaches the single `success` call below.
    try {
      reply = detectFaceRects(*detector, paths, stop.get());
    } catch (const std::exception& e) {
      diagnostic(std::string("FD: std::exception in worker: ") + e.what());
      reply.clear();
    } catch (...) {
      diagnostic("FD: Unknown exception in worker thread");
      reply.clear();
    }
    pending->success(std::move(reply));
  });
}

}  // namespace host
