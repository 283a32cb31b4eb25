/*
 * Converts values, method calls and reply envelopes to and from the channel's wire bytes. Writer
 * appends to a growing buffer and Reader walks one from the start, so a change of layout has to be
 * made in both. A Reader records its first failure, and the decode functions hand it to finish,
 * which turns a failure or leftover bytes into nullopt. Alignment counts from the start of the
 * buffer, so the bytes of a value can depend on where it stands.
 */
#include "engine/standard_codec.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace engine {

MethodResponse MethodResponse::success(Value v) {
  MethodResponse r;
  r.kind = Kind::Success;
  r.result = std::move(v);
  return r;
}

MethodResponse MethodResponse::error(std::string code, std::optional<std::string> message, Value details) {
  MethodResponse r;
  r.kind = Kind::Error;
  r.code = std::move(code);
  r.message = std::move(message);
  r.details = std::move(details);
  return r;
}

MethodResponse MethodResponse::notImplemented() { return MethodResponse{}; }

namespace codec {
namespace {

// Nesting deeper than this is refused so that hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 256;

class Writer {
 public:
  Bytes out;

  void byte(uint8_t b) { out.push_back(b); }
  template <typename T> void raw(T v) {
    uint8_t buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));  // the wire is little-endian, as is every host we build for
    out.insert(out.end(), buf, buf + sizeof(T));
  }
  // Lengths take the shortest of three forms, with 254 and 255 reserved as markers: 253 is a
  // single byte, 254 becomes the marker 254 plus two bytes, and 70000 becomes 255 plus four bytes.
  void size(size_t n) {
    if (n < 254) {
      byte(static_cast<uint8_t>(n));
    } else if (n <= 0xffff) {
      byte(254);
      raw(static_cast<uint16_t>(n));
    } else {
      byte(255);
      raw(static_cast<uint32_t>(n));
    }
  }
  void align(size_t a) {
    while (out.size() % a != 0) byte(0);
  }
  void string(const std::string& s) {
    byte(kString);
    size(s.size());
    out.insert(out.end(), s.begin(), s.end());
  }

  // Writes a type byte and then the payload, recursing for lists and maps. A type added to the
  // variant needs a branch here, since without one nothing would be written, not even a type byte.
  void value(const Value& v) {
    std::visit(
        [this](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            byte(kNull);
          } else if constexpr (std::is_same_v<T, bool>) {
            byte(x ? kTrue : kFalse);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            byte(kInt32);
            raw(x);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            // A small int64_t goes out as kInt32, so 5 comes back from Reader as an int32_t; code
            // that reads integers has to expect either width.
            if (x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max()) {
              byte(kInt32);
              raw(static_cast<int32_t>(x));
            } else {
              byte(kInt64);
              raw(x);
            }
          } else if constexpr (std::is_same_v<T, double>) {
            byte(kFloat64);
            // The padding comes after the type byte: a lone double has its type at offset 0, then
            // seven zero bytes, and its own eight bytes from offset 8.
            align(8);
            raw(x);
          } else if constexpr (std::is_same_v<T, std::string>) {
            string(x);
          } else if constexpr (std::is_same_v<T, Bytes>) {
            byte(kUint8List);
            size(x.size());
            out.insert(out.end(), x.begin(), x.end());
          } else if constexpr (std::is_same_v<T, ValueList>) {
            byte(kList);
            size(x.size());
            for (const auto& e : x) value(e);
          } else if constexpr (std::is_same_v<T, ValueMap>) {
            byte(kMap);
            size(x.size());
            for (const auto& [k, e] : x) {
              string(k);
              value(e);
            }
          }
        },
        v.variant());
  }
};

// Keeps a reference to the buffer, so the bytes must outlive it. Reads check the remaining length
// before they move the position.
class Reader {
 public:
  explicit Reader(const Bytes& b) : b_(b) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  bool atEnd() const { return pos_ == b_.size(); }
  size_t remaining() const { return b_.size() - pos_; }

  // Keeps only the first reason, with the position reached at that moment; returning false lets
  // callers fail and return in one statement.
  bool fail(const std::string& why) {
    if (error_.empty()) error_ = why + " at byte " + std::to_string(pos_);
    return false;
  }

