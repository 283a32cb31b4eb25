// A loaded ONNX model that can be run: the interface the style transfer uses,
// so that tests can put a model of their own behind it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

#include "app/features/effects/platform/onnx_value.h"

// Settings of one run. OpenCV's DNN module has none yet; each run still takes
// its own, so that a run's settings never leak into another's.
struct OnnxRunOptions {};

// Input name → tensor.
using OnnxInputs = std::vector<std::pair<QString, OnnxTensor>>;
// The outputs in the graph's order; an output that could not be read is none.
using OnnxOutputs = std::vector<std::optional<OnnxValue>>;

class OnnxSession {
 public:
  virtual ~OnnxSession() = default;

  virtual QStringList inputNames() const = 0;
  virtual QStringList outputNames() const = 0;

  // Runs the model on the session's own background worker, one run after
  // another; called from the UI thread. nullopt when the run failed (a
  // missing input, a shape the model does not take, an error inside it).
  // Each run's values are its own: nothing is shared with other runs.
  virtual QCoro::Task<std::optional<OnnxOutputs>> run(OnnxRunOptions options, OnnxInputs inputs) = 0;
};
