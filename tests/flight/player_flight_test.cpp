// The player flight models of motion types 17 and 16 on a terrain of the test's own: start,
// landing verdicts, hover, the periodic update, the collective, the stick laws, terrain
// following, the pedals and the replication of their state.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "entity/entity.h"
#include "flight/aircraft_motion.h"
#include "flight/controlled_motion.h"
#include "flight/player_flight_replicator.h"
#include "flight/real_flight_motion.h"
#include "flight_fixture.h"
#include "kernel/message_stream.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_targets.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"

namespace {

using flight_test::vectorNear;

// The test keeps no handle to the engine once it is moved into the facade, so the engine reads its
// height through a pointer to the fixture's function. Assigning a new function to the fixture's
// height therefore changes the ground under models that already exist.
class HeightTerrain final : public NullTerrainEngine {
 public:
  explicit HeightTerrain(std::function<float(float, float)>* height) : _height(height) {}
  float GetHeight(float x, float y) override { return (*_height)(x, y); }
  float GetHeightNow(float x, float y) override { return (*_height)(x, y); }

 private:
  // Not owned. The fixture declares height before the facade that holds this engine, so the
  // function outlives the engine.
  std::function<float(float, float)>* _height;
};

// Every entity is the player's aircraft while player is set.
class PlayerTargets final : public MotionTargets {
 public:
  // All entities share one key, so the answer about the player's aircraft depends on the flag
  // alone. A test sets the flag before it starts the model that should count as the player's.
  std::uint32_t keyOf(const CEntity&) override { return 1; }
  MMotion* motionOf(std::uint32_t) override { return nullptr; }
  bool isPlayerAircraft(std::uint32_t) override { return player; }
  bool player = false;
};

// Copies each message and pose in order of arrival, so a test can check how often something was
// announced as well as what was said.
class RecordingCockpit final : public PlayerFlightCockpit {
 public:
  void postCockpitMessage(const char* text) override { messages.emplace_back(text); }
  void setPlayerPose(const SimTime& t, const SixDegFreedom& pose) override { poses.push_back({t, pose}); }
  std::vector<std::string> messages;
  std::vector<std::pair<SimTime, SixDegFreedom>> poses;
};

class PlayerFlightTest : public flight_test::FlightWorld {
 public:
  // The terrain has to be in place before a test starts a model, since the start pose is checked
  // against the ground.
  void SetUp() override {
    FlightWorld::SetUp();
    auto engine = std::make_unique<HeightTerrain>(&height);
    _facade.replaceEngine(std::move(engine));
    setMotionTerrain(&_facade);
    for (auto& e : _entities) {
      e = std::make_unique<CEntity>();
      e->setMotion(std::make_unique<MMotion>(e.get(), EK_AIRCRAFT));
    }
  }
  // The entities and their motions go first, while the terrain is still set. The terrain pointer
  // is then cleared because the facade it names is destroyed with the fixture.
  void TearDown() override {
    for (auto& e : _entities) e.reset();
    setMotionTerrain(nullptr);
    FlightWorld::TearDown();
  }
  MMotion* unit(int i = 0) { return _entities[i]->motion(); }
  // The model is built on the first entity's MMotion but not installed there: the test owns it and
  // drives it directly. Flight limits are set here so that each test can go straight to
  // startModelMotion.
  template <class Motion>
  std::unique_ptr<Motion> make() {
    auto m = std::make_unique<Motion>(EK_AIRCRAFT, unit());
    m->setFlightLimits();
    return m;
  }
  static SixDegFreedom at(float x, float y, float z, float yaw = 0.0f) {
    return SixDegFreedom{Vector3(x, y, z), Orientation(0.0f, 0.0f, yaw)};
  }
  // Calls the handler directly with the given time and does not move the clock. A time after now()
  // therefore stamps the input later without running any scheduled event in between.
  static void input(PlayerFlightMotion& m, int type, const SimTime& t, float v1, float v2 = 0.0f) {
    MotionInput in;
    in.type = type;
    in.time = t;
    in.value1 = v1;
    in.value2 = v2;
    m.handleMotionInput(&in);
  }

