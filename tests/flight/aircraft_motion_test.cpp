/*
 * Drives a whole aircraft model through starts, stops, type changes, vibration, afterburner and
 * failures, and compares what its queries report. The model keeps two state records: changes go
 * into the write side and become visible to queries when a commit flips the sides. Time passes
 * only through advance(), which lets the scheduled update events run, so a test must start the
 * aircraft before it can expect motion. The fixture's services object supplies towers, stores and
 * failures and records the commands the model sends. Event ids of 0 and an empty pending count
 * show that nothing is left scheduled.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flight/aircraft_motion.h"
#include "flight_fixture.h"
#include "flightwriters/flight_writers.h"
#include "kernel/settings.h"

namespace {

using flight_test::vectorNear;

constexpr float g = AircraftParameters::kGravity;

class AircraftMotionTest : public flight_test::AircraftWorld {};

TEST_F(AircraftMotionTest, CommitFlipsOnceAndQueriesReadTheCommittedSide) {
  startAt(0.0f, 0.0f, 3000.0f);
  const int side = aircraft->readSideIndex();
  aircraft->writeState()._throttle = 0.3f;
  // The mark is what makes the next commit flip. Further down writeState() is called without it,
  // and that commit leaves the side index as it was.
  aircraft->markChanged();
  // Between the write and its commit the queries still see the old record.
  EXPECT_FLOAT_EQ(aircraft->parameter(10, now()), 0.74f);
  aircraft->commitState();
  EXPECT_FLOAT_EQ(aircraft->parameter(10, now()), 0.3f);
  EXPECT_EQ(aircraft->readSideIndex(), 1 - side);
  // The next write starts from the committed record; a commit without a write flips nothing.
  EXPECT_FLOAT_EQ(aircraft->writeState()._throttle, 0.3f);
  aircraft->commitState();
  EXPECT_EQ(aircraft->readSideIndex(), 1 - side);
}

TEST_F(AircraftMotionTest, GroundOrAirStart) {
  struct Case {
    const char* what;
    float z;
    bool tower;
    Vector3 towerAt;
    Vector3 lineup;
    int onGround;
    int engineOn;
  };
  // At 1200 m the height alone means an air start, so the tower decides. One 4000 m away and 10 m
  // higher gives a ground start, with the engine already running. One 5000 m away is too far, and
  // one 200 m below the aircraft does not count either.
  const Case cases[] = {
      {"800 m is a ground start", 800.0f, false, {}, {}, 1, 0},
      {"800.5 m far from towers flies", 800.5f, false, {}, {}, 0, 1},
      {"beside a high tower", 1200.0f, true, {4000.0f, 0.0f, 1210.0f}, {0.0f, 90.0f, 1200.0f}, 1, 1},
      {"above a tower", 1200.0f, true, {0.0f, 0.0f, 1000.0f}, {}, 0, 1},
      {"too far from a tower", 1200.0f, true, {5000.0f, 0.0f, 1200.0f}, {}, 0, 1},
  };
  // The cases run in turn on one model: a ground start after an air start is on the ground too.
  for (const Case& c : cases) {
    // The service appends to this list, and the check below compares the whole of it in order, so
    // commands from the previous case must go first.
    services.commands.clear();
    services.hasTower = c.tower;
    services.tower = {c.towerAt, c.lineup};
    startAt(0.0f, 0.0f, c.z);
    EXPECT_EQ(aircraft->parameter(26, now()), static_cast<float>(c.onGround)) << c.what;
    EXPECT_EQ(aircraft->parameter(20, now()), static_cast<float>(c.engineOn)) << c.what;
    EXPECT_EQ(aircraft->parameter(25, now()), static_cast<float>(c.onGround)) << c.what;  // gear down
    using Command = std::pair<int, std::int32_t>;
    const std::vector<Command> commands =
        c.onGround ? std::vector<Command>{{14, 1}, {12, 1}, {17, 1}} : std::vector<Command>{{14, 0}};
    EXPECT_EQ(services.commands, commands) << c.what;
  }
}

TEST_F(AircraftMotionTest, AirStartFliesAlongItsHeadingWithOneG) {
  // Velocity (200, 200, 50) turned onto heading pi/2: east at 282.8 m/s, climbing.
  startAt(100.0f, 200.0f, 3000.0f, kPiF / 2, Vector3(200.0f, 200.0f, 50.0f));
  const Vector3 v = aircraft->linVelocity(now());
  // The horizontal speed is sqrt(200² + 200²) = 282.84 m/s. All of it is turned onto the heading,
  // while the climb of 50 m/s is kept.
  EXPECT_TRUE(vectorNear(v, Vector3(282.8427f, 0.0f, 50.0f), 1e-2f));
  const AircraftState& s = aircraft->readState();
  // The pitch follows the flight path: 50 / 287.2 is about 0.174, a climb of about 10 degrees.
  EXPECT_NEAR(s._orientation.pitch.value(), std::asin(50.0f / v.length()), 1e-5f);
  EXPECT_NEAR(s._orientation.yaw.value(), kPiF / 2, 1e-6f);
  EXPECT_FLOAT_EQ(s._throttle, 0.74f);
  EXPECT_FLOAT_EQ(aircraft->parameter(17, now()), 70.0f);
  // The first lift value is one g on the record's maximum weight, not on its empty weight.
  EXPECT_NEAR(s._liftForce.value, aircraft->aircraftData()._maxWeight * g, 1.0f);
  EXPECT_FLOAT_EQ(s._fuel.value, aircraft->aircraftData()._fuelWeight);
  // The gear is up after an air start, and in this channel up is 1.569 rather than zero.
  EXPECT_FLOAT_EQ(s._gear.value, 1.569f);
  EXPECT_NE(aircraft->aeroEventId(), 0u);
  EXPECT_NE(aircraft->ratesEventId(), 0u);
  // The update events keep it flying east past the channels' own 1.1 s, the forces
  // changing its speed by a few per cent at most.
  const SimTime start = now();
  for (int i = 0; i < 5; ++i) advance(1.0);
  const Vector3 p = aircraft->linLocation(now());
  // Five seconds at 282.84 m/s cover about 1414 m. The tolerance of 5 per cent, about 71 m, leaves
  // room for thrust and drag to change the speed.
  EXPECT_NEAR(p.x, 100.0f + 282.8427f * static_cast<float>(now() - start), 0.05f * 282.8427f * 5.0f);
  EXPECT_NEAR(p.y, 200.0f, 50.0f);
}

TEST_F(AircraftMotionTest, GroundStartStandsOnItsModel) {
  // A size of -3 raises the aircraft by 3 m, so a start at 100 m leaves it standing at 103 m. The
  // start velocity of (30, 40, 5) is dropped on the ground.
  services.size = -3.0f;
  startAt(10.0f, 20.0f, 100.0f, 0.5f, Vector3(30.0f, 40.0f, 5.0f));
  const SixDegFreedom pose = aircraft->location(now());
  EXPECT_TRUE(vectorNear(pose.linVec, Vector3(10.0f, 20.0f, 103.0f)));
  EXPECT_TRUE(vectorNear(aircraft->linVelocity(now()), Vector3()));
  EXPECT_EQ(aircraft->inMotion(now()), 0);
  EXPECT_FLOAT_EQ(aircraft->readState()._flaps.value, 0.29275f);
  EXPECT_FLOAT_EQ(aircraft->readState()._speedBrake.value, 0.855f);
  EXPECT_EQ(aircraft->readState()._throttle, 0.0f);
  EXPECT_EQ(aircraft->readState()._liftForce.value, 0.0f);
}

TEST_F(AircraftMotionTest, StopFreezesThePositionAndTheEvents) {
  startAt(0.0f, 0.0f, 3000.0f);
  advance(0.5);
  aircraft->stopModelMotion(now());
  const Vector3 stopped = aircraft->linLocation(now());
  // Half a second at the fixture's 150 m/s gives 75 m, which proves that the aircraft was moving
  // before the stop.
  EXPECT_NEAR(stopped.y, 75.0f, 2.0f);
  EXPECT_EQ(aircraft->aeroEventId(), 0u);
  EXPECT_EQ(aircraft->ratesEventId(), 0u);
  advance(3.0);
  EXPECT_TRUE(vectorNear(aircraft->linLocation(now()), stopped));
  // The aircraft is the only model started here, so an empty queue means that its stop left no
  // event behind.
  EXPECT_EQ(unit().pendingCount(), 0u);
}

TEST_F(AircraftMotionTest, SpeedAndTimeQueries) {
  startAt(0.0f, 0.0f, 3000.0f, 0.0f, Vector3(0.0f, 1500.0f, 0.0f));
  // The 1500 m/s of the start is limited to 1200, which makes the 2400 m of the next check take 2
  // s.
  EXPECT_EQ(aircraft->absVelocity(now()), 1200.0f);
  EXPECT_NEAR(aircraft->timeToPass(now(), 2400.0f), 2.0, 1e-6);
  // 1e8 serves as the time that means no limit, and timeToPass() returns the same value for an
  // aircraft at rest.
  EXPECT_EQ(aircraft->lastTimeToUse(), 1e8);
  EXPECT_EQ(aircraft->timeLeftToUse(now()), 1e8);
  EXPECT_EQ(aircraft->calcAircraftMotionMode(now()), 1);
  startAt(0.0f, 0.0f, 10.0f, 0.0f, Vector3());
  // At rest it never passes.
  EXPECT_EQ(aircraft->timeToPass(now(), 100.0f), 1e8);
}

TEST_F(AircraftMotionTest, AircraftTypeSharesItsRecordAndGivesStoresAndFuel) {
  AircraftParameters& f16 = aircraftParameterRecord(0);
  // The record is shared and may already have users, so the checks below count relative to this
  // number.
  const int users = f16._refCount;
  // The first two values are drag figures that the model divides by 10000: 100 and 300 become 0.01
  // and 0.03. The third is the stores weight, and the last is extra fuel added to the record's
  // own.
  services.storesSummary = {100.0f, 300.0f, 500.0f, 1000.0f};
  {
    auto second = makeAircraft();
    second->selectAircraftType(100);
    EXPECT_EQ(f16._refCount, users + 1);
    EXPECT_EQ(&second->aircraftData(), &f16);
    const AircraftState& s = second->writeState();
    EXPECT_FLOAT_EQ(s._storesWeight, 500.0f);
    EXPECT_FLOAT_EQ(s._storesDragLeft, 0.01f);
    EXPECT_FLOAT_EQ(s._storesDragRight, 0.03f);
    EXPECT_FLOAT_EQ(s._fuel.max, f16._fuelWeight + 1000.0f);
    // The weight is kept in kilograms, while the gauge is given pounds, hence the factor.
    EXPECT_FLOAT_EQ(services.fuelGauge, (f16._fuelWeight + 1000.0f) * 2.20463f);
    // Choosing again does not count the aircraft twice.
    second->selectAircraftType(100);
    EXPECT_EQ(f16._refCount, users + 1);
    // A code outside the table flies the loaded default record and says so.
    second->selectAircraftType(999);
    EXPECT_EQ(f16._refCount, users + 1);
    EXPECT_EQ(&second->aircraftData(), &f16);
    EXPECT_TRUE(reported("Unknown aircraft type 999"));
    // Moving to another type first means that two records have to be released: the one left here
    // and the one held when the block destroys the aircraft.
    second->selectAircraftType(150);
  }
  EXPECT_EQ(f16._refCount, users);
  EXPECT_EQ(aircraftParameterRecord(5)._refCount, 0);
}

TEST_F(AircraftMotionTest, ModelsWithoutTypeOrStartAreSafe) {
  // Never started, never typed: the queries answer and the destructor cancels nothing.
  auto bare = makeAircraft();
  EXPECT_FALSE(bare->hasAircraftData());
  EXPECT_TRUE(std::isfinite(bare->location(now()).linVec.x));
  bare.reset();
  // The fixture's own aircraft is never started in this test, so its events cannot hide in this
  // count.
  EXPECT_EQ(unit().pendingCount(), 0u);
  // A start before the type flies with the default record.
  auto early = makeAircraft();
  early->startModelMotion(now(), SixDegFreedom{Vector3(0.0f, 0.0f, 2000.0f), Orientation()}, Vector3(0.0f, 100.0f, 0.0f));
  // The expected mass is taken from a freshly constructed record, because no type was chosen that
  // could supply another.
  EXPECT_FLOAT_EQ(early->readState()._mass, AircraftParameters()._emptyWeight);
  EXPECT_TRUE(std::isfinite(early->parameter(0, now())));
}

TEST_F(AircraftMotionTest, VibrationDecaysOverItsTime) {
  startAt(0.0f, 0.0f, 3000.0f);
  aircraft->startVibration(now(), -0.5f);
  float pitch = 0.0f, roll = 0.0f;
  aircraft->vibrationLevels(&pitch, &roll);
  // The strength was given as -0.5 and its magnitude is used.
  EXPECT_FLOAT_EQ(pitch, 0.5f);
  EXPECT_FLOAT_EQ(roll, 0.5f);
  // Each cycle takes off 0.15, starting from 0.5. The last step would lead from 0.05 to -0.1 and
  // is held at 0.
  const float expected[] = {0.35f, 0.2f, 0.05f, 0.0f};
  // The extra millisecond puts every later check just after its vibration event instead of exactly
  // on it.
  advance(0.001);
  for (float e : expected) {
    advance(AircraftMotion::cyclicVibe());
    aircraft->vibrationLevels(&pitch, &roll);
    EXPECT_NEAR(pitch, e, 1e-5f);
    EXPECT_NEAR(roll, e, 1e-5f);
  }
  for (int i = 0; i < 4; ++i) advance(AircraftMotion::cyclicVibe());
  EXPECT_EQ(aircraft->vibrationEventId(), 0u);
}

TEST_F(AircraftMotionTest, AfterburnerFollowsItsEvent) {
  startAt(0.0f, 0.0f, 3000.0f);
  MotionInput input;
  input.type = MI_THROTTLE;
  // A throttle above the range is limited: 1.5 is applied as 1.0 when the event runs.
  input.value1 = 1.5f;
  aircraft->scheduleAfterBurner(input, now() + 0.5);
  EXPECT_NE(aircraft->afterBurnerEventId(), 0u);
  advance(0.6);
  EXPECT_FLOAT_EQ(aircraft->parameter(10, now()), 1.0f);
  EXPECT_EQ(aircraft->afterBurnerEventId(), 0u);
  // A model destroyed with its afterburner still pending takes the event with it.
  aircraft->scheduleAfterBurner(input, now() + 0.5);
  // Destroying the aircraft must cancel its event. One left in the queue would run against a model
  // that no longer exists.
  aircraft.reset();
  advance(1.0);
  EXPECT_EQ(unit().pendingCount(), 0u);
}

TEST_F(AircraftMotionTest, FailureBitsOfSingleAndTwinEngines) {
  struct Case {
    int failure;
    bool twin;
    std::int32_t bits;
  };
  // With a single engine, its failure sets both engine bits, because one bit alone merely halves
  // the thrust and only both together take it away. Failure 3 concerns the second engine, so it
  // means nothing to a single-engine aircraft.
  const Case cases[] = {
      {2, false, AeroFlag::kFirstEngineOut | AeroFlag::kSecondEngineOut},
      {16, false, AeroFlag::kFirstEngineOut | AeroFlag::kSecondEngineOut},
      {22, true, AeroFlag::kFirstEngineOut},
      {3, true, AeroFlag::kSecondEngineOut},
      {3, false, 0},
      {8, false, AeroFlag::kFirstAfterburnerOut | AeroFlag::kSecondAfterburnerOut},
      {8, true, AeroFlag::kFirstAfterburnerOut},
      {9, true, AeroFlag::kSecondAfterburnerOut},
      {18, false, AeroFlag::kControlsDamaged},
      {24, true, AeroFlag::kControlsLost},
      {10, false, AeroFlag::kFuelLeak},
  };
  for (const Case& c : cases) {
    services.failures = {c.failure};
    services.twin = c.twin;
    EXPECT_EQ(aircraft->collectFailureFlags(0), c.bits) << c.failure << (c.twin ? " twin" : " single");
    // The word is only ever added to.
    EXPECT_EQ(aircraft->collectFailureFlags(AeroFlag::kOutOfFuel), c.bits | AeroFlag::kOutOfFuel);
  }
}

// A world whose database gives the fighter 1e38 for its masses, wing area, load factors,
// drag index, fuel and thrust table.
class HostileDatabaseTest : public flight_test::FlightWorld {
 public:
  void SetUp() override {
    FlightWorld::SetUp();
    root = std::make_unique<flight_test::DatabaseRoot>(folder, "MotionData");
    write("MotionData/Fighter.env", flightwriters::envelopeText(flightwriters::demoEnvelope({})));
    flightwriters::DatabaseSection fighter{"F-16", {{"WingSpan", "32"}, {"FlightEnvelopeFile", "Fighter.env"}}};
    // 1e38 still fits in a float, so reading it raises no error and a range check has to refuse
    // it. Multiplied by gravity, about 9.8, it would overflow to infinity and spread through the
    // pose.
    for (const char* key :
         {"EmptyWeight", "MaxWeight", "WingArea", "MaxG", "MinG", "PlaneDragIndex", "FuelWeight",
          "ThrustMinMachMinAlt0", "ThrustMinMachMinAlt1", "ThrustMinMachMaxAlt0", "ThrustMinMachMaxAlt1",
          "ThrustMaxMachMinAlt0", "ThrustMaxMachMinAlt1", "ThrustMaxMachMaxAlt0", "ThrustMaxMachMaxAlt1"})
      fighter.keys.push_back({key, "1e38"});
    write("MotionData/BD.IBX", flightwriters::databaseText({fighter}));
    // Released after the files are written, so that the aircraft made later gets its data from
    // them.
    releaseProfileTable();
  }
  void TearDown() override {
    // The database root goes before the world it was built on, the reverse of the order in
    // SetUp().
    root.reset();
    FlightWorld::TearDown();
  }
  std::unique_ptr<flight_test::DatabaseRoot> root;
};

// The record is refused with its file, section and keys named, and the aircraft flies with
// the built-in values: its pose stays finite all along.
TEST_F(HostileDatabaseTest, AFighterOf1e38FliesWithTheBuiltInValues) {
  std::unique_ptr<AircraftMotion> aircraft = makeAircraft();
  aircraft->selectAircraftType(100);
  // All refused keys share one report, which is why the first and the last key are both looked for
  // in the same string.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("BD.IBX: [F-16] EmptyWeight 1e+38 is outside"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("ThrustMaxMachMaxAlt1 1e+38 is outside"), std::string::npos) << reports[0];
  // The built-in maximum weight is 32000 lb, about 14515 kg.
  EXPECT_NEAR(aircraft->aircraftData()._maxWeight, 32000 * 0.45359f, 0.01f);
  aircraft->startModelMotion(now(), SixDegFreedom{Vector3(0.0f, 0.0f, 3000.0f), Orientation()},
                             Vector3(0.0f, 150.0f, 0.0f));
  // Twenty steps of 0.5 s make 10 s, or 1500 m at the starting 150 m/s. The final check asks for
  // 1000 m, which allows for lost speed but not for an aircraft that stands still.
  for (int i = 0; i < 20; ++i) {
    advance(0.5);
    const SixDegFreedom pose = aircraft->location(now());
    ASSERT_TRUE(std::isfinite(pose.linVec.x) && std::isfinite(pose.linVec.y) && std::isfinite(pose.linVec.z)) << i;
    ASSERT_TRUE(std::isfinite(pose.angVec.pitch.value()) && std::isfinite(pose.angVec.roll.value())) << i;
  }
  EXPECT_GT(aircraft->location(now()).linVec.y, 1000.0f);
}

}  // namespace
