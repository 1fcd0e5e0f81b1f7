#include "entity/subpart_animation.h"

#include <gtest/gtest.h>

#include "entity/entity.h"
#include "kernel/math_types.h"
#include "sim_fixture.h"

namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;

class SubpartAnimationTest : public SimFixture {
 protected:
  // The roll answered for id, starting from a marker the component must overwrite.
  float ask(int id, int32_t* shown = nullptr) {
    Orientation o(0.5f, 0.5f, 0.5f);
    parts.animateSubpart(now(), id, shown, nullptr, &o);
    EXPECT_FLOAT_EQ(o.pitch, 0.5f);
    EXPECT_FLOAT_EQ(o.yaw, 0.5f);
    return o.roll;
  }

  CEntity owner;
  SubpartAnimMotion parts{&owner};
};

TEST_F(SubpartAnimationTest, AimedAnglesWrapAndOnlySubpart28GetsTheShownFlag) {
  struct Case {
    int id;
    float expected;
    int32_t shown;
  };
  parts.setAngleA(270.0f);
  parts.setAngleB(-200.0f);
  parts.setAngleC(180.0f);
  for (const Case& c : {Case{24, -90.0f, 7}, Case{26, 160.0f, 7}, Case{27, 180.0f, 7}, Case{28, 160.0f, 1}}) {
    int32_t shown = 7;
    EXPECT_NEAR(ask(c.id, &shown), c.expected * kDeg, 1e-5f) << c.id;
    EXPECT_EQ(shown, c.shown) << c.id;
  }
  parts.setFlag(0);
  int32_t shown = 7;
  ask(28, &shown);
  EXPECT_EQ(shown, 0);

  // Outside 24 to 38 nothing is written.
  for (int id : {0, 23, 39, 100}) {
    Orientation o(0.5f, 0.5f, 0.5f);
    int32_t flag = 7;
    Vector3 offset{1.0f, 2.0f, 3.0f};
    parts.animateSubpart(now(), id, &flag, &offset, &o);
    EXPECT_FLOAT_EQ(o.roll, 0.5f) << id;
    EXPECT_EQ(flag, 7) << id;
    EXPECT_FLOAT_EQ(offset.x, 1.0f) << id;
  }
}

TEST_F(SubpartAnimationTest, StepPartTurnsEveryTwoSecondsWhateverTheRate) {
  EXPECT_FLOAT_EQ(ask(25), 0.0f);  // step time 0: no step before 2 s
  for (int frame = 0; frame < 100; ++frame) {
    advance(0.1);
    ask(25);
  }
  // 10 s asked every frame: 5 steps.
  EXPECT_NEAR(ask(25), 5 * 0.4f * kDeg, 1e-5f);
  // Asked rarely: one step per question at most.
  advance(30.0);
  EXPECT_NEAR(ask(25), 6 * 0.4f * kDeg, 1e-5f);
  EXPECT_NEAR(ask(25), 6 * 0.4f * kDeg, 1e-5f);
}

TEST_F(SubpartAnimationTest, SpinnersShareOneAngleAndTheFastOnesResetAboveAFullTurn) {
  for (int i = 1; i <= 35; ++i) EXPECT_NEAR(ask(30), (i * 10 > 180 ? i * 10 - 360 : i * 10) * kDeg, 1e-4f) << i;
  EXPECT_NEAR(ask(30), 0.0f, 1e-5f);  // 360
  EXPECT_NEAR(ask(30), 0.0f, 1e-5f);  // above 360: back to 0
  EXPECT_NEAR(ask(29), 10.0f * kDeg, 1e-5f);
  EXPECT_NEAR(ask(33), 11.0f * kDeg, 1e-5f);  // the slow ones advance the same angle

  // The slow ones never reset but stay within a turn however long they run.
  for (int i = 0; i < 100000; ++i) ask(35);
  const float slow = ask(38);  // 11 + 100001 degrees
  EXPECT_NEAR(slow, -68.0f * kDeg, 1e-4f);  // 100012 degrees is 292, answered as -68
  // Once the slow ones are past a full turn, the next fast question resets.
  EXPECT_NEAR(ask(31), 0.0f, 1e-5f);
}

}  // namespace