  // Flat ground at 10 by default, so a test that leaves it alone can read height above ground as z
  // minus 10.
  std::function<float(float, float)> height = [](float, float) { return 10.0f; };
  PlayerTargets targets;
  RecordingCockpit cockpit;

 private:
  // The links are declared after the objects they publish, so they are undone before those objects
  // are destroyed.
  UpLink<MotionTargets>::Scope _targetsLink{&targets};
  UpLink<PlayerFlightCockpit>::Scope _cockpitLink{&cockpit};
  BrixAPI _facade;
  std::unique_ptr<CEntity> _entities[2];
};

// With the ground at 10, a start at 7 (under it) and one at exactly 10 (on it) both end at 15,
// which is 5 above the ground. The speed of 250 is cut to 200.
TEST_F(PlayerFlightTest, StartLiftsAPoseOnOrUnderTheTerrainAndCapsTheSpeed) {
  for (float z : {7.0f, 10.0f}) {
    auto m = make<RealFlightMotion>();
    m->startModelMotion(now(), at(0.0f, 0.0f, z), Vector3(0.0f, 250.0f, 0.0f));
    EXPECT_FLOAT_EQ(m->location(now()).linVec.z, 15.0f) << z;
    EXPECT_FLOAT_EQ(m->readRecord()._speed, 200.0f);
    EXPECT_EQ(m->readRecord()._motionMode, PFM_FLYING);
  }
}

// The flag is false for the first model and true for the second, and only the second gets an
// update event. At 0.9 s that event has not run; at 1.1 s it has run once and marked the model
// airborne.
TEST_F(PlayerFlightTest, OnlyThePlayersAircraftRunsThePeriodicUpdate) {
  auto other = make<RealFlightMotion>();
  other->startModelMotion(now(), at(0.0f, 0.0f, 100.0f), zeroVector());
  EXPECT_FALSE(other->updateEventScheduled());
  targets.player = true;
  auto m = make<RealFlightMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 100.0f), zeroVector());
  EXPECT_TRUE(m->updateEventScheduled());
  advance(0.9);
  EXPECT_FALSE(m->airborne());
  advance(0.2);  // the first run, 1 s after the start, sees it high above the ground
  EXPECT_TRUE(m->airborne());
  m->stopModelMotion(now());
  EXPECT_FALSE(m->updateEventScheduled());
}

// The start at z 3 lies under the ground at 10, so the pose sent to the cockpit must already show
// z 15. Sending it before the lift would leave the cache 12 below the aircraft.
TEST_F(PlayerFlightTest, TheStartPoseReachesThePlayerAircraftsPoseCacheOnly) {
  auto other = make<ControlledMotion>();
  other->startModelMotion(now(), at(0.0f, 0.0f, 100.0f), zeroVector());
  EXPECT_TRUE(cockpit.poses.empty());
  targets.player = true;
  advance(0.5);
  for (bool controlled : {true, false}) {
    cockpit.poses.clear();
    std::unique_ptr<PlayerFlightMotion> m;
    if (controlled) m = make<ControlledMotion>();
    else m = make<RealFlightMotion>();
    // A pose under the terrain is lifted first: the cache gets the pose the model flies.
    m->startModelMotion(now(), at(50.0f, -20.0f, 3.0f, 1.0f), Vector3(0.0f, 80.0f, 0.0f));
    ASSERT_EQ(cockpit.poses.size(), 1u) << controlled;
    EXPECT_DOUBLE_EQ(cockpit.poses[0].first, now());
    EXPECT_TRUE(vectorNear(cockpit.poses[0].second.linVec, Vector3(50.0f, -20.0f, 15.0f)));
    EXPECT_FLOAT_EQ(cockpit.poses[0].second.angVec.yaw.value(), 1.0f);
    EXPECT_TRUE(vectorNear(cockpit.poses[0].second.linVec, m->location(now()).linVec));
  }
}

