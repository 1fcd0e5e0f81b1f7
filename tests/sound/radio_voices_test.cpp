// The flight controller and the towers on the real scheduler, with scripted aircraft.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../test_folder.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/time.h"
#include "sound/radio.h"
#include "sound/scripted_radio_world.h"
#include "soundwriters/radio_writers.h"

namespace {

// Metres in one nautical mile as these tests lay out distances: 20.3 miles is about 37,636 m.
constexpr float kMile = 1854.0f;

// Gives each test a running scheduler on a manual clock, the generated phrase tables, a fixed
// random draw and a scripted world that collects the spoken texts. A test changes the entities,
// advances time and reads the messages. The link to the world is the last member, so it is dropped
// before the world it points to is destroyed.
class RadioVoicesTest : public ::testing::Test {
 protected:
  RadioVoicesTest() : _scopedTime(_time) {
    _realTime.start();
    realTimeSourcePtr = &_realTime;
    _unit = std::make_unique<SimUnit>();
    simUnitPtr = _unit.get();
    _unit->run();
    clearPhraseTables();
    parsePhraseTemplates(soundwriters::phraseTemplatesText());
    parsePhraseParticles(soundwriters::phraseParticlesText(soundwriters::radioParticles()));
    kov::platform::setRandomSource(&_random);
  }
  ~RadioVoicesTest() override {
    kov::platform::setRandomSource(nullptr);
    flightControllerPtr = nullptr;
    towersManagerPtr = nullptr;
    clearPhraseTables();
    setMissionGameKind(0);
    simUnitPtr = nullptr;
    _unit.reset();
    realTimeSourcePtr = nullptr;
  }
  void advance(double seconds) {
    _time.advanceMicroseconds(static_cast<std::uint64_t>(seconds * 1e6 + 0.5));
    _unit->step();
  }
  // The player flying 3,000 m up at the origin, flight Alpha.
  RadioEntity& addPlayer() {
    world.player = 1;
    RadioEntity& p = world.add(1, 28, 1, {0.0f, 0.0f, 3000.0f});
    p.flightNumber = 1, p.callSign = "Alpha", p.isLeader = true, p.leaderKey = 1;
    return p;
  }
  // Runs the controller until its skipped ticks are over and its region stands.
  void startController(FlightController& controller) {
    flightControllerPtr = &controller;
    controller.start();
    // Five steps of one controller period make 60 s; anything said meanwhile is thrown away, so
    // that a test counts only its own calls.
    for (int i = 0; i < 5; ++i) advance(12.0);
    world.messages.clear();
  }

