/*
 * Checks the three kinds of entity: the components each one builds, how it reads its start state
 * from a message stream and how it chooses its motion. The fixture writes a start state, passes it
 * to init and compares the pose, side and shape that come out. Further tests cover refused and
 * cut-off start states, the parachute reserve, the short-lived pose snapshot of aircraft and the
 * choice of flight model.
 */
#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "entity/damage_assessment.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/shape.h"
#include "entity/status.h"
#include "entity/subpart_motion.h"
#include "flight/controlled_motion.h"
#include "flight/real_flight_motion.h"
#include "kernel/message_stream.h"
#include "motion/mmotion.h"
#include "sim_fixture.h"

namespace {

class EntityKindsTest : public SimFixture {
 protected:
  // The values differ from one another and from the defaults, so a field read in the wrong order
  // or not at all shows up.
  static MessageStream startState(float size) {
    EntityStartState state;
    state.location = Vector3(100.0f, 200.0f, 300.0f);
    state.orientation = Orientation(0.0f, 0.0f, kPiF / 2);
    state.side = 2;
    state.size = size;
    MessageStream stream;
    writeEntityStartState(stream, state);
    return stream;
  }

  template <class Kind>
  void checkInit(Kind& entity, float size, float radius) {
    MessageStream stream = startState(size);
    EXPECT_TRUE(entity.init(stream));
    const SixDegFreedom pose = entity.motion()->location(now());
    EXPECT_EQ(pose.linVec, Vector3(100.0f, 200.0f, 300.0f));
    EXPECT_NEAR(pose.angVec.yaw.value(), kPiF / 2, 1e-5f);
    EXPECT_EQ(entity.entityName()->side(), 2);
    // A positive size is taken as a diameter, so 8 gives a radius of 4. The callers expect 0.5 for
    // a size of 0 or below.
    EXPECT_FLOAT_EQ(entity.shape()->shape().radius, radius);
    EXPECT_EQ(entity.shape()->shape().location, Vector3(100.0f, 200.0f, 300.0f));
  }
};

// A start state whose location, angles or size is not a finite number is refused where it
// is read: nothing of it reaches the motion or the shape.
TEST_F(EntityKindsTest, AStartStateWithANonFiniteNumberIsRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Vector3 location;
    Orientation orientation;
    float size;
  };
  const Case cases[] = {
      {"NaN x", Vector3(nan, 1, 2), Orientation(), 4.0f},
      {"infinite z", Vector3(0, 1, -inf), Orientation(), 4.0f},
      {"NaN heading", Vector3(0, 1, 2), Orientation(0.0f, 0.0f, nan), 4.0f},
      {"infinite size", Vector3(0, 1, 2), Orientation(), inf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityStartState state;
    state.location = c.location;
    state.orientation = c.orientation;
    state.size = c.size;
    MessageStream stream;
    writeEntityStartState(stream, state);
    // A fresh entity for each case: its pose and radius start out finite, so a non-finite value
    // afterwards can only have come from the stream.
    UnarmedObject entity(makeEntityId(12, 9));
    EXPECT_FALSE(entity.init(stream));
    const SixDegFreedom pose = entity.motion()->location(now());
    for (float v : {pose.linVec.x, pose.linVec.y, pose.linVec.z, pose.angVec.pitch.value(), pose.angVec.roll.value(),
                    pose.angVec.yaw.value(), entity.shape()->shape().radius})
      EXPECT_TRUE(std::isfinite(v));
  }
}

TEST_F(EntityKindsTest, EachKindBuildsItsComponentsAndReadsItsStartState) {
  struct Slots {
    bool weapons, brain, cockpit, throwParts;
  };
  UnarmedObject unarmed(makeEntityId(12, 1));
  ArmedObject armed(makeEntityId(10, 2));
  CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 3));
  // Has to run before init, since it expects the entity at the zero pose with its first status.
  auto check = [](CEntity& e, const Slots& s, int initialStatus, SimTime interval, float distance) {
    EXPECT_NE(e.visuals(), nullptr);
    EXPECT_NE(e.netReceiver(), nullptr);
    EXPECT_NE(e.sound(), nullptr);
    EXPECT_NE(e.collision(), nullptr);
    EXPECT_NE(e.scenarioLink(), nullptr);
    EXPECT_NE(e.subpartMotion(), nullptr);
    EXPECT_EQ(e.weaponHandler() != nullptr, s.weapons);
    EXPECT_EQ(e.brain() != nullptr, s.brain);
    EXPECT_EQ(e.cockpit() != nullptr, s.cockpit);
    EXPECT_EQ(dynamic_cast<SubpartThrowMotion*>(e.subpartMotion()) != nullptr, s.throwParts);
    EXPECT_EQ(e.animation(), nullptr);
    EXPECT_EQ(e.status()->status(), initialStatus);
    EXPECT_EQ(e.status()->controlMode(), UNCONTROLLED);
    EXPECT_EQ(e.shape()->minInterval(), interval);
    EXPECT_EQ(e.shape()->updateDistance(), distance);
    // Before init: toughness 10 and the motion standing at the zero pose.
    EXPECT_FLOAT_EQ(e.damageAssessment()->toughness(), 10.0f);
    EXPECT_EQ(e.motion()->location(currentSimTime()).linVec, Vector3());
  };
  check(unarmed, {false, false, false, false}, 2, 2.0, 100.0f);
  check(armed, {true, true, false, false}, 2, 2.0, 100.0f);
  // The interval is compared exactly, and 0.4 held as a float and widened is not the double 0.4,
  // so the expected value takes the same path.
  check(aircraft, {false, true, true, true}, 1, static_cast<double>(0.4f), 200.0f);

  checkInit(unarmed, 8.0f, 4.0f);
  checkInit(armed, 0.0f, 0.5f);
  checkInit(aircraft, -3.0f, 0.5f);
  EXPECT_EQ(unarmed.motion()->entityKind(), EK_OTHER);
  EXPECT_EQ(aircraft.motion()->entityKind(), EK_AIRCRAFT);
  // Init leaves the controlled flight as the pending motion, which has not replaced the current
  // one yet.
  auto* flight = dynamic_cast<ControlledMotion*>(aircraft.motion()->pendingMotion());
  ASSERT_NE(flight, nullptr);
  EXPECT_FLOAT_EQ(flight->writeRecord()._minTurnRadius, 17.5f);
}

