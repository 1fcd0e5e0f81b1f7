// The test world of the motion models, shared by every motion test: a terrain double
// behind the real terrain facade, entities with motion units on the real scheduler and
// clock, recorders of the calls the motions make into weapons, cameras, radio and
// debriefing, and the program's 15-bit random source seeded by the test.
//
//   class MyTest : public MotionWorld {};
//   TEST_F(MyTest, Something) {
//     useTerrain(TestTerrain::slope(0.0f, 0.1f, 0.0f));   // or flat, ridge, kinds; noTerrain()
//     CEntity& tank = addEntity(ObjectTypes::ArmedVehicle, {0, 0, 0});
//     MMotion& unit = *tank.motion();
//     ...
//     advance(1.0);                                        // clock and one scheduler step
//     EXPECT_EQ(services.detonations.size(), 1u);
//   }
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entity/entity.h"
#include "entity/motion_owner.h"
#include "entity/motion_target_directory.h"
#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_services.h"
#include "platform/time.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"

namespace motion_test {

// A terrain engine described by a height function: flat, a slope, a ridge that blocks
// sight lines, and a map of terrain kinds by 100 m cells. Heights and normals are exact;
// line of sight samples the segment every metre.
class TestTerrain final : public NullTerrainEngine {
 public:
  using HeightFunction = std::function<float(float x, float y)>;

  static std::unique_ptr<TestTerrain> flat(float height);
  // z = base + dzdx x + dzdy y.
  static std::unique_ptr<TestTerrain> slope(float base, float dzdx, float dzdy);
  // A ridge along x at y = ridgeY: a triangle of the given height and half width on a
  // flat ground at base.
  static std::unique_ptr<TestTerrain> ridge(float base, float ridgeY, float height, float halfWidth);

  explicit TestTerrain(HeightFunction height) : _height(std::move(height)) {}

  // Marks the 100 m cell holding (x, y) as being of the kind.
  void setKind(float x, float y, int kind);

  float GetHeight(float x, float y) override;
  float GetHeightNow(float x, float y) override { return GetHeight(x, y); }
  int GetHeightAndNormal(float x, float y, float* h, float* nx, float* ny, float* nz) override;
  int LineOfSight(float x1, float y1, float z1, float x2, float y2, float z2, float* hx, float* hy,
                  float* hz) override;
  int IsTerrainOfKind(int x, int y, int kind) override;

  int heightQueries() const { return _heightQueries; }

 private:
  static constexpr float kCell = 100.0f;
  HeightFunction _height;
  std::map<std::pair<int, int>, int> _kinds;
  int _heightQueries = 0;
};

// Records every call the motions make into the world above them.
class RecordingMotionServices final : public MotionServices {
 public:
  struct Detonation {
    CEntity* weapon;
    SimTime time;
    SixDegFreedom pose;
  };
  struct CameraAttach {
    SimTime time;
    CEntity* entity;
    CameraViewRequest view;
  };

  void detonateWeapon(CEntity& weapon, const SimTime& t, const SixDegFreedom& pose) override {
    detonations.push_back({&weapon, t, pose});
  }
  int notifyNearTarget(CEntity& weapon, const SimTime& t) override;
  int currentCameraIndex() override { return currentCamera; }
  int cameraViewMode(int camera) override;
  CEntity* cameraEntity(int camera) override;
  float currentCameraZoom() override { return zoom; }
  void attachCameraToEntity(const SimTime& t, CEntity* entity, const CameraViewRequest& view) override {
    cameraAttaches.push_back({t, entity, view});
  }
  void sayEjected(CEntity& aircraft) override { ejectedPhrases.push_back(&aircraft); }
  void debriefingEvent(CEntity& entity, int code) override { debriefings.emplace_back(&entity, code); }

  // What the cameras answer: the current index and per camera its mode and entity.
  int currentCamera = 0;
  int modes[3] = {-1, -1, -1};
  CEntity* entities[3] = {nullptr, nullptr, nullptr};
  float zoom = 1.0f;

  std::vector<Detonation> detonations;
  std::vector<std::pair<CEntity*, SimTime>> nearTargetReports;
  std::vector<CameraAttach> cameraAttaches;
  std::vector<CEntity*> ejectedPhrases;
  std::vector<std::pair<CEntity*, int>> debriefings;
};

// The fixture: a manual clock from 1 s, a running scheduler, motion units for every new
// entity, the flat ground at 0 m unless a test chooses another terrain, the recorders
// installed and the random source seeded with kSeed.
class MotionWorld : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSeed = 12345;

  MotionWorld();
  ~MotionWorld() override;

  // Puts the terrain behind the facade the motions ask (replacing the one before).
  TestTerrain& useTerrain(std::unique_ptr<TestTerrain> terrain);
  // No terrain engine: the motions fall back to their own heights.
  void noTerrain();
  TestTerrain* terrain() const { return _terrain; }

  // A new entity of the ObjectType with a motion unit whose entity kind follows the type,
  // standing at the pose (owned by the world).
  CEntity& addEntity(int objectType, const Vector3& at, const Orientation& orientation = Orientation());
  // Deletes an entity the world made (its motion unit and directory entry go with it).
  void removeEntity(CEntity& entity);

  // Advances the clock and runs one scheduler step.
  void advance(double seconds);
  SimTime now() const { return currentSimTime(); }

  RecordingMotionServices services;

 private:
  // The links the world installs: the entities answer their motion units and the motions'
  // targets, the recorder the motions' calls upward.
  EntityMotionOwner _owners;
  UpLink<MotionOwner>::Scope _ownerLink{&_owners};
  EntityMotionTargets _targets;
  UpLink<MotionTargets>::Scope _targetsLink{&_targets};
  UpLink<MotionServices>::Scope _servicesLink{&services};
  kov::platform::ManualTimeSource _time{1000000};
  kov::platform::ScopedTimeSource _scopedTime;
  RealTimeSource _realTime;
  std::unique_ptr<SimUnit> _unit;
  BrixAPI _facade;
  TestTerrain* _terrain = nullptr;
  std::vector<std::unique_ptr<CEntity>> _entities;
  std::uint32_t _nextSeq = 1;
};

// Poses and comparisons used throughout the motion tests.
SixDegFreedom poseAt(float x, float y, float z, float pitch = 0.0f, float roll = 0.0f, float yaw = 0.0f);
::testing::AssertionResult nearVector(const Vector3& actual, const Vector3& expected, float tolerance);

}  // namespace motion_test
