/*
 * Walks the protobuf encoding of an ONNX model by hand and collects only input names, output names
 * and output ranks. FieldReader steps through one message, and nested messages are opened by
 * starting another reader on a field's bytes. Those bytes are views into the caller's buffer, so
 * nothing is copied until a name becomes a QString.
 */
#include "app/features/effects/platform/onnx_graph_info.h"

#include <QSet>
#include <QString>
#include <cstdint>

namespace {

// Field numbers of the ONNX protobuf messages read here.
constexpr uint32_t kModelGraph = 7;
constexpr uint32_t kGraphInitializer = 5;
constexpr uint32_t kGraphInput = 11;
constexpr uint32_t kGraphOutput = 12;
constexpr uint32_t kTensorName = 8;
constexpr uint32_t kValueInfoName = 1;
constexpr uint32_t kValueInfoType = 2;
constexpr uint32_t kTypeTensor = 1;
constexpr uint32_t kTensorTypeShape = 2;
constexpr uint32_t kShapeDim = 1;

enum WireType : uint32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

// One field of a protobuf message: its number and, for a length-delimited
// field, its bytes.
struct Field {
  uint32_t number = 0;
  uint32_t wireType = 0;
  QByteArrayView bytes;
};

// Walks the fields of one message; stops (and marks the message damaged) at
// anything that is not well-formed.
class FieldReader {
 public:
  explicit FieldReader(QByteArrayView message) : data_(message) {}

  // False means either the end or damage, so a caller that must tell them apart asks damaged()
  // after the loop.
  bool next(Field& field) {
    if (pos_ >= data_.size() || damaged_) return false;
    uint64_t key = 0;
    if (!varint(key)) return fail();
    // The low three bits are the wire type and the rest is the number: key 58 gives field 7, type
    // 2, which is the model's graph.
    field.number = static_cast<uint32_t>(key >> 3);
    field.wireType = static_cast<uint32_t>(key & 7);
    field.bytes = {};
    switch (field.wireType) {
      case kVarint: {
        uint64_t ignored = 0;
        if (!varint(ignored)) return fail();
        return true;
      }
      case kFixed64:
        return skip(8);
      case kFixed32:
        return skip(4);
      case kLengthDelimited: {
        uint64_t length = 0;
        // The length is checked unsigned against the bytes left before it is narrowed, so a huge
        // value cannot turn negative.
        if (!varint(length) || length > static_cast<uint64_t>(data_.size() - pos_)) return fail();
        field.bytes = data_.sliced(pos_, static_cast<qsizetype>(length));
        pos_ += static_cast<qsizetype>(length);
        return true;
      }
      default:  // groups are not used by ONNX
        return fail();
    }
  }

  bool damaged() const { return damaged_; }

 private:
  bool varint(uint64_t& value) {
    value = 0;
    // Each byte adds seven bits, lowest first: 0xAC 0x02 gives 44 + 256 = 300. A tenth byte that
    // still has its continuation bit set ends in failure.
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= data_.size()) return false;
      const auto byte = static_cast<uint8_t>(data_[pos_++]);
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }
  bool skip(qsizetype n) {
    if (data_.size() - pos_ < n) return fail();
    pos_ += n;
    return true;
  }
  bool fail() {
    damaged_ = true;
    return false;
  }

  QByteArrayView data_;
  qsizetype pos_ = 0;
  bool damaged_ = false;
};

// The first length-delimited field `number` of a message, as text or bytes.
std::optional<QByteArrayView> firstField(QByteArrayView message, uint32_t number) {
  FieldReader reader(message);
  Field f;
  while (reader.next(f)) {
    // Returns at the first match, so bytes after it go unchecked; damage before it looks the same
    // as a missing field.
    if (f.number == number && f.wireType == kLengthDelimited) return f.bytes;
  }
  return std::nullopt;
}

QString nameOf(QByteArrayView message, uint32_t nameField) {
  const auto name = firstField(message, nameField);
  return name ? QString::fromUtf8(*name) : QString();
}

// ValueInfoProto → TypeProto → TypeProto.Tensor → TensorShapeProto: its dims.
int declaredRank(QByteArrayView valueInfo) {
  const auto type = firstField(valueInfo, kValueInfoType);
  if (!type) return -1;
  const auto tensor = firstField(*type, kTypeTensor);
  if (!tensor) return -1;
  const auto shape = firstField(*tensor, kTensorTypeShape);
  if (!shape) return -1;
  FieldReader reader(*shape);
  Field f;
  int rank = 0;
  while (reader.next(f)) {
    if (f.number == kShapeDim) ++rank;
  }
  // A shape without dimensions gives 0, a declared scalar, which differs from the -1 for no usable
  // shape.
  return reader.damaged() ? -1 : rank;
}

}  // namespace

std::optional<OnnxGraphInfo> readOnnxGraphInfo(QByteArrayView modelBytes) {
  const auto graph = firstField(modelBytes, kModelGraph);
  if (!graph) return std::nullopt;

  QSet<QString> weights;
  QList<QByteArrayView> inputs;
  OnnxGraphInfo info;
  FieldReader reader(*graph);
  Field f;
  while (reader.next(f)) {
    if (f.wireType != kLengthDelimited) continue;
    if (f.number == kGraphInitializer) {
      weights.insert(nameOf(f.bytes, kTensorName));
    } else if (f.number == kGraphInput) {
      // Held back until the whole graph is read, because protobuf allows a weight to come after
      // the input that shares its name.
      inputs.append(f.bytes);
    } else if (f.number == kGraphOutput) {
      info.outputNames.append(nameOf(f.bytes, kValueInfoName));
      // Names and ranks are appended together, so one index serves both lists; OpenCvSession looks
      // ranks up that way.
      info.outputRanks.push_back(declaredRank(f.bytes));
    }
  }
  if (reader.damaged()) return std::nullopt;
  for (QByteArrayView input : inputs) {
    const QString name = nameOf(input, kValueInfoName);
    if (!weights.contains(name)) info.inputNames.append(name);
  }
  return info;
}