// The stream ends after the location. Init reports the failure but the location already read stays
// in force, unlike a non-finite start state, of which nothing is taken over.
TEST_F(EntityKindsTest, AShortStartStateIsReported) {
  MessageStream stream;
  stream.writeVector(Vector3(1.0f, 2.0f, 3.0f));
  UnarmedObject e(makeEntityId(6, 1));
  EXPECT_FALSE(e.init(stream));
  EXPECT_EQ(e.motion()->location(now()).linVec, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_FLOAT_EQ(e.shape()->shape().radius, 0.5f);
}

// Type 4 enters the reserve on construction and type 6 does not; the fixture's hook records the
// entries.
TEST_F(EntityKindsTest, ParachutesGoIntoTheReserve) {
  UnarmedObject parachute(makeEntityId(4, 1));
  UnarmedObject vehicle(makeEntityId(6, 1));
  EXPECT_EQ(hooks.parachuters, std::vector<CEntity*>{&parachute});
}

TEST_F(EntityKindsTest, PoseSnapshotServesForAFifthOfASecond) {
  CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 1));
  aircraft.motion()->setInitialPose(now(), Vector3(5.0f, 0.0f, 0.0f), zeroOrientation());
  EXPECT_EQ(aircraft.poseAt(now()).linVec, Vector3(5.0f, 0.0f, 0.0f));  // no snapshot yet
  SixDegFreedom snapshot;
  snapshot.linVec = Vector3(9.0f, 9.0f, 9.0f);
  // A snapshot serves up to and including 0.2 s after its time. At 10.2 the stored pose still
  // answers, at 10.2001 the motion is asked again.
  const SimTime t = 10.0;
  aircraft.setPoseSnapshot(t, snapshot);
  EXPECT_EQ(aircraft.poseAt(t + 0.2).linVec, snapshot.linVec);
  EXPECT_EQ(aircraft.poseAt(t + 0.2001).linVec, Vector3(5.0f, 0.0f, 0.0f));
  // Replaces the pose set by hand with the one the motion gives at that time, hence 5 instead of
  // 9.
  aircraft.takePoseSnapshot(t);
  EXPECT_EQ(aircraft.snapshotPose().linVec, Vector3(5.0f, 0.0f, 0.0f));
}

TEST_F(EntityKindsTest, SelectFlightModelKnowsTwoModels) {
  CONTROLLEDAIRCRAFT aircraft(makeEntityId(28, 1));
  aircraft.selectFlightModel(17);
  auto* real = dynamic_cast<RealFlightMotion*>(aircraft.motion()->pendingMotion());
  ASSERT_NE(real, nullptr);
  // Differs from the default of 1, so the value shows that the aircraft's own figures reached the
  // new motion.
  EXPECT_FLOAT_EQ(real->writeRecord()._minTurnRadius, 50.0f);  // the default is 1
  aircraft.selectFlightModel(30);
  // Model 30 is unknown here: the call changes nothing and the motion chosen before stays pending,
  // as the same object.
  EXPECT_EQ(aircraft.motion()->pendingMotion(), real);
}

}  // namespace
