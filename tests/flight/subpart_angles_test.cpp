// The sub-part angles the renderer asks the fixed-wing model for: control surfaces, flaps,
// speed brakes, gear, hook and the drag chute's wobble.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "flight/aircraft_motion.h"
#include "flight_fixture.h"

using namespace flight_test;

namespace {

constexpr float kGearUp = 1.569f;
constexpr float kUnwritten = 2.5f;  // the caller's angle, kept when nothing is written

class SubpartAnglesTest : public AircraftWorld {
 public:
  // Holds each ramp still at a value on the read side.
  void configure(int type, float gear, float speedBrake, float hook) {
    aircraft->selectAircraftType(type);
    startAt(0.0f, 0.0f, 3000.0f);
    AircraftState& s = aircraft->writeState();
    const SimTime t = now();
    auto hold = [&](RampValue& r, float v) { r.setTarget(t, v, v); };
    hold(s._leftAileron, 0.1f);
    hold(s._rightAileron, -0.2f);
    hold(s._flaps, 0.05f);
    hold(s._rudder, 0.3f);
    hold(s._leftStabilator, 0.15f);
    hold(s._rightStabilator, -0.25f);
    hold(s._gear, gear);
    hold(s._speedBrake, speedBrake);
    hold(s._hook, hook);
    aircraft->markChanged();
    aircraft->commitState();
  }
  // The angle written and the shown flag of a sub-part now.
  std::pair<float, int> ask(std::int32_t id, double later = 0.0) {
    std::int32_t shown = -1;
    Vector3 offset(7.0f, 8.0f, 9.0f);
    Orientation angles(1.0f, kUnwritten, 1.5f);
    aircraft->animateSubpart(now() + later, id, &shown, &offset, &angles);
    EXPECT_FLOAT_EQ(angles.pitch.value(), 1.0f);  // only the roll carries the angle
    EXPECT_FLOAT_EQ(angles.yaw.value(), 1.5f);
    EXPECT_TRUE(vectorNear(offset, Vector3(7.0f, 8.0f, 9.0f)));
    return {angles.roll.value(), shown};
  }
};

struct SubpartCase {
  int type;
  std::int32_t id;
  float gear;
  float speedBrake;
  float hook;
  float angle;
  int shown;
};

TEST_F(SubpartAnglesTest, AnglesAndFlagsByTypeAndPart) {
  const float gearOut = 0.5f;
  const SubpartCase cases[] = {
      // Ailerons, with the F-16's flaperons.
      {100, 1, gearOut, 0.4f, 0.0f, 0.1f - 0.05f, 1},
      {110, 1, gearOut, 0.4f, 0.0f, 0.1f, 1},
      {100, 2, gearOut, 0.4f, 0.0f, -0.2f + 0.05f, 1},
      {120, 2, gearOut, 0.4f, 0.0f, -0.2f, 1},
      {120, 13, gearOut, 0.4f, 0.0f, 0.1f, 1},
      {120, 14, gearOut, 0.4f, 0.0f, -0.2f, 1},
      // Rudders and flaps.
      {120, 5, gearOut, 0.4f, 0.0f, 0.3f, 1},
      {120, 6, gearOut, 0.4f, 0.0f, 0.3f, 1},
      {120, 7, gearOut, 0.4f, 0.0f, -0.05f, 1},
      {120, 8, gearOut, 0.4f, 0.0f, 0.05f, 1},
      // Speed brakes swing the other way on some types; closed ones hide but on the F-16.
      {120, 9, gearOut, 0.4f, 0.0f, 0.4f, 1},
      {110, 9, gearOut, 0.4f, 0.0f, -0.4f, 1},
      {120, 10, gearOut, 0.4f, 0.0f, -0.4f, 1},
      {160, 10, gearOut, 0.4f, 0.0f, 0.4f, 1},
      {120, 9, gearOut, 0.0f, 0.0f, 0.0f, 0},
      {100, 9, gearOut, 0.0f, 0.0f, 0.0f, 1},
      // Stabilators, mirrored on the LYNX.
      {120, 11, gearOut, 0.4f, 0.0f, 0.15f, 1},
      {140, 11, gearOut, 0.4f, 0.0f, -0.15f, 1},
      {140, 12, gearOut, 0.4f, 0.0f, 0.25f, 1},
      // Main gear legs, nose gear and gear doors.
      {120, 15, gearOut, 0.4f, 0.0f, gearOut, 1},
      {110, 15, gearOut, 0.4f, 0.0f, -gearOut, 1},
      {120, 16, gearOut, 0.4f, 0.0f, -gearOut, 1},
      {180, 16, gearOut, 0.4f, 0.0f, gearOut, 1},
      {120, 17, gearOut, 0.4f, 0.0f, -gearOut, 1},
      {130, 17, gearOut, 0.4f, 0.0f, gearOut, 1},
      {120, 18, gearOut, 0.4f, 0.0f, 0.0f, 1},
      // Fully up: every gear part hides.
      {120, 15, kGearUp, 0.4f, 0.0f, kGearUp, 0},
      {120, 17, kGearUp, 0.4f, 0.0f, -kGearUp, 0},
      {120, 18, kGearUp, 0.4f, 0.0f, 0.0f, 0},
      // Some doors close before the gear is fully up (8/9 and 7/9 of the travel).
      {120, 15, 1.45f, 0.4f, 0.0f, 1.45f, 1},
      {180, 15, 1.45f, 0.4f, 0.0f, -1.45f, 0},
      {180, 16, 1.25f, 0.4f, 0.0f, 1.25f, 1},
      {190, 16, 1.25f, 0.4f, 0.0f, -1.25f, 0},
      {180, 17, 1.45f, 0.4f, 0.0f, 0.87264f, 1},
      // The hook shows only when it is out.
      {120, 19, gearOut, 0.4f, 0.0f, 0.0f, 0},
      {120, 19, gearOut, 0.4f, 0.3f, 0.3f, 1},
      // Parts the model does not animate.
      {120, 3, gearOut, 0.4f, 0.0f, 0.0f, 0},
      {120, 40, gearOut, 0.4f, 0.0f, 0.0f, 0},
  };
  for (const SubpartCase& c : cases) {
    configure(c.type, c.gear, c.speedBrake, c.hook);
    const auto [angle, shown] = ask(c.id);
    EXPECT_NEAR(angle, c.angle, 1e-5f) << "type " << c.type << " part " << c.id;
    EXPECT_EQ(shown, c.shown) << "type " << c.type << " part " << c.id;
  }
}

TEST_F(SubpartAnglesTest, ARampIsReadAtTheAskedTime) {
  configure(120, 0.0f, 0.0f, 0.0f);
  AircraftState& s = aircraft->writeState();
  s._flaps.setTargetAndRate(now(), 0.0f, 0.2f, 0.1f);
  aircraft->markChanged();
  aircraft->commitState();
  EXPECT_NEAR(ask(8, 1.0).first, 0.1f, 1e-5f);
  EXPECT_NEAR(ask(8, 10.0).first, 0.2f, 1e-5f);  // held at its target
}

TEST_F(SubpartAnglesTest, TheChuteWobblesOnTheNamedTypesWhileItIsOut) {
  for (int type : {120, 130, 160, 180, 190, 200}) {
    aircraft->selectAircraftType(type);
    startAt(0.0f, 0.0f, 0.0f);  // on the ground: the chute opens at once
    ASSERT_EQ(aircraft->readState()._onGround, 1);
    EXPECT_EQ(ask(39).second, 0) << type;  // still packed: hidden, nothing written
    EXPECT_FLOAT_EQ(ask(39).first, kUnwritten);
    input(23);
    ASSERT_EQ(aircraft->readState()._chuteState, 2);
    ASSERT_TRUE(aircraft->chuteShake().has_value()) << type;
    const SimTime opened = now();
    // Within its period the angle holds; once a period has passed a new one within 5
    // degrees, timed from the question.
    EXPECT_FLOAT_EQ(ask(39, 0.05).first, 0.0f);
    EXPECT_DOUBLE_EQ(aircraft->chuteShake()->time, opened);
    std::set<float> seen;
    for (int i = 1; i <= 20; ++i) {
      const auto [angle, shown] = ask(39, 0.11 * i);
      EXPECT_EQ(shown, 1);
      EXPECT_LE(std::fabs(angle), kPiF / 36.0f + 1e-6f);
      seen.insert(angle);
      EXPECT_NEAR(aircraft->chuteShake()->time, opened + 0.11 * i, 1e-9);
    }
    EXPECT_GT(seen.size(), 10u) << type;
    input(23);  // the chute is released
    EXPECT_FALSE(aircraft->chuteShake().has_value());
    EXPECT_EQ(ask(39).second, 0);
  }
}

TEST_F(SubpartAnglesTest, OtherTypesShowTheChuteStillAndAnAirDeploymentWaitsForTouchdown) {
  startAt(0.0f, 0.0f, 0.0f);
  input(23);
  EXPECT_FALSE(aircraft->chuteShake().has_value());
  const auto [angle, shown] = ask(39, 1.0);
  EXPECT_EQ(shown, 1);
  EXPECT_FLOAT_EQ(angle, kUnwritten);

  aircraft->selectAircraftType(200);
  startAt(0.0f, 0.0f, 3000.0f);
  input(23);
  EXPECT_EQ(aircraft->readState()._chuteState, 1);
  EXPECT_TRUE(aircraft->chuteShake().has_value());
  EXPECT_EQ(ask(39).second, 0);  // armed, not out
}

}  // namespace