  bool byte(uint8_t& out) {
    if (remaining() < 1) return fail("message truncated");
    out = b_[pos_++];
    return true;
  }
  template <typename T> bool raw(T& out) {
    if (remaining() < sizeof(T)) return fail("message truncated");
    std::memcpy(&out, b_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool size(size_t& n) {
    uint8_t first = 0;
    if (!byte(first)) return false;
    if (first < 254) {
      n = first;
    } else if (first == 254) {
      uint16_t s = 0;
      if (!raw(s)) return false;
      n = s;
    } else {
      uint32_t s = 0;
      if (!raw(s)) return false;
      n = s;
    }
    return true;
  }
  bool align(size_t a) {
    // The outer modulo makes the padding zero at an aligned position: at 13 it is (8 - 5) % 8 = 3,
    // at 16 it is (8 - 0) % 8 = 0.
    size_t pad = (a - pos_ % a) % a;
    if (remaining() < pad) return fail("message truncated");
    pos_ += pad;
    return true;
  }
  bool bytes(size_t n, const uint8_t*& p) {
    if (remaining() < n) return fail("message truncated");
    p = b_.data() + pos_;
    pos_ += n;
    return true;
  }

  bool value(Value& out, int depth = 0) {
    // The outermost value has depth 0, so a value inside 256 nested lists is still read and one a
    // level further in is refused.
    if (depth > kMaxDepth) return fail("nesting too deep");
    uint8_t type = 0;
    if (!byte(type)) return false;
    switch (type) {
      case kNull: out = Value(); return true;
      case kTrue: out = Value(true); return true;
      case kFalse: out = Value(false); return true;
      case kInt32: {
        int32_t i = 0;
        if (!raw(i)) return false;
        out = Value(i);
        return true;
      }
      case kInt64: {
        int64_t i = 0;
        if (!raw(i)) return false;
        out = Value(i);
        return true;
      }
      case kFloat64: {
        double d = 0;
        if (!align(8) || !raw(d)) return false;
        out = Value(d);
        return true;
      }
      case kString: {
        size_t n = 0;
        const uint8_t* p = nullptr;
        if (!size(n) || !bytes(n, p)) return false;
        out = Value(std::string(reinterpret_cast<const char*>(p), n));
        return true;
      }
      case kUint8List: {
        size_t n = 0;
        const uint8_t* p = nullptr;
        if (!size(n) || !bytes(n, p)) return false;
        out = Value(Bytes(p, p + n));
        return true;
      }
      case kList: {
        size_t n = 0;
        if (!size(n)) return false;
        // Every element takes at least one byte: a count beyond that is a lie.
        if (n > remaining()) return fail("list longer than message");
        ValueList list;
        // The check above keeps this within the message length, so a few bytes cannot ask for room
        // for billions of elements.
        list.reserve(n);
        for (size_t i = 0; i < n; ++i) {
          Value e;
          if (!value(e, depth + 1)) return false;
          list.push_back(std::move(e));
        }
        out = Value(std::move(list));
        return true;
      }
      case kMap: {
        size_t n = 0;
        if (!size(n)) return false;
        // An entry is a key and a value of at least one byte each, so with 10 bytes left a count
        // of 6 is refused at once.
        if (n > remaining() / 2) return fail("map longer than message");
        ValueMap map;
        for (size_t i = 0; i < n; ++i) {
          Value k, e;
          if (!value(k, depth + 1)) return false;
          const auto* key = k.getIf<std::string>();
          if (!key) return fail("map key is not a text");
          if (!value(e, depth + 1)) return false;
          // A repeated key is accepted, and the later value replaces the earlier one.
          map.insert_or_assign(*key, std::move(e));
        }
        out = Value(std::move(map));
        return true;
      }
      // Listed type bytes that have no case above, such as kInt32List, also end here.
      default:
        return fail("unsupported value type " + std::to_string(type));
    }
  }

 private:
  const Bytes& b_;
  size_t pos_ = 0;
  std::string error_;
};

// Yields the value only when nothing failed and the buffer was used up; `error` is written on
// failure alone.
template <typename T> std::optional<T> finish(Reader& r, T v, std::string* error) {
  if (!r.failed() && !r.atEnd()) r.fail("trailing bytes");
  if (r.failed()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return v;
}

}  // namespace

Bytes encodeValue(const Value& value) {
  Writer w;
  w.value(value);
  // `out` is a member, so without the move this return would copy the buffer.
  return std::move(w.out);
}

std::optional<Value> decodeValue(const Bytes& bytes, std::string* error) {
  Reader r(bytes);
  Value v;
  // The returned bool can be ignored because finish looks at the Reader's own failure state.
  r.value(v);
  return finish(r, std::move(v), error);
}

Bytes encodeMethodCall(const MethodCall& call) {
  Writer w;
  w.string(call.method);
  w.value(call.arguments);
  return std::move(w.out);
}

std::optional<MethodCall> decodeMethodCall(const Bytes& bytes, std::string* error) {
  Reader r(bytes);
  MethodCall call;
  Value name;
  if (r.value(name)) {
    if (const auto* s = name.getIf<std::string>()) {
      call.method = *s;
      r.value(call.arguments);
    } else {
      r.fail("method name is not a text");
    }
  }
  return finish(r, std::move(call), error);
}

Bytes encodeSuccessEnvelope(const Value& result) {
  Writer w;
  w.byte(0);
  w.value(result);
  return std::move(w.out);
}

Bytes encodeErrorEnvelope(const std::string& code, const std::optional<std::string>& message, const Value& details) {
  Writer w;
  w.byte(1);
  w.string(code);
  if (message) {
    w.string(*message);
  } else {
    w.byte(kNull);
  }
  w.value(details);
  return std::move(w.out);
}

std::optional<MethodResponse> decodeEnvelope(const Bytes& bytes, std::string* error) {
  // Must come before the flag is read: the empty reply is what MethodResult::notImplemented sends,
  // and it has no flag byte.
  if (bytes.empty()) return MethodResponse::notImplemented();
  Reader r(bytes);
  uint8_t flag = 0;
  MethodResponse resp;
  r.byte(flag);
  if (flag == 0) {
    Value v;
    if (r.value(v)) resp = MethodResponse::success(std::move(v));
  } else if (flag == 1) {
    Value code, message, details;
    // Reads in the order in which encodeErrorEnvelope writes; a null in the message's place means
    // that none was given.
    if (r.value(code) && r.value(message) && r.value(details)) {
      if (!code.is<std::string>()) {
        r.fail("error code is not a text");
      } else if (!message.isNull() && !message.is<std::string>()) {
        r.fail("error message is not a text");
      } else {
        resp = MethodResponse::error(*code.getIf<std::string>(), message.asString(), std::move(details));
      }
    }
  } else {
    r.fail("invalid envelope");
  }
  return finish(r, std::move(resp), error);
}

}  // namespace codec
}  // namespace engine
