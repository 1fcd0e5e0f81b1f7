// How a motion names another entity it chases, turns toward, flees from or aims at: by
// the entity's packed identity key, found again through the installed directory each time
// the motion needs it, so a motion never holds a pointer to an entity that may be gone.
// The entity framework answers (UpLink<MotionTargets>); without it no target is ever
// found.
#pragma once

#include <cstdint>

class CEntity;
class MMotion;

class MotionTargets {
 public:
  virtual ~MotionTargets() = default;
  // The packed identity key of the entity; 0 when it has no identity.
  virtual std::uint32_t keyOf(const CEntity& entity) = 0;
  // The motion unit of the entity the key names now; null when the entity is gone or has
  // no motion unit.
  virtual MMotion* motionOf(std::uint32_t key) = 0;
  // Whether the key names the player's aircraft.
  virtual bool isPlayerAircraft(std::uint32_t key) = 0;
};

// The same three through the installed directory; 0, null and false without one or for
// key 0.
std::uint32_t entityKeyOf(const CEntity* entity);
MMotion* motionOfKey(std::uint32_t key);
bool isPlayerAircraftKey(std::uint32_t key);
