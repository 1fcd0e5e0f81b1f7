// A player cockpit in flight for the HUD, designation, navigation and publication tests: an
// aircraft whose pose, velocity and flight values the test sets, a scheduler on a manual
// clock, a pinhole terrain view (eye at the origin looking along +y), the sounds the cockpit
// plays and the waypoint calls the radio is asked for.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "autopilot/navigation_links.h"
#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "kernel/kernel_fixture.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"

class FlyingAircraft final : public CockpitAircraft, public CockpitScreen {
 public:
  bool pointInView(std::int32_t x, std::int32_t y) override { return x >= 0 && x < 640 && y >= 0 && y < 480; }
  bool pointInOutsideView(std::int32_t, std::int32_t) override { return false; }
  ScreenPoint referencePoint() override { return ScreenPoint{320, 240}; }
  ScreenPoint cursor() override { return panelCursor; }
  bool aimPoint(Vector3* out) override {
    if (!hasAimPoint) return false;
    *out = aim;
    return true;
  }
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
  std::int32_t modelNumber(const CEntity&) override { return model; }
  std::uint32_t entityKey(const CEntity& e) override {
    auto it = keys.find(&e);
    return it == keys.end() ? 0 : it->second;
  }
  bool weaponCameraAngles(const SimTime&, const SixDegFreedom& eye, float* azimuth, float* elevation,
                          float* zoom) override {
    cameraEye = eye;
    *azimuth = cameraAngles[0];
    *elevation = cameraAngles[1];
    *zoom = cameraZoom;
    return true;
  }
  std::int32_t weaponGuidanceState(CEntity&) override { return guidance; }
  void steerWeapon(CEntity&, const Vector3& point, const SimTime&) override { steered.push_back(point); }

  bool player = true;
  std::int32_t model = 100;  // a type with the Betty calls
  int mainMode = 1;
  int secondMode = 0;
  SixDegFreedom at;
  Vector3 speed;
  float ground = 0.0f;
  ScreenPoint panelCursor{320, 240};
  bool hasAimPoint = false;
  Vector3 aim;
  std::map<int, float> values;
  std::map<CEntity*, Vector3> positions;
  std::map<CEntity*, std::int32_t> statuses;
  std::map<const CEntity*, std::uint32_t> keys;
  std::vector<MotionInput> inputs;
  // The weapon camera: its angles and zoom, the eye it was asked from, a flying guided
  // weapon's own state and the points it was steered to.
  std::array<float, 2> cameraAngles{0.1f, -0.2f};
  float cameraZoom = 2.0f;
  SixDegFreedom cameraEye;
  std::int32_t guidance = 3;
  std::vector<Vector3> steered;
};

class RecordingSounds final : public CockpitSounds {
 public:
  std::uint32_t play(const SoundKey& key) override {
    played.push_back(key);
    return ++lastId;
  }
  std::uint32_t playCode(int) override { return ++lastId; }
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

class FlyingCockpitTest : public kernel_test::SimulationFixture {
 protected:
  void SetUp() override {
    SimulationFixture::SetUp();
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
    *cockpitDisplayDataPtr = saved;
    SimulationFixture::TearDown();
  }
  // The clock moves and the scheduler runs what fell due.
  void advance(double seconds) {
    SimulationFixture::advance(seconds);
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

  BrixAPI api;
  FlyingAircraft aircraft;
  UpLink<CockpitAircraft>::Scope aircraftScope{&aircraft};
  UpLink<CockpitScreen>::Scope screenScope{&aircraft};
  RecordingSounds sounds;
  UpLink<CockpitSounds>::Scope soundScope{&sounds};
  RouteNavigation navigation;
  UpLink<AutopilotNavigation>::Scope navigationScope{&navigation};
  CEntity owner;
  std::unique_ptr<MCockpit> cockpit;
  CockpitDisplayData saved;
};
