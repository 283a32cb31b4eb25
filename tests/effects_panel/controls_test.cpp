// The small controls: slider steps and value mapping, reset buttons, the
// compact value texts, the border slider's own value and the switches.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "app/features/effects/ui/effect_slider.h"
#include "app/features/effects/ui/mini_effect_slider.h"
#include "app/features/effects/ui/stroke_effect_slider.h"
#include "app/features/effects/ui/wb_slider_row.h"
#include "app/shared/grayscale_toggle.h"
#include "app/shared/toggle_switch.h"
#include "app/shared/value_slider.h"
#include "tests/core/core_test_util.h"

namespace {

// Compares the quotient with its nearest whole number, so 1.5 over a step of 0.5 gives 3 and
// passes, while 0.7 gives 1.4 and fails. The tolerance is on the quotient, which absorbs the
// rounding error of steps such as 1/19 that a double cannot hold exactly.
bool isMultipleOf(double value, double step) {
  const double n = value / step;
  return std::abs(n - std::round(n)) < 1e-9;
}

// Drags across the whole slider in small steps and answers every reported value.
QList<double> dragAcross(ValueSlider* slider) {
  QList<double> seen;
  // Assigning onChanged replaces the callback the slider had, so during the drag the values go to
  // this list alone.
  slider->onChanged = [&seen](double v) { seen.append(v); };
  const int y = slider->height() / 2;
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(0, y));
  for (int x = 0; x <= slider->width(); x += 1) {
    // Built by hand so that the event carries the left button as held down; its own button is
    // NoButton, as Qt expects for a move. sendEvent delivers it before returning, so each report
    // is in the list before the next pixel.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), slider->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &move);
  }
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width(), y));
  return seen;
}

}  // namespace

TEST(ValueSliderTest, SnapsToTheEffectSteps) {
  struct Case {
    double t, min, max;
    std::optional<int> divisions;
    double expected;
  };
  const Case cases[] = {
      {0.0, -100, 100, 400, -100},   {1.0, -100, 100, 400, 100},   {0.5, -100, 100, 400, 0},
      {0.5026, -100, 100, 400, 0.5}, {0.5011, -100, 100, 400, 0},  {-3, 0, 1, 19, 0},
      {7, 0, 1, 19, 1},              {0.5, 0, 1, 19, 10.0 / 19},   {0.53, 0, 1, 19, 10.0 / 19},
      {0.123, 0.1, 1.0, 18, 0.2},    {0.3333, 0, 10, std::nullopt, 3.333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(ValueSlider::valueAt(c.t, c.min, c.max, c.divisions), c.expected, 1e-9);
  }
}

TEST(EffectSliderTest, DraggingSendsOnlyWholeSteps) {
  coretest::CleanState clean;
  struct Case {
    EffectType effect;
    double step;
    int steps;
  };
  for (const Case c : {Case{EffectType::exposure, 0.5, 400}, Case{EffectType::sharpness, 1.0 / 19, 19}}) {
    EffectSlider slider(c.effect, 0, {});
    slider.resize(400, 60);
    slider.show();
    // Checked before the drag, since the step in the table only holds for this number of
    // divisions: 400 steps of 0.5 make a range of 200, 19 steps of 1/19 make a range of 1.
    ASSERT_EQ(slider.slider()->divisions(), c.steps);
    const QList<double> seen = dragAcross(slider.slider());
    // Keeps the loop below from passing on an empty list, and gives last() an element to read.
    ASSERT_GT(seen.size(), 10);
    // Steps count from the minimum, not from zero, so the minimum is taken off first.
    for (double v : seen) EXPECT_TRUE(isMultipleOf(v - EffectTypeExtension::minValue(c.effect), c.step)) << v;
    EXPECT_EQ(seen.last(), EffectTypeExtension::maxValue(c.effect));
  }
}

TEST(EffectSliderTest, ClickSendsTheValueUnderThePointerAndReleaseEndsTheChange) {
  coretest::CleanState clean;
  QList<double> values;
  int ends = 0;
  EffectSlider slider(
      EffectType::contrast, 0, [&](double v) { values.append(v); }, [&] { ++ends; });
  slider.resize(300, 60);
  slider.show();
  ValueSlider* s = slider.slider();
  // A click needs a whole pixel, so the thumb position for 0.5 is rounded. The tight tolerance
  // below leaves no room for a pixel's worth of error in the value.
  QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(static_cast<int>(std::lround(s->xForValue(0.5))), s->height() / 2));
  // Press and release at one spot must report one value, not one for each event.
  ASSERT_EQ(values.size(), 1);
  EXPECT_NEAR(values[0], 0.5, 1e-9);
  EXPECT_EQ(ends, 1);
  // The thumb stays where the owner says until it sets the new value.
  EXPECT_EQ(s->value(), 0);
}

TEST(EffectSliderTest, ResetButtonShowsOnlyAwayFromTheDefault) {
  coretest::CleanState clean;
  QList<double> values;
  // 0.5 is the default of saturation, so the button starts hidden even though the value is not
  // zero.
  EffectSlider slider(EffectType::saturation, 0.5, [&](double v) { values.append(v); });
  slider.show();
  EXPECT_FALSE(slider.resetButton()->isVisible());
  slider.setValue(0.51);
  ASSERT_TRUE(slider.resetButton()->isVisible());
  slider.resetButton()->click();
  // The click only reports the default through the callback; moving the slider there is left to
  // the owner.
  EXPECT_EQ(values, QList<double>{0.5});
  // NaN is unequal to every number, the default included, so it must count as away from the
  // default and leave a way back.
  slider.setValue(std::nan(""));
  EXPECT_TRUE(slider.resetButton()->isVisible());
  // Only sharpness carries the information icon.
  EXPECT_EQ(slider.infoIcon(), nullptr);
  // The temporary slider lives until the end of this statement, long enough for the pointer to be
  // compared.
  EXPECT_NE(EffectSlider(EffectType::sharpness, 0, {}).infoIcon(), nullptr);
}

