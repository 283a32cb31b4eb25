/*
 * Checks the binary form of values, method calls and reply envelopes, first by encoding and
 * decoding again, then by looking at the bytes themselves. The layout tests fix the integer width,
 * the size prefix and the padding before reals, since a round trip alone would not notice both
 * sides changing together. The rest feeds the decoder broken input, which must come back as an
 * empty optional, with a reason for callers that ask for one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/standard_codec.h"

using namespace engine;

namespace {

// A failed decode is reported here with its reason, then null is returned so the caller can go on.
// For a null input that fallback equals the expected value, so the check in here is the one that
// catches the failure.
Value roundTrip(const Value& v) {
  std::string why;
  auto back = codec::decodeValue(codec::encodeValue(v), &why);
  EXPECT_TRUE(back.has_value()) << why;
  return back.value_or(Value());
}

}  // namespace

TEST(StandardCodec, RoundTripsEveryKind) {
  const std::vector<Value> cases = {
      Value(),
      Value(true),
      Value(false),
      Value(int32_t{0}),
      Value(int32_t{-7}),
      Value(std::numeric_limits<int32_t>::max()),
      Value(std::numeric_limits<int64_t>::min()),
      Value(int64_t{1} << 40),
      Value(0.0),
      Value(-2.5),
      Value(std::numeric_limits<double>::infinity()),
      Value(""),
      Value("שלום, עולם ✓"),
      Value(Bytes{0, 1, 254, 255}),
      Value(ValueList{}),
      Value(ValueList{Value(1), Value("a"), Value(ValueList{Value(2.0), Value()})}),
      Value(ValueMap{}),
      Value(ValueMap{{"תמונה", Value(ValueMap{{"w", Value(3.5)}, {"list", Value(ValueList{Value(true)})}})},
                     {"bytes", Value(Bytes{9})}}),
  };
  for (const auto& v : cases) EXPECT_EQ(roundTrip(v), v);
}

// The encoder chooses the width by value, not by the C++ type: each case goes in as `int64_t`, yet
// 2147483647 is written with 32 bits and 2147483648 with 64.
TEST(StandardCodec, IntegersUseThirtyTwoBitsWhenTheyFit) {
  struct Case {
    int64_t value;
    uint8_t type;
  } cases[] = {
      {0, codec::kInt32},
      {std::numeric_limits<int32_t>::max(), codec::kInt32},
      {std::numeric_limits<int32_t>::min(), codec::kInt32},
      {int64_t{std::numeric_limits<int32_t>::max()} + 1, codec::kInt64},
      {int64_t{std::numeric_limits<int32_t>::min()} - 1, codec::kInt64},
  };
  for (const auto& c : cases) {
    Bytes b = codec::encodeValue(Value(c.value));
    EXPECT_EQ(b[0], c.type) << c.value;
    auto back = codec::decodeValue(b);
    ASSERT_TRUE(back);
    // A small `int64_t` comes back holding an `int32_t`, so the number is read through
    // `asInteger`, which serves both widths.
    EXPECT_EQ(back->asInteger(), c.value);
    EXPECT_EQ(back->is<int32_t>(), c.type == codec::kInt32);
  }
}

TEST(StandardCodec, SizePrefixBoundaries) {
  struct Case {
    size_t length;
    size_t prefixBytes;
  } cases[] = {{253, 1}, {254, 3}, {65535, 3}, {65536, 5}};
  for (const auto& c : cases) {
    std::string text(c.length, 'x');
    Bytes b = codec::encodeValue(Value(text));
    // One type byte, the prefix, then the text with no terminator: length 253 gives 1 + 1 + 253 =
    // 255 bytes, length 254 gives 1 + 3 + 254 = 258.
    EXPECT_EQ(b.size(), 1 + c.prefixBytes + c.length) << c.length;
    EXPECT_EQ(roundTrip(Value(text)), Value(text));
    Bytes bytes(c.length, 7);
    EXPECT_EQ(roundTrip(Value(bytes)), Value(bytes));
  }
}

TEST(StandardCodec, RealsAreAlignedToEightBytesFromMessageStart) {
  // type byte at 0, padding 1..7, the real at 8
  Bytes b = codec::encodeValue(Value(1.5));
  ASSERT_EQ(b.size(), 16u);
  EXPECT_EQ(b[0], codec::kFloat64);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(b[i], 0);
  // Inside a list the padding depends on the position in the whole message.
  Bytes list = codec::encodeValue(Value(ValueList{Value(true), Value(2.25)}));
  // list type, count, true, float type at 3, padding 4..7, real at 8
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list[3], codec::kFloat64);
  EXPECT_EQ(roundTrip(Value(ValueList{Value(true), Value(2.25)})), Value(ValueList{Value(true), Value(2.25)}));
  // A success envelope shifts everything by one byte.
  auto env = codec::decodeEnvelope(codec::encodeSuccessEnvelope(Value(ValueList{Value(3.0)})));
  // In the envelope the real's type byte sits at 3 and 4 padding bytes follow; in the bare list it
  // would sit at 2 with 5. A decoder counting from the start of the value instead of the message
  // would skip one byte too many.
  ASSERT_TRUE(env);
  EXPECT_EQ(env->result, Value(ValueList{Value(3.0)}));
}

TEST(StandardCodec, MalformedInputIsAnErrorNotACrash) {
  Bytes good = codec::encodeValue(
      Value(ValueMap{{"k", Value(ValueList{Value("text"), Value(1.0), Value(int64_t{1} << 40), Value(Bytes{1, 2})})}}));
  // Every truncation of a valid message fails cleanly.
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
    std::string why;
    EXPECT_FALSE(codec::decodeValue(cut, &why)) << n;
    EXPECT_FALSE(why.empty());
  }
  // The huge text claims over two billion bytes and the huge list 4294967295 items, with next to
  // nothing behind them. Reserving memory on the claim alone could exhaust it.
  const std::vector<Bytes> bad = {
      {99},                                // unknown type
      {codec::kString, 255, 0xff, 0xff, 0xff, 0x7f, 'a'},  // huge length
      {codec::kList, 255, 0xff, 0xff, 0xff, 0xff},        // huge count
      {codec::kMap, 1, codec::kInt32, 1, 0, 0, 0, codec::kNull},  // non-text key
      {codec::kNull, codec::kNull},        // trailing bytes
      {codec::kInt32List, 0},              // typed lists are not spoken here
  };
  for (const auto& b : bad) EXPECT_FALSE(codec::decodeValue(b)) << int(b[0]);
  // Nesting beyond the limit is refused instead of recursing without end.
  Bytes deep(100000, codec::kList);
  // Writes a count of 1 after each type byte, which makes 50000 lists, each the sole item of the
  // one around it.
  for (size_t i = 1; i < deep.size(); i += 2) deep[i] = 1;
  EXPECT_FALSE(codec::decodeValue(deep));
}

TEST(StandardCodec, MethodCallsAndEnvelopes) {
  MethodCall call{"setSelectedColorProfile", Value(ValueMap{{"profileId", Value("srgb")}})};
  auto back = codec::decodeMethodCall(codec::encodeMethodCall(call));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->method, call.method);
  EXPECT_EQ(back->arguments, call.arguments);

  // A lone 5 is a well-formed value but not a method call, so decoding the bytes is not enough.
  EXPECT_FALSE(codec::decodeMethodCall(codec::encodeValue(Value(5))));

  auto err = codec::decodeEnvelope(codec::encodeErrorEnvelope("NO_PRINTER", std::string("No printer"), Value()));
  ASSERT_TRUE(err);
  EXPECT_TRUE(err->isError());
  EXPECT_EQ(err->code, "NO_PRINTER");
  EXPECT_EQ(err->message, std::optional<std::string>("No printer"));
  EXPECT_TRUE(err->details.isNull());

  auto noMessage = codec::decodeEnvelope(codec::encodeErrorEnvelope("X", std::nullopt, Value(1)));
  ASSERT_TRUE(noMessage);
  // A missing message stays missing and does not turn into empty text.
  EXPECT_FALSE(noMessage->message.has_value());
  EXPECT_EQ(noMessage->details, Value(1));

  // No bytes at all is a valid reply with a meaning of its own, not a truncated one.
  auto empty = codec::decodeEnvelope({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->kind, MethodResponse::Kind::NotImplemented);

  EXPECT_FALSE(codec::decodeEnvelope({2}));
  // Three values follow, as in an error reply, but the first, the code, is an integer where text
  // is required.
  EXPECT_FALSE(codec::decodeEnvelope({1, codec::kInt32, 0, 0, 0, 0, codec::kNull, codec::kNull}));
}
