#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "autopilot/autopilot.h"
#include "cockpit/cockpit_display_data.h"
#include "cockpit/mcockpit.h"
#include "e2e/flight_fixture.h"
#include "entity/entity_directory.h"
#include "entity/entity_visuals.h"
#include "entity/status.h"
#include "entity/subpart_motion.h"
#include "flight/aircraft_motion.h"
#include "inputwriters/input_writers.h"
#include "kernel/motion_types.h"
#include "kernel/uplink.h"
#include "motion/parachute_motion.h"
#include "shell/flight_wnd.h"
#include "shell/shell_globals.h"
#include "sound/radio.h"
#include "sound/sim_sound_manager.h"
#include "view/camera_manager.h"
#include "world/player_weapon_stations.h"

namespace {

using e2e::FlightSample;

bool finite(const FlightSample& s) {
  const Vector3& p = s.pose.linVec;
  const Orientation& o = s.pose.angVec;
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(o.pitch.value()) &&
         std::isfinite(o.roll.value()) && std::isfinite(o.yaw.value()) && std::isfinite(s.speed);
}

float headingChange(float from, float to) {
  float d = to - from;
  while (d > 180.0f) d -= 360.0f;
  while (d < -180.0f) d += 360.0f;
  return d;
}

class FlightTest : public e2e::FlightWorldTest {};

// The running mission's convoy: its trucks and its tank.
std::vector<CEntity*> convoy() {
  return e2e::missionEntities([](const CEntity& e) {
    return e.objectType() == ObjectTypes::ArmedVehicle || e.objectType() == ObjectTypes::Vehicle;
  });
}

TEST_F(FlightTest, TakesOffClimbsTurnsAndFiresTheGun) {
  std::vector<FlightSample> samples;
  std::map<long, std::string> frames = {
      {620, "takeoff_roll"}, {1000, "cockpit_climb"}, {1350, "climb_chase"}, {1800, "turn_chase"}, {2300, "flyby"}, {2520, "paused"}};
  // Meanwhile the enemy two-ship flight flies its route round Birch in formation.
  std::int32_t flightLeg = 0;
  float flightSpread = 0.0f;
  // The tower at Alder clears the player to take off, on the radio and on the message line.
  std::vector<std::string> towerKeys;
  bool spoke = false, clearedOnLine = false;
  fly(inputwriters::demoTakeoffScript(), 2700, 1, [&](const FlightSample& s) {
    samples.push_back(s);
    if (towersManagerPtr) towerKeys = towersManagerPtr->saidKeys();
    if (simSoundManagerPtr && simSoundManagerPtr->speechPlayId() != 0) spoke = true;
    if (cockpitMessageListPtr)
      for (int i = 0; i < 4; ++i)
        if (cockpitMessageListPtr->line(i).find("CLEARED FOR TAKE-OFF") != std::string_view::npos) clearedOnLine = true;
    if (auto frame = frames.find(s.pass); frame != frames.end()) keepFrame(frame->second);
    const std::vector<CEntity*> flight = e2e::missionEntitiesNamed("Raven");
    if (flight.size() != 2 || !flight[0]->motion() || !flight[1]->motion()) return;
    auto* model = dynamic_cast<AircraftMotion*>(flight[0]->motion()->currentMotion());
    auto* pilot = model ? dynamic_cast<Autopilot*>(model->autopilot()) : nullptr;
    if (pilot) flightLeg = std::max(flightLeg, pilot->_wayPtSet.nextIndex());
    if (s.pass > 1000)
      flightSpread = std::max(flightSpread, distance(flight[0]->motion()->position(s.time),
                                                     flight[1]->motion()->position(s.time)));
    // Once the last checked frame is taken, the main camera looks past the leader at its
    // wingman: the frame shows the flight in formation.
    if (s.pass == 2600 && cameraSetPtr) cameraSetPtr->main().setTargetView(&s.time, flight[0], flight[1]);
    if (s.pass == 2650) keepFrame("formation");
  });
  EXPECT_NE(std::find(towerKeys.begin(), towerKeys.end(), "ACFT_CLEAR_TO_TAKEOFF"), towerKeys.end());
  EXPECT_TRUE(spoke) << "the speech channel played the phrase";
  EXPECT_TRUE(clearedOnLine);
  EXPECT_GE(flightLeg, 2) << "the leader passed its first waypoint";
  EXPECT_GT(flightSpread, 0.0f);
  EXPECT_LT(flightSpread, 2000.0f) << "the wingman kept formation";
  EXPECT_EQ(exitCode, 0);
  ASSERT_FALSE(samples.empty());
  const auto first = std::find_if(samples.begin(), samples.end(), [](const FlightSample& s) { return s.player; });
  ASSERT_NE(first, samples.end()) << "the mission bound no player aircraft";
  // Standing at Alder on the runway, facing its heading.
  EXPECT_EQ(first->onGround, 1.0f);
  EXPECT_NEAR(first->pose.linVec.x, 312984.0f, 5.0f);
  EXPECT_NEAR(first->pose.linVec.y, 500459.0f, 5.0f);
  EXPECT_NEAR(e2e::headingDegrees(first->pose), 90.0f, 1.0f);
  const float groundZ = first->pose.linVec.z;
  bool airborne = false;
  for (const FlightSample& s : samples) {
    ASSERT_TRUE(!s.player || finite(s)) << "pass " << s.pass;
    if (s.player && s.onGround == 0.0f && s.pose.linVec.z > groundZ + 20.0f) airborne = true;
    EXPECT_NE(s.status, LifeStatus::kKilled) << "pass " << s.pass;
  }
  EXPECT_TRUE(airborne);
  const FlightSample& last = samples.back();
  ASSERT_TRUE(last.player);
  EXPECT_GT(last.pose.linVec.z - groundZ, 500.0f);
  EXPECT_GT(last.speed, 150.0f);
  EXPECT_NEAR(headingChange(e2e::headingDegrees(first->pose), e2e::headingDegrees(last.pose)), 90.0f, 15.0f);
  EXPECT_GT(last.gunRounds, 0);

  // Heard on the capture sink: the engine's key rises from zero RPM to running, its pitch
  // with the RPM, and the afterburner switches it to the stage-2 key.
  std::map<std::uint32_t, int> engineKeys;
  float lowestRunning = 10.0f, highestRunning = 0.0f;
  int loudest = 0;
  for (const FlightSample& s : samples) {
    if (!s.player) continue;
    ++engineKeys[s.engineKey >> 24];
    if (s.engineKey >> 24 == 7 && s.engineFrequency > 0.0f) {
      lowestRunning = std::min(lowestRunning, s.engineFrequency);
      highestRunning = std::max(highestRunning, s.engineFrequency);
    }
    loudest = std::max(loudest, s.soundLevel);
  }
  EXPECT_GT(engineKeys[7], 0) << "the running engine";
  EXPECT_GT(engineKeys[9], 0) << "the afterburner";
  EXPECT_GT(highestRunning, lowestRunning + 0.05f) << "the pitch follows the RPM";
  EXPECT_GT(loudest, 1000) << "the flight is heard";
}

TEST_F(FlightTest, TheSameScriptAndSeedFlyTheSameFlight) {
  std::uint64_t hashes[2] = {};
  for (std::uint64_t& hash : hashes) {
    e2e::PoseHash poses;
    fly(inputwriters::demoTakeoffScript(), 1300, 5, [&](const FlightSample& s) {
      if (s.player) poses.add(s);
    });
    hash = poses.value;
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(FlightTest, MissionTwoLandsOnAldersRunwayAndStops) {
  std::vector<FlightSample> samples;
  long touchdown = -1;
  fly(inputwriters::demoLandingScript(), 9000, 1, [&](const FlightSample& s) {
    if (!s.player) return;
    if (touchdown < 0 && !samples.empty() && samples.back().onGround == 0.0f && s.onGround == 1.0f) {
      touchdown = s.pass;
      keepFrame("touchdown");
    }
    samples.push_back(s);
  }, 2);
  EXPECT_EQ(exitCode, 0);
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(samples.front().onGround, 0.0f) << "mission 2 starts in the air";
  EXPECT_GT(touchdown, 0) << "no touchdown";
  for (const FlightSample& s : samples) {
    ASSERT_TRUE(finite(s)) << "pass " << s.pass;
    ASSERT_NE(s.status, LifeStatus::kKilled) << "crashed at pass " << s.pass;
  }
  // Stopped on the runway: 3000 m long from 200 m behind Alder's reference point, 50 m wide.
  const FlightSample& last = samples.back();
  const float along = last.pose.linVec.x - 312984.0f, across = last.pose.linVec.y - 500459.0f;
  EXPECT_EQ(last.onGround, 1.0f);
  EXPECT_LT(last.speed, 0.5f);
  EXPECT_GT(along, -200.0f);
  EXPECT_LT(along, 2800.0f);
  EXPECT_LT(std::fabs(across), 25.0f);
}

// The weapon runs start in the air (mission 2, gear up): A twice takes the aircraft from
// the autopilot and the weapon steps select the weapon; at kPlaced the fighter is put
// 1600 m from its target and 250 m up, diving at it at 150 m/s, and fires at once. A
// pull-up follows.
constexpr long kPlaced = 20;
constexpr long kFire = 22;

std::string weaponRunScript(const std::string& weaponKeys) {
  return "# kovjets /G2: a diving weapon run out of the air start\n"
         "joystick Scripted Stick\n"
         "0 axis z 0\n"
         "1 key A down\n"
         "2 key A up\n"
         "3 key A down\n"
         "4 key A up\n" +
         weaponKeys +
         "100 axis y 16000\n"  // pull up out of the dive
         "250 axis y 0\n";
}

// The steps from the gun to the rocket pods ([ twice) or to the wing-tip missile (] once:
// from navigation the first step enters the missile's mode), then fire.
const std::string kRocketKeys = "6 key LBracket down\n8 key LBracket up\n10 key LBracket down\n12 key LBracket up\n" +
                                std::to_string(kFire) + " key Space down\n" + std::to_string(kFire + 50) +
                                " key Space up\n";
const std::string kMissileKeys = "6 key RBracket down\n8 key RBracket up\n" + std::to_string(kFire) +
                                 " key Space down\n" + std::to_string(kFire + 2) + " key Space up\n";

// Puts the player's fighter into the dive at the target, coming in from the side away from
// `behind` (where the nose line finds the target first).
AircraftMotion* playerFlightModel() {
  CEntity* player = playerAircraftPtr;
  return player && player->motion() ? dynamic_cast<AircraftMotion*>(player->motion()->currentMotion()) : nullptr;
}

void diveAt(CEntity* target, CEntity* behind, const FlightSample& s) {
  AircraftMotion* model = playerFlightModel();
  ASSERT_TRUE(target && target->motion() && behind && behind->motion() && model) << "no target or flight model";
  const Vector3 at = target->motion()->position(s.time);
  Vector3 away = at - behind->motion()->position(s.time);
  away.z = 0.0f;
  SixDegFreedom pose{at + away.normalized().scaled(1600.0f) + Vector3(0.0f, 0.0f, 250.0f), s.pose.angVec};
  const Vector3 dive = (at - pose.linVec).normalized();
  pose.angVec.lookAlong(Vector3(0.0f, 0.0f, 1.0f), dive);
  model->placeAircraft(s.time, pose, dive.scaled(150.0f));
}

// The convoy's tank, coming in from behind the convoy (away from its leading truck).
void diveAtConvoy(const FlightSample& s) {
  const std::vector<CEntity*> vehicles = convoy();
  ASSERT_FALSE(vehicles.empty());
  diveAt(EntityDirectory::findByName("Tank"), vehicles.front(), s);
}

TEST_F(FlightTest, RocketsFromADiveDestroyTheSamSite) {
  int stores = 0;
  long destroyed = -1;
  std::int32_t gearLamp = -1;
  float storesKg = -1.0f, leftKg = -1.0f;
  fly(weaponRunScript(kRocketKeys), 600, 1, [&](const FlightSample& s) {
    if (!s.player) return;
    // The flight model carries the stores' mass, less each rocket that leaves.
    if (const AircraftMotion* model = playerFlightModel()) {
      if (s.pass == kPlaced) storesKg = model->readState()._storesWeight;
      if (s.stores > 0) leftKg = model->readState()._storesWeight;
    }
    const std::vector<CEntity*> sams = e2e::missionEntitiesNamed("Sam1");
    const std::vector<CEntity*> aaas = e2e::missionEntitiesNamed("Aaa1");
    ASSERT_TRUE(!sams.empty() && !aaas.empty());
    if (s.pass == kPlaced) diveAt(sams.front(), aaas.front(), s);
    if (s.pass == kFire && cockpitDisplayDataPtr) gearLamp = cockpitDisplayDataPtr->_lights[9];
    stores = s.stores;
    MStatus* status = sams.front()->status();
    if (destroyed < 0 && status && status->status() == LifeStatus::kKilled) destroyed = s.pass;
    if (destroyed > 0 && s.pass == destroyed + 5) keepFrame("ground_target_explosion");
  }, 2);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(gearLamp, 0) << "the air start has the gear up";
  EXPECT_GT(stores, 0);
  EXPECT_GT(destroyed, 0) << "the SAM site was not destroyed";
  // Two pods of 19 rockets of 24 lb and two missiles of 500 lb.
  EXPECT_NEAR(storesKg, (38 * 24 + 2 * 500) * 0.45359f, 1.0f);
  EXPECT_NEAR(leftKg, storesKg - static_cast<float>(stores) * 24.0f * 0.45359f, 1.0f);
}

TEST_F(FlightTest, AMissileFromADiveHitsTheConvoyThroughTheStores) {
  // The scripted dive fires without putting the HUD cursor on a vehicle: the player flies
  // with simple missiles on, so the missile takes the sighted target.
  const e2e::PreferencesFile prefs(world() / "prefs.dat", [](CGameSettings& s) { s.simOption16 = 1; });
  int missiles = -1;
  bool hit = false;
  fly(weaponRunScript(kMissileKeys), 700, 1, [&](const FlightSample& s) {
    if (!s.player) return;
    if (s.pass == kPlaced) diveAtConvoy(s);
    // Looked up each pass: the mission's entities are gone once it ends.
    CEntity* player = playerAircraftPtr;
    const std::vector<CEntity*> vehicles = convoy();
    if (MCockpit* cockpit = player ? player->cockpit() : nullptr) {
      SmsSubsystem& sms = cockpit->sms();
      if (StoreStation* station = sms.stations().station(0)) missiles = station->rounds();
    }
    for (CEntity* v : vehicles)
      if (v->status() && v->status()->status() == LifeStatus::kKilled) hit = true;
  }, 2);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(missiles, 0) << "the left wing-tip missile was fired";
  EXPECT_TRUE(hit) << "no convoy vehicle was destroyed";
}

TEST_F(FlightTest, WithTheGearDownOnTheRunwayNoRocketLeaves) {
  // Mission 1 stands on the runway with the gear down: the rocket pods stay full.
  int stores = -1;
  fly("joystick Scripted Stick\n" + kRocketKeys, 200, 1, [&](const FlightSample& s) { stores = s.stores; });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(stores, 0);
}

TEST_F(FlightTest, ThreeEjectPressesInTheClimbBringThePilotDownUnderHisParachuteAndEndTheFlight) {
  EntityId aircraftId;
  EntityId parachuterId;
  float groundZ = 0.0f;
  float heightAtPress = -1.0f;
  Vector3 canopyAtStart;
  long ejected = -1, seatsThrown = -1, canopyMoving = -1, partsGone = -1, descending = -1, out = -1;
  float parachuteStartZ = 0.0f, parachuteLowestZ = 1.0e9f;
  SimTime ejectedAt = 0.0, outAt = 0.0;
  fly(inputwriters::demoEjectScript(), 2600, 1, [&](const FlightSample& s) {
    if (out < 0 && descending > 0 && !(renderWndPtr && renderWndPtr->exists())) {
      // The flight is over: its window closed.
      out = s.pass;
      outAt = s.time;
    }
    if (!s.player || out > 0) return;
    CEntity* aircraft = EntityDirectory::find(aircraftId);
    if (!aircraft) {
      aircraft = playerAircraftPtr;
      aircraftId = aircraft->id();
      groundZ = s.pose.linVec.z;
    }
    auto* thrower = dynamic_cast<SubpartThrowMotion*>(aircraft->subpartMotion());
    ASSERT_NE(thrower, nullptr);
    if (s.pass == 1500) {
      heightAtPress = s.pose.linVec.z - groundZ;
      canopyAtStart = thrower->partOffset(22);
    }
    if (ejected < 0 && aircraft->status()->controlMode() != PLAYER_CONTROLLED) {
      ejected = s.pass;
      ejectedAt = s.time;
    }
    if (seatsThrown < 0 && thrower->isEjected()) seatsThrown = s.pass;
    if (s.pass > 1500 && canopyMoving < 0 && !(thrower->partOffset(22) == canopyAtStart)) canopyMoving = s.pass;
    if (partsGone < 0 && thrower->partsShown() == 0) partsGone = s.pass;
    const auto parachuters =
        e2e::missionEntities([](const CEntity& e) { return e.objectType() == ObjectTypes::Parachute; });
    for (CEntity* parachuter : parachuters) {
      MMotion* motion = parachuter->motion();
      if (!motion || !dynamic_cast<CMParachuteMotion*>(motion->currentMotion())) continue;
      const float z = motion->position(s.time).z;
      if (descending < 0 && parachuter->visuals()->visible() && motion->currentMotionType() == MT_HOMING) {
        descending = s.pass;
        parachuterId = parachuter->id();
        parachuteStartZ = z;
      }
      if (parachuter->id() == parachuterId) parachuteLowestZ = std::min(parachuteLowestZ, z);
    }
    if (descending > 0 && s.pass == descending + 40) keepFrame("parachute");
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(heightAtPress, 300.0f) << "the presses come in the climb";
  // The third press ejects: the aircraft is let go, the crew leaves its seats and the canopy
  // parts fly off at once until they are clear some 1.7 s later.
  ASSERT_GE(ejected, 1550);
  EXPECT_LT(ejected, 1556);
  EXPECT_EQ(seatsThrown, ejected);
  EXPECT_LE(canopyMoving - ejected, 1);
  EXPECT_NEAR(partsGone - ejected, 83, 3);
  // The seat rises from two seconds on and, clear of the aircraft, becomes the reserve's
  // parachuter, which comes down under its canopy...
  ASSERT_GT(descending, 0) << "no parachuter came into play";
  EXPECT_NEAR(descending - ejected, 100 + 83, 4);
  EXPECT_GT(parachuteStartZ - parachuteLowestZ, 5.0f) << "it comes down";
  // ...and, the player's flight flying alone, the ejection leaves the player's side without
  // an aircraft: the debriefing's game-over notice ends the flight 5 s after the ejection.
  ASSERT_GT(out, descending) << "the flight did not end";
  EXPECT_NEAR(outAt - ejectedAt, 5.0, 0.2);
}

}  // namespace