// Freezing cancels the update event and resuming schedules it again. The frozen time must not
// count as flight: at 30 m/s the 3 s pause would otherwise move the aircraft 90 m.
TEST_F(PlayerFlightTest, ResumeRunsTheLandingTestAgain) {
  targets.player = true;
  auto m = make<ControlledMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 100.0f), Vector3(0.0f, 30.0f, 0.0f));
  advance(2.0);
  m->freezeMotion(now());
  EXPECT_FALSE(m->updateEventScheduled());
  EXPECT_EQ(m->inMotion(now()), 0);
  const SixDegFreedom frozen = m->location(now());
  advance(3.0);
  m->resumeMotion(now());
  EXPECT_TRUE(m->updateEventScheduled());
  EXPECT_TRUE(vectorNear(m->location(now()).linVec, frozen.linVec, 1e-3f));
}

// A published record at a height above the ground, flying at a speed with a roll.
void place(PlayerFlightMotion& m, const SimTime& t, float ground, float above, float speed, float roll) {
  // Fills the write record and then swaps it in, so the model reads the new values as its
  // published state. Lever 70 is neutral and adds no climb. The bank is stored with the opposite
  // sign to the roll that location shows, hence -roll, and equal start and end values keep it
  // steady.
  PlayerFlightState& s = m.writeRecord();
  s._climbProfile.setLeverFrom(t, ground + above, 70.0f);
  s._turnPath.update(t, Vector3(0.0f, 0.0f, ground + above), 0.0f, 0.0f, 0.0f, speed, 0.0f, 0.0f, 0.0f, 0.0f);
  s._bank.restart(t, -roll, -roll);
  m.swapStates();
}

// In test mode 1 an airborne model still flies at 0.31 above the ground and is judged at 0.3.
// Speed 10.2888 with roll 0.261 lands, while speed 10.3 or roll 0.3 crashes. Mode 0 is stricter on
// speed: 1 lands and 2 crashes. A model that was never airborne lands even at speed 50 with roll
// 0.5, and ground at height 0 gives drowned whatever the roll.
TEST_F(PlayerFlightTest, LandingVerdicts) {
  const struct {
    int testMode;
    float ground, above, speed, roll;
    bool airborne;
    int mode;
  } cases[] = {
      {1, 10.0f, 0.31f, 0.0f, 0.0f, true, PFM_FLYING},      {1, 0.5f, 0.3f, 0.0f, 0.0f, true, PFM_LANDED},
      {1, 10.0f, 0.0f, 10.2888f, 0.261f, true, PFM_LANDED}, {1, 10.0f, 0.0f, 10.3f, 0.0f, true, PFM_CRASHED},
      {1, 10.0f, 0.0f, 0.0f, 0.3f, true, PFM_CRASHED},      {1, 10.0f, 0.0f, 50.0f, 0.5f, false, PFM_LANDED},
      {1, 0.0f, 0.0f, 0.0f, 0.0f, true, PFM_DROWNED},       {0, 10.0f, 0.0f, 1.0f, 0.0f, true, PFM_LANDED},
      {0, 10.0f, 0.0f, 2.0f, 0.0f, true, PFM_CRASHED},      {0, 10.0f, 0.0f, 2.0f, 0.0f, false, PFM_LANDED},
      {0, 0.0f, 0.0f, 0.0f, 0.5f, true, PFM_DROWNED},
  };
  for (const auto& c : cases) {
    const float ground = c.ground;
    // The ground is captured by value, because the function stays in the fixture after this pass
    // of the loop has ended.
    height = [ground](float, float) { return ground; };
    auto m = make<RealFlightMotion>();
    // Starting 50 above the ground avoids the lift at the start. The pose is then replaced by
    // place, so only the landing test mode and the airborne mark carry over into the verdict.
    m->startModelMotion(now(), at(0.0f, 0.0f, ground + 50.0f), zeroVector());
    if (c.testMode == 0) m->toggleLandingTest(0);
    if (c.airborne) m->initNonStateMemebers();
    place(*m, now(), ground, c.above, c.speed, c.roll);
    EXPECT_EQ(m->calcAircraftMotionMode(now()), c.mode)
        << c.testMode << " ground " << c.ground << " above " << c.above << " speed " << c.speed << " roll " << c.roll;
  }
}

