// Colour effects, sharpening and strokes give the exact single-precision bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/tilepress/picture_fixtures.h"
#include "tilepress/cell_effects.h"

using fixtures::Colour;
using tilepress::EffectSettings;
using tilepress::PageImage;

namespace {

Colour at(const PageImage& p, int x, int y) {
  const std::uint8_t* q = p.pixel(x, y);
  return {q[0], q[1], q[2], q[3]};
}

::testing::AssertionResult sameColour(Colour got, Colour want) {
  if (got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a) {
    return ::testing::AssertionSuccess();
  }
  // Unary plus widens each 8-bit channel to int, so the stream prints a number and not a
  // character.
  return ::testing::AssertionFailure() << "got (" << +got.r << "," << +got.g << "," << +got.b << "," << +got.a
                                       << ") want (" << +want.r << "," << +want.g << "," << +want.b << ","
                                       << +want.a << ")";
}

}  // namespace

TEST(CellEffects, ColourPassGivesTheExactBytes) {
  // Each case moves one setting and leaves the rest at their defaults, so an exact result also
  // shows that the defaults add nothing. Results are cut to 0..255: brightness takes 250 to 306.1,
  // stored as 255, and 100 to 156.1, stored as 156.
  struct Case {
    const char* name;
    std::function<void(EffectSettings&)> set;
    Colour in, out;
  };
  const std::vector<Case> cases = {
      {"exposure 0.75 lifts 64 by the curve", [](auto& e) { e.exposure = 0.75f; }, {64, 64, 64, 200}, {95, 95, 95, 200}},
      {"exposure 0.25 multiplies by 2^-2.1428573", [](auto& e) { e.exposure = 0.25f; }, {200, 200, 200}, {45, 45, 45}},
      {"brightness 0.6 adds 56.1", [](auto& e) { e.brightness = 0.6f; }, {100, 10, 250}, {156, 66, 255}},
      {"contrast 1 stretches by 1.55", [](auto& e) { e.contrast = 1.0f; }, {200, 128, 20}, {239, 128, 0}},
      {"saturation 0 gives its grey", [](auto& e) { e.saturation = 0.0f; }, {200, 100, 50}, {126, 126, 126}},
      {"grayscale 1 gives the other grey", [](auto& e) { e.grayscale = 1.0f; }, {200, 100, 50}, {124, 124, 124}},
      {"temperature 1 (1.05 in single precision)", [](auto& e) { e.temperature = 1.0f; }, {100, 100, 100},
       {125, 104, 75}},
      {"tint 1", [](auto& e) { e.wbTint = 1.0f; }, {100, 100, 100}, {115, 80, 110}},
      {"shadow 1", [](auto& e) { e.shadow = 1.0f; }, {100, 100, 100}, {169, 169, 169}},
      {"highlight 1", [](auto& e) { e.highlight = 1.0f; }, {100, 100, 100}, {145, 145, 145}},
      {"gamma 2.2 rounds half up", [](auto& e) { e.gamma = 2.2f; }, {128, 0, 255}, {186, 0, 255}},
      {"gamma within 0.001 of 1 changes nothing", [](auto& e) { e.gamma = 1.0005f; }, {128, 7, 250, 3},
       {128, 7, 250, 3}},
      {"not a number stores 0", [](auto& e) { e.contrast = std::nanf(""); }, {128, 7, 250}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectSettings e;
    c.set(e);
    // The pass works in place, so each case needs a fresh picture. Reading (1, 1) checks the last
    // row and column, and sameColour compares alpha too.
    PageImage p = fixtures::solid(2, 2, c.in);
    tilepress::applyEffects(p, e);
    EXPECT_TRUE(sameColour(at(p, 1, 1), c.out));
  }
}

TEST(CellEffects, SharpeningLeavesTheEdgeAndAlpha) {
  PageImage p = fixtures::solid(5, 5, {50, 50, 50, 90});
  fixtures::fillRect(p, 2, 2, 1, 1, {100, 100, 100, 90});
  EffectSettings e;
  e.sharpness = 0.5f;  // a = 0.25
  tilepress::applyEffects(p, e);
  // The 200 taken away is the sum of the four direct neighbours, as they were before sharpening.
  // Were the pixels above and to the left already lowered to 37, this one would come out as 156.
  EXPECT_TRUE(sameColour(at(p, 2, 2), {150, 150, 150, 90}));  // (400 - 200) * 0.25 + 100
  // One bright neighbour makes the sum 100 + 3 × 50 = 250; the result 37.5 is cut to 37, not
  // rounded.
  EXPECT_TRUE(sameColour(at(p, 1, 2), {37, 37, 37, 90}));     // (200 - 250) * 0.25 + 50
  EXPECT_TRUE(sameColour(at(p, 0, 2), {50, 50, 50, 90}));     // the edge stays

  // In a picture two pixels wide every pixel lies on an edge, so even one beside the bright row
  // must stay as it was.
  PageImage thin = fixtures::solid(2, 9, {50, 50, 50});
  fixtures::fillRect(thin, 0, 4, 2, 1, {200, 200, 200});
  tilepress::sharpen(thin, 1.0f);
  EXPECT_TRUE(sameColour(at(thin, 1, 3), {50, 50, 50}));
}

TEST(CellEffects, StrokeWidthColourAndForms) {
  const Colour photo{10, 200, 10};
  // The default colour is 0xFF0000FF: alpha in the top byte, blue in the lowest. Each call strokes
  // a new picture, so no band carries over to the next check.
  auto stroked = [&](float stroke, bool external, std::uint32_t colour = 4278190335u) {
    PageImage p = fixtures::solid(300, 400, photo);
    EffectSettings e;
    e.stroke = stroke;
    e.strokeExternal = external;
    e.strokeColor = colour;
    tilepress::applyStroke(p, e);
    return p;
  };
  const Colour blue{0, 0, 255};
  // 300 × 0.2 × 0.05 = 3 pixels, inner band over the photo.
  PageImage inner = stroked(0.2f, false);
  // A 3 pixel band takes columns 0 to 2 and 297 to 299, and rows 0 to 2 and 397 to 399; the checks
  // sit on both sides of its borders.
  EXPECT_TRUE(sameColour(at(inner, 2, 200), blue));
  EXPECT_TRUE(sameColour(at(inner, 3, 200), photo));
  EXPECT_TRUE(sameColour(at(inner, 297, 399), blue));
  EXPECT_TRUE(sameColour(at(inner, 150, 396), photo));
  // The alpha byte of the colour is ignored: the stroke is opaque.
  EXPECT_TRUE(sameColour(at(stroked(0.2f, false, 0x000000FFu), 0, 0), blue));

  // Outer: same width, the photo shrunk inside it.
  PageImage outer = stroked(0.2f, true);
  EXPECT_EQ(outer.width(), 300);
  EXPECT_TRUE(sameColour(at(outer, 2, 2), blue));
  // The shrunk photo fills columns 3 to 296 and rows 3 to 396; this and the next check are its
  // opposite corners.
  EXPECT_TRUE(sameColour(at(outer, 3, 3), photo));
  EXPECT_TRUE(sameColour(at(outer, 296, 396), photo));
  EXPECT_TRUE(sameColour(at(outer, 297, 200), blue));

  // Nothing drawn: width truncating to 0, a negative stroke, a border of half the width.
  for (float s : {0.01f, -1.0f, 10.0f}) {
    // 300 × 0.01 × 0.05 is 0.15, cut to 0. A stroke of 10 gives 150 pixels a side, which leaves an
    // outer stroke no column for the photo.
    SCOPED_TRACE(s);
    EXPECT_TRUE(sameColour(at(stroked(s, true), 0, 0), photo));
  }
  // Row 200 is clear of the top and bottom bands (rows 0 to 149 and 250 to 399), so the blue here
  // comes from the right band, which starts at column 150.
  EXPECT_TRUE(sameColour(at(stroked(10.0f, false), 150, 200), blue));  // inner: all band
}

TEST(CellEffects, OuterStrokeShrinksThePicture) {
  // Left half red, right half green: after a 10 pixel border the split stays in the middle.
  PageImage p = fixtures::solid(100, 60, {255, 0, 0});
  fixtures::fillRect(p, 50, 0, 50, 60, {0, 255, 0});
  // Three different channel values would show a swapped order. The photo is left 80 × 40 pixels,
  // from (10, 10) to (89, 49).
  tilepress::drawOuterStroke(p, 10, 1, 2, 3);
  EXPECT_TRUE(sameColour(at(p, 9, 30), {1, 2, 3}));
  EXPECT_TRUE(sameColour(at(p, 10, 30), {255, 0, 0}));
  // The split lands at 10 + 50 × 0.8 = 50. Columns 49 and 50 go unchecked, as scaling may blend
  // the two colours there.
  EXPECT_TRUE(sameColour(at(p, 48, 30), {255, 0, 0}));
  EXPECT_TRUE(sameColour(at(p, 51, 30), {0, 255, 0}));
  EXPECT_TRUE(sameColour(at(p, 89, 49), {0, 255, 0}));
  EXPECT_TRUE(sameColour(at(p, 90, 30), {1, 2, 3}));
}
