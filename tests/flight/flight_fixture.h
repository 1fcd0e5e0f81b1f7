// A temporary folder of the test's own and a capture of the flight model's data-file
// reports.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flight/flight_data_report.h"
#include "kernel/settings.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace flight_test {

// Gives the flight tests a private folder and a controlled world, built up in layers of fixtures.
// The base fixture catches data-file reports, the next resets the player options, the next
// installs a manual clock, a scheduler and an entity, and the last adds one aircraft. Each SetUp
// calls its base first and each TearDown calls it last, so a layer can rely on what lies below it.
// The clock and the scheduler are reached through process-wide pointers and scopes, so only one
// such world can stand at a time. A test sets fields of the recorder, moves time with advance and
// then reads what was recorded.
class FlightDataFixture : public ::testing::Test {
 public:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps parallel runs of the same test apart; the suite and test names keep the
    // tests of one process apart.
    folder = std::filesystem::temp_directory_path() /
             ("kov_flight_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    setFlightDataReporter([this](std::string_view caption, std::string_view text) {
      reports.push_back(std::string(caption) + ": " + std::string(text));
    });
  }
  void TearDown() override {
    // The installed reporter holds this fixture's address, so it must be replaced before the
    // fixture dies or a later report would write into a dead vector.
    setFlightDataReporter({});
    std::error_code ec;
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::filesystem::remove_all(folder, ec);
  }
  // A failed write marks the test as failed but does not stop it; the path is returned either way.
  std::string write(const std::string& name, const std::string& text) {
    const auto path = folder / name;
    EXPECT_TRUE(kov::platform::writeFileBytes(path, text, kov::platform::MakeFolders::Yes));
    return path.string();
  }
  // Searches each report as the joined "caption: text", so a part may match the caption, the text
  // or the join between them.
  bool reported(const std::string& part) const {
    for (const auto& r : reports)
      if (r.find(part) != std::string::npos) return true;
    return false;
  }

  std::filesystem::path folder;
  std::vector<std::string> reports;
};

// The test's folder as the world root for as long as it lives, with a KOV.ibx that names
// the aircraft database folder.
class DatabaseRoot {
 public:
  // The old root is read in the initialiser list, before the body sets the new one; the destructor
  // puts it back.
  DatabaseRoot(const std::filesystem::path& folder, const std::string& databaseFolder)
      : _previous(kov::platform::PathService::instance().root()) {
    kov::platform::PathService::instance().setRoot(folder);
    EXPECT_TRUE(kov::platform::writeFileBytes(folder / "KOV.ibx", "[Path]\nAircraftDB_Path=" + databaseFolder + "\n",
                                              kov::platform::MakeFolders::Yes));
    // Released here and again in the destructor, so that a table held under one root is not
    // carried over to the next.
    releaseProfileTable();
  }
  ~DatabaseRoot() {
    releaseProfileTable();
    kov::platform::PathService::instance().setRoot(_previous);
  }
  // A copy would restore the root a second time, perhaps while the original still needs its own.
  DatabaseRoot(const DatabaseRoot&) = delete;
  DatabaseRoot& operator=(const DatabaseRoot&) = delete;

 private:
  std::filesystem::path _previous;
};

}  // namespace flight_test

// The flight model's world: a manual clock from 1 s with a running scheduler, a recorder
// of the flight model's calls upward and an aircraft entity whose motion unit owns the
// flight models made here.
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "entity/entity.h"
#include "flight/aircraft_motion.h"
#include "flight/aircraft_services.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "platform/time.h"

