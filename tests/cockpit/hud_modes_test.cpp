/*
 * Checks the HUD's aiming arithmetic and the weapon and pod camera displays. The first tests call
 * calculators for the fall of stores, the gunsight and the approach directly, and compare them
 * with formulas worked out in the test. The later ones go through a cockpit in flight: a store is
 * armed on a station, the station is selected, update() runs and the results are read back from
 * record(). That order matters, because the display values are read after update(), not straight
 * after the command that changes the mode. The fakes decide whether a weapon is in flight and
 * collect the steering calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "cockpit/hud_modes.h"
#include "fake_store_weapons.h"
#include "flying_cockpit.h"
#include "motion/weapon_motion_table.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

// Level ground at a height, with an optional plateau beyond y = edge, and a path that is
// blocked at a point when asked to be.
class StepTerrain final : public ImpactTerrain {
 public:
  // The comparison is strict, so y == edge still gives base; the default edge of 1e9 keeps the
  // ground flat over the distances used here.
  float height(float, float y) override { return y > edge ? plateau : base; }
  bool clearPath(const Vector3&, const Vector3& to, Vector3* hit) override {
    // Judges the end point alone: a path ending short of blockedAt->y is clear, one ending at or
    // past it is blocked, wherever it began. hit is written just in the blocked case, so it means
    // nothing after a true.
    if (!blockedAt || to.y < blockedAt->y) return true;
    *hit = *blockedAt;
    return false;
  }
  float base = 0.0f;
  float plateau = 0.0f;
  float edge = 1.0e9f;
  // Not owned: the point must outlive the calls made with this terrain.
  const Vector3* blockedAt = nullptr;
};

// Zero angles put the nose along +y, which is why a rocket's own speed adds to y in the impact
// tests.
SixDegFreedom levelAt(float z) { return SixDegFreedom{Vector3(0.0f, 0.0f, z), Orientation(0.0f, 0.0f, 0.0f)}; }

TEST(ImpactPredictorTest, FallTimesAndBallisticPointsMatchHandComputedCases) {
  struct Case {
    double vz, dz, seconds;
  };
  // With vz positive upwards, the fall time is t = (vz + sqrt(vz² + 2 g dz)) / g for g = 9.806.
  // Climbing at 10 m/s over 100 m gives (10 + 45.40) / 9.806 = 5.65 s; diving at 20 m/s over 50 m
  // gives (-20 + 37.16) / 9.806 = 1.75 s. No height to fall takes no time.
  const Case cases[] = {
      {0.0, 100.0, std::sqrt(19.612 * 100.0) / 9.806},          // 4.516 s
      {10.0, 100.0, (10.0 + std::sqrt(100.0 + 1961.2)) / 9.806},  // climbing first
      {-20.0, 50.0, (-20.0 + std::sqrt(400.0 + 980.6)) / 9.806},  // diving
      {0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(ImpactPredictor::fallTime(c.vz, c.dz), c.seconds, 1e-4) << c.vz << " " << c.dz;
  EXPECT_NEAR(ImpactPredictor::fallTime(0.0, 100.0), 4.516, 1e-3);
  // Two seconds of motion: x = 1 + 2 x 10 and y = 2 + 2 x 20, while z gains 10 m from the climb
  // and loses 19.612 m to gravity, ending at 90.388 m.
  const Vector3 b = ImpactPredictor::ballisticPoint(2.0, Vector3(1.0f, 2.0f, 100.0f), Vector3(10.0f, 20.0f, 5.0f));
  EXPECT_FLOAT_EQ(b.x, 21.0f);
  EXPECT_FLOAT_EQ(b.y, 42.0f);
  EXPECT_NEAR(b.z, 100.0f + 10.0f - 4.903f * 4.0f, 1e-4);
}

TEST(ImpactPredictorTest, ImpactPointsFallOntoTheGroundUnderTheFall) {
  StepTerrain flat;
  const Vector3 v(0.0f, 100.0f, 0.0f);
  const Vector3 p = ImpactPredictor::impactPoint(levelAt(100.0f), v, ImpactPredictor::kNoLimit, 0.0f, flat);
  // The 4.516 s fall from 100 m carries the store 451.6 m at 100 m/s.
  EXPECT_NEAR(p.y, 451.6f, 0.1f);
  EXPECT_NEAR(p.z, 0.0f, 0.01f);
  // A plateau 50 m high under the first estimate: the fall is found again onto it.
  StepTerrain hill;
  hill.edge = 300.0f;
  hill.plateau = 50.0f;
  const Vector3 q = ImpactPredictor::impactPoint(levelAt(100.0f), v, ImpactPredictor::kNoLimit, 0.0f, hill);
  // The flat-ground estimate of 451.6 m lies beyond the edge at 300 m, so 50 m remain to fall:
  // 3.193 s, or 319.3 m. That is still past the edge, so the answer agrees with the plateau it was
  // computed for.
  EXPECT_NEAR(q.y, 100.0f * std::sqrt(19.612f * 50.0f) / 9.806f, 0.1f);
  EXPECT_NEAR(q.z, 50.0f, 0.05f);
  // A rocket's time limit stops the fall in the air; its speed is added along the nose.
  const Vector3 r = ImpactPredictor::impactPoint(levelAt(100.0f), v, 2.0, 500.0f, flat);
  // The 2 s limit is shorter than the 4.516 s fall, so the point stays 80.388 m up; 100 m/s of
  // flight plus 500 m/s of its own make 600 m/s along y.
  EXPECT_NEAR(r.y, 2.0f * 600.0f, 0.1f);
  EXPECT_NEAR(r.z, 100.0f - 4.903f * 4.0f, 0.01f);
}

TEST(ImpactPredictorTest, TheBombingPointStopsWhereTheTerrainBlocksThePath) {
  StepTerrain ridge;
  const Vector3 blocked(0.0f, 200.0f, 30.0f);
  ridge.blockedAt = &blocked;
  const Vector3 v(0.0f, 100.0f, 0.0f);
  // The free fall would end at 451.6 m, past the ridge at y = 200, so clearPath() refuses it. The
  // expected z is the terrain height of 0 below the ridge point, not the 30 m at which the path
  // was blocked.
  const Vector3 p = ImpactPredictor::bombImpactPoint(levelAt(100.0f), v, ImpactPredictor::kNoLimit, 0.0f, 0.0f, ridge);
  // The second estimate is blocked again: the blocking point on the ground.
  EXPECT_FLOAT_EQ(p.y, 200.0f);
  EXPECT_FLOAT_EQ(p.z, 0.0f);
  // The store's own speed loss shortens the throw.
  StepTerrain flat;
  const Vector3 q = ImpactPredictor::bombImpactPoint(levelAt(100.0f), v, ImpactPredictor::kNoLimit, 0.0f, 50.0f, flat);
  // A loss of 50 m/s halves the forward speed: 4.516 s x 50 m/s = 225.8 m.
  EXPECT_NEAR(q.y, 225.8f, 0.1f);
}

TEST(ImpactPredictorTest, UprightMeansPositiveGAndWingsWithinNinetyDegrees) {
  struct Case {
    float g, roll;
    bool upright;
  };
  // Roll is in radians, so 1.5 lies just inside the quarter turn of 1.5708 and 1.6 just outside,
  // on either side. A load of exactly 0 g still counts as upright.
  const Case cases[] = {{1.0f, 0.0f, true}, {0.0f, 1.5f, true}, {-0.1f, 0.0f, false}, {1.0f, 1.6f, false},
                        {1.0f, -1.6f, false}};
  for (const Case& c : cases) EXPECT_EQ(ImpactPredictor::isUpright(c.g, c.roll), c.upright) << c.g << " " << c.roll;
}

TEST(GunsightTest, TimeOfFlightUsesTheClampedRangeAndStaysPositiveAtAnySpeed) {
  const float v450 = 450.0f / 1.9427955f * 3.2808f;  // 450 kt in ft/s
  // Here v450 is about 759.9 ft/s, so the divisor is 3300 - 2409.9 x 0.36418 = 2422 and the flight
  // takes about 0.61 s.
  EXPECT_NEAR(GunsightHandler::timeOfFlight(1476.378f, v450),
              1476.378f / (3300.0f - (v450 + 1650.0f) * 1476.378f * 0.00024667423f), 1e-5f);
  // 2000 m is beyond the longest range: 3148.8 ft.
  EXPECT_FLOAT_EQ(GunsightHandler::timeOfFlight(6561.6f, v450), GunsightHandler::timeOfFlight(3148.8f, v450));
  // Faster than about 3000 ft/s the plain formula turns negative; a range of 0 would divide
  // by zero.
  for (float speed : {2600.0f, 3000.0f, 5000.0f, 20000.0f}) {
    // At this range the unguarded divisor is 3300 - (speed + 1650) x 0.77673, which reaches zero
    // near 2599 ft/s; 2600 therefore sits just past the sign change and the other speeds far
    // beyond it.
    const float tf = GunsightHandler::timeOfFlight(3148.8f, speed);
    EXPECT_TRUE(std::isfinite(tf) && tf > 0.0f) << speed;
  }
  EXPECT_GT(GunsightHandler::timeOfFlight(0.0f, 500.0f), 0.0f);
  GunsightHandler sight;
  GunsightHandler::Inputs in;
  in.rangeFt = 0.0f;
  in.speedFtS = 6000.0f;
  sight.restartAt(0.0, 0.0f, 0.0f);
  // Drives both extremes, no range and a very high speed, through the stateful filter, since a
  // finite time of flight alone does not prove that the leads stay finite.
  for (int i = 0; i < 50; ++i) sight.step(in, 0.05);
  EXPECT_TRUE(std::isfinite(sight.elevationLead()) && std::isfinite(sight.azimuthLead()));
}

TEST(GunsightTest, StraightFlightConvergesOnTheDropTerms) {
  GunsightHandler sight;
  sight.restartAt(0.0, 0.0f, 0.0f);
  GunsightHandler::Inputs in;
  in.speedFtS = 450.0f / 1.9427955f * 3.2808f;
  in.loadFactor = 1.0f;
  // Twenty simulated seconds let the filter settle before the leads are compared. At 1 g the
  // expected elevation holds no time-of-flight term, just the constant divided by the range.
  for (int i = 0; i < 400; ++i) sight.step(in, 0.05);
  const float tf = GunsightHandler::timeOfFlight(in.rangeFt, in.speedFtS);
  EXPECT_NEAR(sight.azimuthLead(), 0.0f, 1e-6f);
  EXPECT_NEAR(sight.elevationLead(), 5.0616679f / in.rangeFt, 1e-5f);
  // Pulling 3 g adds twice the drop.
  in.loadFactor = 3.0f;
  // The sight is not restarted, so it needs another twenty seconds to leave the 1 g solution. The
  // drop is weighted by load factor minus one, hence the factor 2 at 3 g.
  for (int i = 0; i < 400; ++i) sight.step(in, 0.05);
  const float drop = 3.14159265f * tf * tf * 16.087f / in.rangeFt;
  EXPECT_NEAR(sight.elevationLead(), 2.0f * drop + 5.0616679f / in.rangeFt, 1e-5f);
}

TEST(GunsightTest, RatesFollowTheTurnAndDoNotJumpWhereTheHeadingWraps) {
  // A steady turn of 0.1 half-turns a second, stepped every 0.05 s: the filter settles on
  // that rate because it integrates over the step it was given.
  GunsightHandler sight;
  const float pi = 3.14159265f;
  float heading = 3.0f;
  sight.restartAt(0.0, 0.0f, heading);
  GunsightHandler::Inputs in;
  float largest = 0.0f;
  for (int i = 0; i < 200; ++i) {
    // headingRate() is in half-turns a second while the heading is in radians, so the turn is
    // multiplied by pi: 0.0157 rad for each step.
    heading += 0.1f * pi * 0.05f;
    if (heading > pi) heading -= 2.0f * pi;  // +pi to -pi
    in.heading = heading;
    sight.step(in, 0.05);
    if (i > 100) largest = std::max(largest, std::fabs(sight.headingRate() - 0.1f));
  }
  EXPECT_NEAR(sight.headingRate(), 0.1f, 1e-3f);
  EXPECT_LT(largest, 1e-3f) << "no jump as the heading wraps";
}

TEST(ApproachTest, DeviationsAreLimited) {
  struct Case {
    float bearingDeg, glideDeg, courseOut, glideOut;
  };
  // The runway lies 10 km away on the bearing seen from the aircraft; it points north.
  const Case cases[] = {{0.0f, -3.0f, 0.0f, 2.0f}, {30.0f, -5.0f, 19.0f, 0.0f}, {-10.0f, -13.0f, -10.0f, -5.0f}};
  for (const Case& c : cases) {
    const float b = c.bearingDeg * kDegree, g = c.glideDeg * kDegree;
    // The horizontal distance is fixed at 10 km and the height follows from tan(g), so the runway
    // is seen exactly g above or below the horizon.
    const Vector3 runway(10000.0f * std::sin(b), 10000.0f * std::cos(b), 10000.0f * std::tan(g));
    const auto d = ApproachHandler::deviations(Vector3(), runway, 0.0f);
    // The first value is the course deviation, cut here from 30 to 19 degrees. The second is the
    // glide angle plus 5 degrees: -3 gives 2, -5 gives 0, and -13 would give -8 but stops at -5.
    EXPECT_NEAR(d[0] / kDegree, c.courseOut, 1e-3f) << c.bearingDeg;
    EXPECT_NEAR(d[1] / kDegree, c.glideOut, 1e-3f) << c.glideDeg;
  }
}

TEST(BombingSymbolTest, TheWeaponSetsTheFallLimitAndReleaseSpeed) {
  BombingSymbol symbol;
  symbol.setWeapon(560);
  const WeaponMotionParams& rocket = WeaponMotionTable::instance().paramsOrNeutral(560);
  // Both table values must be non-zero for a time limit, which also avoids a division by zero.
  // Reading them from the table keeps the test valid when the weapon's data are tuned.
  const double expected = rocket._limitVel != 0.0f && rocket._limitDist != 0.0f ? rocket._limitDist / rocket._limitVel
                                                                                  : ImpactPredictor::kNoLimit;
  EXPECT_DOUBLE_EQ(symbol.fallTimeLimit(), expected);
  EXPECT_FLOAT_EQ(symbol.releaseSpeed(), rocket._limitVel);
  symbol.setWeapon(600);  // not a bombing store: unchanged
  EXPECT_DOUBLE_EQ(symbol.fallTimeLimit(), expected);
  symbol.setWeapon(500);
  // A bomb must clear what the rocket left behind; a stale limit or release speed would move its
  // impact point.
  EXPECT_DOUBLE_EQ(symbol.fallTimeLimit(), ImpactPredictor::kNoLimit);
  EXPECT_FLOAT_EQ(symbol.releaseSpeed(), 0.0f);
}

using HudModeTest = FlyingCockpitTest;

TEST_F(HudModeTest, TheBombingSymbolDesignatesBlinksAfterAReleaseAndStops) {
  fly(0.0f, -1000.0f, 500.0f, 100.0f);
  BombingSymbol& symbol = cockpit->modeHandlers().bombingSymbol(5);
  cockpit->setCurrentMode(5);
  cockpit->start();
  symbol.update();
  // From 500 m the fall takes 10.10 s, or 1009.8 m at 100 m/s, so a start at y = -1000 lands near
  // y = 9.8.
  EXPECT_NEAR(symbol.impact().y, -1000.0f + 100.0f * std::sqrt(19.612f * 500.0f) / 9.806f, 0.5f);
  symbol.designate(currentSimTime());
  // Passing false starts the blinking and keeps the designation, as the checks after the blink
  // time show; passing true further down drops the designation.
  symbol.release(false);
  EXPECT_TRUE(symbol.blinking());
  advance(BombingSymbol::kBlinkTime + 0.1);
  EXPECT_FALSE(symbol.blinking());
  EXPECT_TRUE(symbol.designated());
  symbol.release(true);
  EXPECT_FALSE(symbol.designated());
  symbol.release(false);
  cockpit->stop();
  // The clock has not moved since the last release, so stop() itself must have ended the blinking.
  EXPECT_FALSE(symbol.blinking()) << "stopping ends the blinking";
}

class CameraHandlerTest : public FlyingCockpitTest {
 protected:
  void SetUp() override {
    FlyingCockpitTest::SetUp();
    fly(0.0f, 0.0f, 1000.0f, 200.0f);
  }
  // Arms station 4 with the store and selects it in its system mode.
  void select(const StoresRecord& record) {
    // Emptying the stations first lets a test call this repeatedly without earlier stores
    // influencing the selection. A failed ASSERT leaves just this helper, not the calling test, so
    // callers check the overlay or weapon themselves where they depend on it.
    cockpit->sms().stations().clear();
    ASSERT_TRUE(cockpit->armStation(record, 4));
    cockpit->sms().stations().selectStation(4);
    cockpit->selectSystemMode(0);
    cockpit->applySystemMode();
  }
  FakeStoreWeapons weapons;
  // Declared after weapons, so the scope is destroyed first and the link does not outlast the
  // fake.
  UpLink<StoreWeapons>::Scope weaponsScope{&weapons};
};

TEST_F(CameraHandlerTest, TheGuidedWeaponCameraShowsTheWeaponFromItsPylonAndSteersItOnlyInFlight) {
  cockpit->start();
  select(storesRecord(640, "AGM", 2));
  ASSERT_EQ(cockpit->overlayIndex(), 1);
  CEntity* weapon = cockpit->overlayWeapon();
  ASSERT_NE(weapon, nullptr);
  cockpit->update();
  // The look angles 0.1 and -0.2 are published scaled by 1.909859, as 0.191 and -0.382.
  EXPECT_FLOAT_EQ(record()._seekerAzimuth, 0.1f * 1.909859f);
  EXPECT_FLOAT_EQ(record()._seekerElevation, -0.2f * 1.909859f);
  EXPECT_FLOAT_EQ(record()._seekerZoom, 2.0f);
  EXPECT_EQ(record()._seekerValid, 1) << "aboard: the camera shows, nothing to steer";
  Vector3 pylon;
  // A negative station would mean the weapon was not found, and the pylon position could not be
  // used for the eye check.
  ASSERT_GE(cockpit->sms().stations().stationOfWeapon(weapon, &pylon), 0);
  const Vector3 eye = stationPointToWorld(pylon, aircraft.at);
  EXPECT_NEAR(distance(aircraft.cameraEye.linVec, eye), 0.0f, 1e-3f) << "the camera sits on the weapon's pylon";
  EXPECT_TRUE(aircraft.steered.empty());

  // Released and flying: the weapon's own guidance state shows, and it is steered at the
  // look point while the panel view is up.
  weapons.weapons[weapon].inFlight = true;
  cockpit->update();
  EXPECT_EQ(record()._seekerValid, 3);
  EXPECT_EQ(aircraft.steered.size(), 1u);
  // The weapon keeps flying, so a steering count that stays at 1 can be put down to the view
  // alone.
  aircraft.mainMode = 2;  // an outside view: no steering
  cockpit->update();
  EXPECT_EQ(aircraft.steered.size(), 1u);
}

TEST_F(CameraHandlerTest, GuidanceStatesOfTheWeaponCamera) {
  struct Case {
    const char* what;
    std::int32_t kind;
    bool flying;
    bool roundsLeft;
    std::int32_t state;
  };
  // For 640, flight gives 3 whether or not rounds remain; otherwise a remaining round gives 1 and
  // none gives 0. For 635 the flight flag is ignored, so the remaining rounds alone decide between
  // 1 and 0.
  const Case cases[] = {
      {"designated weapon aboard", 640, false, true, 1},
      {"designated weapon flying", 640, true, true, 3},
      {"the last one flying", 640, true, false, 3},
      {"the last one neither aboard nor flying", 640, false, false, 0},
      {"635 flying never takes the weapon's state", 635, true, true, 1},
      {"the last 635 flying", 635, true, false, 0},
  };
  cockpit->start();
  for (const Case& c : cases) {
    select(storesRecord(c.kind, "GUIDED", 1));
    CEntity* weapon = cockpit->overlayWeapon();
    ASSERT_NE(weapon, nullptr) << c.what;
    // The record holds one round, so a single consume empties the station. The weapon is fetched
    // beforehand because its flight state is looked up by that pointer.
    if (!c.roundsLeft) cockpit->sms().stations().consumeFrom(4);
    weapons.weapons[weapon].inFlight = c.flying;
    EXPECT_EQ(cockpit->modeHandlers().weaponCamera().guidanceState(), c.state) << c.what;
  }
}

TEST_F(CameraHandlerTest, ThePodDisplayAndTheWeaponCameraPoint) {
  ASSERT_TRUE(cockpit->armStation(storesRecord(500, "FLIR POD", 1), 2));
  ASSERT_TRUE(cockpit->armStation(storesRecord(650, "GBU", 2), 4));
  cockpit->start();
  const std::int32_t data[2] = {4, 0};
  MCockpit::handleCommand(cockpit.get(), 76, data, 0);  // the guided bomb: the FLIR system mode
  ASSERT_EQ(cockpit->overlayIndex(), 2);
  cockpit->update();
  EXPECT_FLOAT_EQ(record()._seekerAzimuth, 0.1f * 1.2732395f);
  // The pod's elevation is shifted before it is scaled, (-0.2 + 0.0873) x 1.2732 = -0.1435, while
  // the azimuth is scaled without a shift.
  EXPECT_FLOAT_EQ(record()._seekerElevation, (-0.2f + 0.08726646f) * 1.2732395f);
  EXPECT_EQ(record()._seekerValid, 1);
  EXPECT_EQ(record()._seekerCockpitWord, 2);
  EXPECT_EQ(record()._weaponCameraOn, 0) << "no point designated";
}

TEST_F(CameraHandlerTest, ThePodLasesTheDesignatedPointAndShowsItsField) {
  ASSERT_TRUE(cockpit->armStation(storesRecord(500, "FLIR POD", 1), 2));
  ASSERT_TRUE(cockpit->armStation(storesRecord(650, "GBU", 2), 4));
  ASSERT_TRUE(cockpit->armStation(storesRecord(500, "BOMB", 2), 5));
  cockpit->start();
  const auto laser = [this] { return std::pair{record()._laserOn, record()._laserSpot}; };
  const auto selectStation = [this](std::int32_t station) {
    const std::int32_t data[2] = {station, 0};
    MCockpit::handleCommand(cockpit.get(), 76, data, 0);
  };
  const std::int32_t none[2] = {0, 0};
  selectStation(4);
  ASSERT_EQ(cockpit->overlayIndex(), 2);
  cockpit->update();
  EXPECT_EQ(laser(), std::pair(0, 0)) << "nothing to lase: the pod only looks";
  EXPECT_EQ(record()._laserRange, 0.0f);

  // A ground point designated, the pod looks at it and lases it.
  selectStation(5);
  MCockpit::handleCommand(cockpit.get(), 106, none, 0);
  // The point is designated while the bomb on station 5 is selected and must survive the return to
  // station 4, where the pod picks it up as its target.
  cockpit->sensors().designatePoint(0, 6000);
  selectStation(4);
  ASSERT_TRUE(cockpit->overlayHasTarget());
  cockpit->update();
  EXPECT_EQ(laser(), std::pair(1, 0)) << "lasing, wide field";
  // The laser range is the slant distance from the camera's eye, not from the aircraft's reference
  // point.
  EXPECT_NEAR(record()._laserRange, distance(aircraft.cameraEye.linVec, cockpit->sensors().designatedPoint()), 0.01f);
  EXPECT_GT(record()._laserRange, 5000.0f);
  MCockpit::handleCommand(cockpit.get(), 32, none, 0);  // the pod zooms in
  cockpit->update();
  EXPECT_EQ(laser(), std::pair(1, 1)) << "the zoomed pod shows the spot";

  // Another store's mode takes the overlay away: the laser page shows the laser off.
  selectStation(5);
  ASSERT_NE(cockpit->overlayIndex(), 2);
  // The record keeps its last published values, so an update is needed before the laser shows as
  // off.
  cockpit->update();
  EXPECT_EQ(record()._laserOn, 0);
}

TEST_F(CameraHandlerTest, TheSelectedStoreGivesItsSeekerClassOrItsSpeedLoss) {
  struct Case {
    std::int32_t kind;
    float own;
    int seekerClass;
    float speedLoss;
  };
  // One field of the record serves two purposes. For 570 and 600 it is a seeker class: 4.9 is cut
  // to 4, while 7 and 0 give no class. For 500, 560 and 650 it is a speed loss, where -2 becomes
  // 0. The value that does not apply reads 0.
  const Case cases[] = {
      {570, 3.0f, 3, 0.0f}, {600, 4.9f, 4, 0.0f}, {570, 7.0f, 0, 0.0f}, {570, 0.0f, 0, 0.0f},
      {500, 4.0f, 0, 4.0f}, {650, -2.0f, 0, 0.0f}, {560, 0.5f, 0, 0.5f},
  };
  for (const Case& c : cases) {
    StoresRecord r = storesRecord(c.kind, "STORE", 2);
    r.spare = c.own;
    select(r);
    EXPECT_EQ(cockpit->selectedSeekerClass(), c.seekerClass) << c.kind << " " << c.own;
    EXPECT_FLOAT_EQ(cockpit->selectedWeaponSpeedLoss(), c.speedLoss) << c.kind << " " << c.own;
  }
}

}  // namespace
