// libFuzzer target: the channel codec's decoders take any bytes without harm,
// and whatever they accept encodes to a form that decodes to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/standard_codec.h"

using namespace engine;

namespace {

// A refusal always says why.
void requireReason(bool accepted, const std::string& error) {
  if (!accepted && error.empty()) std::abort();
}

// The writer's form of a value is stable: decoding it and writing again gives
// the same bytes (the first write may differ from the input, e.g. a 64-bit
// integer that fits in 32 bits, or a repeated map key).
void requireStable(const Value& value) {
  const Bytes once = codec::encodeValue(value);
  const auto back = codec::decodeValue(once);
  if (!back || codec::encodeValue(*back) != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the decoder, so one corpus covers all three.
  const Bytes bytes(data + 1, data + size);
  std::string error;
  switch (data[0] % 3) {
    case 0: {
      const auto value = codec::decodeValue(bytes, &error);
      requireReason(value.has_value(), error);
      if (value) requireStable(*value);
      break;
    }
    case 1: {
      const auto call = codec::decodeMethodCall(bytes, &error);
      requireReason(call.has_value(), error);
      if (call) {
        requireStable(call->arguments);
        const Bytes once = codec::encodeMethodCall(*call);
        const auto back = codec::decodeMethodCall(once);
        if (!back || back->method != call->method || codec::encodeMethodCall(*back) != once) std::abort();
      }
      break;
    }
    default: {
      const auto reply = codec::decodeEnvelope(bytes, &error);
      requireReason(reply.has_value(), error);
      if (reply && reply->isSuccess()) requireStable(reply->result);
      if (reply && reply->isError()) {
        requireStable(reply->details);
        const Bytes once = codec::encodeErrorEnvelope(reply->code, reply->message, reply->details);
        const auto back = codec::decodeEnvelope(once);
        if (!back || !back->isError() || back->code != reply->code || back->message != reply->message) std::abort();
      }
      break;
    }
  }
  return 0;
}
