/*
 * Checks that a flat value list fits its shape, then exposes it as a nested list.
 */
#include "app/features/effects/platform/onnx_value.h"

#include <stdexcept>

OnnxValue::OnnxValue(std::vector<int64_t> shape, std::vector<float> values)
    : shape_(std::move(shape)), values_(std::move(values)) {
  // Starting at 1 makes an empty shape require exactly one value.
  size_t count = 1;
  for (int64_t d : shape_) {
    if (d < 0) throw std::invalid_argument("OnnxValue: negative dimension");
    count *= static_cast<size_t>(d);
  }
  if (count != values_.size()) throw std::invalid_argument("OnnxValue: shape and values differ in size");
}

OnnxNestedList OnnxValue::nested() const {
  // Shape {2, 3} has 6 values and a stride of 3; a zero first dimension must not reach the
  // division.
  const size_t stride = shape_.empty() || shape_[0] == 0 ? 1 : values_.size() / static_cast<size_t>(shape_[0]);
  return OnnxNestedList(values_.data(), shape_.data(), rank(), stride);
}
