// The animated effects of the world. A plain effect goes straight to the terrain engine
// as an effect event, which draws and ends it by itself; an effect that follows a moving
// thing becomes an animated object (an entity whose only component of its own is the
// animation component), kept in the manager's list until it is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entity/entity.h"
#include "entity/entity_id.h"
#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"
#include "objects/effect_event_desc.h"

class MMotion;

// What callers hand to AnimationManager::add.
struct AnimationRequest {
  int32_t kind = 0;          // the library object (kind + 30000) and the frame count
  SixDegFreedom pose;
  Vector3 vector;
  MMotion* follow = nullptr; // null makes a plain effect
  float size1 = 0.0f;
  float size2 = 0.0f;
  int32_t spare = 0;
  SimTime duration = 0.0;    // plain effects only; 0 means 3 s
  int32_t linked = 0;        // 0: graphic mode 1, else mode 2
};

// The effect record of an entity's model at a pose: flags from the moving flag
// (moving: 0x4, else 0x2), then the ring scale when it is above 0.1.
EffectEventDesc makeEffectEventDesc(const SixDegFreedom& pose, const EntityId& modelOf, float speedFactor,
                                    float duration, const Vector3& offset, int moving, float scale);

class AnimatedObject : public CEntity {
 public:
  AnimatedObject();
  ~AnimatedObject() override;
};

class AnimationManager {
 public:
  static constexpr SimTime kFrameTime = 0.1;

  AnimationManager() = default;
  // Destroys the animated objects still in the list.
  ~AnimationManager();
  AnimationManager(const AnimationManager&) = delete;
  AnimationManager& operator=(const AnimationManager&) = delete;

  // Hands the record to the terrain engine; returns 0.
  int startEvent(const EffectEventDesc& desc);
  void add(const AnimationRequest& request);
  // Removes the first animated object that follows the motion.
  void removeFor(const MMotion* motion);
  // Removes every animated object that follows the motion (its entity is going).
  void removeAllFor(const MMotion* motion);
  void remove(AnimatedObject* object);
  // Removes every animated object (the simulation stops).
  void clear();
  // The simulation starts: empties the list and, when KOV.ibx [Animation] DebugMode is
  // set, spawns test animations in front of the player every second.
  void setupDebug();
  // One run of the debug event.
  void runDebug();

  std::size_t size() const { return _objects.size(); }
  AnimatedObject* at(std::size_t i) const { return i < _objects.size() ? _objects[i].get() : nullptr; }
  int setups() const { return _setups; }
  int clears() const { return _clears; }
  uint32_t debugEventId() const { return _debugEventId; }
  int debugRuns() const { return _debugRuns; }

 private:
  std::vector<std::unique_ptr<AnimatedObject>> _objects;
  SimTime _frameTime = kFrameTime;
  uint32_t _debugEventId = 0;
  int _debugRuns = 0;
  int _setups = 0;
  int _clears = 0;
};

extern AnimationManager* animationManagerPtr;

class AnimationTestEv final : public SimEvent {
 public:
  explicit AnimationTestEv(AnimationManager* manager) : _manager(manager) {}
  void execute() override {
    if (_manager) _manager->runDebug();
  }
  std::unique_ptr<SimEvent> clone() const override { return nullptr; }
  std::string describe() const override { return "AnimationTestEv"; }

 private:
  AnimationManager* _manager;
};
