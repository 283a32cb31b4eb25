// The position section: where a knob position puts photos, the pad's pointer
// mapping, the arrows' steps and the 30 ms apply to one orientation only.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/core/services/image_manager.h"
#include "app/features/effects/ui/global_position.h"
#include "app/features/effects/ui/global_position_section.h"
#include "app/features/effects/ui/position_pad.h"
#include "tests/effects_panel/panel_test_support.h"
#include "tests/support/manual_clock.h"

using namespace paneltest;

namespace {

// Builds a bare record for the pure calculation, with no file and no manager behind it. The fixed
// id is enough because these photos are not stored together, and a viewport of nullopt stands for
// a photo whose cell size is unknown.
ImageItem photoOf(QSizeF dimensions, std::optional<QSizeF> viewport, double scale = 1.0, QPointF offset = {}) {
  ImageItem photo;
  photo.id = "p";
  photo.dimensions = dimensions;
  photo.editorViewportSize = viewport;
  photo.imageScale = scale;
  photo.imageOffset = offset;
  return photo;
}

}  // namespace

// The expected numbers follow from covering the cell. For 1000 x 2000 in 100 x 150 the scale is
// max(0.1, 0.075) = 0.1, so the photo becomes 100 x 200. That leaves 0 spare across and 50 down,
// half of it on either side, and the offset is minus the knob position times that half: y = 1
// gives -25, y = -1 gives 25.
TEST(GlobalPositionTest, OffsetsBringTheSameRelativePartIntoView) {
  struct Case {
    const char* what;
    ImageItem photo;
    PosTarget target;
    double x, y;
    std::optional<QPointF> expected;
  };
  const QSizeF tall(1000, 2000);
  const QSizeF cell(100, 150);
  // Zoom multiplies the covered size first: 1.5 makes it 150 x 300, so the halves are 25 and 75. A
  // zoom of 0.8 taken literally would leave half of 160 - 150, which is 5, instead of the expected
  // 25. The 500 x 500 photo is scaled by 0.3 to 150 x 150, leaving 25 across. The last two rows
  // hold the smallest move worth making between 0.05 and 0.2 pixels.
  const Case cases[] = {
      {"bottom right of a tall photo", photoOf(tall, cell), PosTarget::portrait, 1, 1, QPointF(0, -25)},
      {"top", photoOf(tall, cell), PosTarget::portrait, 0, -1, QPointF(0, 25)},
      {"zoom below 1 counts as 1", photoOf(tall, cell, 0.8), PosTarget::portrait, 1, 1, QPointF(0, -25)},
      {"zoomed in", photoOf(tall, cell, 1.5), PosTarget::portrait, 1, 1, QPointF(-25, -75)},
      {"portrait photos only", photoOf(tall, cell), PosTarget::landscape, 1, 1, std::nullopt},
      {"square is landscape", photoOf({500, 500}, cell), PosTarget::landscape, 1, 0, QPointF(-25, 0)},
      {"square never portrait", photoOf({500, 500}, cell), PosTarget::portrait, 1, 0, std::nullopt},
      {"no cell size", photoOf(tall, std::nullopt), PosTarget::portrait, 1, 1, std::nullopt},
      {"empty cell", photoOf(tall, QSizeF(0, 150)), PosTarget::portrait, 1, 1, std::nullopt},
      {"no photo size", photoOf({0, 0}, cell), PosTarget::landscape, 1, 1, std::nullopt},
      {"moves 0.05 px: skipped", photoOf(tall, cell, 1, {0, -24.95}), PosTarget::portrait, 1, 1, std::nullopt},
      {"moves 0.2 px: kept", photoOf(tall, cell, 1, {0, -24.8}), PosTarget::portrait, 1, 1, QPointF(0, -25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto offset = GlobalPosition::newOffset(c.photo, c.target, c.x, c.y);
    // Must be an ASSERT: it ends the test on a mismatch, so the reads below find a value on both
    // sides or are skipped.
    ASSERT_EQ(offset.has_value(), c.expected.has_value());
    if (offset) {
      EXPECT_NEAR(offset->x(), c.expected->x(), 1e-9);
      EXPECT_NEAR(offset->y(), c.expected->y(), 1e-9);
    }
  }
}

// The centre of the pad is 66, and a coordinate becomes (p - 66) / 66, so 99 gives 33 / 66 = 0.5.
// Points outside the pad are clamped to the range -1 to 1, as a drag can leave the widget.
TEST(PositionPadTest, PointerMapsToTheKnobPosition) {
  EXPECT_EQ(PositionPad::positionAt({0, 0}), QPointF(-1, -1));
  EXPECT_EQ(PositionPad::positionAt({66, 66}), QPointF(0, 0));
  EXPECT_EQ(PositionPad::positionAt({132, 99}), QPointF(1, 0.5));
  EXPECT_EQ(PositionPad::positionAt({-40, 500}), QPointF(-1, 1));

  PositionPad pad;
  QList<QPointF> reported;
  pad.onPositionChanged = [&](double x, double y) { reported.append({x, y}); };
  pad.show();
  // A press alone reports the position. Releasing at the same point adds no second report, hence
  // the count of one below.
  QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(1, 131));
  QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(1, 131));
  ASSERT_EQ(reported.size(), 1);
  EXPECT_NEAR(reported[0].x(), -65.0 / 66, 1e-9);
  EXPECT_NEAR(reported[0].y(), 65.0 / 66, 1e-9);
  // The knob lies against the edges at the ends of the range.
  pad.setPosition(-1, 1);
  // The knob's centre travels from 14 to 118, while the pointer mapping uses the full 0 to 132.
  // The two scales differ, so the knob's centre is not under the pointer near an edge.
  EXPECT_EQ(pad.knobCentre(), QPointF(14, 132 - 14));
}

