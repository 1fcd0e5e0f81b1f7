/*
 * Drives the stores subsystem of a real cockpit and checks what comes out at its far ends:
 * launches recorded by a fake weapon system and motion inputs recorded by a fake aircraft. A test
 * arms stations, asks for a release, then moves a manual clock and steps the simulation so that
 * timed rounds follow. Both fakes are reached through uplinks that last as long as the fixture.
 * Some tests also change process-wide state, such as the preferences, the random source or the
 * multiplayer session, and that has to be put back before the next test runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "fake_store_weapons.h"
#include "kernel/force_feedback.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "net/multiplayer_session.h"
#include "platform/random.h"
#include "platform/time.h"

namespace {

// Records the flight-model inputs the stores send.
class StoresAircraft final : public CockpitAircraft {
 public:
  bool playerControlled(const CEntity&) override { return true; }
  void motionInput(CEntity&, const MotionInput& input) override { inputs.push_back(input); }
  // Parameter 0 is the one the decoy cases vary through p0: 5.0 in their fast cases, 0 in the slow
  // ones.
  float motionParameter(CEntity&, int parameter, const SimTime&) override { return parameter == 0 ? p0 : 0.0f; }
  void rackWeapons(CEntity&) override {}
  void ejectPressed(CEntity&, const SimTime&) override {}
  // The last value sent of an input type (-1 when none).
  float last(std::int32_t type) const {
    // The walk runs backwards so that the newest input of the type wins; an input whose value
    // really is -1 would look like none.
    for (auto it = inputs.rbegin(); it != inputs.rend(); ++it)
      if (it->type == type) return it->value1;
    return -1.0f;
  }
  std::vector<MotionInput> inputs;
  float p0 = 0.0f;
};

class SmsTest : public ::testing::Test {
 protected:
  // Both global pointers are set before the cockpit is built, and the real-time source is started
  // before the SimUnit exists. Keep this order when adding to the fixture.
  void SetUp() override {
    realTime = std::make_unique<RealTimeSource>();
    realTimeSourcePtr = realTime.get();
    realTime->start();
    sim = std::make_unique<SimUnit>();
    simUnitPtr = sim.get();
    sim->run();
    cockpit = std::make_unique<MCockpit>(&owner);
    weapons.player = &owner;
  }
  // The cockpit goes first, while the simulation unit and both global pointers are still in place.
  // The random source is cleared here too, because a test can leave early through an ASSERT, or
  // simply end, with its own scripted source still set.
  void TearDown() override {
    kov::platform::setRandomSource(nullptr);
    cockpit.reset();
    sim.reset();
    simUnitPtr = nullptr;
    realTimeSourcePtr = nullptr;
  }
  SmsSubsystem& sms() { return cockpit->sms(); }
  // The missiles flying at the aircraft, all from one launcher.
  void setIncoming(const std::vector<CEntity*>& missiles) {
    // Clearing first makes the given vector the complete list, so an empty vector just removes the
    // missiles.
    cockpit->contacts().clearAll();
    for (CEntity* m : missiles) cockpit->contacts().addMissile(&launcher, m);
  }
  // An ASSERT inside a helper returns from the helper only: after a refused station the failure is
  // recorded, but the calling test carries on.
  void arm(int index, std::int32_t kind, const char* name, std::int32_t rounds, float weightLb = 0.0f,
           float lateral = 0.0f) {
    ASSERT_TRUE(sms().armStation(storesRecord(kind, name, rounds, weightLb, lateral), index)) << index;
  }
  void advance(double seconds) {
    // The clock moves before the step, so the step sees the new time. One call makes one step,
    // however long the time.
    clock.advanceMicroseconds(static_cast<std::int64_t>(seconds * 1e6));
    sim->step();
  }

  // Members are destroyed in reverse order, so each scope here ends before the object it points
  // to.
  kov::platform::ManualTimeSource clock{1'000'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  std::unique_ptr<RealTimeSource> realTime;
  std::unique_ptr<SimUnit> sim;
  StoresAircraft aircraft;
  UpLink<CockpitAircraft>::Scope scope{&aircraft};
  FakeStoreWeapons weapons;
  UpLink<StoreWeapons>::Scope weaponsScope{&weapons};
  CEntity owner;
  CEntity launcher;
  std::unique_ptr<MCockpit> cockpit;
};

TEST_F(SmsTest, TheReleaseProgrammeIsClamped) {
  struct Case {
    std::int32_t quantity, spacing;
    std::int32_t storedQuantity, storedSpacing;
    float period;
  };
  // The quantity is held to 1..14 and the spacing to 10..200. The period is the spacing divided by
  // 1000, but not below 0.1 s: 150 gives 0.15 and 200 gives 0.2, while 10 gives 0.1 instead of
  // 0.01.
  for (const Case c : {Case{0, 5, 1, 10, 0.1f}, Case{20, 250, 14, 200, 0.2f}, Case{4, 150, 4, 150, 0.15f}}) {
    sms().setReleaseProgram(c.quantity, c.spacing);
    EXPECT_EQ(sms().rippleQuantity(), c.storedQuantity);
    EXPECT_EQ(sms().rippleSpacing(), c.storedSpacing);
    EXPECT_FLOAT_EQ(sms().ripplePeriod(), c.period);
    EXPECT_EQ(sms().state(), CockpitSubsystem::kChanged);
  }
}

// The offset of point i is (i - quantity / 2) * spacing, with the half rounded down. Four points
// at 50 start at -2 * 50 = -100 and end at +50, so an even ripple lies short of the aim point by
// half a step; three points run evenly from -50 to +50.
TEST_F(SmsTest, RipplePointsAreLaidAlongTheHeadingAroundTheAimPoint) {
  struct Case {
    std::int32_t quantity;
    std::vector<float> along;
  };
  const Vector3 aim(100.0f, 500.0f, 40.0f);
  weapons.terrain = 12.0f;
  for (const Case& c : {Case{4, {-100, -50, 0, 50}}, Case{3, {-50, 0, 50}}}) {
    LaunchRecord record;
    // The method is told how many bombs are left, not which one this is, so the count runs down
    // and i = quantity - left gives the index from 0.
    for (std::int32_t left = c.quantity; left > 0; --left) {
      sms().bombReleasePoint(&record, aim, left, c.quantity, 50, Vector3(0.0f, 1.0f, 0.0f));
      const std::size_t i = static_cast<std::size_t>(c.quantity - left);
      EXPECT_NEAR(record.pose.linVec.y, aim.y + c.along[i], 1e-3f) << c.quantity << " " << i;
      EXPECT_FLOAT_EQ(record.pose.linVec.x, aim.x);
      // The height comes from the terrain (12) and not from the aim point (40).
      EXPECT_FLOAT_EQ(record.pose.linVec.z, 12.0f) << "on the ground";
    }
  }
}

// Spacing 100 gives a period of 0.1 s. The three rockets leave from stations 1, 7 and 1, so 17 and
// 18 rounds remain.
TEST_F(SmsTest, APlayerRippleReleasesItsProgrammeFromBothPodsInTurn) {
  arm(1, 560, "Rocket", 19, 20.0f, 30.0f);
  arm(7, 560, "Rocket", 19, 20.0f, 30.0f);
  sms().applyLoadout();
  sms().setReleaseProgram(3, 100);
  ASSERT_EQ(sms().fire(nullptr, false), 1);
  EXPECT_TRUE(sms().releaseBusy());
  EXPECT_NE(sms().rippleEvent(), 0u);
  EXPECT_EQ(sms().fire(nullptr, false), 0) << "a ripple is under way";
  // The programme changes mid-ripple: the running ripple keeps its own.
  sms().setReleaseProgram(14, 10);
  // Six steps are twice what three rounds need. Had the running ripple picked up the new quantity
  // of 14, more than three launches would show here.
  for (int i = 0; i < 6; ++i) advance(0.1);
  ASSERT_EQ(weapons.launches.size(), 3u);
  EXPECT_FALSE(sms().releaseBusy());
  EXPECT_EQ(sms().rippleEvent(), 0u);
  EXPECT_EQ(sms().stations().station(1)->rounds() + sms().stations().station(7)->rounds(), 35);
  EXPECT_EQ(sms().stations().station(1)->rounds(), 17) << "the pods alternate";
  // The stores got lighter and each wing's load fell by its rockets.
  EXPECT_NEAR(aircraft.last(19), (38 - 3) * 20.0f * 0.45359f, 0.05f);
  // Input 19 carries the mass of the stores in kilograms: 35 rockets of 20 lb make about 317.5.
  // Inputs 17 and 16 carry the load of each side, rounds times the lateral value of 30: 510 for
  // station 1 and 540 for station 7.
  EXPECT_NEAR(aircraft.last(17), 17 * 30.0f, 0.05f);
  EXPECT_NEAR(aircraft.last(16), 18 * 30.0f, 0.05f);
}

// The first round leaves inside startGun() itself and later ones come from a timed event. The
// steps end at 0.25 s and 0.45 s, each past one more fifth of a second, so each adds one round to
// the first.
TEST_F(SmsTest, TheGunFiresEveryFifthOfASecondUntilStoppedAndAnAIBurstStopsItself) {
  arm(9, 565, "Gun", 100);
  ASSERT_EQ(sms().startGun(nullptr, false), 1);
  EXPECT_EQ(weapons.launches.size(), 1u);
  EXPECT_EQ(sms().startGun(nullptr, false), 0) << "already firing";
  advance(0.25);
  advance(0.2);
  EXPECT_EQ(weapons.launches.size(), 3u);
  sms().stopGun();
  advance(0.2);
  EXPECT_EQ(weapons.launches.size(), 3u);
  EXPECT_EQ(sms().stations().station(9)->rounds(), 97);

  // An AI burst of three: one round at once, two by the event, then the gun stops.
  weapons.launches.clear();
  CEntity target;
  // The target lies 1500 straight ahead at a height of 1000, which puts it in the round's hit
  // list.
  weapons.positions[&target] = Vector3(0.0f, 1500.0f, 1000.0f);
  ASSERT_EQ(sms().selectBrainWeapon(370, 3, 10), 1);
  ASSERT_EQ(sms().fireForBrain(&target), 1);
  // Two steps would finish the burst of three; the other two show that no fourth round follows.
  for (int i = 0; i < 4; ++i) advance(0.2);
  ASSERT_EQ(weapons.launches.size(), 3u);
  EXPECT_FALSE(sms().gunFiring());
  EXPECT_FALSE(sms().releaseBusy());
  ASSERT_EQ(weapons.launches[0].hits.size(), 1u);
  EXPECT_EQ(weapons.launches[0].hits[0], &target) << "a target inside the gun's reach";
  EXPECT_EQ(sms().fireForBrain(&target), 1) << "the AI can fire again";
}

// Looking for nearby entities is rationed: a round fired within 0.5 s of the last scan leaves with
// an empty hit list instead of the old candidates. The second burst comes 0.2 s after the first,
// so the scan count stays at 1.
TEST_F(SmsTest, PlayerRoundsCarryHitCandidatesOnlyWhenTheScanIsDue) {
  arm(9, 565, "Gun", 100);
  CEntity a, b;
  // The owner is put among the near entities on purpose, to prove that it is filtered out.
  weapons.near = {&owner, &a, &b};
  ASSERT_EQ(sms().fireGunBurst(nullptr, false), 1);
  advance(0.2);
  ASSERT_EQ(sms().fireGunBurst(nullptr, false), 1);
  ASSERT_EQ(weapons.launches.size(), 2u);
  EXPECT_EQ(weapons.launches[0].hits, (std::vector<CEntity*>{&a, &b})) << "the own aircraft is left out";
  EXPECT_TRUE(weapons.launches[1].hits.empty()) << "within 0.5 s of the scan";
  EXPECT_EQ(weapons.scans, 1);
}

TEST_F(SmsTest, RefusedRequestsLeaveNothingBusy) {
  // A refused AI gun start clears the gun and the request.
  ASSERT_EQ(sms().startGun(nullptr, true), 0);
  EXPECT_FALSE(sms().gunFiring());
  // A mine is never released; kinds the stores do not handle are refused and not kept busy.
  arm(2, 660, "Mine", 2);
  EXPECT_EQ(sms().releaseWeapon(660, nullptr, false), 0);
  arm(3, 700, "Pod", 1);
  // The pod can be selected like any other station; it is the release that turns its kind down,
  // and the busy flag must not stay set after that.
  ASSERT_EQ(sms().stations().selectStation(3), 1);
  EXPECT_EQ(sms().fire(nullptr, true), 0);
  EXPECT_FALSE(sms().releaseBusy());
  // Infrared and radar missiles of kinds 620 and 630 go as missiles.
  arm(4, 620, "Old IR", 1);
  ASSERT_EQ(sms().stations().selectStation(4), 1);
  EXPECT_EQ(sms().fire(nullptr, true), 1);
  EXPECT_EQ(weapons.launches.size(), 1u);
  EXPECT_FALSE(sms().releaseBusy());
  // Failed stores fire nothing.
  sms().setWeaponsFailed();
  EXPECT_EQ(sms().fire(nullptr, true), 0);
}

// Chaff is kind 540 and sits in slot 10, flares are kind 550 in slot 11. A release finds its
// dispenser by kind, so no station has to be selected first.
TEST_F(SmsTest, ChaffAndFlaresComeFromTheirDispensers) {
  EXPECT_EQ(sms().releaseWeapon(540, nullptr, false), 0) << "no dispenser";
  arm(10, 540, "Chaff", 1);
  arm(11, 550, "Flare", 2);
  EXPECT_EQ(sms().releaseWeapon(540, nullptr, false), 1);
  EXPECT_EQ(sms().releaseWeapon(550, nullptr, false), 1);
  EXPECT_EQ(sms().stations().station(10)->rounds(), 0);
  EXPECT_EQ(sms().stations().station(11)->rounds(), 1);
  EXPECT_EQ(sms().releaseWeapon(540, nullptr, false), 0) << "empty";
  ASSERT_EQ(weapons.launches.size(), 2u);
  // Each leaves from its own dispenser's point.
  EXPECT_FLOAT_EQ(weapons.launches[0].pose.linVec.x, -50.0f);
  EXPECT_FLOAT_EQ(weapons.launches[1].pose.linVec.x, -51.0f);
}

TEST_F(SmsTest, InfiniteAmmunitionIsClearedWithTheOptionAndChangesNoWeight) {
  arm(1, 560, "Rocket", 4, 20.0f, 30.0f);
  sms().applyLoadout();
  // Counted after applyLoadout(), whose own inputs must not be mistaken for a change caused by the
  // release.
  const std::size_t sent = aircraft.inputs.size();
  sms().setInfiniteAmmo(true);
  EXPECT_TRUE(sms().stations().station(1)->infinite());
  sms().stations().selectNext();
  EXPECT_EQ(sms().releaseWeapon(560, nullptr, true), 1);
  EXPECT_EQ(sms().stations().station(1)->rounds(), 4);
  EXPECT_EQ(aircraft.inputs.size(), sent) << "neither mass nor balance change";
  // Switching the option off must reach the stations too, since each one keeps its own infinite
  // flag.
  sms().setInfiniteAmmo(false);
  EXPECT_FALSE(sms().stations().station(1)->infinite()) << "the option does not outlast the flight";
}

TEST_F(SmsTest, ThePlayersOptionsHoldInSinglePlayerOnly) {
  arm(1, 560, "Rocket", 4);
  SimPreferences& prefs = SimPreferences::instance();
  // Word 6 is the infinite ammunition option and word 16 the simple missiles option. They take
  // effect in start(), so each change is followed by a new start.
  prefs.setWord(6, 1);
  prefs.setWord(16, 1);
  sms().start();
  EXPECT_TRUE(sms().infiniteAmmo());
  EXPECT_TRUE(sms().stations().station(1)->infinite());
  EXPECT_TRUE(sms().simpleMissiles());
  sms().stop();
  // A network session ignores both options.
  MultiplayerSession session;
  // The session is a local object, so the saved pointer has to go back before the test returns, or
  // the global would point to a dead object.
  MultiplayerSession* saved = multiplayerSessionPtr;
  multiplayerSessionPtr = &session;
  session._networked = 1;
  sms().start();
  EXPECT_FALSE(sms().infiniteAmmo());
  EXPECT_FALSE(sms().stations().station(1)->infinite());
  EXPECT_FALSE(sms().simpleMissiles());
  sms().stop();
  multiplayerSessionPtr = saved;
  // The preferences are one shared instance: without the reset the changed words would carry over
  // into later tests.
  prefs.reset();
  sms().start();
  EXPECT_FALSE(sms().infiniteAmmo()) << "by default: finite ammunition and simple missiles";
  EXPECT_TRUE(sms().simpleMissiles());
}

// Both passes launch a missile; only its target differs. With simple missiles it takes the sighted
// aircraft, without them it needs a solution from the head-up display and otherwise flies with a
// null target.
TEST_F(SmsTest, WithoutSimpleMissilesAPlayerMissileNeedsTheHudsSolution) {
  SimPreferences& prefs = SimPreferences::instance();
  weapons.sighted = &launcher;
  for (const bool simple : {true, false}) {
    prefs.setWord(16, simple ? 1 : 0);
    arm(0, 570, "IR", 1);
    sms().start();
    // The result is not checked, because selecting a station that is already current returns 0.
    // What counts is that station 0 is current afterwards.
    sms().stations().selectStation(0);
    ASSERT_EQ(sms().stations().current(), 0);
    const std::size_t before = weapons.launches.size();
    ASSERT_EQ(sms().fire(nullptr, false), 1);
    ASSERT_EQ(weapons.launches.size(), before + 1);
    // The gunsight mode gives no launch solution: the missile leaves unguided.
    EXPECT_EQ(weapons.launches.back().record.target, simple ? &launcher : nullptr) << simple;
    sms().stop();
  }
  prefs.reset();
}

// The link between radar and stores is tested from end to end: the mode is changed on the sensors,
// and the stores must answer by dropping the guidance of each missile in their list and emptying
// it.
TEST_F(SmsTest, ARadarModeChangeTakesTheGuidanceFromTheSemiActiveMissilesInFlight) {
  SimPreferences& prefs = SimPreferences::instance();
  prefs.setWord(16, 1);  // simple missiles: the sighted aircraft is the target
  weapons.sighted = &launcher;
  weapons.flyOnLaunch = true;
  arm(0, StoreKind::kRadarB, "AIM-7", 1);
  sms().start();
  sms().stations().selectStation(0);
  ASSERT_EQ(sms().fire(nullptr, false), 1);
  ASSERT_EQ(sms().guidedMissiles().size(), 1u);
  // Taken now, since the list is empty after the mode change.
  CEntity* missile = sms().guidedMissiles()[0];
  // The fixture does not create the sensors, so it is done here before the mode is stepped.
  cockpit->sensors().createSensors();
  cockpit->sensors().nextMode();
  EXPECT_EQ(weapons.dropped, (std::vector<CEntity*>{missile}));
  EXPECT_TRUE(sms().guidedMissiles().empty());
  sms().stop();
  prefs.reset();
}

// Tanks and bombs share kind 500 and differ here by name only: "LB Tank" goes with the first
// jettison, "Mk82" stays until jettisonBombs().
TEST_F(SmsTest, TheJettisonDropsTheTanksFirstThenTheBombsAndKeepsPodsAndMissiles) {
  arm(0, 600, "AIM-7", 1, 200.0f, 10.0f);
  arm(3, 500, "LB Tank", 1, 1000.0f, 0.0f);
  arm(4, 500, "LB Tank", 1, 1000.0f, 200.0f);
  arm(5, 500, "Mk82", 3, 500.0f, 20.0f);
  arm(6, 560, "Rocket", 19, 20.0f, 30.0f);
  sms().applyLoadout();
  EXPECT_TRUE(sms().hasFuelTanks());
  EXPECT_FALSE(sms().noStoresLeft());
  // Read before the jettison as the base for the differences below; last() would return the newer
  // values afterwards.
  const float sideA = aircraft.last(17), sideB = aircraft.last(16);
  EXPECT_EQ(sms().jettisonStores(), 1);
  EXPECT_EQ(sms().stations().station(3)->rounds(), 0);
  EXPECT_EQ(sms().stations().station(4)->rounds(), 0);
  EXPECT_EQ(sms().stations().station(5)->rounds(), 3) << "bombs stay on the first jettison";
  // This turns true with bombs, a rocket pod and a missile still aboard, so it must not be read as
  // an empty aircraft.
  EXPECT_TRUE(sms().noStoresLeft());
  // The centre tank's load of 200 leaves both sides lighter by 100.
  EXPECT_NEAR(aircraft.last(17), sideA - 100.0f, 0.05f);
  EXPECT_NEAR(aircraft.last(16), sideB - 100.0f, 0.05f);
  EXPECT_EQ(sms().jettisonStores(), 0) << "once";
  EXPECT_EQ(sms().jettisonBombs(), 1);
  EXPECT_EQ(sms().stations().station(5)->rounds(), 0);
  EXPECT_EQ(sms().stations().station(6)->rounds(), 19) << "rocket pods are never jettisoned";
  EXPECT_EQ(sms().stations().station(0)->rounds(), 1) << "nor missiles";
  EXPECT_TRUE(sms().bombsJettisoned());
  // The jettison holds against a reload: station 5 keeps 0 rounds instead of going back to its 3.
  sms().reloadStores();
  EXPECT_EQ(sms().stations().station(5)->rounds(), 0) << "no reload after a jettison";
}

TEST_F(SmsTest, TheStoresStateIsPublished) {
  arm(1, 560, "Rocket", 19);
  arm(9, 565, "Gun", 100);
  arm(11, 550, "Flare", 30);
  sms().stations().selectStation(9);
  EXPECT_EQ(sms().update(), 1);
  // A reference to the shared record, so the checks further down see what each later update()
  // wrote.
  const CockpitDisplayData& r = *cockpitDisplayDataPtr;
  EXPECT_EQ(r._currentWeaponModel, 565);
  EXPECT_STREQ(r._currentWeaponName.data(), "Gun");
  EXPECT_EQ(r._stations[1].count, 19);
  EXPECT_EQ(r._flareCount, 30);
  EXPECT_EQ(r._currentStationIndex, 9);

  // With a target: its range in nautical miles, the current weapon's envelope and the time
  // to impact of the weapon released last (none for a gun round).
  CEntity target;
  // A nautical mile counts as 1854 m here, so 3708 m ahead at the same height reads as 2.0.
  weapons.positions[&target] = Vector3(0.0f, 2.0f * 1854.0f, 1000.0f);
  cockpit->setSensorTarget(&target);
  // The fake now has 12.5 s to offer, yet the gun round must still publish 0; only the rocket
  // released later shows the value.
  weapons.impactTime = 12.5;
  ASSERT_EQ(sms().fireGunBurst(nullptr, false), 1);
  sms().update();
  EXPECT_EQ(r._weaponReady, 1);
  EXPECT_NEAR(r._targetRangeNm, 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(r._weaponEnvelope[0], 9000.0f);
  EXPECT_FLOAT_EQ(r._weaponEnvelope[2], 500.0f);
  EXPECT_EQ(r._weaponTimeToImpact, 0.0) << "a gun round";
  ASSERT_EQ(sms().stations().selectStation(1), 1);
  ASSERT_EQ(sms().releaseWeapon(560, nullptr, true), 1);
  sms().update();
  EXPECT_EQ(r._weaponTimeToImpact, 12.5);
  // The target is local to this test while the cockpit lives until TearDown(), so the cockpit must
  // let go of it here.
  cockpit->setSensorTarget(nullptr);
}

// Incoming missiles at their places round the aircraft (at the origin, 1000 m up, nose +y).
struct Threat {
  std::int32_t kind;
  Vector3 at;
};

// A draw is a raw number up to 32767 and decoys when its share of that range is below the chance:
// 6553 is 0.2 and passes 0.3, 16384 is 0.5 and fails 0.4. The chance depends on the sector, on
// speed and, for flares, on the afterburner. The first failed draw ends the walk, so later
// missiles are not tried.
TEST_F(SmsTest, ChaffAndFlaresDecoyMissilesBySectorAndStopAtTheFirstFailedDraw) {
  struct Case {
    const char* what;
    std::int32_t dispenser;
    std::vector<Threat> threats;
    std::vector<int> draws;
    float p0;
    bool afterburner;
    std::vector<bool> decoyed;
  };
  const Vector3 ahead(0.0f, 3000.0f, 1000.0f), abeam(3000.0f, 0.0f, 1000.0f), behind(0.0f, -3000.0f, 1000.0f);
  // The scripted draws are picked to expose a wrong path. Where no draw may be used the script
  // holds 32767, which would fail; where a decoy is impossible it holds 0, which would pass even a
  // small chance.
  const Case cases[] = {
      {"ahead, fast: 0.3 each; the first fails and ends the walk", 540, {{600, ahead}, {610, ahead}}, {32767}, 5.0f,
       false, {false, false}},
      {"ahead, fast: a draw of 0.2 decoys", 540, {{600, ahead}, {610, ahead}}, {6553, 32767}, 5.0f, false,
       {true, false}},
      {"abeam: every radar missile without a draw", 540, {{600, abeam}, {630, abeam}}, {32767}, 0.0f, false,
       {true, true}},
      {"chaff leaves infrared missiles alone", 540, {{570, abeam}}, {0}, 0.0f, false, {false}},
      {"behind, slow: 0.2", 540, {{600, behind}}, {6000}, 0.0f, false, {true}},
      {"flare ahead with the afterburner: never", 550, {{570, ahead}, {580, ahead}}, {0}, 0.0f, true,
       {false, false}},
      {"flare behind with the afterburner, fast: 0.3", 550, {{620, behind}}, {9000}, 5.0f, true, {true}},
      {"flare behind without it, slow: 0.4 fails at 0.5", 550, {{570, behind}}, {16384}, 0.0f, false, {false}},
  };
  for (const Case& c : cases) {
    // A new cockpit for each case leaves no stations, contacts or afterburner stage from the case
    // before.
    cockpit = std::make_unique<MCockpit>(&owner);
    weapons.decoyed.clear();
    arm(c.dispenser == 540 ? 10 : 11, c.dispenser, "Decoy", 5);
    // This vector owns the missiles; the contacts and the fake's maps hold plain pointers to them.
    std::vector<std::unique_ptr<CEntity>> missiles;
    std::vector<CEntity*> incoming;
    for (const Threat& t : c.threats) {
      missiles.push_back(std::make_unique<CEntity>());
      weapons.weapons[missiles.back().get()] = FakeStoreWeapons::Weapon{t.kind, "Missile", true};
      weapons.positions[missiles.back().get()] = t.at;
      incoming.push_back(missiles.back().get());
    }
    setIncoming(incoming);
    cockpit->engineGauges().setAfterburnerStage(c.afterburner ? 1 : 0);
    aircraft.p0 = c.p0;
    kov::platform::ScriptedRandom random(c.draws);
    kov::platform::setRandomSource(&random);
    ASSERT_EQ(sms().releaseWeapon(c.dispenser, nullptr, false), 1) << c.what;
    for (std::size_t i = 0; i < incoming.size(); ++i)
      EXPECT_EQ(weapons.decoyed.count(incoming[i]) != 0, c.decoyed[i]) << c.what << " " << i;
    // The scripted source and the missiles die at the end of this pass, so the random source and
    // the contacts are cleared first.
    kov::platform::setRandomSource(nullptr);
    setIncoming({});
  }
}

// Three missiles separate the conditions: only the radar missile that is not yet decoyed loses its
// guidance. The first pulse, without the pod, must do nothing, which the single entry in the
// dropped list confirms as well.
TEST_F(SmsTest, AnEcmPulseBreaksRadarGuidanceOnlyWithAnEcm) {
  CEntity radar, infrared, fooled;
  weapons.weapons[&radar] = FakeStoreWeapons::Weapon{600, "Missile", true};
  weapons.weapons[&infrared] = FakeStoreWeapons::Weapon{570, "Missile", true};
  weapons.weapons[&fooled] = FakeStoreWeapons::Weapon{610, "Missile", true};
  CEntity flare;
  weapons.decoyed[&fooled] = &flare;  // chasing a flare already: left alone
  setIncoming({&radar, &infrared, &fooled});
  kov::platform::ScriptedRandom random({0});
  kov::platform::setRandomSource(&random);
  weapons.ownerTypeCode = 120;
  sms().pulseEcm();
  EXPECT_FALSE(sms().ecmActive()) << "no ECM on this aircraft";
  arm(3, 700, "ECM POD", 1);
  sms().pulseEcm();
  EXPECT_TRUE(sms().ecmActive());
  EXPECT_EQ(weapons.dropped, (std::vector<CEntity*>{&radar}));
  // The missiles are local entities and must leave the contacts before they go out of scope.
  setIncoming({});
}

// Keeps starts and stops in separate lists, in order of arrival, so that a test can compare whole
// sequences.
class RecordingStick final : public ForceFeedback {
 public:
  void startForceEffect(ForceFeedbackEffect effect) override { started.push_back(effect); }
  bool stopForceEffect(ForceFeedbackEffect effect) override {
    stopped.push_back(effect);
    return true;
  }
  void createAllForceEffects() override {}
  void stopAllForceEffects() override {}
  std::vector<ForceFeedbackEffect> started, stopped;
};

TEST_F(SmsTest, ThePlayersStickFeelsMissilesRipplesAndTheEmptyGun) {
  RecordingStick stick;
  UpLink<ForceFeedback>::Scope stickScope{&stick};
  arm(0, 600, "AIM-7", 1);
  arm(1, 500, "Mk82", 4);
  arm(9, 565, "Gun", 1);
  ASSERT_EQ(sms().fire(nullptr, false), 1);
  ASSERT_EQ(sms().stations().selectStation(1), 1);
  ASSERT_EQ(sms().fire(nullptr, false), 1);
  // One step into the ripple. The whole list is compared, so a repeated or extra effect would fail
  // too.
  advance(0.1);
  EXPECT_EQ(stick.started, (std::vector<ForceFeedbackEffect>{ForceFeedbackEffect::kMissile, ForceFeedbackEffect::kBomb}))
      << "the bomb effect while the ripple goes on";
  // One round of the gun, then it is empty: its effect stops (the Vulcan for type 120, the
  // DEFA for 190).
  EXPECT_EQ(sms().fireGunBurst(nullptr, false), 1);
  EXPECT_EQ(sms().fireGunBurst(nullptr, false), 0);
  weapons.ownerTypeCode = 190;
  // Kind 565 is the gun and stops the effect belonging to the aircraft type; kind 560 is a rocket
  // pod and must add nothing to the list.
  sms().stopGunForce(565);
  sms().stopGunForce(560);
  EXPECT_EQ(stick.stopped, (std::vector<ForceFeedbackEffect>{ForceFeedbackEffect::kVulcan, ForceFeedbackEffect::kDefa}));
  // Another aircraft's stores leave the player's stick alone.
  weapons.player = nullptr;
  sms().stopGunForce(565);
  EXPECT_EQ(stick.stopped.size(), 2u);
}

}  // namespace

