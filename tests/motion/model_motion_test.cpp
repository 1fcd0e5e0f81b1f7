/*
 * Checks what a motion answers when its class supplies nothing but a pose, and the texts that name
 * the input types. Linear and angular locations come from the overridden pose, while the other
 * queries fall back to fixed defaults.
 */
#include <gtest/gtest.h>

#include "motion/model_motion.h"
#include "motion_world.h"

namespace motion_test {
namespace {

// A class that overrides nothing but its pose.
class PoseOnly final : public ModelMotion {
 public:
  PoseOnly() : ModelMotion(40, EK_OTHER, nullptr) {}
  // x equals the time asked for, so a result shows which time reached the override.
  SixDegFreedom location(const SimTime& t) override { return poseAt(static_cast<float>(t), 2, 3, 0.1f, 0.2f, 0.3f); }
};

TEST(ModelMotionTest, TheDefaultsAnswerLikeAMotionThatNeverEnds) {
  PoseOnly m;
  const SimTime t = 4.0;
  EXPECT_EQ(m.linLocation(t), Vector3(4, 2, 3));
  EXPECT_FLOAT_EQ(m.angLocation(t).roll.value(), 0.2f);
  // The pose moves 1 m along x each second, yet the default velocity is zero: it is not derived
  // from the pose.
  EXPECT_EQ(m.linVelocity(t), Vector3());
  EXPECT_EQ(m.absVelocity(t), 0.0f);
  EXPECT_EQ(m.inMotion(t), 0);
  EXPECT_EQ(m.timeToPass(t, 100.0f), kSimTimeNever);
  EXPECT_EQ(m.timeLeftToUse(t), kSimTimeNever);
  EXPECT_EQ(m.lastTimeToUse(), kSimTimeNever);
  EXPECT_EQ(m.goodFireConditions(t), 1);
  EXPECT_EQ(m.calcAircraftMotionMode(t), 1);
  EXPECT_EQ(m.parameter(3, t), 0.0f);
  const SixDegFreedom pose = poseAt(1, 1, 1);
  const Vector3 velocity(5, 5, 5);
  EXPECT_EQ(m.fireEnvelope(&pose, &velocity, nullptr), Vector3(2000, 500, 50));
  EXPECT_EQ(m.fireEnvelope(nullptr, nullptr, nullptr), Vector3(2000, 500, 50));
  float a = 7, b = 8;
  // Both outputs are overwritten, and the first pointer comes back as the result.
  EXPECT_EQ(m.vibrationLevels(&a, &b), &a);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(m.motionType(), 40);
  EXPECT_EQ(m.entityKind(), EK_OTHER);
  // Inputs of any type, known or not, leave the motion as it was.
  for (int type : {0, 1, 13, 14, 15, 25, 99}) {
    MotionInput input;
    input.type = type;
    m.handleMotionInput(&input);
  }
  m.handleMotionInput(nullptr);
  EXPECT_EQ(m.linLocation(t), Vector3(4, 2, 3));
  m.notifyChanged();  // no owner: nothing happens
}

TEST(ModelMotionTest, InputTexts) {
  // The texts are compared exactly, including their spelling and trailing spaces.
  EXPECT_STREQ(motionInputText(MI_NONE), "No input");
  EXPECT_STREQ(motionInputText(MI_PEDALS), "Motion Input - Peddals (Rudder) ");
  EXPECT_STREQ(motionInputText(13), "Motion Input - UnKnown Motion Input !!!!");
  EXPECT_STREQ(motionInputText(25), "Motion Input - UnKnown Motion Input !!!!");
}

}  // namespace
}  // namespace motion_test
