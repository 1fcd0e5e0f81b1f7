// A player cockpit in flight for the HUD, designation, navigation and publication tests: an
// aircraft whose pose, velocity and flight values the test sets, a scheduler on a manual
// clock, a pinhole terrain view (eye at the origin looking along +y), the sounds the cockpit
// plays and the waypoint calls the radio is asked for.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "autopilot/navigation_links.h"
#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "platform/time.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"

class FlyingAircraft final : public CockpitAircraft {
 public:
  bool playerControlled(const CEntity&) override { return player; }
  void motionInput(CEntity&, const MotionInput& input) override { inputs.push_back(input); }
  float motionParameter(CEntity&, int parameter, const SimTime&) override {
    auto it = values.find(parameter);
    return it == values.end() ? 0.0f : it->second;
  }
  void rackWeapons(CEntity&) override {}
  void ejectPressed(CEntity&, const SimTime&) override {}
  int viewMode(int camera) override { return camera == 0 ? mainMode : secondMode; }
  bool pose(CEntity&, const SimTime&, SixDegFreedom* out) override {
    *out = at;
    return true;
  }
  bool velocity(CEntity&, const SimTime&, Vector3* out) override {
    *out = speed;
    return true;
  }
  float terrainHeight(float, float) override { return ground; }
  bool entityPosition(CEntity& e, const SimTime&, Vector3* out) override {
    auto it = positions.find(&e);
    if (it == positions.end()) return false;
    *out = it->second;
    return true;
  }
  std::int32_t entityStatus(CEntity& e) override {
    auto it = statuses.find(&e);
    return it == statuses.end() ? 1 : it->second;
  }
  ScreenPoint panelCursor() override { return cursor; }
  std::int32_t modelNumber(const CEntity&) override { return model; }

  bool player = true;
  std::int32_t model = 100;  // a type with the Betty calls
  int mainMode = 1;
  int secondMode = 0;
  SixDegFreedom at;
  Vector3 speed;
  float ground = 0.0f;
  ScreenPoint cursor{320, 240};
  std::map<int, float> values;
  std::map<CEntity*, Vector3> positions;
  std::map<CEntity*, std::int32_t> statuses;
  std::vector<MotionInput> inputs;
};

class RecordingSounds final : public CockpitSoundOutput {
 public:
  std::uint32_t play(const SoundKey& key) override {
    played.push_back(key);
    return ++lastId;
  }
  void stop(std::uint32_t id) override { stopped.push_back(id); }
  int count(std::uint32_t category, std::uint32_t index) const {
    int n = 0;
    for (const SoundKey& k : played) n += k.category == category && k.index == index ? 1 : 0;
    return n;
  }
  std::vector<SoundKey> played;
  std::vector<std::uint32_t> stopped;
  std::uint32_t lastId = 0;
};

// The flight's route as the formations give it, and the radio's waypoint calls.
class RouteNavigation final : public AutopilotNavigation {
 public:
  std::int32_t routePointCount(const CEntity&) override { return static_cast<std::int32_t>(route.size()); }
  bool routePoint(const CEntity&, std::int32_t i, RoutePoint& p) override {
    if (i < 0 || i >= static_cast<std::int32_t>(route.size())) return false;
    p = route[static_cast<std::size_t>(i)];
    return true;
  }
  std::int32_t waypointIndex(const CEntity&) override { return brainIndex; }
  void setWaypointIndex(CEntity&, std::int32_t i) override { brainIndex = i; }
  void sayPassWaypoint(std::uint32_t, std::int32_t i) override { calls.push_back(i); }
  std::vector<RoutePoint> route;
  std::int32_t brainIndex = 0;
  std::vector<std::int32_t> calls;
};

// The eye at the origin looking along +y, 320 pixels per unit of x / y.
class PinholeEngine final : public NullTerrainEngine {
 public:
  int ProjectClamped(float x, float y, float z, int* sx, int* sy, float*) override {
    if (y > 0.0f) {
      *sx = 320 + static_cast<int>(x / y * 320.0f);
      *sy = 240 - static_cast<int>(z / y * 320.0f);
      return 1;
    }
    *sx = x < 0.0f ? 0 : 639;
    *sy = 240;
    return 0;
  }
  int Project(float x, float y, float z, int* sx, int* sy, float* depth) override {
    return y > 0.0f ? ProjectClamped(x, y, z, sx, sy, depth) : 0;
  }
  // No terrain stands in the way.
  int LineOfSight(float, float, float, float, float, float, float*, float*, float*) override { return 1; }
  int IsPointVisible(float, float, float, float*, float*, float*) override { return 1; }
};

class FlyingCockpitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    realTime = std::make_unique<RealTimeSource>();
    realTimeSourcePtr = realTime.get();
    realTime->start();
    sim = std::make_unique<SimUnit>();
    simUnitPtr = sim.get();
    sim->run();
    api.AddView();
    api.replaceEngine(std::make_unique<PinholeEngine>());
    setMotionTerrain(&api);
    saved = *cockpitDisplayDataPtr;
    *cockpitDisplayDataPtr = CockpitDisplayData{};
    cockpit = std::make_unique<MCockpit>(&owner);
    playerCockpitPtr = cockpit.get();
  }
  void TearDown() override {
    cockpit.reset();
    setMotionTerrain(nullptr);
    sim.reset();
    simUnitPtr = nullptr;
    realTimeSourcePtr = nullptr;
    *cockpitDisplayDataPtr = saved;
  }
  void advance(double seconds) {
    clock.advanceMicroseconds(static_cast<std::int64_t>(std::llround(seconds * 1e6)));
    sim->step();
  }
  // Level flight north at a height and speed (m, m/s).
  void fly(float x, float y, float z, float speed) {
    aircraft.at = SixDegFreedom{Vector3(x, y, z), Orientation(0.0f, 0.0f, 0.0f)};
    aircraft.speed = Vector3(0.0f, speed, 0.0f);
    aircraft.values[5] = speed;
    aircraft.values[6] = speed;
    aircraft.values[0] = 1.0f;
  }
  CockpitDisplayData& record() { return *cockpitDisplayDataPtr; }

  kov::platform::ManualTimeSource clock{1'000'000'000};
  kov::platform::ScopedTimeSource scopedClock{clock};
  std::unique_ptr<RealTimeSource> realTime;
  std::unique_ptr<SimUnit> sim;
  BrixAPI api;
  FlyingAircraft aircraft;
  UpLink<CockpitAircraft>::Scope aircraftScope{&aircraft};
  RecordingSounds sounds;
  UpLink<CockpitSoundOutput>::Scope soundScope{&sounds};
  RouteNavigation navigation;
  UpLink<AutopilotNavigation>::Scope navigationScope{&navigation};
  CEntity owner;
  std::unique_ptr<MCockpit> cockpit;
  CockpitDisplayData saved;
};
