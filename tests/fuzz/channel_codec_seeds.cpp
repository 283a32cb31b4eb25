// Writes the channel codec fuzzer's seeds into the folder it is given: every
// value kind, nested lists and maps, the three size encodings, a method call
// and both reply envelopes, each behind the selector byte the fuzzer reads.
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/standard_codec.h"

using namespace engine;

namespace {

bool write(const std::string& dir, const std::string& name, uint8_t selector, const Bytes& body) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.put(char(selector));
  out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const Value scalars(ValueList{Value(), Value(true), Value(false), Value(int32_t(-7)), Value(int64_t(1) << 40),
                                Value(2.5), Value(std::string("שלום")), Value(Bytes{1, 2, 3})});
  const Value nested(ValueMap{{"path", Value(std::string("/tmp/a.jpg"))},
                              {"rects", Value(ValueList{Value(ValueMap{{"x", Value(1.0)}, {"w", Value(int32_t(5))}})})},
                              {"meta", Value(ValueMap{{"copies", Value(int32_t(2))}, {"list", Value(ValueList{})}})}});
  const Value mid(std::string(300, 'a'));           // size in two bytes
  const Value large(Bytes(70000, 0x5a));            // size in four bytes
  bool ok = write(dir, "scalars", 0, codec::encodeValue(scalars)) &&
            write(dir, "nested", 0, codec::encodeValue(nested)) &&
            write(dir, "mid_text", 0, codec::encodeValue(mid)) &&
            write(dir, "large_bytes", 0, codec::encodeValue(large)) &&
            write(dir, "call", 1, codec::encodeMethodCall({"detectFaces", nested})) &&
            write(dir, "success", 2, codec::encodeSuccessEnvelope(scalars)) &&
            write(dir, "error", 2, codec::encodeErrorEnvelope("UNAVAILABLE", "printer gone", nested)) &&
            write(dir, "error_no_message", 2, codec::encodeErrorEnvelope("E", std::nullopt, Value()));
  return ok ? 0 : 1;
}
