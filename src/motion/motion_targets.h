// How a motion names another entity it turns toward or flees from: by the entity's
// identity, found again through the installed directory each time the motion needs it,
// so a motion never holds a pointer to an entity that may be gone. The entity framework
// answers (UpLink<MotionTargets>); without it no target is ever found.
#pragma once

#include <cstdint>

class CEntity;
class MMotion;

// The four identity fields of an entity; valid is false for "no target".
struct MotionTargetId {
  std::uint32_t objectType = 0;
  std::uint32_t sequence = 0;
  std::uint32_t parentType = 0;
  std::uint32_t parentNumber = 0;
  bool valid = false;
};

class MotionTargets {
 public:
  virtual ~MotionTargets() = default;
  // The identity of the entity (invalid for an entity without one).
  virtual MotionTargetId idOf(const CEntity& entity) = 0;
  // The motion unit of the entity with that identity, or null when there is none now.
  virtual MMotion* motionOf(const MotionTargetId& id) = 0;
  // Whether the identity is the player's aircraft's.
  virtual bool isPlayerAircraft(const MotionTargetId& id) = 0;
};

// The same three through the installed directory; an invalid id, null and false without one.
MotionTargetId motionTargetIdOf(const CEntity* entity);
MMotion* findTargetMotion(const MotionTargetId& id);
bool isPlayerAircraftTarget(const MotionTargetId& id);
