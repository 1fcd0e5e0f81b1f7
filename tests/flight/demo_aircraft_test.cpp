/*
 * Turns the committed aircraft source into a database in a test folder and loads the types from it
 * the way the simulator would. The first test wants each listed type to load without a message;
 * the second checks that a fighter and a transport differ as they should. A change to aircraft.ini
 * can therefore fail here without a change to the code.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flight/aircraft_parameters.h"
#include "flight_fixture.h"
#include "flightwriters/flight_writers.h"

namespace {

// The committed aircraft source turned into a world's database, read as the simulator does.
class DemoAircraftTest : public flight_test::FlightDataFixture {
 protected:
  // The root is set up before the data is written into its MotionData folder. ASSERT stops the
  // test if the conversion fails, since the loads would then only report follow-on errors.
  void SetUp() override {
    FlightDataFixture::SetUp();
    root = std::make_unique<flight_test::DatabaseRoot>(folder, "MotionData");
    ASSERT_TRUE(flightwriters::writeAircraftData(KOV_CONTENT_DIR "/sources/aircraft.ini", folder / "MotionData"));
  }
  // The database root goes before the base fixture finishes with the folder it was built on.
  void TearDown() override {
    root.reset();
    FlightDataFixture::TearDown();
  }
  std::unique_ptr<flight_test::DatabaseRoot> root;
};

constexpr float kKnots = 0.514722228f;

TEST_F(DemoAircraftTest, EveryTypeLoadsCleanly) {
  for (int code : {100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 225}) {
    const AircraftTypeEntry* type = findAircraftType(code);
    ASSERT_NE(type, nullptr) << code;
    SCOPED_TRACE(type->section);
    AircraftParameters p;
    EXPECT_TRUE(p.loadAircraftParameters(type->section));
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_TRUE(p._envelope.loaded());
    EXPECT_TRUE(std::isfinite(p._liftAtZeroAlpha) && p._liftAtZeroAlpha > 0.0f);
    EXPECT_TRUE(std::isfinite(p._liftPerAlpha) && p._liftPerAlpha > 0.0f);
    EXPECT_GT(p._maxWeight, p._emptyWeight);
    reports.clear();
  }
}

TEST_F(DemoAircraftTest, FightersAndTheTransportHaveTheirCharacter) {
  AircraftParameters fighter, transport;
  ASSERT_TRUE(fighter.loadAircraftParameters("F-16"));
  ASSERT_TRUE(transport.loadAircraftParameters("C130"));
  const FlightEnvelope& e = fighter._envelope;
  EXPECT_NEAR(e.velocityAt(0.0f, 1.0f, e.ceilingAt(1.0f)) / kKnots, 125.0f, 2.0f);
  // 9 g is available at low level from well below 450 kn.
  float limit = 0.0f;
  // Code 3 means the wanted load is available and comes back unchanged; code 4 means it is cut to
  // what the speed allows.
  EXPECT_EQ(e.loadLimit(300.0f, 450 * kKnots, 9.0f, limit), 3);
  EXPECT_FLOAT_EQ(limit, 9.0f);
  EXPECT_EQ(e.loadLimit(300.0f, 250 * kKnots, 9.0f, limit), 4);
  EXPECT_LT(limit, 9.0f);
  EXPECT_GT(transport._maxWeight, 3.5f * fighter._maxWeight);
  EXPECT_LT(transport._maxGOffset, 2.0f);
  EXPECT_EQ(transport._hasAfterBurner, 0);
  EXPECT_LT(transport._maxRollRate, fighter._maxRollRate / 4.0f);
}

}  // namespace