TEST(StrokeEffectSliderTest, ThumbFollowsThePointerUntilTheOwnerSendsANewValue) {
  coretest::CleanState clean;
  QList<double> values;
  // Unlike a plain EffectSlider, whose thumb waits for the owner, this one holds a value of its
  // own. It gives way only when the owner passes something different from last time: 0.2 after 0.2
  // is no news, 0.35 is.
  StrokeEffectSlider stroke(0.2, [&](double v) { values.append(v); }, {});
  stroke.resize(300, 60);
  stroke.show();
  ValueSlider* s = stroke.effectSlider()->slider();
  QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(static_cast<int>(std::lround(s->xForValue(0.6))), s->height() / 2));
  ASSERT_EQ(values.size(), 1);
  EXPECT_NEAR(stroke.shownValue(), 0.6, 1e-9);
  EXPECT_NEAR(s->value(), 0.6, 1e-9);
  // The owner keeps passing its old value: the slider keeps its own.
  stroke.setValue(0.2);
  EXPECT_NEAR(stroke.shownValue(), 0.6, 1e-9);
  // A new value from the owner wins.
  stroke.setValue(0.35);
  EXPECT_NEAR(stroke.shownValue(), 0.35, 1e-9);
  EXPECT_NEAR(s->value(), 0.35, 1e-9);
}

// Values are rounded to whole numbers, halves away from zero: exposure 2.5 reads +3. Contrast is
// scaled by 100 first, so -0.123 reads -12%, and 0.004 becomes a bare 0 without sign or percent.
// Sharpness is scaled too but has no percent sign.
TEST(MiniEffectSliderTest, CompactValueTextsAndDivisions) {
  struct Case {
    EffectType effect;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {EffectType::contrast, -0.123, "-12%"}, {EffectType::contrast, 0.004, "0"},  {EffectType::contrast, 0.5, "+50%"},
      {EffectType::exposure, 0.4, "0"},       {EffectType::exposure, -1.6, "-2"},  {EffectType::exposure, 2.5, "+3"},
      {EffectType::sharpness, 0.004, "0"},    {EffectType::sharpness, 0.5, "+50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MiniEffectSlider::compactDisplayValue(c.effect, c.value), QString::fromUtf8(c.text)) << c.value;
  }
  // Saturation has no compact form of its own and shows the same text as elsewhere.
  EXPECT_EQ(MiniEffectSlider::compactDisplayValue(EffectType::saturation, 0.7),
            EffectTypeExtension::getDisplayValue(EffectType::saturation, 0.7));
  EXPECT_EQ(MiniEffectSlider::divisionsFor(EffectType::exposure), 400);
  EXPECT_EQ(MiniEffectSlider::divisionsFor(EffectType::contrast), 200);
  EXPECT_EQ(MiniEffectSlider::divisionsFor(EffectType::sharpness), 100);
  // No divisions means the slider moves without steps.
  EXPECT_EQ(MiniEffectSlider::divisionsFor(EffectType::shadow), std::nullopt);
}

TEST(MiniEffectSliderTest, ResetSendsTheDefaultAndNamesTheEffect) {
  coretest::CleanState clean;
  QList<double> values;
  MiniEffectSlider mini(EffectType::exposure, 12, [&](double v) { values.append(v); });
  mini.show();
  EXPECT_EQ(mini.size(), QSize(220, 24));
  EXPECT_EQ(mini.valueLabel()->text(), "+12");
  ASSERT_TRUE(mini.resetButton()->isVisible());
  EXPECT_EQ(mini.resetButton()->toolTip(), QString::fromUtf8("איפוס חשיפה"));
  mini.resetButton()->click();
  EXPECT_EQ(values, QList<double>{0.0});
  // The callback above only records, so the test plays the owner and passes the default back
  // before the button can hide.
  mini.setValue(0);
  EXPECT_FALSE(mini.resetButton()->isVisible());
}

TEST(WbSliderRowTest, RefreshIconOnlyAwayFromNeutral) {
  coretest::CleanState clean;
  QList<double> values;
  WbSliderRow::Params params;
  params.label = "Temp";
  params.value = 0;
  params.colors = {Qt::blue, Qt::red};
  params.displayValue = "0";
  params.onChanged = [&](double v) { values.append(v); };
  WbSliderRow row(params);
  row.show();
  EXPECT_FALSE(row.resetButton()->isVisible());
  EXPECT_EQ(row.slider()->divisions(), 100);
  // The row does not format its number: the caller hands over the value and its text together.
  row.setValue(-0.02, "-2");
  ASSERT_TRUE(row.resetButton()->isVisible());
  EXPECT_EQ(row.valueLabel()->text(), "-2");
  row.resetButton()->click();
  EXPECT_EQ(values, QList<double>{0.0});
}

TEST(GrayscaleToggleTest, ClickReportsTheOppositeFlag) {
  coretest::CleanState clean;
  QList<bool> flags;
  GrayscaleToggle toggle(false, [&](bool on) { flags.append(on); });
  toggle.show();
  EXPECT_EQ(toggle.toggle()->size(), QSize(42, 26));  // 0.8 of the full switch
  QTest::mouseClick(toggle.toggle(), Qt::LeftButton);
  // The owner confirms the change between the clicks, so the first click is the opposite of false
  // and the second the opposite of true.
  toggle.setValue(true);
  QTest::mouseClick(toggle.toggle(), Qt::LeftButton);
  EXPECT_EQ(flags, (QList<bool>{true, false}));
}