namespace flight_test {

// Compares the straight-line distance, not each component, and the tolerance itself still passes.
// A NaN component fails, because the comparison is then false.
inline ::testing::AssertionResult vectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f) {
  if (distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                                       << tolerance << " of (" << expected.x << ", " << expected.y << ", "
                                       << expected.z << ")";
}

// Answers come from public fields that a test may change at any time, and calls upward are stored
// in fields or appended in call order. The entity argument is ignored throughout, so one recorder
// serves one aircraft at a time.
class RecordingAircraftServices final : public AircraftServices {
 public:
  bool failureSet(const CEntity&, int failure) override { return failures.count(failure) != 0; }
  bool twinEngine(const CEntity&) override { return twin; }
  void cockpitCommand(CEntity&, int code, std::int32_t state) override { commands.push_back({code, state}); }
  StoresSummary stores(CEntity&) override { return storesSummary; }
  void setFuelGauge(CEntity&, float pounds) override { fuelGauge = pounds; }
  int afterburnerStage(const CEntity&) override { return stage; }
  // As the world does: the stage handed to the gauges is the one asked for next.
  void setEngineGauges(CEntity&, float fuelFlowLb, int afterburnerStage) override {
    gaugeFuelFlow = fuelFlowLb;
    stage = afterburnerStage;
  }
  bool nearestTower(const Vector3&, TowerPlaces& places) override {
    if (!hasTower) return false;
    // Written only when a tower exists; otherwise the caller's places stay as they were.
    places = tower;
    return true;
  }
  float modelSize(const CEntity&) override { return size; }
  bool hostileToPlayer(const CEntity&) override { return hostile; }
  int controlMode(const CEntity&) override { return mode; }
  float damageFraction(const CEntity&) override { return damage; }
  void flightEvent(CEntity&, FlightEvent event) override { events.push_back(event); }
  std::int32_t formationPointType(const CEntity&, std::int32_t index) override {
    formationQueries.push_back(index);
    return pointType;
  }
  int count(FlightEvent event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }

  std::set<int> failures;
  bool twin = false;
  std::vector<std::pair<int, std::int32_t>> commands;
  StoresSummary storesSummary;
  // Starts at -1, as the fuel flow does, so that a gauge set to 0 can be told from one not set
  // yet.
  float fuelGauge = -1.0f;
  int stage = 0;
  float gaugeFuelFlow = -1.0f;
  bool hasTower = false;
  TowerPlaces tower;
  float size = 0.0f;
  bool hostile = false;
  int mode = 3;
  float damage = 0.0f;
  std::vector<FlightEvent> events;
  std::int32_t pointType = 0;
  std::vector<std::int32_t> formationQueries;
};

// An autopilot flying a command since a time.
class FixedAutopilot final : public FlightAutopilot {
 public:
  FixedAutopilot(std::int32_t command, SimTime since) : _command(command), _since(since) {}
  std::int32_t currentCommand() const override { return _command; }
  SimTime commandStartTime() const override { return _since; }
  // Only counts the call: the command and its start time stay as given.
  void stop(const SimTime&) override { ++stops; }
  int isDogChasing(std::int32_t, std::int32_t) override { return 1; }
  int stops = 0;

 private:
  std::int32_t _command;
  SimTime _since;
};

// The player options at their defaults for every test, and after it.
class OptionsFixture : public FlightDataFixture {
 public:
  void SetUp() override {
    FlightDataFixture::SetUp();
    SimPreferences::instance().reset();
  }
  void TearDown() override {
    SimPreferences::instance().reset();
    FlightDataFixture::TearDown();
  }
};

class FlightWorld : public OptionsFixture {
 public:
  void SetUp() override {
    OptionsFixture::SetUp();
    // Installed before the real-time source starts, so that the source starts under the manual
    // clock.
    _scopedTime = std::make_unique<kov::platform::ScopedTimeSource>(_time);
    _realTime.start();
    realTimeSourcePtr = &_realTime;
    _unit = std::make_unique<SimUnit>();
    simUnitPtr = _unit.get();
    _unit->run();
    _entity = std::make_unique<CEntity>();
    _entity->setMotion(std::make_unique<MMotion>(_entity.get(), EK_AIRCRAFT));
  }
  void TearDown() override {
    // The entity goes first, while the scheduler and the clock are still in place for its motion
    // unit.
    _entity.reset();
    // Cleared before the unit is destroyed, so the global pointer does not dangle.
    simUnitPtr = nullptr;
    _unit.reset();
    realTimeSourcePtr = nullptr;
    _scopedTime.reset();
    OptionsFixture::TearDown();
  }
  // A flight model owned by the test whose owner is the entity's motion unit.
  std::unique_ptr<AircraftMotion> makeAircraft() {
    // The model keeps to the entity's motion unit, so it must be destroyed before TearDown
    // releases the entity.
    return std::make_unique<AircraftMotion>(EK_AIRCRAFT, _entity->motion());
  }
  // Moves the clock in one jump and then steps the scheduler once. Adding 0.5 rounds to the
  // nearest microsecond, so a product just below 400000 does not become 399999.
  void advance(double seconds) {
    _time.advanceMicroseconds(static_cast<std::uint64_t>(seconds * 1e6 + 0.5));
    _unit->step();
  }
  SimTime now() const { return currentSimTime(); }
  SimUnit& unit() { return *_unit; }

  RecordingAircraftServices services;

 private:
  // Declared after the services, so it is linked once they exist and unlinked before they are
  // destroyed.
  UpLink<AircraftServices>::Scope _servicesLink{&services};
  kov::platform::ManualTimeSource _time{1000000};
  std::unique_ptr<kov::platform::ScopedTimeSource> _scopedTime;
  RealTimeSource _realTime;
  std::unique_ptr<SimUnit> _unit;
  std::unique_ptr<CEntity> _entity;
};

// A world with one F-16 flight model, started where a test says.
class AircraftWorld : public FlightWorld {
 public:
  void SetUp() override {
    FlightWorld::SetUp();
    aircraft = makeAircraft();
    aircraft->selectAircraftType(100);
  }
  void TearDown() override {
    // The aircraft refers to the entity's motion unit, which the base TearDown destroys.
    aircraft.reset();
    FlightWorld::TearDown();
  }
  // The velocity does not follow the yaw: a start with another yaw still moves along +y at 150
  // unless a velocity is passed too.
  void startAt(float x, float y, float z, float yaw = 0.0f, Vector3 velocity = Vector3(0.0f, 150.0f, 0.0f)) {
    aircraft->startModelMotion(now(), SixDegFreedom{Vector3(x, y, z), Orientation(0.0f, 0.0f, yaw)}, velocity);
  }

  // An input to the aircraft at the present time.
  void input(std::int32_t type, float value1 = 0.0f, float value2 = 0.0f, std::int32_t word = 0) {
    MotionInput in;
    in.type = type;
    in.time = now();
    in.value1 = value1;
    in.value2 = value2;
    in.word1 = word;
    aircraft->handleMotionInput(&in);
  }

  std::unique_ptr<AircraftMotion> aircraft;
};

}  // namespace flight_test