  kov::platform::ManualTimeSource _time{1000000};
  kov::platform::ScopedTimeSource _scopedTime;
  RealTimeSource _realTime;
  std::unique_ptr<SimUnit> _unit;
  kov::platform::ScriptedRandom _random{{0}};
  ScriptedRadioWorld world;
  UpLink<RadioWorld>::Scope scope{&world};
};

TEST(RadioWords, RangesAndBearings) {
  // A range takes the word at or below it, not the closest one: 23.9 becomes 20. Too near or too
  // far gives -1, for no word.
  EXPECT_EQ(radiowords::rangeWord(20.3f * kMile), 20);
  EXPECT_EQ(radiowords::rangeWord(23.9f * kMile), 20);
  EXPECT_EQ(radiowords::rangeWord(7.5f * kMile), 7);
  EXPECT_EQ(radiowords::rangeWord(37.0f * kMile), -1);
  EXPECT_EQ(radiowords::rangeWord(0.8f * kMile), -1);
  // Angles are cut down to tens as well, and 0 is given as 360: 4 becomes 360, while 359.9 becomes
  // 350.
  EXPECT_EQ(radiowords::roundToTens(4.0f), 360);
  EXPECT_EQ(radiowords::roundToTens(95.0f), 90);
  EXPECT_EQ(radiowords::roundToTens(359.9f), 350);
  EXPECT_NEAR(radiowords::bearingTo({0, 0, 0}, {0, 100, 0}), 0.0f, 0.01f);
  // Bearings here grow from positive y towards negative x.
  EXPECT_NEAR(radiowords::bearingTo({0, 0, 0}, {-100, 0, 0}), 90.0f, 0.2f);
  EXPECT_NEAR(radiowords::bearingTo({0, 0, 0}, {0, 0, 0}), 90.0f, 0.2f) << "no direction: a unit vector of zeros";
}

TEST_F(RadioVoicesTest, TheControllerCallsEnemyFlightsAroundThePlayer) {
  addPlayer();
  FlightController controller;
  startController(controller);
  // An enemy flight 20.3 nm away at bearing 4 degrees (west of north), and its wingman.
  const float r = 20.3f * kMile;
  const float a = 4.0f * 3.14159265f / 180.0f;
  // In the call, bearing 4 is cut to 0 and said as 360, 20.3 miles becomes 20 and yaw 95 becomes
  // heading 090.
  RadioEntity& bandit = world.add(10, 28, 2, {-r * std::sin(a), r * std::cos(a), 3000.0f});
  bandit.flightNumber = 7, bandit.callSign = "Enemy", bandit.yaw = 95.0f * 3.14159265f / 180.0f;
  RadioEntity& second = world.add(11, 28, 2, {-r * std::sin(a) + 50.0f, r * std::cos(a), 3000.0f});
  second.flightNumber = 7, second.callSign = "Enemy";
  world.add(12, 28, 2, {0.0f, 37.0f * kMile, 3000.0f}).flightNumber = 3;  // too far
  world.add(13, 28, 2, {0.0f, 0.8f * kMile, 3000.0f}).flightNumber = 4;   // too near
  world.add(14, 28, 2, {0.0f, -15.0f * kMile, 150.0f}).flightNumber = 5;  // below 175 m
  world.add(15, 28, 1, {0.0f, -12.0f * kMile, 3000.0f});                  // a friend
  advance(12.0);
  ASSERT_EQ(world.messages.size(), 1u) << "one call per enemy flight";
  EXPECT_EQ(world.messages[0], "Alpha, hostile bearing 360, 20 miles, heading 090, cleared to engage");

  // Called again after 60 s, or at once when the offset changes by more than 5 nm.
  world.messages.clear();
  // Four steps are 48 s after the last call, still silent; the fifth makes it 60 s.
  for (int i = 0; i < 4; ++i) advance(12.0);
  EXPECT_TRUE(world.messages.empty());
  advance(12.0);
  ASSERT_EQ(world.messages.size(), 1u);
  EXPECT_EQ(world.messages[0], "Alpha, hostile bearing 360, 20 miles, heading 090, cleared to engage");
  world.messages.clear();
  // Moving 6 miles passes the 5-mile limit, so one step is enough. The distance falls to about
  // 14.3 miles, for which the word is 10.
  bandit.position.y -= 6.0f * kMile;
  advance(12.0);
  ASSERT_EQ(world.messages.size(), 1u);
  EXPECT_EQ(world.messages[0], "Alpha, hostile bearing 360, 10 miles, heading 090, cleared to engage")
      << "10 miles: the long form";
  world.messages.clear();
  bandit.position.y -= 6.0f * kMile;
  advance(12.0);
  ASSERT_EQ(world.messages.size(), 1u);
  // At about 8.4 miles the call takes the short form, without the player's name or the heading.
  // The bearing has grown to about 9.7 degrees, which is still cut to 0 and said as 360.
  EXPECT_EQ(world.messages[0], "Bearing 360, 8 miles, cleared to engage");

  // A player lower than 50 m above the terrain hears nothing.
  world.messages.clear();
  world.entities[1].position.z = 40.0f;
  bandit.position.y -= 6.0f * kMile;
  // By the rules above, the wait of 72 s and the move of 6 miles would each be enough for a
  // repeat, so the silence comes from the player's height.
  for (int i = 0; i < 6; ++i) advance(12.0);
  EXPECT_TRUE(world.messages.empty());
}

TEST_F(RadioVoicesTest, GroundKillsWithinThreeSecondsBecomeMultitargetThenSilence) {
  addPlayer();
  FlightController controller;
  flightControllerPtr = &controller;
  const int types[] = {250, 260, 350, 400, 420};
  for (int i = 0; i < 5; ++i) world.add(static_cast<std::uint32_t>(20 + i), 6, 2, {0, 0, 0}).typeCode = types[i];
  // All five reports come at the same clock time. Two kills are named, one call speaks of multiple
  // targets and the other two reports add nothing, hence three messages.
  for (int i = 0; i < 5; ++i) controller.sayShotReport(static_cast<std::uint32_t>(20 + i), 1);
  ASSERT_EQ(world.messages.size(), 3u);
  EXPECT_EQ(world.messages[0], "Alpha leader destroyed tank");
  EXPECT_EQ(world.messages[1], "Alpha leader destroyed truck");
  EXPECT_EQ(world.messages[2], "Alpha leader destroyed multiple targets");
  // An identical report within the interval is not repeated; after it, it is.
  advance(4.0);
  world.messages.clear();
  controller.sayShotReport(20, 1);
  controller.sayShotReport(20, 1);
  EXPECT_EQ(world.messages.size(), 1u);
  // A report whose victim has gone ends without a word.
  world.messages.clear();
  // The arguments run the other way round from sayShotReport: the shooter comes first and the
  // victim second, here key 99, which is not in the world.
  FlightControllerReport late(1, 99);
  late.execute();
  EXPECT_TRUE(world.messages.empty());
}

TEST_F(RadioVoicesTest, AFreeForAllSilencesTheControllerButNotLandings) {
  addPlayer();
  setMissionGameKind(777);
  FlightController controller;
  controller.start();
  EXPECT_EQ(controller.timerId(), 0u);
  // The calls go straight to the controller, since it has no timer. Waypoint and crash reports
  // stay silent, while landing and take-off get through.
  controller.sayPassWaypoint(1, 2);
  controller.sayCrashed(1);
  controller.sayLanded(1);
  controller.sayLanded(1);  // the same role again: once
  controller.sayAirborne(1);
  EXPECT_EQ(world.messages, (std::vector<std::string>{"Alpha leader has landed", "Alpha leader is airborne"}));
}

// The towers far away, but Alder laid out by hand: runway heading 320 from the line-up
// point at the origin, the tower 500 m east and one parking spot at 600 m east.
class TowerTest : public RadioVoicesTest {
 protected:
  // The other towers stand more than a thousand kilometres away, so only Alder, at index 2, can be
  // near the player. The player starts on its parking spot, with yaw -40 degrees, the same
  // direction as runway heading 320.
  TowerTest() {
    std::array<AirbaseTower, TowersManager::kTowers> records;
    for (int i = 0; i < TowersManager::kTowers; ++i) {
      AirbaseTower& t = records[static_cast<std::size_t>(i)];
      t.position = t.lineup = {1.0e6f + 1.0e5f * static_cast<float>(i), 1.0e6f, 0.0f};
    }
    AirbaseTower& alder = records[2];
    alder.name = "Alder";
    alder.position = {500.0f, 0.0f, 0.0f};
    alder.lineup = {0.0f, 0.0f, 0.0f};
    alder.runwayHeading = 320;
    alder.parkingCount = 1;
    alder.parking[0] = {600.0f, 0.0f, 0.0f};
    towers.replaceTowers(records);
    towersManagerPtr = &towers;
    RadioEntity& p = addPlayer();
    p.position = {600.0f, 0.0f, 0.0f};
    p.onGround = true;
    p.yaw = -40.0f * kDegree;
  }
  RadioEntity& player() { return world.entities[1]; }
  // The keys said since the last look, without the pilot's acknowledgements.
  std::vector<std::string> said() {
    // Reading moves the mark on, so a second look without new calls is empty, and a call whose
    // result is ignored throws away what was said so far.
    std::vector<std::string> out;
    for (std::size_t i = _seen; i < towers.saidKeys().size(); ++i)
      if (towers.saidKeys()[i] != "ACFT_ROGER") out.push_back(towers.saidKeys()[i]);
    _seen = towers.saidKeys().size();
    return out;
  }
  // A point along the runway's axis (heading 320) and across it.
  static Vector3 onAxis(float along, float across, float z) {
    // The unit vector along the runway is (sin h, cos h), and the one across it is (cos h, -sin
    // h). For example, 7500 m short of the line-up point gives x of about 4821 and y of about
    // -5745.
    const float h = 320.0f * kDegree;
    return {along * std::sin(h) + across * std::cos(h), along * std::cos(h) - across * std::sin(h), z};
  }
  static constexpr float kDegree = 3.14159265f / 180.0f;
  TowersManager towers;
  std::size_t _seen = 0;
};

TEST_F(TowerTest, AFlightFromParkingToParking) {
  towers.setWind(15);
  towers.start();
  advance(1.0);
  advance(1.0);
  EXPECT_EQ(said(), (std::vector<std::string>{"ACFT_TAXI_TO_RUNWAY"}));
  EXPECT_EQ(world.messages.back(), "Alpha, good morning, taxi to runway 32");
  for (int i = 0; i < 10; ++i) advance(1.0);
  EXPECT_TRUE(said().empty()) << "the greeting is said once";
  // With the ten steps before, about 35 s have passed since the greeting: long enough for one
  // repeat, too short for a second.
  for (int i = 0; i < 25; ++i) advance(1.0);
  EXPECT_EQ(said(), (std::vector<std::string>{"ACFT_TAXI_TO_RUNWAY"})) << "30 s standing still: again";

  player().speed = 5.0f;
  player().position = onAxis(0.0f, 300.0f, 0.0f);
  advance(1.0);
  EXPECT_EQ(said(), (std::vector<std::string>{"ACFT_CLEAR_TO_LINEUP"}));
  EXPECT_EQ(world.messages.back(), "Alpha, line up runway 32, wind 15 knots");
  // On the runway's axis, 50 m past the line-up point, the player gets the take-off clearance; 300
  // m to the side brought only the line-up call.
  player().position = onAxis(50.0f, 0.0f, 0.0f);
  advance(1.0);
  advance(1.0);
  EXPECT_EQ(said(), (std::vector<std::string>{"ACFT_CLEAR_TO_TAKEOFF"}));

  player().onGround = false;
  player().position = onAxis(9000.0f, 0.0f, 1500.0f);
  advance(1.0);
  advance(4.0);
  EXPECT_EQ(towers.state(), 2);
  // The player's call opens the approach: it moves state 2 to 3, and the landing calls below
  // follow from there.
  towers.handlePlayerCall();
  EXPECT_EQ(said(), (std::vector<std::string>{"ACFT_PROCEED_TO_RUNWAY"}));
  EXPECT_EQ(towers.state(), 3);

  // On approach with the gear up: one warning, then the landing clearance with the gear down.
  player().position = onAxis(-7500.0f, 0.0f, 300.0f);
  player().gearDown = false;
  // Three ticks with the gear up give a single warning, and the landing clearance is held back
  // until the gear is down.
  for (int i = 0; i < 3; ++i) advance(1.0);
  EXPECT_EQ(said(), (std::vector<std::string>{"ACFT_GEARS_NOT_OPEN"}));
  player().gearDown = true;
  advance(1.0);
  advance(1.0);
  EXPECT_EQ(said(), (std::vector<std::string>{"ACFT_CLEAR_TO_LAND"}));
  player().onGround = true;
  player().speed = 10.0f;
  player().position = onAxis(500.0f, 0.0f, 0.0f);
  advance(1.0);
  EXPECT_EQ(said(), (std::vector<std::string>{"ACFT_TAXI_TO_PARK"}));
  EXPECT_EQ(towers.state(), 1);
  player().position = {600.0f, 0.0f, 0.0f};
  player().speed = 0.0f;
  advance(1.0);
  EXPECT_TRUE(said().empty()) << "parked after the taxi instruction: no greeting";
}

TEST_F(TowerTest, AnAircraftOnTheRunwayMeansGoAround) {
  towers.setWind(0);
  towers.start();
  player().onGround = false;
  player().position = onAxis(-7500.0f, 0.0f, 300.0f);
  advance(1.0);
  advance(1.0);
  towers.handlePlayerCall();
  said();
  RadioEntity& parked = world.add(40, 28, 1, onAxis(100.0f, 0.0f, 0.0f));
  parked.speed = 0.0f;
  advance(1.0);
  EXPECT_EQ(said(), (std::vector<std::string>{"ACFT_GO_AROUND_RUNWAY"}));
  // Only the keys change, not the aircraft's place, and the next tick already clears the landing:
  // the go-around has not ended the approach.
  parked.leaderKey = 40;
  player().wingmanKey = 40;  // the player's own wingman does not block the runway
  advance(1.0);
  EXPECT_EQ(said(), (std::vector<std::string>{"ACFT_CLEAR_TO_LAND_NW"}));
  EXPECT_EQ(world.messages.back(), "Alpha, cleared to land runway 32, wind calm");
}

TEST_F(TowerTest, FarFromEveryTowerACallIsOnlyAClick) {
  towers.start();
  // About 30 km from Alder and much farther from the other towers. The click is noted in saidKeys
  // but sends no text, and the timer runs at 4 s.
  player().position = {-30000.0f, 0.0f, 2000.0f};
  player().onGround = false;
  advance(1.0);
  EXPECT_EQ(towers.currentTower(), -1);
  world.messages.clear();
  towers.handlePlayerCall();
  EXPECT_EQ(towers.saidKeys().back(), "KCH2.WAV");
  EXPECT_TRUE(world.messages.empty());
  EXPECT_FLOAT_EQ(towers.timerPeriod(), 4.0f);
}

TEST_F(TowerTest, ParkingSpotsAndWind) {
  AirbaseTower& alder = towers.tower(2);
  // The spot lies at y 0, so these are distances of 999 m and 1000 m: the limit itself is already
  // too far.
  EXPECT_EQ(alder.findNearestPoint(600.0f, 999.0f, 0.0f), 0);
  EXPECT_EQ(alder.findNearestPoint(600.0f, 1000.0f, 0.0f), -1);
  EXPECT_EQ(alder.findFreeSlot(), 0);
  alder.occupySlot(0);
  alder.occupySlot(5);  // beyond the spots: ignored
  EXPECT_EQ(alder.findFreeSlot(), -1) << "none free is -1, not spot 0";
  towers.stop();
  EXPECT_EQ(alder.findFreeSlot(), 0);
  EXPECT_EQ(towers.tower(0).findFreeSlot(), -1) << "a tower without spots";
  kov::platform::ScriptedRandom draw{{2}};
  kov::platform::setRandomSource(&draw);
  towers.setWind(12);
  for (int i = 0; i < TowersManager::kTowers; ++i) EXPECT_EQ(towers.tower(i).wind, 15);
  // The local source must be taken out before the test returns, because it ends with this
  // function.
  kov::platform::setRandomSource(&_random);
}

TEST_F(TowerTest, FriendlyFireIsWarnedOnceInTenSeconds) {
  // The warning count belongs to the whole program, so what an earlier test left is cleared first.
  FriendlyTargetWarning::reset();
  world.add(50, 28, 1, {100.0f, 0.0f, 0.0f});
  world.add(51, 28, 2, {100.0f, 0.0f, 0.0f});
  world.add(52, 17, 1, {100.0f, 0.0f, 0.0f});  // a type that never speaks
  // The shooter comes first and the target second.
  FriendlyTargetWarning::check(1, 51);
  FriendlyTargetWarning::check(1, 52);
  FriendlyTargetWarning::check(50, 1);  // not the player's shot
  EXPECT_EQ(FriendlyTargetWarning::warnings(), 0);
  FriendlyTargetWarning::check(1, 50);
  FriendlyTargetWarning::check(1, 50);
  EXPECT_EQ(FriendlyTargetWarning::warnings(), 1);
  advance(11.0);
  FriendlyTargetWarning::check(1, 50);
  EXPECT_EQ(FriendlyTargetWarning::warnings(), 2);
}

}  // namespace

