// Decoding the page-grid argument map: defaults, value kinds and the differences between the methods.
#include <gtest/gtest.h>

#include "host/grid_arguments.h"

using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using host::GridCall;

namespace {

// Holds just the values that both methods need in order to accept a request; tests add optional
// ones on top.
ValueMap minimal() {
  ValueMap m{{"imagePaths", ValueList{Value("/a.jpg")}}, {"outputPaths", ValueList{Value("/p.jpg")}}};
  for (const char* key : {"rows", "columns", "pageWidth", "pageHeight", "marginLeft", "marginRight", "marginTop",
                          "marginBottom"}) {
    // Only "rows" and "columns" start with r or c, so they become 2 and the page sizes and margins
    // 100.
    m[key] = std::int32_t{key[0] == 'r' || key[0] == 'c' ? 2 : 100};
  }
  return m;
}

// A refused map marks the test as failed with the decoder's message, then yields a default request
// so the remaining checks can still run.
host::GridRequest decode(const ValueMap& m, GridCall call) {
  std::string error;
  auto r = host::decodeGridRequest(Value(m), call, error);
  EXPECT_TRUE(r.has_value()) << error;
  return r.value_or(host::GridRequest{});
}

}  // namespace

TEST(GridArguments, OptionalValuesTakeTheirDefaults) {
  for (GridCall call : {GridCall::Async, GridCall::Sync}) {
    const auto r = decode(minimal(), call);
    EXPECT_EQ(r.jpegQuality, 95);
    EXPECT_FALSE(r.showCutGrid);
    EXPECT_DOUBLE_EQ(r.cutGridWidthMm, 0.1);
    EXPECT_EQ(r.cutGridColor, "darkGray");
    EXPECT_EQ(r.dpi, 450);
    EXPECT_EQ(r.magnetAspectRatio, 0);
    EXPECT_TRUE(r.framePaths.empty());
    EXPECT_TRUE(r.effects.empty());
  }
}

TEST(GridArguments, KindsReadAsTheMethodsReadThem) {
  ValueMap m = minimal();
  m["dpi"] = 300.9;
  m["showCutGrid"] = std::int32_t{1};
  m["magnetAspectRatio"] = 0.75;
  ValueMap styled{{"brightness", std::int32_t{1}},
                  {"contrast", 0.25},
                  {"strokeExternal", 0.49},
                  {"strokeColor", 4294967295.0}};
  m["imageEffects"] = ValueList{styled, Value("not a map"),
                                ValueMap{{"strokeExternal", 0.5}, {"strokeColor", 4278190080.0}, {"gamma", 2.2}}};

  const auto async = decode(m, GridCall::Async);
  // The fraction is cut off, not rounded: 300.9 would otherwise give 301.
  EXPECT_EQ(async.dpi, 300);
  EXPECT_FALSE(async.showCutGrid) << "only a flag switches the cut grid on here";
  EXPECT_DOUBLE_EQ(async.magnetAspectRatio, 0.75);
  ASSERT_EQ(async.effects.size(), 3u);
  EXPECT_EQ(async.effects[0].brightness, 1.0f) << "integers count as reals here";
  EXPECT_EQ(async.effects[0].contrast, 0.25f);
  // 0.49 is off and 0.5 further down is on, which pins the point where a number starts to count as
  // a set flag.
  EXPECT_FALSE(async.effects[0].strokeExternal);
  // 4294967295 does not fit a signed 32-bit integer, but a double carries it exactly.
  EXPECT_EQ(async.effects[0].strokeColor, 0xFFFFFFFFu);
  // An entry that is no map keeps its place with default settings, so the effects after it stay
  // matched to their own index.
  EXPECT_EQ(async.effects[1], host::EffectSettings{});
  EXPECT_TRUE(async.effects[2].strokeExternal);
  EXPECT_EQ(async.effects[2].strokeColor, 0xFF000000u);
  EXPECT_EQ(async.effects[2].gamma, 2.2f);

  const auto sync = decode(m, GridCall::Sync);
  EXPECT_TRUE(sync.showCutGrid);
  EXPECT_EQ(sync.magnetAspectRatio, 0) << "the synchronous run never narrows its cells";
  // The integer 1 is passed over and 0.5 stands, where the asynchronous method read 1.0 from the
  // same map.
  EXPECT_EQ(sync.effects[0].brightness, 0.5f) << "reals only";
  EXPECT_EQ(sync.effects[0].contrast, 0.25f);

  m["dpi"] = Value("high");
  m["imageEffects"] = Value("none");
  EXPECT_EQ(decode(m, GridCall::Sync).dpi, 450);
  EXPECT_TRUE(decode(m, GridCall::Sync).effects.empty()) << "a non-list counts as absent";
  std::string error;
  // What the synchronous method replaces with defaults makes the asynchronous one refuse the whole
  // request. The decoder is called directly because the helper above would count the refusal as a
  // failure.
  EXPECT_FALSE(host::decodeGridRequest(Value(m), GridCall::Async, error));
}
