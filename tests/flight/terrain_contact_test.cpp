// The aircraft against the terrain: take-off, landing, hard contacts, rough and fatal
// ground, and the world edge.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "flight/aircraft_motion.h"
#include "flight/player_options.h"
#include "flight_fixture.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"

using namespace flight_test;

namespace {

// Level ground of one height and one kind everywhere, with a chosen normal; east of the
// warning line lies the world edge's warning band, east of the storm line its storm.
class PlainTerrain final : public NullTerrainEngine {
 public:
  int GetTerrainType(int x, int, int*) override {
    if (x >= stormX) return bits | 64;
    if (x >= warningX) return bits | 256;
    return bits;
  }
  int warningX = 1 << 30;
  int stormX = 1 << 30;
  float GetHeight(float, float) override { return height; }
  int GetHeightAndNormal(float, float, float* h, float* nx, float* ny, float* nz) override {
    *h = height;
    *nx = normal.x;
    *ny = normal.y;
    *nz = normal.z;
    return 1;
  }
  int bits = 16;  // runway
  float height = 0.0f;
  Vector3 normal{0.0f, 0.0f, 1.0f};
};

constexpr float kDegree = kPiF / 180.0f;

class TerrainContactTest : public AircraftWorld {
 public:
  void SetUp() override {
    AircraftWorld::SetUp();
    auto engine = std::make_unique<PlainTerrain>();
    terrain = engine.get();
    _brix.replaceEngine(std::move(engine));
    setMotionTerrain(&_brix);
  }
  void TearDown() override {
    setMotionTerrain(nullptr);
    AircraftWorld::TearDown();
  }
  // 20 m above the ground, gear down, engine idle and a touch of forward stick.
  void approach() {
    startAt(0.0f, 0.0f, terrain->height + 20.0f, 0.0f, Vector3(0.0f, 80.0f, -1.0f));
    ASSERT_EQ(aircraft->readState()._onGround, 0);
    input(MI_GEAR, 0.0f, 0.0f, 1);
    input(MI_THROTTLE, 0.0f);
    input(MI_JOYSTICK, 0.1f, 0.0f);
  }
  // Runs until the aircraft's ground flag is the wanted one or the time is up.
  bool runUntilGround(int onGround, double seconds) {
    for (double t = 0.0; t < seconds; t += 0.2) {
      advance(0.2);
      if (aircraft->readState()._onGround == onGround) return true;
    }
    return false;
  }

  PlainTerrain* terrain = nullptr;

 private:
  BrixAPI _brix;
};

TEST_F(TerrainContactTest, ScriptedTakeOffLiftsOff) {
  startAt(0.0f, 0.0f, 0.0f);
  ASSERT_EQ(aircraft->readState()._onGround, 1);
  input(MI_SPEED_BRAKES, 0.0f, 0.0f, 0);
  input(MI_FLAPS, 0.0f, 0.0f, 0);
  input(MI_THROTTLE, 1.0f);
  bool pulled = false;
  bool airborne = false;
  for (int i = 0; i < 600 && !airborne; ++i) {
    advance(0.2);
    if (!pulled && aircraft->absVelocity(now()) > 90.0f) {
      input(MI_JOYSTICK, -1.0f, 0.0f);
      pulled = true;
    }
    airborne = aircraft->readState()._onGround == 0;
  }
  ASSERT_TRUE(airborne);
  EXPECT_EQ(services.count(FlightEvent::kCrash), 0);
  EXPECT_EQ(services.count(FlightEvent::kAirborne), 1);
  EXPECT_EQ(aircraft->readState()._surfaceType, 0);
  for (int i = 0; i < 25; ++i) advance(0.2);
  EXPECT_GT(aircraft->linLocation(now()).z, 5.0f);
}

TEST_F(TerrainContactTest, GentleLandingTouchesDownWithoutACrash) {
  terrain->height = 1000.0f;
  approach();
  input(23);  // the chute pulled in the air opens at touchdown
  ASSERT_TRUE(runUntilGround(1, 30.0));
  EXPECT_EQ(services.count(FlightEvent::kCrash), 0);
  EXPECT_EQ(services.count(FlightEvent::kTouchdownSound), 1);
  EXPECT_EQ(services.count(FlightEvent::kLanded), 1);
  EXPECT_EQ(aircraft->readState()._surfaceType, 0);
  EXPECT_EQ(aircraft->readState()._chuteState, 2);
  EXPECT_NEAR(aircraft->linLocation(now()).z, 1000.0f, 0.01f);
}

TEST_F(TerrainContactTest, HardContactTable) {
  struct Case {
    const char* what;
    bool gearUp;
    float pitchDegrees;
    float bankDegrees;
    float verticalSpeed;
    bool lenient;
    Vector3 normal;
    int hard;
  };
  const Vector3 flat(0.0f, 0.0f, 1.0f);
  const Case cases[] = {
      {"gentle, gear down", false, 2.0f, 3.0f, -5.0f, false, flat, 0},
      {"gentle, gear up", true, 2.0f, 3.0f, -5.0f, false, flat, 1},
      {"nose down", false, -6.0f, 0.0f, -5.0f, false, flat, 1},
      {"steep bank", false, 0.0f, 11.0f, -5.0f, false, flat, 1},
      {"fast sink", false, 0.0f, 0.0f, -45.0f, false, flat, 1},
      {"fast sink, lenient option", false, 0.0f, 0.0f, -45.0f, true, flat, 0},
      {"sloped ground", false, 0.0f, 0.0f, -1.0f, false, Vector3(0.3f, 0.0f, 1.0f), 1},
  };
  startAt(0.0f, 0.0f, 3000.0f);
  aircraft->stopModelMotion(now());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimPreferences::instance().setWord(PlayerOption::kBellyLanding, c.lenient ? 1 : 0);
    terrain->normal = c.normal;
    AircraftState& s = aircraft->writeState();
    s._gear.setTargetAndRate(now(), c.gearUp ? 1.569f : 0.0f, c.gearUp ? 1.569f : 0.0f, 0.5f);
    AircraftMotion::setAttitude(c.pitchDegrees * kDegree, c.bankDegrees * kDegree, 0.0f, s);
    EXPECT_EQ(aircraft->isHardContact(0.0, c.verticalSpeed), c.hard);
  }
}

