// Reads the names of a model's inputs and outputs, and the rank each output
// declares, straight from the ONNX file's protobuf encoding.
#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <optional>
#include <vector>

struct OnnxGraphInfo {
  // In the graph's order, without the weights that older exporters also list
  // as inputs.
  QStringList inputNames;
  QStringList outputNames;
  // The number of dimensions each output declares; -1 where it says nothing.
  std::vector<int> outputRanks;
};

// nullopt when the bytes are not a well-formed ONNX model with a graph.
std::optional<OnnxGraphInfo> readOnnxGraphInfo(QByteArrayView modelBytes);