// The clock stands still here. Location and speed are computed from the record for the time asked,
// so the hover can be checked 10 s ahead without running any update.
TEST_F(PlayerFlightTest, HoverHoldsItsPlace) {
  auto real = make<RealFlightMotion>();
  auto controlled = make<ControlledMotion>();
  for (PlayerFlightMotion* m : {static_cast<PlayerFlightMotion*>(real.get()), static_cast<PlayerFlightMotion*>(controlled.get())}) {
    m->startModelMotion(now(), at(5.0f, 6.0f, 60.0f, 1.0f), zeroVector());
    input(*m, MI_START_HOVER, now(), 0.0f);
    EXPECT_EQ(m->isInHover(now()), 1);
    const Vector3 here = m->location(now()).linVec;
    for (double later : {1.0, 5.0, 10.0}) EXPECT_TRUE(vectorNear(m->location(now() + later).linVec, here, 1e-3f));
    EXPECT_FLOAT_EQ(m->absVelocity(now() + 3.0), 0.0f);
  }
}

// 6 m/s is about 11.7 knots, just over the limit. A refusal must leave no trace: the lever stays
// at 70 and no collective change is left waiting.
TEST_F(PlayerFlightTest, StartHoverIsRefusedAboveTenKnots) {
  auto m = make<RealFlightMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 60.0f), Vector3(0.0f, 6.0f, 0.0f));
  input(*m, MI_START_HOVER, now(), 0.0f);
  EXPECT_EQ(m->isInHover(now()), 0);
  EXPECT_FLOAT_EQ(m->collective().lever(), 70.0f);
  EXPECT_FALSE(m->collective().pending());
}

// The input value is scaled by 100 and held at 10 or more, so 0.05 becomes 5 and then 10. The
// lever shows the latest input at once, while the flying record keeps 70 until the delayed change
// is applied. Three quick inputs thus end as one lever position, 10, which is below neutral and
// makes the aircraft sink.
TEST_F(PlayerFlightTest, CollectiveInputsAreClampedThrottledAndApplied) {
  auto m = make<ControlledMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 60.0f), Vector3(0.0f, 30.0f, 0.0f));
  input(*m, MI_THROTTLE, now(), 0.5f);
  input(*m, MI_THROTTLE, now() + 0.1, 0.6f);
  input(*m, MI_THROTTLE, now() + 0.2, 0.05f);
  EXPECT_FLOAT_EQ(m->collective().lever(), 10.0f);
  EXPECT_FLOAT_EQ(m->readRecord()._climbProfile.lever(), 70.0f);  // not yet applied
  advance(0.4);
  EXPECT_FLOAT_EQ(m->readRecord()._climbProfile.lever(), 10.0f);
  EXPECT_LT(m->linVelocity(now() + 1.0).z, 0.0f);

  // A step moves the lever by 2, but one that would pass a limit is dropped, not shortened. From
  // 98 it reaches 100, while 98.5 would give 100.5 and so stays. Downwards, 12 reaches 10 and 11.5
  // stays.
  const struct {
    int type;
    float from, to;
  } steps[] = {{MI_THROTTLE_UP, 98.0f, 100.0f}, {MI_THROTTLE_UP, 98.5f, 98.5f}, {MI_THROTTLE_DOWN, 12.0f, 10.0f},
               {MI_THROTTLE_DOWN, 11.5f, 11.5f}};
  for (const auto& s : steps) {
    m->collective().set(now(), s.from);
    input(*m, s.type, now(), 0.0f);
    EXPECT_FLOAT_EQ(m->collective().lever(), s.to) << s.type << " " << s.from;
  }
}

// The comparison is strict: exactly 70 leaves a landed aircraft landed, and the slightest value
// above it returns the mode to flying. The mode is set and checked in the write record.
TEST_F(PlayerFlightTest, ACollectiveAboveNeutralRestoresFlight) {
  auto m = make<ControlledMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 60.0f), zeroVector());
  m->writeRecord()._motionMode = PFM_LANDED;
  m->internalSetCollective(now(), 70.0f);
  EXPECT_EQ(m->writeRecord()._motionMode, PFM_LANDED);
  m->internalSetCollective(now(), 70.00002f);
  EXPECT_EQ(m->writeRecord()._motionMode, PFM_FLYING);
}

