// What the camera tests share: a Scene for the zoom and the camera stamp, a player
// aircraft and entities of their own (real entities, found again by their ids), a
// recording of the view modes the sound is told, and a few angle helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "entity/entity_kinds.h"
#include "kernel/math_types.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "view/camera_manager.h"
#include "view/scene.h"

inline constexpr float kDeg = kPiF / 180.0f;

class RecordingViewModeListener final : public ViewModeListener {
 public:
  void viewModeChanged(int mode) override { modes.push_back(mode); }
  std::vector<int> modes;
};

// A motion at a set pose with a set speed and shake pair, for the views that read them.
class SetPoseMotion final : public ModelMotion {
 public:
  explicit SetPoseMotion(MMotion* owner) : ModelMotion(MT_STATIONARY, EK_AIRCRAFT, owner) {}
  SixDegFreedom location(const SimTime&) override { return pose; }
  Vector3 linLocation(const SimTime&) override { return pose.linVec; }
  float absVelocity(const SimTime&) override { return speed; }
  float* vibrationLevels(float* first, float* second) override {
    if (first) *first = shake[0];
    if (second) *second = shake[1];
    return first;
  }
  SixDegFreedom pose;
  float speed = 0.0f;
  float shake[2] = {0.0f, 0.0f};
};

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player = std::make_unique<CONTROLLEDAIRCRAFT>(makeEntityId(28, 1));
    player->motion()->setInitialPose(0.0, Vector3(1000.0f, 2000.0f, 500.0f), Orientation());
    playerAircraftPtr = player.get();
  }
  void TearDown() override { playerAircraftPtr = nullptr; }

  // An entity of its own at a position, found again by its id.
  std::unique_ptr<UnarmedObject> entityAt(std::uint32_t seq, const Vector3& position,
                                          const Orientation& o = Orientation(), ObjectType type = 5) {
    auto e = std::make_unique<UnarmedObject>(makeEntityId(static_cast<std::uint32_t>(type), seq));
    e->motion()->setInitialPose(0.0, position, o);
    return e;
  }
  // Gives the entity a motion of the test's own, at the entity's present pose.
  SetPoseMotion& setPoseMotion(CEntity& e) {
    const SixDegFreedom pose = e.motion()->location(-1.0);
    auto motion = std::make_unique<SetPoseMotion>(e.motion());
    motion->pose = pose;
    SetPoseMotion& result = *motion;
    e.motion()->setPendingMotion(std::move(motion));
    e.motion()->commitPendingMotion();
    return result;
  }

  Scene scene;
  RecordingViewModeListener sound;
  UpLink<ViewModeListener>::Scope soundScope{&sound};
  std::unique_ptr<CONTROLLEDAIRCRAFT> player;
  CameraManager camera;
};

inline float headingDeg(const SixDegFreedom& pose) { return pose.angVec.yaw.value() / kDeg; }
inline float pitchDeg(const SixDegFreedom& pose) { return pose.angVec.pitch.value() / kDeg; }