namespace {

// The airbase sections: a count above ten reads the first ten, headings turn into radians
// within (-pi, pi], a tower without a section keeps the defaults.
TEST(AirbaseSections, CountsAboveTenReadTheFirstTen) {
  TestFolder folder{"kov-airbases"};
  const std::filesystem::path savedRoot = kov::platform::PathService::instance().root();
  kov::platform::PathService::instance().setRoot(folder.path());
  // The point keys count from 0, so the twelve entries run from 0 to 1100 and the tenth, at index
  // 9, is 900. Heading 270 lies past pi and loses a full turn: 270 - 360 = -90 degrees, or -pi/2.
  std::string text = "[Birch]\nRunwayNumber=320\nHangarsNum=12\nTaxiWayPtsTo=2\nToTaxiPtHdg1=270\n";
  for (int i = 0; i < 12; ++i) text += "HangarPtX" + std::to_string(i) + "=" + std::to_string(100 * i) + "\n";
  std::ofstream(folder / "KOV.ibx") << text << soundwriters::airbaseSectionsText();
  releaseProfileTable();
  {
    // The constructor reads the sections, so the root must be set and the file written before it.
    TowersManager towers;
    const AirbaseTower& birch = towers.tower(1);
    EXPECT_EQ(birch.parkingCount, AirbaseTower::kMaxPoints);
    EXPECT_FLOAT_EQ(birch.parking[9].x, 900.0f);
    EXPECT_EQ(birch.runwayHeading, 320);
    EXPECT_NEAR(birch.taxiTo[1].heading, -3.14159265f / 2.0f, 1e-5f);
    const AirbaseTower& alder = towers.tower(2);
    EXPECT_EQ(alder.parkingCount, 4) << "the demo sections";
    EXPECT_FLOAT_EQ(alder.lineup.x, 312984.0f);
    const AirbaseTower& juniper = towers.tower(9);
    EXPECT_EQ(juniper.name, "Juniper");
    EXPECT_FLOAT_EQ(juniper.position.x, 302020.0f);
    EXPECT_FLOAT_EQ(juniper.towerHeight, 591.0f);
    EXPECT_EQ(towers.getNearestTower(312984.0f, 500459.0f, 59.0f), &alder);
  }
  releaseProfileTable();
  kov::platform::PathService::instance().setRoot(savedRoot);
}

}  // namespace