// The section keeps a pointer to the image manager inside env, so TearDown destroys it while env
// is still alive. The manual clock is in place before SetUp builds the section, which lets the
// tests decide when the delayed apply runs. The counter records how often the section reports an
// apply.
class PositionSectionTest : public ::testing::Test {
 protected:
  PanelEnv env;
  std::shared_ptr<testutil::ManualClock> clock = testutil::ManualClock::installForApp();
  int applied = 0;
  std::unique_ptr<GlobalPositionSection> section;

  void SetUp() override {
    section = std::make_unique<GlobalPositionSection>(&env.images(), [this] { ++applied; });
    section->show();
  }
  void TearDown() override { section.reset(); }
};

TEST_F(PositionSectionTest, ArrowsStepAndStopAtTheEdge) {
  QToolButton* right = section->moveButtons()[0];
  for (int i = 0; i < 12; ++i) right->click();
  EXPECT_NEAR(section->position(PosTarget::portrait).x(), 0.96, 1e-9);
  right->click();
  EXPECT_EQ(section->position(PosTarget::portrait).x(), 1.0);
  right->click();
  EXPECT_EQ(section->position(PosTarget::portrait).x(), 1.0);
  // Up is negative y, matching the pad, whose top edge is -1.
  section->moveButtons()[1]->click();  // up
  EXPECT_NEAR(section->position(PosTarget::portrait).y(), -0.08, 1e-9);
  section->moveButtons()[2]->click();  // centre
  EXPECT_EQ(section->position(PosTarget::portrait), QPointF(0, 0));
}

TEST_F(PositionSectionTest, AppliesToTheTargetOrientationAfterThePause) {
  const ImageItem tall = env.addPhoto("tall", {100, 200}, Qt::red, {100, 150});
  const ImageItem wide = env.addPhoto("wide", {200, 100}, Qt::blue, {150, 100});
  const ImageItem square = env.addPhoto("square", {120, 120}, Qt::green, {100, 150});

  section->onGlobalPositionChanged(0.5, 1);
  // Nothing moves before the pause.
  EXPECT_EQ(env.images().getImageById(tall.id)->imageOffset, QPointF());
  EXPECT_TRUE(section->isApplyPending());
  // Stops one millisecond short of the delay and then adds the last one, so an apply that comes
  // too early fails as surely as one that comes too late.
  clock->advance(GlobalPositionSection::kApplyDelayMs - 1);
  EXPECT_EQ(applied, 0);
  clock->advance(1);
  // cover = max(100/100, 150/200) = 1: the photo is 100 x 200 in a 100 x 150 cell.
  EXPECT_EQ(env.images().getImageById(tall.id)->imageOffset, QPointF(0, -25));
  EXPECT_EQ(env.images().getImageById(wide.id)->imageOffset, QPointF());
  EXPECT_EQ(env.images().getImageById(square.id)->imageOffset, QPointF());
  EXPECT_EQ(applied, 1);

  // Switching the target moves nothing and shows that target's own position.
  section->landscapeButton()->click();
  EXPECT_EQ(section->target(), PosTarget::landscape);
  EXPECT_EQ(section->pad()->position(), QPointF(0, 0));
  EXPECT_FALSE(section->isApplyPending());

  section->onGlobalPositionChanged(1, 0);
  clock->advance(GlobalPositionSection::kApplyDelayMs);
  ASSERT_EQ(applied, 2);
  EXPECT_EQ(env.images().getImageById(tall.id)->imageOffset, QPointF(0, -25));
  // 200 x 100 in 150 x 100: cover 1, maxX 25. The square: cover 1.25, 150 x 150 in 100 x 150, maxX 25.
  EXPECT_EQ(env.images().getImageById(wide.id)->imageOffset, QPointF(-25, 0));
  // addPhoto hands the square over as Portrait, yet it moves with the landscape target, so the
  // choice follows its dimensions and not that field.
  EXPECT_EQ(env.images().getImageById(square.id)->imageOffset, QPointF(-25, 0));

  // The same position again changes no photo and tells nobody.
  const int before = applied;
  // Runs the apply directly instead of through the delay. The landscape photos already sit at the
  // offsets that (1, 0) asks for, so no move is left to report.
  section->applyGlobalPositionToAll();
  EXPECT_EQ(applied, before);
}

TEST_F(PositionSectionTest, ResetRecentresWithoutMovingAndCancelDropsTheApply) {
  const ImageItem tall = env.addPhoto("tall", {100, 200}, Qt::red, {100, 150});
  section->onGlobalPositionChanged(0, 1);
  clock->advance(GlobalPositionSection::kApplyDelayMs);
  ASSERT_EQ(applied, 1);
  section->resetPositions();
  EXPECT_EQ(section->pad()->position(), QPointF(0, 0));
  // Lets a full delay pass to show that the reset queued no apply of its own. If it had, the
  // centred knob would have brought the offset back to 0.
  clock->advance(GlobalPositionSection::kApplyDelayMs);
  EXPECT_EQ(env.images().getImageById(tall.id)->imageOffset, QPointF(0, -25));

  // Were this position applied, the offset would become +25, so the unchanged -25 below proves
  // that the cancel took effect.
  section->onGlobalPositionChanged(0, -1);
  section->cancelPending();
  clock->advance(GlobalPositionSection::kApplyDelayMs);
  EXPECT_EQ(env.images().getImageById(tall.id)->imageOffset, QPointF(0, -25));
}
