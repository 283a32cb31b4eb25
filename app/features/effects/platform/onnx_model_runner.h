// Our ONNX model runner on OpenCV's DNN module: sessions from model bytes in
// memory, float tensors in, outputs as nested or flat lists. Each session runs
// its models on one background worker of its own.
//
//   OnnxModelRunner::initEnvironment();
//   auto session = OnnxModelRunner::createSession(bytes, OnnxModelRunner::createSessionOptions());
//   auto tensor = OnnxModelRunner::createTensor(values, {1, h, w, 3});
//   OnnxInputs inputs{{session->inputNames().first(), *tensor}};
//   auto job = session->run(OnnxModelRunner::createRunOptions(), inputs);
//   std::optional<OnnxOutputs> outputs = co_await job;
// Tensors, run options and outputs are released when they go out of scope.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/features/effects/platform/onnx_session.h"

// How a session is made. OpenCV runs the model on the CPU with its own
// backend; nothing here is set by callers yet.
struct OnnxSessionOptions {};

class OnnxModelRunner {
 public:
  OnnxModelRunner() = delete;

  // Sets up what every session shares; repeated calls are allowed. OpenCV's
  // DNN module keeps no such state, so this has nothing to do today.
  static void initEnvironment();
  static OnnxSessionOptions createSessionOptions();

  // A session for the model in `modelBytes`; null (with the reason in *error)
  // when the bytes are not a model OpenCV can load. Heavy for big models: call
  // it off the UI thread. The session may then be used from the UI thread.
  static std::shared_ptr<OnnxSession> createSession(const QByteArray& modelBytes, const OnnxSessionOptions& options,
                                                    QString* error = nullptr);

  // A tensor over `values`; nullopt when the shape has a negative dimension or
  // does not hold exactly values->size() values.
  static std::optional<OnnxTensor> createTensor(std::shared_ptr<const std::vector<float>> values,
                                                std::vector<int64_t> shape);

  static OnnxRunOptions createRunOptions();
};