TEST_F(TerrainContactTest, RollingOverRoughGroundTooFastCrashes) {
  terrain->bits = 1;
  for (const float speed : {25.0f, 26.0f}) {
    SCOPED_TRACE(speed);
    services.events.clear();
    startAt(0.0f, 0.0f, 0.0f);
    aircraft->stopModelMotion(now());
    aircraft->writeState()._posY.rate = speed;
    aircraft->markChanged();
    aircraft->commitState();
    float v = 0.0f, h = 0.0f, beta = 0.0f;
    aircraft->checkTerrainContact(now(), v, h, beta);
    EXPECT_EQ(services.count(FlightEvent::kCrash), speed > 25.7f ? 1 : 0);
    EXPECT_EQ(aircraft->writeState()._surfaceType, 1);  // off the runway
  }
  // Fatal ground crashes on touchdown's next roll.
  terrain->bits = 2;
  services.events.clear();
  terrain->height = 1000.0f;
  approach();
  ASSERT_TRUE(runUntilGround(1, 30.0));
  EXPECT_EQ(aircraft->readState()._surfaceType, 4);
  advance(0.2);
  EXPECT_GE(services.count(FlightEvent::kCrash), 1);
}

TEST_F(TerrainContactTest, WorldEdgeWarnsOnceAndTheStormTakesOnlyThePlayer) {
  terrain->bits = 256;
  startAt(0.0f, 0.0f, 3000.0f);
  advance(1.0);
  advance(1.0);
  EXPECT_EQ(services.count(FlightEvent::kWorldEdgeWarning), 1);
  terrain->bits = 0;
  advance(0.4);
  terrain->bits = 512;
  advance(0.4);
  EXPECT_EQ(services.count(FlightEvent::kWorldEdgeWarning), 2);

  // The storm zone: the player's aircraft is thrown about, an AI aircraft flies on.
  terrain->bits = 64;
  advance(0.4);
  EXPECT_EQ(aircraft->readState()._regime, aircraft->regime(AircraftMotion::kTornado));
  services.mode = 0;
  startAt(0.0f, 0.0f, 3000.0f);
  advance(1.0);
  EXPECT_EQ(aircraft->readState()._regime, aircraft->regime(AircraftMotion::kFlight));
}

TEST_F(TerrainContactTest, FlyingIntoTheEdgeWarnsOnceThenTheStormThrowsTheAircraftForEightSeconds) {
  terrain->bits = 1;
  // The type map's frame lies shifted against the game's.
  terrain->warningX = 6000 + kTerrainTypeShiftX;
  terrain->stormX = 10000 + kTerrainTypeShiftX;
  startAt(4000.0f, 0.0f, 3000.0f, kPiF / 2.0f, Vector3(200.0f, 0.0f, 0.0f));  // east at 200 m/s
  SimTime stormStart = -1.0;
  std::uint32_t stormEvent = 0;
  SimTime stormChanged = -1.0;
  for (int i = 0; i < 1200 && stormChanged < 0.0; ++i) {
    advance(0.05);
    const float x = aircraft->location(now()).linVec.x;
    if (stormStart < 0.0 && aircraft->readState()._regime == aircraft->regime(AircraftMotion::kTornado)) {
      stormStart = now();
      stormEvent = aircraft->tornadoEventId();
      EXPECT_GE(x, 10000.0f);
      EXPECT_LT(x, 10000.0f + 200.0f * 0.3f);  // within a contact step of the line
      EXPECT_EQ(services.count(FlightEvent::kWorldEdgeWarning), 1);
    } else if (stormStart < 0.0) {
      // Silent before the band, one warning from a contact step into it on.
      if (x < 6000.0f) {
        EXPECT_EQ(services.count(FlightEvent::kWorldEdgeWarning), 0);
      } else if (x >= 6000.0f + 200.0f * 0.3f) {
        EXPECT_EQ(services.count(FlightEvent::kWorldEdgeWarning), 1);
      }
    } else if (aircraft->tornadoEventId() != stormEvent) {
      stormChanged = now();
    }
  }
  ASSERT_GT(stormStart, 0.0);
  ASSERT_GT(stormChanged, 0.0);
  EXPECT_NEAR(stormChanged - stormStart, 8.0, 0.1);
  // The storm throws the aircraft back into the warning band: no second warning.
  EXPECT_EQ(services.count(FlightEvent::kWorldEdgeWarning), 1);
}

}  // namespace
