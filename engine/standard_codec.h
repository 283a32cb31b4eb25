// The standard method codec: values, method calls and reply envelopes in bytes.
#pragma once

#include <optional>
#include <string>

#include "engine/channel_value.h"
#include "engine/engine_export.h"

namespace engine {

struct MethodCall {
  std::string method;
  Value arguments;
};

// One decoded reply: success with a value, an error, or not implemented.
struct ENGINE_EXPORT MethodResponse {
  enum class Kind { Success, Error, NotImplemented };
  Kind kind = Kind::NotImplemented;
  Value result;
  std::string code;
  std::optional<std::string> message;
  Value details;

  static MethodResponse success(Value v);
  static MethodResponse error(std::string code, std::optional<std::string> message, Value details = {});
  static MethodResponse notImplemented();
  bool isSuccess() const { return kind == Kind::Success; }
  bool isError() const { return kind == Kind::Error; }
};

namespace codec {

// Type bytes of the wire format.
enum : uint8_t {
  kNull = 0, kTrue = 1, kFalse = 2, kInt32 = 3, kInt64 = 4, kLargeInt = 5, kFloat64 = 6,
  kString = 7, kUint8List = 8, kInt32List = 9, kInt64List = 10, kFloat64List = 11,
  kList = 12, kMap = 13, kFloat32List = 14,
};

// A 64-bit integer that fits in 32 bits is written as a 32-bit integer.
ENGINE_EXPORT Bytes encodeValue(const Value& value);
// Decodes exactly one value filling the whole buffer; nullopt (with the reason)
// for truncated, malformed, over-deep or trailing data.
ENGINE_EXPORT std::optional<Value> decodeValue(const Bytes& bytes, std::string* error = nullptr);

ENGINE_EXPORT Bytes encodeMethodCall(const MethodCall& call);
ENGINE_EXPORT std::optional<MethodCall> decodeMethodCall(const Bytes& bytes, std::string* error = nullptr);

ENGINE_EXPORT Bytes encodeSuccessEnvelope(const Value& result);
ENGINE_EXPORT Bytes encodeErrorEnvelope(const std::string& code, const std::optional<std::string>& message,
                                        const Value& details);
// An empty reply is the not-implemented reply.
ENGINE_EXPORT std::optional<MethodResponse> decodeEnvelope(const Bytes& bytes, std::string* error = nullptr);

}  // namespace codec
}  // namespace engine