// A single pitch step is stored as 0. Roll 2 is dropped beside pitch -3 and roll 3 is kept, yet
// roll -2 is kept beside pitch 4, so the roll dead zone is not one symmetric width for all inputs.
// Each case uses a new model so that no earlier step influences it.
TEST_F(PlayerFlightTest, RealStickStepsAfterTheDeadZone) {
  const struct {
    int p, r;
    int storedP, storedR;
  } cases[] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {-3, 2, -3, 0}, {-3, 3, -3, 3}, {4, -2, 4, -2}};
  for (const auto& c : cases) {
    auto m = make<RealFlightMotion>();
    m->startModelMotion(now(), at(0.0f, 0.0f, 200.0f), Vector3(0.0f, 60.0f, 0.0f));
    m->handleJoystickChange(now(), c.p, c.r);
    EXPECT_EQ(m->readRecord()._pitchStep, c.storedP) << c.p << " " << c.r;
    EXPECT_EQ(m->readRecord()._rollStep, c.storedR) << c.p << " " << c.r;
  }
}

TEST_F(PlayerFlightTest, RealStickLaws) {
  auto m = make<RealFlightMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 200.0f), Vector3(0.0f, 60.0f, 0.0f));
  // Pitch step 5 aims at 80 and step -5 at 0. With a roll step held, the target does not fall
  // below 5, so the aircraft keeps some forward speed to turn with.
  EXPECT_NEAR(m->targetSpeedFor(100.0f * std::sin(m->pitchAngleForStep(5)), 0.0f, 0), 80.0f, 0.05f);
  EXPECT_FLOAT_EQ(m->targetSpeedFor(100.0f * std::sin(m->pitchAngleForStep(-5)), 0.0f, 0), 0.0f);
  EXPECT_FLOAT_EQ(m->targetSpeedFor(100.0f * std::sin(m->pitchAngleForStep(-5)), 0.0f, 2), 5.0f);
  // turnRadiusFor takes its speed from the record passed in, so the target speed is set by hand
  // before each call. The radius carries the sign of the sideways value: about -60.6 at speed 80
  // gives -395.9. Very large values are held at 50 or -50.
  PlayerFlightState& s = m->writeRecord();
  s._targetSpeed = 80.0f;
  EXPECT_NEAR(m->turnRadiusFor(s, 70.0f * std::sin(-1.0471976f), 5), -395.9f, 0.5f);
  s._targetSpeed = 30.0f;
  EXPECT_FLOAT_EQ(m->turnRadiusFor(s, 10.0f, 2), turnRadiusForStep(2, 30.0f));
  s._targetSpeed = 60.0f;
  EXPECT_FLOAT_EQ(m->turnRadiusFor(s, 1.0e5f, 3), 50.0f);
  EXPECT_FLOAT_EQ(m->turnRadiusFor(s, -1.0e5f, 3), -50.0f);
  // Roll step 5 banks 60 degrees, which location shows as a positive roll.
  m->handleJoystickChange(now(), 0, 5);
  EXPECT_FLOAT_EQ(m->readRecord()._bank.to(), -1.0471976f);
  // The bank approaches its target over time, so it is sampled a full minute later and compared
  // with a tolerance.
  EXPECT_NEAR(m->location(now() + 60.0).angVec.roll.value(), 1.0471976f, 0.02f);
}

// Slower than the 5 m/s a held roll step aims at, yet planned to slow down: the target is
// reached at once, not at a time in the past.
TEST_F(PlayerFlightTest, ATargetBehindTheSpeedIsReachedAtOnce) {
  auto m = make<RealFlightMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 200.0f), Vector3(0.0f, 3.0f, 0.0f));
  m->handleJoystickChange(now(), -5, 3);
  // The case depends on this: the target 5 is above the speed 3 while the acceleration is
  // negative, so (5 - 3) / accel would be a time before the start. If the acceleration were not
  // negative, the checks below would not reach that case.
  ASSERT_LT(m->readRecord()._accel, 0.0f);
  EXPECT_FLOAT_EQ(m->readRecord()._timeToTargetSpeed, 0.0f);
  EXPECT_FLOAT_EQ(m->absVelocity(now() + 1.0), 5.0f);
  EXPECT_EQ(m->inMotion(now() + 1.0), 1);
}

