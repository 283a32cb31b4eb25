#include "app/features/effects/platform/onnx_model_runner.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <climits>
#include <qcoro/qcorofuture.h>

#include <opencv2/dnn.hpp>

#include "app/features/effects/platform/onnx_graph_info.h"

namespace {

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

// OpenCV has no one-dimensional blobs: it gives a flat output of n values as
// n × 1. Dimensions of 1 are dropped again (trailing ones first) until the
// output has the rank the model declares; otherwise OpenCV's shape stands.
std::vector<int64_t> shapeOf(const cv::Mat& m, int declaredRank) {
  std::vector<int64_t> shape;
  for (int i = 0; i < m.dims; ++i) shape.push_back(m.size[i]);
  if (declaredRank < 0 || static_cast<int>(shape.size()) <= declaredRank) return shape;
  std::vector<int64_t> fitted = shape;
  while (static_cast<int>(fitted.size()) > declaredRank && fitted.back() == 1) fitted.pop_back();
  while (static_cast<int>(fitted.size()) > declaredRank && !fitted.empty() && fitted.front() == 1)
    fitted.erase(fitted.begin());
  return static_cast<int>(fitted.size()) == declaredRank ? fitted : shape;
}

std::optional<OnnxValue> valueOf(const cv::Mat& out, int declaredRank) {
  if (out.empty()) return std::nullopt;
  cv::Mat values = out;
  if (values.depth() != CV_32F) out.convertTo(values, CV_32F);
  if (!values.isContinuous()) values = values.clone();
  const auto* begin = values.ptr<float>();
  std::vector<float> flat(begin, begin + values.total() * static_cast<size_t>(values.channels()));
  std::vector<int64_t> shape = shapeOf(values, declaredRank);
  if (values.channels() > 1) shape.push_back(values.channels());
  return OnnxValue(std::move(shape), std::move(flat));
}

class OpenCvSession final : public OnnxSession {
 public:
  OpenCvSession(cv::dnn::Net net, OnnxGraphInfo info) : net_(std::move(net)), info_(std::move(info)) {
    // Outputs are asked for by the graph's names where OpenCV knows them all
    // as layers; otherwise (an output renamed by a fused node) by its own list.
    bool allKnown = !info_.outputNames.isEmpty();
    for (const QString& name : info_.outputNames) allKnown = allKnown && net_.getLayerId(name.toStdString()) >= 0;
    if (allKnown) {
      for (const QString& name : info_.outputNames) forwardNames_.push_back(name.toStdString());
      forwardRanks_ = info_.outputRanks;
    } else {
      forwardNames_ = net_.getUnconnectedOutLayersNames();
      for (const cv::String& name : forwardNames_) {
        const qsizetype i = info_.outputNames.indexOf(QString::fromStdString(name));
        forwardRanks_.push_back(i >= 0 ? info_.outputRanks[static_cast<size_t>(i)] : -1);
      }
    }
  }

  ~OpenCvSession() override {
    if (worker_) worker_->waitForDone();
  }

  QStringList inputNames() const override { return info_.inputNames; }
  QStringList outputNames() const override { return info_.outputNames; }

  QCoro::Task<std::optional<OnnxOutputs>> run(OnnxRunOptions, OnnxInputs inputs) override {
    if (!worker_) {
      // One thread for the session's life: OpenCV's network is not safe to
      // run from two threads, and runs queue up behind each other.
      worker_ = std::make_unique<QThreadPool>();
      worker_->setMaxThreadCount(1);
      worker_->setExpiryTimeout(-1);
      worker_->setObjectName(QStringLiteral("OnnxSession"));
    }
    auto job = QtConcurrent::run(worker_.get(), [this, inputs = std::move(inputs)] { return runNow(inputs); });
    std::optional<OnnxOutputs> outputs = co_await job;
    co_return outputs;
  }

 private:
  // On the worker.
  std::optional<OnnxOutputs> runNow(const OnnxInputs& inputs) {
    try {
      if (inputs.empty()) return std::nullopt;
      for (const auto& [name, tensor] : inputs) {
        if (!tensor.values) return std::nullopt;
        std::vector<int> sizes;
        for (int64_t d : tensor.shape) {
          if (d <= 0 || d > INT_MAX) return std::nullopt;
          sizes.push_back(static_cast<int>(d));
        }
        if (sizes.empty()) sizes.push_back(1);
        const cv::Mat view(static_cast<int>(sizes.size()), sizes.data(), CV_32F,
                           const_cast<float*>(tensor.values->data()));
        // A copy: the network may keep its input until the next run, after
        // this tensor's buffer is gone.
        net_.setInput(view.clone(), name.toStdString());
      }
      std::vector<cv::Mat> outs;
      net_.forward(outs, forwardNames_);
      OnnxOutputs outputs;
      outputs.reserve(outs.size());
      for (size_t i = 0; i < outs.size(); ++i) {
        try {
          outputs.push_back(valueOf(outs[i], i < forwardRanks_.size() ? forwardRanks_[i] : -1));
        } catch (const std::exception&) {
          outputs.push_back(std::nullopt);
        }
      }
      return outputs;
    } catch (const cv::Exception&) {
      return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  cv::dnn::Net net_;  // used on the worker only
  const OnnxGraphInfo info_;
  std::vector<cv::String> forwardNames_;
  std::vector<int> forwardRanks_;
  std::unique_ptr<QThreadPool> worker_;  // made on the first run, on the caller's thread
};

}  // namespace

void OnnxModelRunner::initEnvironment() {}

OnnxSessionOptions OnnxModelRunner::createSessionOptions() { return {}; }

std::shared_ptr<OnnxSession> OnnxModelRunner::createSession(const QByteArray& modelBytes, const OnnxSessionOptions&,
                                                            QString* error) {
  std::optional<OnnxGraphInfo> info = readOnnxGraphInfo(modelBytes);
  if (!info) {
    setError(error, QStringLiteral("not an ONNX model"));
    return nullptr;
  }
  try {
    cv::dnn::Net net = cv::dnn::readNetFromONNX(modelBytes.constData(), static_cast<size_t>(modelBytes.size()));
    if (net.empty()) {
      setError(error, QStringLiteral("the model has no layers"));
      return nullptr;
    }
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return std::make_shared<OpenCvSession>(std::move(net), std::move(*info));
  } catch (const cv::Exception& e) {
    setError(error, QString::fromStdString(e.err));
  } catch (const std::exception& e) {
    setError(error, QString::fromUtf8(e.what()));
  }
  return nullptr;
}

std::optional<OnnxTensor> OnnxModelRunner::createTensor(std::shared_ptr<const std::vector<float>> values,
                                                        std::vector<int64_t> shape) {
  if (!values) return std::nullopt;
  size_t count = 1;
  for (int64_t d : shape) {
    if (d < 0) return std::nullopt;
    count *= static_cast<size_t>(d);
  }
  if (count != values->size()) return std::nullopt;
  return OnnxTensor{std::move(shape), std::move(values)};
}

OnnxRunOptions OnnxModelRunner::createRunOptions() { return {}; }
