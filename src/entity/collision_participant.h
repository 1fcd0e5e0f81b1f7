// The collision component of an entity (slot 6): its registration with the collision
// check. The check and the response come with the collision manager; this side keeps the
// settings it was given.
#pragma once

#include <cstdint>

#include "kernel/sim_time.h"

class CEntity;

class CollisionParticipant {
 public:
  explicit CollisionParticipant(CEntity* owner) : _owner(owner) {}
  virtual ~CollisionParticipant() { detach(); }
  CollisionParticipant(const CollisionParticipant&) = delete;
  CollisionParticipant& operator=(const CollisionParticipant&) = delete;

  CEntity* owner() const { return _owner; }
  // Switches the participant on (1) or off (0) and registers it.
  virtual void configure(int enable) {
    _enabled = enable;
    _registered = true;
  }
  // Leaves the collision check.
  virtual void detach() { _registered = false; }
  // The response to a collision with the other entity at time t.
  virtual void respond(const SimTime& t, CEntity* other) {
    (void)t;
    _lastOther = other;
    ++_responses;
  }

  int32_t enabled() const { return _enabled; }
  bool registered() const { return _registered; }
  int responses() const { return _responses; }
  CEntity* lastOther() const { return _lastOther; }

 private:
  CEntity* _owner;
  int32_t _enabled = 0;
  bool _registered = false;
  int _responses = 0;
  CEntity* _lastOther = nullptr;
};
