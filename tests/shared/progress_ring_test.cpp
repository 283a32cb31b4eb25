#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <chrono>
#include <cmath>
#include <numbers>

#include "app/core/localization/app_locale.h"
#include "app/shared/modern_progress_ring.h"
#include "app/shared/progress_dialog_content.h"
#include "tests/support/test_util.h"

using namespace std::chrono_literals;

namespace {

// Ticks at 60 Hz for `duration`, continuing the model's ticker time from `start`.
std::chrono::microseconds run(ProgressRingModel& model, std::chrono::microseconds start,
                              std::chrono::microseconds duration) {
  constexpr std::chrono::microseconds frame(16667);
  auto t = start;
  while (t < start + duration) {
    t += frame;
    model.tick(t);
  }
  return t;
}

}  // namespace

TEST(ProgressRingModel, IndeterminateCreepsTowardsAThirdAndStaysBelow) {
  ProgressRingModel model;
  auto t = run(model, 0us, 5s);
  EXPECT_GT(model.displayed(), 0.2);
  t = run(model, t, 55s);
  EXPECT_LT(model.displayed(), 0.33);
  EXPECT_LT(model.target(), 0.33);
  EXPECT_GT(model.displayed(), 0.32);
}

TEST(ProgressRingModel, FollowsProgressForwardOnly) {
  ProgressRingModel model;
  model.setProgress(0.5);
  const auto t = run(model, 0us, 1s);
  EXPECT_GE(model.displayed(), 0.49);
  EXPECT_LE(model.displayed(), 0.5);
  EXPECT_EQ(std::lround(100 * model.displayed()), 50);

  model.setProgress(0.8);
  auto later = run(model, t, 3s);
  EXPECT_NEAR(model.displayed(), 0.8, 1e-3);
  model.setProgress(0.4);  // lower than shown: the ring stays
  run(model, later, 1s);
  EXPECT_NEAR(model.displayed(), 0.8, 1e-3);
  EXPECT_DOUBLE_EQ(model.target(), 0.8);
}

TEST(ProgressRingModel, FrameStepsAreClamped) {
  // The first tick counts as 16 ms, whatever the elapsed time says.
  ProgressRingModel first;
  first.setProgress(1.0);
  first.tick(5s);
  EXPECT_NEAR(first.clock(), 0.016, 1e-9);
  EXPECT_NEAR(first.displayed(), 1 - std::exp(-0.016 / 0.18), 1e-9);

  // A frame delayed by one second counts as 50 ms.
  ProgressRingModel late;
  late.setProgress(1.0);
  late.tick(16ms);
  const double before = late.displayed();
  late.tick(1016ms);
  EXPECT_NEAR(late.clock(), 0.016 + 0.05, 1e-9);
  EXPECT_NEAR(late.displayed(), before + (1 - before) * (1 - std::exp(-0.05 / 0.18)), 1e-9);
}

TEST(ProgressRing, AnimatesWhileShown) {
  ModernProgressRing ring(0.5);
  const int side = ModernProgressRing::kSize + 2 * ModernProgressRing::kGlowMargin;  // the glow is not cut off
  EXPECT_EQ(ring.size(), QSize(side, side));
  ring.show();
  ASSERT_TRUE(testutil::waitUntil([&] { return ring.model().displayed() > 0.45; }));
  const double clock = ring.model().clock();
  ASSERT_TRUE(testutil::waitUntil([&] { return ring.model().clock() > clock + 0.1; }));  // keeps turning
}

TEST(ProgressRing, TheArcGlowsEvenlyOnBothSidesAndTheBareTrackDoesNot) {
  ModernProgressRing ring(0.65);
  ring.show();
  ASSERT_TRUE(testutil::waitUntil([&] { return ring.model().displayed() > 0.6; }));
  QImage drawn(ring.size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  ring.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);  // the ring alone, no window behind it

  const double centre = ring.width() / 2.0;
  const double r = (ModernProgressRing::kSize - 11.0) / 2.0;  // the stroke's middle
  // Alpha at `distance` from the stroke's middle, at `degrees` clockwise from the top.
  auto alphaAt = [&](double degrees, double distance) {
    const double a = degrees * std::numbers::pi / 180.0;
    const double radius = r + distance;
    return qAlpha(drawn.pixel(static_cast<int>(centre + radius * std::sin(a)),
                              static_cast<int>(centre - radius * std::cos(a))));
  };
  // 3.5 px beyond the stroke's edges, beside the arc: the glow, as strong inside as outside.
  const int outside = alphaAt(90, 9), inside = alphaAt(90, -9);
  EXPECT_GT(outside, 25);
  EXPECT_NEAR(outside, inside, 12);
  // Beside the track the arc has not reached yet: nothing.
  EXPECT_LE(alphaAt(300, 9), 2);
}

TEST(ProgressDialogContent, CancelButtonOnlyWithAHandler) {
  ProgressDialogContent plain(QStringLiteral("Preparing"));
  EXPECT_EQ(plain.cancelButton(), nullptr);

  AppLocale::setEnglish(false);
  int cancels = 0;
  ProgressDialogContent cancellable(QStringLiteral("Preparing"), 0.2, [&] { ++cancels; });
  ASSERT_NE(cancellable.cancelButton(), nullptr);
  EXPECT_EQ(cancellable.cancelButton()->text(), QString::fromUtf8("ביטול"));
  EXPECT_EQ(cancellable.cancelButton()->height(), 34);
  cancellable.cancelButton()->click();
  EXPECT_EQ(cancels, 1);
  AppLocale::setEnglish(true);
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&cancellable, &change);
  EXPECT_EQ(cancellable.cancelButton()->text(), "Cancel");
  AppLocale::setEnglish(false);
}