// Both samples are taken 20 s after the stick input, when the bank has had time to build up.
// Within the next second the heading and the position must both change.
TEST_F(PlayerFlightTest, ARealTurnFollowsAnArcOfThePlannedRadius) {
  auto m = make<RealFlightMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 200.0f), Vector3(0.0f, 60.0f, 0.0f));
  m->handleJoystickChange(now(), 0, 3);
  const SixDegFreedom a = m->location(now() + 20.0);
  const SixDegFreedom b = m->location(now() + 21.0);
  EXPECT_GT(std::fabs(angleDifference(a.angVec.yaw, b.angVec.yaw)), 0.01f);
  EXPECT_GT(distance(a.linVec, b.linVec), 1.0f);
}

// speedPlanForStep writes its plan into the write record. Pitch 2 accelerates and -2 brakes at the
// same rate, and pitch 0 keeps the current 60 as the target. Braking aims at 0, or at 5 once a
// roll step is held.
TEST_F(PlayerFlightTest, ControlledSpeedLaw) {
  auto m = make<ControlledMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 200.0f), Vector3(0.0f, 60.0f, 0.0f));
  const struct {
    int p, r;
    float accel, target;
  } cases[] = {{2, 0, 7.19f, 100.00009f}, {-2, 0, -7.19f, 0.0f}, {-2, 1, -7.19f, 5.0f}, {0, 0, 0.0f, 60.0f}};
  for (const auto& c : cases) {
    m->speedPlanForStep(now(), c.p, c.r);
    EXPECT_NEAR(m->writeRecord()._accel, c.accel, 0.01f) << c.p << " " << c.r;
    EXPECT_FLOAT_EQ(m->writeRecord()._targetSpeed, c.target) << c.p << " " << c.r;
  }
  m->handleJoystickChange(now(), 0, 6);  // not stored before: a change
  // This model reaches the 60 degree bank at step 6, where the real flight model does so at step
  // 5. With no pitch there is no speed change to wait for, and the time to the target speed is a
  // very large finite number.
  EXPECT_FLOAT_EQ(m->readRecord()._bank.to(), -1.0471976f);
  EXPECT_FLOAT_EQ(m->readRecord()._timeToTargetSpeed, 1.0e8f);
}

// A start at 10.2 is above the ground at 10, so it is not lifted, yet it is within the 0.3 at
// which the landing test gives a verdict. The first update at 1 s announces the landing, and two
// more seconds must add no second message.
TEST_F(PlayerFlightTest, ALandingIsAnnouncedOnceAndEndsTheTests) {
  targets.player = true;
  auto m = make<ControlledMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 10.2f), zeroVector());
  advance(1.05);
  EXPECT_EQ(m->readRecord()._motionMode, PFM_LANDED);
  ASSERT_EQ(cockpit.messages.size(), 1u);
  EXPECT_EQ(cockpit.messages[0], "Landing");
  advance(2.0);
  EXPECT_EQ(cockpit.messages.size(), 1u);
  EXPECT_EQ(m->readRecord()._motionMode, PFM_LANDED);
}

// The rate wanted is the change in ground height over the next second at 20 m/s. Slope 1.5 asks
// for 30 and is held at 16.5, slope -0.6 asks for -12 and is held at -5, and slope 0.2 gives 4
// unchanged.
TEST_F(PlayerFlightTest, TerrainFollowingKeepsWithinItsRates) {
  const struct {
    float slope;
    float rate;
  } cases[] = {{1.5f, 16.5f}, {-0.6f, -5.0f}, {0.2f, 4.0f}};
  for (const auto& c : cases) {
    const float slope = c.slope;
    // The ground is flat up to y 40. At the first update the aircraft is at y 20 and looks ahead
    // to y 40, so the rate is still 0; the slope first counts at the second update.
    height = [slope](float, float y) { return 100.0f + (y > 40.0f ? (y - 40.0f) * slope : 0.0f); };
    targets.player = true;
    auto m = make<ControlledMotion>();
    m->startModelMotion(now(), at(0.0f, 0.0f, 130.0f), Vector3(0.0f, 20.0f, 0.0f));
    advance(1.01);
    EXPECT_EQ(m->readRecord()._terrainFollow, 1);
    EXPECT_FLOAT_EQ(m->readRecord()._terrainRate, 0.0f);
    advance(1.0);  // now at y 40, the ground 1 s ahead differs by 20 x slope
    EXPECT_NEAR(m->readRecord()._terrainRate, c.rate, 1e-3f) << c.slope;
    const float z = m->location(now()).linVec.z;
    EXPECT_NEAR(m->location(now() + 0.5).linVec.z - z, c.rate * 0.5f, 1e-2f);
    // A lever below neutral ends the following where it has got to.
    m->collective().set(now(), 69.9f);
    // The lever change alone does not end the following; the next periodic update has to see it,
    // so the clock must run on for another second.
    advance(1.0);
    EXPECT_EQ(m->readRecord()._terrainFollow, 0);
    // Cancels the model's update event before the model is destroyed at the end of this pass.
    m->stopModelMotion(now());
  }
}

