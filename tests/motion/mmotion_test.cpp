/*
 * Tests how a motion unit moves between its current, pending and previous motions. A request fills
 * the pending slot, a switch starts that motion and then stops the one it replaces, and a commit
 * exchanges them without either call. LoggingMotion writes its events into the fixture's log, so
 * whole sequences can be compared. RecordingFactory and PositionReplicator are installed through
 * UpLink scopes and act only while their scope lives, which lets a test watch what the unit asks
 * of them and what it does alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/uplink.h"
#include "kernel/message_stream.h"
#include "motion/dogfight_motion.h"
#include "motion/mmotion.h"
#include "motion/destruction_motion.h"
#include "motion/parachute_motion.h"
#include "motion/stationary_motion.h"
#include "motion/straight_line_motion.h"
#include "motion_world.h"

namespace motion_test {
namespace {

// A motion that logs its starts, stops and destruction and answers a fixed pose that moves
// along +x at 10 m/s from its start.
class LoggingMotion final : public ModelMotion {
 public:
  LoggingMotion(int type, std::vector<std::string>* log, const char* name)
      : ModelMotion(type, EK_OTHER, nullptr), _log(log), _name(name) {}
  ~LoggingMotion() override { _log->push_back(std::string("delete ") + _name); }
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override {
    _log->push_back(std::string("start ") + _name + " " + std::to_string(t));
    _start = t;
    _pose = pose;
    _velocity = velocity;
  }
  void stopModelMotion(const SimTime& t) override { _log->push_back(std::string("stop ") + _name + " " + std::to_string(t)); }
  // Stores a copy, so a test can inspect the input after the caller's object has changed or gone.
  void handleMotionInput(const MotionInput* input) override { inputs.push_back(*input); }
  // The speed is a constant and not taken from _velocity. Until a start has run, _start is 0 and
  // _pose is the default, so t itself is the time moved.
  SixDegFreedom location(const SimTime& t) override {
    SixDegFreedom p = _pose;
    p.linVec.x += 10.0f * static_cast<float>(t - _start);
    return p;
  }
  Vector3 linVelocity(const SimTime&) override { return _velocity; }

  std::vector<MotionInput> inputs;
  SixDegFreedom startPose() const { return _pose; }
  Vector3 startVelocity() const { return _velocity; }

 private:
  std::vector<std::string>* _log;
  const char* _name;
  SimTime _start = 0.0;
  SixDegFreedom _pose;
  Vector3 _velocity;
};

class MMotionTest : public MotionWorld {
 protected:
  std::vector<std::string> log;  // outlives the unit, whose motions log their deletion
  MMotion unit{nullptr, EK_AIRCRAFT};

  // The unit takes ownership and the returned pointer only observes. It dangles once another
  // request discards the pending motion, or at the switch after the one that replaced it. Type 40
  // lies outside the codes setMotionType builds.
  LoggingMotion* pend(const char* name, int type = 40) {
    auto motion = std::make_unique<LoggingMotion>(type, &log, name);
    LoggingMotion* raw = motion.get();
    unit.setPendingMotion(std::move(motion));
    return raw;
  }
};

TEST_F(MMotionTest, TheFactoryBuildsEachTypeCodesClass) {
  const struct {
    int code;
    int reportedType;
    bool embedded;  // the fallback: the unit's own standing motion
  } cases[] = {
      {1, 1, false},  {2, 1, false},  {6, 1, false},  {8, 1, false},  {15, 1, false}, {21, 1, false},
      {13, 13, false}, {29, 1, true},
      // The parachute reports the constant-acceleration motions' type.
      {31, 23, false},
      {20, 20, false},
  };
  // A fresh unit for each row keeps one row's pending motion out of the next. Several codes share
  // one class and report type 1, so the code and the reported type are separate columns.
  for (const auto& c : cases) {
    MMotion fresh(nullptr, EK_BOAT);
    ModelMotion* m = fresh.setMotionType(c.code);
    ASSERT_NE(m, nullptr) << c.code;
    EXPECT_EQ(m->motionType(), c.reportedType) << c.code;
    EXPECT_EQ(m->entityKind(), EK_BOAT) << c.code;
    EXPECT_EQ(m == &fresh.embeddedMotion(), c.embedded) << c.code;
    EXPECT_EQ(fresh.pendingMotion(), m) << c.code;
    if (c.reportedType == 13) {
      EXPECT_NE(dynamic_cast<StraightLineMotion*>(m), nullptr);
      EXPECT_EQ(m->owner(), &fresh);
    } else if (c.reportedType == 23) {
      EXPECT_NE(dynamic_cast<CMParachuteMotion*>(m), nullptr);
      EXPECT_EQ(m->owner(), &fresh);
    } else if (c.reportedType == MT_DESTRUCTION) {
      EXPECT_NE(dynamic_cast<DestructionMotion*>(m), nullptr);
      EXPECT_EQ(m->owner(), &fresh);
    } else {
      EXPECT_NE(dynamic_cast<StationaryMotion*>(m), nullptr) << c.code;
      // The embedded motion has no owner, while a motion built on request points back to its unit.
      EXPECT_EQ(m->owner(), c.embedded ? nullptr : &fresh) << c.code;
    }
  }
  // Codes outside 1..31 make nothing and keep the pending motion.
  MMotion fresh(nullptr, EK_BOAT);
  EXPECT_EQ(fresh.setMotionType(0), nullptr);
  EXPECT_EQ(fresh.setMotionType(32), nullptr);
  ModelMotion* line = fresh.setMotionType(MT_STRAIGHT_LINE);
  // A refused code answers whatever is pending: null for the two calls above, where nothing was,
  // and the straight line here.
  EXPECT_EQ(fresh.setMotionType(-5), line);
  EXPECT_EQ(fresh.currentMotion(), &fresh.embeddedMotion());
}

// Builds a standing motion for the codes it is asked to build and notes each code asked.
class RecordingFactory final : public MotionModelFactory {
 public:
  explicit RecordingFactory(std::vector<int> codes) : _codes(std::move(codes)) {}
  std::unique_ptr<ModelMotion> createMotionModel(int code, int kind, MMotion* owner) override {
    // Noted before the lookup, so a code this factory declines is recorded as well.
    asked.push_back(code);
    // The class is the same for each accepted code. The unit's own choice for a dogfight would be
    // another class, so a dynamic_cast tells which side built the motion.
    for (int c : _codes)
      if (c == code) return std::make_unique<StraightLineMotion>(kind, owner);
    // Null hands the code back to the unit, which then builds its own class for it.
    return nullptr;
  }
  std::vector<int> asked;

 private:
  std::vector<int> _codes;
};

TEST_F(MMotionTest, TheInstalledFactoryBuildsItsCodesFirst) {
  RecordingFactory flightModels({MT_DOGFIGHT, MT_STATIONARY});
  {
    // The link ends with this block, while the factory object lives on so that its record can be
    // read afterwards.
    UpLink<MotionModelFactory>::Scope link(&flightModels);
    EXPECT_NE(dynamic_cast<StraightLineMotion*>(unit.setMotionType(MT_DOGFIGHT)), nullptr);
    EXPECT_NE(dynamic_cast<StraightLineMotion*>(unit.setMotionType(MT_STATIONARY)), nullptr);
    // The factory declines this code and the next, so the unit answers with its embedded motion
    // and then with a standing motion it owns.
    EXPECT_EQ(unit.setMotionType(MT_EMBEDDED), &unit.embeddedMotion());
    EXPECT_EQ(dynamic_cast<StationaryMotion*>(unit.setMotionType(MT_STATIONARY_2))->owner(), &unit);
  }
  EXPECT_EQ(flightModels.asked, (std::vector<int>{MT_DOGFIGHT, MT_STATIONARY, MT_EMBEDDED, MT_STATIONARY_2}));
  // Without it the unit builds its own class of the code.
  EXPECT_NE(dynamic_cast<DogFightMotion*>(unit.setMotionType(MT_DOGFIGHT)), nullptr);
}

TEST_F(MMotionTest, ASwitchStartsThePendingMotionWhereTheCurrentOneIs) {
  LoggingMotion* first = pend("first");
  unit.switchToPendingMotionAt(2.0, poseAt(100, 0, 50), Vector3(10, 0, 0));
  EXPECT_EQ(unit.currentMotion(), first);
  EXPECT_EQ(unit.previousMotion(), &unit.embeddedMotion());

  LoggingMotion* second = pend("second");
  // The first motion started at x = 100 at time 2, so at 5 it stands at 100 + 10 * 3 = 130. The
  // unit has to ask for that pose before it lets the motion go.
  unit.switchToPendingMotion(5.0);
  // It starts from the first motion's pose and velocity at the switch time.
  EXPECT_TRUE(nearVector(second->startPose().linVec, Vector3(130, 0, 50), 1e-4f));
  EXPECT_EQ(second->startVelocity(), Vector3(10, 0, 0));
  EXPECT_EQ(unit.previousMotion(), first);
  EXPECT_EQ(unit.pendingMotion(), nullptr);

  // The replaced motion is stopped at the switch and deleted at the next one.
  pend("third");
  unit.switchToPendingMotion(7.0);
  // Each switch starts the new motion before it stops the old one, and the motion still held as
  // previous is deleted in between. The first switch logs no stop because the embedded motion it
  // replaces does not write to the log.
  const std::vector<std::string> expected = {"start first 2.000000",  "start second 5.000000", "stop first 5.000000",
                                             "start third 7.000000",  "delete first",          "stop second 7.000000"};
  EXPECT_EQ(log, expected);
}

TEST_F(MMotionTest, TheEmbeddedMotionIsNeverDeleted) {
  // The fallback as pending and current at once: started at its own pose, stopped, kept.
  unit.setInitialPose(0.0, poseAt(1, 2, 3));
  ModelMotion* fallback = unit.setMotionType(MT_EMBEDDED);
  unit.switchToPendingMotion(4.0);
  EXPECT_EQ(unit.currentMotion(), fallback);
  // One object now fills both slots, so deleting whatever previous holds would destroy the current
  // motion and a member of the unit.
  EXPECT_EQ(unit.previousMotion(), fallback);
  EXPECT_EQ(unit.location(9.0).linVec, Vector3(1, 2, 3));
  EXPECT_EQ(unit.embeddedMotion().state().time, 4.0);
  // Further switches pass it through previous again without deleting it (the sanitizers watch).
  pend("a");
  // After this switch the slots hold a as current and the embedded motion as previous. At 6 they
  // are exchanged and the embedded motion drops out of previous undeleted; at 7 it becomes
  // previous once more and a is deleted.
  unit.switchToPendingMotion(5.0);
  unit.setMotionType(MT_EMBEDDED);
  unit.switchToPendingMotion(6.0);
  unit.setMotionType(MT_STATIONARY);
  unit.switchToPendingMotion(7.0);
  EXPECT_EQ(unit.embeddedMotion().motionType(), MT_STATIONARY);
}

TEST_F(MMotionTest, TwoRequestsBeforeASwitchDiscardTheFirst) {
  pend("first");
  pend("second");
  // The discarded motion logs neither a start nor a stop, since it was not yet current.
  EXPECT_EQ(log, std::vector<std::string>{"delete first"});
  unit.setMotionType(MT_STRAIGHT_LINE);
  // A request by type code clears the pending slot just as a motion handed over directly does.
  EXPECT_EQ(log.back(), "delete second");
}

TEST_F(MMotionTest, SwitchAndCommitWithoutAPendingMotionDoNothing) {
  unit.setInitialPose(0.0, poseAt(4, 5, 6));
  unit.switchToPendingMotion(1.0);
  // The pose and velocity given here must be ignored, or the location below would be (9, 9, 9).
  unit.switchToPendingMotionAt(1.0, poseAt(9, 9, 9), Vector3(1, 0, 0));
  unit.commitPendingMotion();
  EXPECT_EQ(unit.currentMotion(), &unit.embeddedMotion());
  EXPECT_EQ(unit.previousMotion(), nullptr);
  EXPECT_EQ(unit.location(2.0).linVec, Vector3(4, 5, 6));
}

TEST_F(MMotionTest, ACommitMakesThePendingMotionCurrentWithoutStartingOrStopping) {
  LoggingMotion* weapon = pend("weapon");
  unit.commitPendingMotion();
  EXPECT_EQ(unit.currentMotion(), weapon);
  EXPECT_TRUE(log.empty());
  // After a commit the caller has to start the motion itself. The log holds this one line, so the
  // unit has not started it a second time.
  unit.startCurrentMotion(3.0, poseAt(0, 0, 10), Vector3(0, 200, 0));
  EXPECT_EQ(log, std::vector<std::string>{"start weapon 3.000000"});
}

TEST_F(MMotionTest, TheCachesAnswerRepeatedTimesAndForgetOnChanges) {
  unit.setInitialPose(0.0, poseAt(1, 0, 0));
  LoggingMotion* moving = pend("moving");
  // Started at x = 0 and time 0, the motion answers x = 10 * t, so each value below shows which
  // time it was computed for.
  unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 0), Vector3(10, 0, 0));
  ASSERT_EQ(unit.currentMotion(), moving);

  EXPECT_FLOAT_EQ(unit.location(2.0).linVec.x, 20.0f);
  EXPECT_FLOAT_EQ(unit.position(2.0).x, 20.0f);    // the location filled the position half too
  EXPECT_FLOAT_EQ(unit.position(3.0).x, 30.0f);
  EXPECT_FLOAT_EQ(unit.location(2.0).linVec.x, 20.0f);  // recomputed: the pose cache was spoilt
  EXPECT_FLOAT_EQ(unit.orientation(2.0).yaw.value(), 0.0f);

  // A switch, a commit and a pose change each forget the cached times.
  pend("standing");
  // The time stays at 2, which was just cached with x = 20. Only a forgotten cache lets the next
  // query answer 500.
  unit.switchToPendingMotionAt(2.0, poseAt(500, 0, 0), Vector3());
  EXPECT_FLOAT_EQ(unit.location(2.0).linVec.x, 500.0f);
  EXPECT_FLOAT_EQ(unit.position(2.0).x, 500.0f);
  unit.setMotionType(MT_EMBEDDED);
  unit.commitPendingMotion();
  // The embedded motion still has x = 1 from the first line of the test, because a commit does not
  // start it at the pose of the motion it replaces.
  EXPECT_FLOAT_EQ(unit.location(2.0).linVec.x, 1.0f);
  unit.setInitialPose(2.0, poseAt(7, 0, 0, 0, 0, 0.5f));
  EXPECT_FLOAT_EQ(unit.location(2.0).linVec.x, 7.0f);
  EXPECT_FLOAT_EQ(unit.orientation(2.0).yaw.value(), 0.5f);
}

TEST_F(MMotionTest, InputsReachTheMotionAtTheCurrentTime) {
  LoggingMotion* flight = pend("flight");
  unit.commitPendingMotion();
  advance(2.5);
  MotionInput input;
  input.type = MI_THROTTLE;
  // A time far from the clock's 2.5 s shows that the unit stamps the input itself; the value
  // passes through unchanged.
  input.time = 99.0;
  input.value1 = 0.75f;
  unit.onMotionInput(input);
  ASSERT_EQ(flight->inputs.size(), 1u);
  EXPECT_EQ(flight->inputs[0].time, now());
  EXPECT_EQ(flight->inputs[0].value1, 0.75f);
}

TEST_F(MMotionTest, StandingStillKeepsThePoseOfTheMoment) {
  pend("moving");
  unit.switchToPendingMotionAt(0.0, poseAt(0, 0, 0, 0, 0, 1.0f), Vector3(10, 0, 0));
  // At 4 s the motion has reached x = 10 * 4 = 40. Asked for 10 s, it would have answered 100, so
  // a result of 40 shows that the pose was frozen at the stop.
  unit.stopAtCurrentLocation(4.0);
  EXPECT_EQ(unit.currentMotionType(), MT_STATIONARY);
  EXPECT_NE(unit.currentMotion(), &unit.embeddedMotion());
  EXPECT_EQ(log.back(), "stop moving 4.000000");
  EXPECT_FLOAT_EQ(unit.location(10.0).linVec.x, 40.0f);
  EXPECT_FLOAT_EQ(unit.location(10.0).angVec.yaw.value(), 1.0f);
  EXPECT_EQ(unit.linVelocity(10.0), Vector3());
}

TEST_F(MMotionTest, CombatAndDestructionSwitchByEntityKind) {
  const struct {
    int kind;
    int requested;  // the type code whose motion the unit switches to
  } cases[] = {{EK_AIRCRAFT, MT_DOGFIGHT}, {EK_HELICOPTER, MT_DOGFIGHT}, {EK_GROUND, MT_YAW_TO_TARGET},
               {EK_HUMAN, MT_YAW_TO_TARGET}, {EK_BOAT, MT_STATIONARY}, {EK_OTHER, MT_STATIONARY}};
  for (const auto& c : cases) {
    // A new factory for each row leaves only that row's request in the record. It accepts the
    // three codes in the table, so the unit has no reason to ask for a second one.
    RecordingFactory factory({MT_DOGFIGHT, MT_YAW_TO_TARGET, MT_STATIONARY});
    UpLink<MotionModelFactory>::Scope link(&factory);
    MMotion fighter(nullptr, c.kind);
    // The returned motion is already current, so entering combat switches at once, even with a
    // null target.
    ModelMotion* m = fighter.enterCombat(1.0, nullptr);
    EXPECT_EQ(factory.asked, std::vector<int>{c.requested}) << c.kind;
    EXPECT_EQ(fighter.currentMotion(), m) << c.kind;
  }
  MMotion wreck(nullptr, EK_GROUND);
  ModelMotion* destruction = wreck.startDestruction(2.0);
  EXPECT_EQ(wreck.currentMotion(), destruction);

  const struct {
    int kind, objectType;
    double lower, upper;
  } bounds[] = {{EK_HELICOPTER, 1, 5.0, 8.0}, {EK_AIRCRAFT, 3, 2.0, 6.0}, {EK_HELICOPTER, 2, 2.0, 6.0},
                {EK_GROUND, 6, 0.5, 1.0},     {EK_BOAT, 15, 0.5, 1.0}};
  for (const auto& b : bounds) {
    // Reset for each row, so a call that left its outputs unset could not pass on the previous
    // row's bounds. The two helicopter rows differ, which shows that the kind alone does not
    // decide them.
    double lower = 0, upper = 0;
    destructionBounds(b.kind, b.objectType, lower, upper);
    EXPECT_EQ(lower, b.lower) << b.objectType;
    EXPECT_EQ(upper, b.upper) << b.objectType;
  }
}

TEST_F(MMotionTest, TheEntityKindFollowsTheOwnersObjectType) {
  const struct {
    // The kinds are written as numbers, so a renumbered enumeration fails here too.
    int objectType, kind;
  } cases[] = {{5, 1}, {6, 1}, {8, 1}, {11, 1}, {3, 2}, {28, 2}, {1, 3}, {2, 3}, {15, 4}, {16, 4},
               {22, 5}, {26, 5}, {7, 6}, {0, 7},  {4, 7}, {12, 7}, {27, 7}, {29, 7}, {30, 7}, {31, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(entityKindForObjectType(c.objectType), c.kind) << c.objectType;
    CEntity& e = addEntity(c.objectType, Vector3());
    // The entity's unit is built with EK_HELICOPTER and then computes its kind, so this checks the
    // path through the owner as well as the plain function.
    EXPECT_EQ(e.motion()->entityKind(), c.kind) << c.objectType;
  }
  // Only the unit's field changes: the embedded motion keeps the kind it was built with.
  CEntity& boat = addEntity(15, Vector3());
  EXPECT_EQ(boat.motion()->embeddedMotion().entityKind(), EK_HELICOPTER);
}

TEST_F(MMotionTest, AChangeNotificationOfTheEmbeddedMotionGoesNowhere) {
  unit.embeddedMotion().notifyChanged();
  ModelMotion* line = unit.setMotionType(MT_STRAIGHT_LINE);
  // This motion does have an owner, but the unit's own entity is null, so the notification has to
  // end at the unit.
  line->notifyChanged();
  SUCCEED();
}

// Writes a motion's position after its type and reads a state back into a standing motion.
class PositionReplicator final : public MotionStateReplicator {
 public:
  bool writeState(MMotion&, ModelMotion& motion, const SimTime& t, MessageStream& out) override {
    out.writeVector(motion.location(t).linVec);
    return out.ok();
  }
  bool readState(MMotion& unit, int type, MessageStream& in) override {
    Vector3 at;
    // Reading comes before any change, so a short message leaves both the unit and readTypes as
    // they were.
    if (!in.readVector(at)) return false;
    readTypes.push_back(type);
    unit.setInitialPose(0.0, SixDegFreedom{at, Orientation()});
    return true;
  }
  std::vector<int> readTypes;
};

TEST_F(MMotionTest, TheReplicatorHookWritesTheStateAndReadsFlightStatesOnly) {
  MessageStream out;
  // Without a replicator not even the type word may go out, since a reader would then expect a
  // state after it.
  EXPECT_FALSE(unit.writeMotionState(1.0, out));  // nothing installed: nothing written
  EXPECT_EQ(out.writeOffset(), 0u);

  PositionReplicator replicator;
  UpLink<MotionStateReplicator>::Scope link(&replicator);
  unit.setInitialPose(0.0, poseAt(3, 4, 5));
  ASSERT_TRUE(unit.writeMotionState(1.0, out));
  std::uint32_t type = 0;
  Vector3 at;
  ASSERT_TRUE(out.readU32(type));
  ASSERT_TRUE(out.readVector(at));
  EXPECT_EQ(type, static_cast<std::uint32_t>(MT_STATIONARY));
  EXPECT_EQ(at, Vector3(3, 4, 5));

  // Types 1 and 30 are refused before the replicator is called, which is why readTypes holds only
  // 16 and 17 afterwards.
  for (std::uint32_t t : {16u, 17u, 1u, 30u}) {
    MessageStream in;
    in.writeU32(t).writeVector(Vector3(9, 9, 9));
    EXPECT_EQ(unit.readMotionState(in), t == 16u || t == 17u) << t;
  }
  EXPECT_EQ(replicator.readTypes, (std::vector<int>{16, 17}));
  MessageStream truncated;
  // The type is acceptable but only one of the three position floats follows, so the failure comes
  // from the replicator and must reach the caller.
  truncated.writeU32(16u).writeFloat(1.0f);
  EXPECT_FALSE(unit.readMotionState(truncated));
}

}  // namespace
}  // namespace motion_test
