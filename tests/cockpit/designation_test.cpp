/*
 * Checks how designation handlers size the target circle, judge whether the cursor is on a target
 * and smooth the cursor's movement. The size and seeker tests call static functions on plain
 * numbers. The others attach a handler to the fixture's cockpit with setCockpit() and place
 * targets by pixel offset from the cursor, which rests at (320, 240) in a view of 320 pixels per
 * unit of x / y.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cockpit/designation.h"
#include "flying_cockpit.h"

namespace {

// An envelope holds the maximum range first and the minimum last. With 10000 and 1000, a range of
// 5500 is halfway, so the size is 5 x (1 - 4500 / 9000) = 2.5. At 9000 the formula gives about
// 0.56, and the floor of 5 / 3 takes over.
TEST(DesignationSizeTest, TheCircleShrinksAcrossTheEnvelopeAndFallsBackOutsideIt) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    WeaponEnvelope envelope;
    float range;
    float size;
    bool usable;
  };
  const float floor = 5.0f / 3.0f;
  const Case cases[] = {
      {{10000.0f, 5000.0f, 1000.0f}, 5500.0f, 2.5f, true},
      {{10000.0f, 5000.0f, 1000.0f}, 9000.0f, floor, true},   // the floor C / 3
      {{10000.0f, 5000.0f, 1000.0f}, 800.0f, floor, true},    // inside the minimum range
      {{10000.0f, 5000.0f, 1000.0f}, 10000.0f, floor, true},  // at the maximum
      {{10000.0f, 5000.0f, 1000.0f}, 1001.0f, 5.0f * (1.0f - 1.0f / 9000.0f), true},
      // No band to scale by: the fallback, and never ready.
      {{1000.0f, 1000.0f, 1000.0f}, 1000.0f, floor, false},
      {{0.0f, 0.0f, 0.0f}, 500.0f, floor, false},
      {{500.0f, 0.0f, 2000.0f}, 1000.0f, floor, false},
      {{nan, 0.0f, 1000.0f}, 1500.0f, floor, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the check fails if sizeFor() leaves the
    // flag unwritten.
    bool usable = !c.usable;
    const float size = DesignationHandler::sizeFor(c.envelope, c.range, 5.0f, &usable);
    EXPECT_NEAR(size, c.size, 1e-5f) << c.envelope[0] << " " << c.envelope[2] << " at " << c.range;
    EXPECT_EQ(usable, c.usable) << c.envelope[0] << " " << c.envelope[2];
  }
}

TEST(SeekerTest, TheSeekerClassSetsRangeAndCone) {
  struct Case {
    int seekerClass;
    float nm;
    float coneDeg;
  };
  const Case cases[] = {{1, 6.0f, 15.0f}, {2, 8.0f, 21.0f}, {3, 10.0f, 35.0f}, {4, 15.0f, 70.0f}};
  for (const Case& c : cases) {
    SeekerHandler::applySeekerClass(c.seekerClass);
    EXPECT_FLOAT_EQ(SeekerHandler::seekerRange(), c.nm * 1854.0f) << c.seekerClass;
    EXPECT_NEAR(SeekerHandler::coneCosine(), std::cos(c.coneDeg * 3.14159265f / 180.0f), 1e-6f);
  }
  // Range and cone belong to the class and not to one handler, so they last from call to call.
  // Class 2 gives 8 x 1854 = 14832 m, and class 9 must leave that standing.
  SeekerHandler::applySeekerClass(2);
  SeekerHandler::applySeekerClass(9);  // unknown: unchanged
  EXPECT_FLOAT_EQ(SeekerHandler::seekerRange(), 14832.0f);
}

class DesignationTest : public FlyingCockpitTest {
 protected:
  // A target straight ahead whose screen point lies dx pixels right of the cursor.
  CEntity* targetRightOfCursor(int dx) {
    // Reverses the view's projection at a depth of 1000 m: for dx = 70, x is 218.75 and 218.75 /
    // 1000 x 320 gives 70 pixels again.
    aircraft.positions[&target] = Vector3(static_cast<float>(dx) / 320.0f * 1000.0f, 1000.0f, 0.0f);
    return &target;
  }
  CEntity target;
};

// A mode-8 handler whose target the test names.
class NamedTargetHandler final : public DesignationHandler {
 public:
  std::int32_t sensorMode() const override { return 8; }
  CEntity* target() override { return named; }
  CEntity* named = nullptr;
};

TEST_F(DesignationTest, TheCursorIsNearWithinTheInnerRadiusAndTheSeekersIsWider) {
  fly(0.0f, 0.0f, 0.0f, 0.0f);
  NamedTargetHandler base;
  base.setCockpit(cockpit.get());
  base.named = targetRightOfCursor(70);
  EXPECT_FALSE(base.cursorNearTarget(nullptr)) << "70 px is outside 60 px";
  base.named = targetRightOfCursor(59);
  CEntity* found = nullptr;
  EXPECT_TRUE(base.cursorNearTarget(&found));
  EXPECT_EQ(found, &target);
  SeekerHandler seeker;
  // The radius is kept squared to compare without a root; 70 pixels give 4900, which is below
  // 6000.
  EXPECT_FLOAT_EQ(seeker.innerRadius2(), 6000.0f);  // about 77 px: 70 px is near
  EXPECT_GT(seeker.innerRadius2(), 70.0f * 70.0f);
}

TEST_F(DesignationTest, ALaunchSolutionNeedsTheCursorOnTheTarget) {
  fly(0.0f, 0.0f, 0.0f, 0.0f);
  NamedTargetHandler h;
  h.setCockpit(cockpit.get());
  // No solution gives -1, so finding it unchanged shows that a refused solution does not write the
  // quality.
  float quality = -1.0f;
  EXPECT_EQ(h.launchSolution(&quality), nullptr) << "no target";
  h.named = targetRightOfCursor(70);
  EXPECT_EQ(h.launchSolution(&quality), nullptr) << "the cursor is off the target";
  EXPECT_FLOAT_EQ(quality, -1.0f);
  h.named = targetRightOfCursor(20);
  EXPECT_EQ(h.launchSolution(&quality), &target);
  EXPECT_FLOAT_EQ(quality, 0.8f) << "the ready factor less a fifth";
}

// The step starts from the panel cursor at (100, 100): x moves 0.3 x 100 to 130 and y moves 0.3 x
// 200 to 160.
TEST_F(DesignationTest, TheSmoothedCursorMovesThirtyPercentWhenItsTimerIsDue) {
  NamedTargetHandler h;
  h.setCockpit(cockpit.get());
  aircraft.panelCursor = ScreenPoint{100, 100};
  // Restarting and then advancing 0.02 s makes the timer due; without that the first call would
  // return its point unsmoothed.
  h.restart();
  advance(0.02);
  const ScreenPoint moved = h.smoothCursor(ScreenPoint{200, 300});
  EXPECT_EQ(moved.x, 130);
  EXPECT_EQ(moved.y, 160);
  // The timer is not due again at once: the point itself.
  const ScreenPoint same = h.smoothCursor(ScreenPoint{400, 400});
  EXPECT_EQ(same.x, 400);
  EXPECT_EQ(same.y, 400);
}

TEST_F(DesignationTest, TheDesignatedTargetSkipsADestroyedLastTarget) {
  cockpit->setSensorTarget(&target);
  aircraft.statuses[&target] = 1;
  EXPECT_EQ(cockpit->designatedTarget(), &target);
  // The sensor target is not set again, so the null below comes from the status alone.
  aircraft.statuses[&target] = 5;
  EXPECT_EQ(cockpit->designatedTarget(), nullptr);
}

}  // namespace