// A pedal adds one roll step in its direction on top of the stored step. The first press gives 0 +
// 1 = 1, and the opposite press gives 1 - 1 = 0, while the offset itself goes from 1 to -1.
TEST_F(PlayerFlightTest, PedalsYawInFlightAndStartAHoverWhenSlow) {
  auto m = make<ControlledMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 200.0f), Vector3(0.0f, 60.0f, 0.0f));
  input(*m, MI_PEDALS, now(), 0.5f);
  EXPECT_EQ(m->readRecord()._rollStepOffset, 1);
  EXPECT_EQ(m->readRecord()._rollStep, 1);
  EXPECT_EQ(m->readRecord()._yawOffset.direction(), 1);
  input(*m, MI_PEDALS, now() + 1.0, -0.5f);
  EXPECT_EQ(m->readRecord()._rollStepOffset, -1);
  EXPECT_EQ(m->readRecord()._rollStep, 0);  // the held +1 and the new -1
  input(*m, MI_PEDALS, now() + 2.0, 0.0f);
  EXPECT_EQ(m->readRecord()._rollStepOffset, 0);

  advance(6.0);  // past the first 5 s of the simulation
  auto slow = make<ControlledMotion>();
  slow->startModelMotion(now(), at(0.0f, 0.0f, 200.0f), Vector3(0.0f, 7.0f, 0.0f));
  // 7 m/s is about 13.6 knots, still too fast to hover on the spot. The pedal therefore starts a
  // hover entry that first brakes with pitch step -5, with the lever at neutral to hold the
  // height.
  input(*slow, MI_PEDALS, now(), 1.0f);
  EXPECT_EQ(slow->readRecord()._pitchStep, -5);  // the hover entry pulled the nose up
  EXPECT_FLOAT_EQ(slow->collective().lever(), 70.0f);
}

TEST_F(PlayerFlightTest, StateRecordsComeBackFromTheirStreams) {
  auto real = make<RealFlightMotion>();
  real->startModelMotion(now(), at(1.0f, 2.0f, 80.0f, 0.4f), Vector3(0.0f, 50.0f, 0.0f));
  real->handleJoystickChange(now(), -5, 4);
  MessageStream out;
  writeRealFlightMotionState(out, real->readRecord());
  RealFlightMotionState back;
  MessageStream in = MessageStream::fromBytes(out.data(), out.writeOffset());
  ASSERT_TRUE(readRealFlightMotionState(in, back));
  EXPECT_EQ(back._pitchStep, -5);
  EXPECT_EQ(back._rollStep, 4);
  EXPECT_FLOAT_EQ(back._minTurnRadius, 1.0f);  // not streamed
  EXPECT_FLOAT_EQ(back._targetSpeed, real->readRecord()._targetSpeed);
  // Losing the last byte or the second half must both make the reader fail, so a record that ends
  // early is never accepted as a state.
  for (std::size_t cut : {std::size_t{1}, out.writeOffset() / 2}) {
    MessageStream shortIn = MessageStream::fromBytes(out.data(), out.writeOffset() - cut);
    RealFlightMotionState none;
    EXPECT_FALSE(readRealFlightMotionState(shortIn, none));
  }
}

