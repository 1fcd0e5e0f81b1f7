// The airfield's world: the autopilot's world with the demo world's main settings (its
// airbase towers among them) as the world root's KOV.ibx, the tower table read from them,
// cockpit commands that move the flight model's flaps, gear and speed brakes as the cockpit
// does, and a mission side with routes, formation leaders and the radio's reports.
#pragma once

#include <map>
#include <vector>

#include "autopilot/airbase_towers.h"
#include "autopilot/navigation_links.h"
#include "autopilot_fixture.h"
#include "navigation_fixture.h"
#include "flight/aircraft_services.h"
#include "platform/file_io.h"

namespace autopilot_test {

class AirfieldServices final : public AircraftServices {
 public:
  bool failureSet(const CEntity&, int) override { return false; }
  bool twinEngine(const CEntity&) override { return false; }
  void cockpitCommand(CEntity& aircraft, int code, std::int32_t state) override {
    commands.push_back({code, state});
    const std::int32_t type = code == 12 ? 6 : code == 14 ? 7 : code == 17 ? 8 : 0;
    auto it = motions.find(&aircraft);
    if (type == 0 || it == motions.end()) return;
    MotionInput in;
    in.type = type;
    in.time = currentSimTime();
    in.word1 = state;
    it->second->handleMotionInput(&in);
  }
  StoresSummary stores(CEntity&) override { return {}; }
  void setFuelGauge(CEntity&, float) override {}
  int afterburnerStage(const CEntity&) override { return 0; }
  bool nearestTower(const Vector3&, TowerPlaces&) override { return false; }
  float modelSize(const CEntity&) override { return 0.0f; }
  bool hostileToPlayer(const CEntity&) override { return false; }
  int controlMode(const CEntity&) override { return 3; }
  float damageFraction(const CEntity&) override { return 0.0f; }
  void flightEvent(CEntity&, FlightEvent event) override { events.push_back(event); }
  std::int32_t formationPointType(const CEntity&, std::int32_t) override { return 0; }
  int count(FlightEvent event) const {
    int n = 0;
    for (FlightEvent e : events) n += e == event ? 1 : 0;
    return n;
  }

  std::map<const CEntity*, AircraftMotion*> motions;
  std::vector<std::pair<int, std::int32_t>> commands;
  std::vector<FlightEvent> events;
};

class AirfieldWorld : public AutopilotWorld {
 public:
  static constexpr int kBirch = 1;
  void SetUp() override {
    AutopilotWorld::SetUp();
    // The demo world's settings name the same aircraft database folder.
    const auto settings = kov::platform::readFileText(KOV_CONTENT_DIR "/KOV.ibx");
    ASSERT_TRUE(settings.has_value());
    ASSERT_TRUE(kov::platform::writeFileBytes(folder / "KOV.ibx", *settings));
    releaseProfileTable();
    towers.load();
  }
  void TearDown() override {
    releaseProfileTable();
    AutopilotWorld::TearDown();
  }
  CEntity& entity() { return *aircraft->owner()->owner(); }
  // An aircraft standing on the ground (z 0: no terrain here) at a point and heading.
  AircraftMotion& standAt(const Vector3& at, float yaw, int type = 100) {
    // The flight model being replaced is gone: no command may reach it.
    cockpit.motions.clear();
    AircraftMotion& a = fly(type, Vector3(at.x, at.y, 0.0f), Orientation(0.0f, 0.0f, yaw), 0.0f);
    cockpit.motions[&entity()] = &a;
    return a;
  }
  AirbaseTowerLayout& birch() { return towers.tower(kBirch); }
  float runwayHeading(const AirbaseTowerLayout& tower) const {
    return static_cast<float>(tower.runwayHeading) * kDegrees;
  }

  AirbaseTowerTable towers;
  AirfieldServices cockpit;
  RecordingNavigation navigation;

 private:
  UpLink<AircraftServices>::Scope _servicesLink{&cockpit};
  UpLink<AutopilotNavigation>::Scope _navigationLink{&navigation};
  UpLink<AirbaseTowerDirectory>::Scope _towersLink{&towers};
};

}  // namespace autopilot_test
