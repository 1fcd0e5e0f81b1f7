// The weapon component of armed entities (slot 9): racks of weapons and combat fire. The
// firing logic comes with the weapons; this side holds the owner, its id and the rack
// count it was built with.
#pragma once

#include "entity/entity_id.h"

class CEntity;

class MWeaponHandler {
 public:
  MWeaponHandler(CEntity* owner, const EntityId& id, int rackCount) : _owner(owner), _id(id), _rackCount(rackCount) {}
  virtual ~MWeaponHandler() = default;
  MWeaponHandler(const MWeaponHandler&) = delete;
  MWeaponHandler& operator=(const MWeaponHandler&) = delete;

  CEntity* owner() const { return _owner; }
  const EntityId& ownerId() const { return _id; }
  int rackCount() const { return _rackCount; }

 private:
  CEntity* _owner;
  EntityId _id;
  int _rackCount;
};