// Stick values beyond full deflection and a pedal pressed again and again keep the steps
// within what the state stream carries, so a peer can still read the record.
TEST_F(PlayerFlightTest, ExtremeStickAndRepeatedPedalsStayStreamable) {
  auto m = make<ControlledMotion>();
  m->startModelMotion(now(), at(0.0f, 0.0f, 200.0f), Vector3(0.0f, 60.0f, 0.0f));
  // A stick value of 30 is far beyond full deflection and is held at pitch step 6.
  input(*m, MI_JOYSTICK, now(), 30.0f, 30.0f);
  EXPECT_EQ(m->readRecord()._pitchStep, 6);
  // Each press is followed by a release 0.05 s later, so it counts as a new one. The roll step may
  // go one past the stick's 6 but stops at 7; adding a step for each of the ten presses would run
  // far beyond that.
  for (int i = 0; i < 10; ++i) {
    input(*m, MI_PEDALS, now() + 0.1 * i, 1.0f);
    input(*m, MI_PEDALS, now() + 0.1 * i + 0.05, 0.0f);
  }
  EXPECT_EQ(m->readRecord()._rollStep, 7);
  MessageStream out;
  writeControlledMotionState(out, m->readRecord());
  MessageStream in = MessageStream::fromBytes(out.data(), out.writeOffset());
  ControlledMotionState back;
  ASSERT_TRUE(readControlledMotionState(in, back));
  EXPECT_EQ(back._rollStep, 7);
}

// A state written from one entity's motion of each type flies the same in another entity.
TEST_F(PlayerFlightTest, ReplicatedStateFliesTheSame) {
  FlightMotionModels models;
  PlayerFlightReplicator replicator;
  // setMotionType needs the factory to build a model, and writing or reading a state needs the
  // replicator, so both are linked before either entity is used.
  UpLink<MotionModelFactory>::Scope modelsLink{&models};
  UpLink<MotionStateReplicator>::Scope replicatorLink{&replicator};
  for (int type : {MT_REAL_FLIGHT, MT_CONTROLLED}) {
    MMotion& a = *unit(0);
    MMotion& b = *unit(1);
    ASSERT_NE(a.setMotionType(type), nullptr);
    // setMotionType only prepares the model; this call makes it current and starts it, so
    // currentMotion can be used from here on.
    a.switchToPendingMotionAt(now(), at(10.0f, 20.0f, 120.0f, 0.3f), Vector3(0.0f, 40.0f, 0.0f));
    auto* flying = dynamic_cast<PlayerFlightMotion*>(a.currentMotion());
    ASSERT_NE(flying, nullptr);
    flying->handleJoystickChange(now(), 3, -4);
    input(*flying, MI_THROTTLE, now(), 0.9f);
    // Gives the delayed collective change time to reach the published record, so the state written
    // below already contains the new lever.
    advance(0.5);
    MessageStream out;
    ASSERT_TRUE(a.writeMotionState(now(), out));
    MessageStream in = MessageStream::fromBytes(out.data(), out.writeOffset());
    ASSERT_TRUE(b.readMotionState(in));
    ASSERT_EQ(b.currentMotionType(), type);
    // Nothing is sent again after the one state. The two entities agree 12 s ahead because each
    // computes its pose from the same record and the time asked.
    for (double later : {0.0, 0.7, 3.0, 12.0}) {
      const SixDegFreedom pa = a.currentMotion()->location(now() + later);
      const SixDegFreedom pb = b.currentMotion()->location(now() + later);
      EXPECT_TRUE(vectorNear(pb.linVec, pa.linVec, 1e-3f)) << type << " " << later;
      EXPECT_FLOAT_EQ(pb.angVec.yaw.value(), pa.angVec.yaw.value());
    }
    // A record cut short leaves the receiving motion as it was.
    MessageStream cut = MessageStream::fromBytes(out.data(), out.writeOffset() - 2);
    // Comparing the pointers shows that the failed read kept the very same model object and did
    // not replace it with an equal one.
    ModelMotion* before = b.currentMotion();
    EXPECT_FALSE(b.readMotionState(cut));
    EXPECT_EQ(b.currentMotion(), before);
  }
}

}  // namespace
