// The values that go into and come out of an ONNX model run: 32-bit floats in
// row-major order with their shape, readable as nested lists or as one flat list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A model input. The values are shared read-only, so a tensor is cheap to copy
// and may cross to the runner's worker while its maker keeps the buffer.
struct OnnxTensor {
  std::vector<int64_t> shape;
  std::shared_ptr<const std::vector<float>> values;
};

// One level of an output read as nested lists: a list of lists down to the
// last dimension, whose elements are reals. A view: valid while its value lives.
class OnnxNestedList {
 public:
  // Elements at this level; 0 for a real.
  size_t size() const { return levels_ > 0 ? static_cast<size_t>(dims_[0]) : 0; }
  // False when this element is a real, not a list.
  bool isList() const { return levels_ > 0; }
  // Element i (< size()) of a list.
  OnnxNestedList operator[](size_t i) const {
    const size_t next = levels_ > 1 ? (dims_[1] == 0 ? 0 : stride_ / static_cast<size_t>(dims_[1])) : 1;
    return OnnxNestedList(data_ + i * stride_, dims_ + 1, levels_ - 1, next);
  }
  // The value of a real.
  double real() const { return *data_; }

 private:
  friend class OnnxValue;
  OnnxNestedList(const float* data, const int64_t* dims, int levels, size_t stride)
      : data_(data), dims_(dims), levels_(levels), stride_(stride) {}

  const float* data_;
  const int64_t* dims_;
  int levels_;     // list levels left below this one
  size_t stride_;  // values per element of this level
};

// One output of a run.
class OnnxValue {
 public:
  // `values` holds the product of `shape` values (one for an empty shape).
  OnnxValue(std::vector<int64_t> shape, std::vector<float> values);

  const std::vector<int64_t>& shape() const { return shape_; }
  int rank() const { return static_cast<int>(shape_.size()); }
  // All values in row-major order.
  const std::vector<float>& flat() const { return values_; }
  // One level per dimension; a rank-0 value is a single real.
  OnnxNestedList nested() const;

 private:
  std::vector<int64_t> shape_;
  std::vector<float> values_;
};
