// The collision component of an entity (slot 6): the entity's category bit, the mask of
// the categories it collides with and its size, its registration with the collision
// manager, and what the entity does when the check finds it touching another.
#pragma once

#include <cstdint>

#include "kernel/sim_time.h"

class CEntity;

struct CollisionCategory {
  static constexpr std::uint32_t kSurface = 1;   // SAM sites, gun dishes, radars, buildings
  static constexpr std::uint32_t kAircraft = 2;
  static constexpr std::uint32_t kWeapon = 4;
  static constexpr std::uint32_t kVehicle = 8;
  static constexpr std::uint32_t kBoat = 16;
  static constexpr std::uint32_t kSpecial = 32;
};

// Category and mask of an ObjectType, and whether the type takes part at all.
struct CollisionClass {
  bool registered = false;
  std::uint32_t category = 0;
  std::uint32_t collideMask = 0;
};
CollisionClass collisionClassOf(int objectType);

class CollisionParticipant {
 public:
  explicit CollisionParticipant(CEntity* owner) : _owner(owner) {}
  // Leaves the manager, so that no check meets a destroyed entity.
  virtual ~CollisionParticipant();
  CollisionParticipant(const CollisionParticipant&) = delete;
  CollisionParticipant& operator=(const CollisionParticipant&) = delete;

  CEntity* owner() const { return _owner; }
  // Sets the category, mask (0 when not enabled) and size from the owner's type and
  // model, and registers the owner as enabled or disabled. Owners of a type that does
  // not collide stay unregistered and keep their settings.
  virtual void configure(int enable);
  // Leaves the collision check.
  virtual void detach();
  // The owner's response to touching the other entity at time t.
  virtual void respond(const SimTime& t, CEntity* other);

  std::uint32_t category() const { return _category; }
  std::int32_t enabled() const { return _enabled; }
  std::uint32_t collideMask() const { return _collideMask; }
  float sizeSquared() const { return _sizeSquared; }
  // Test and tool access: the size without a model to measure.
  void setSizeSquared(float sizeSquared) { _sizeSquared = sizeSquared; }

 private:
  CEntity* _owner;
  std::uint32_t _category = 0;
  std::int32_t _enabled = 0;
  std::uint32_t _collideMask = 0;
  std::int32_t _spare = 0;
  float _sizeSquared = 0.0f;
};
