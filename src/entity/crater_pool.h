// The mission's reserve of crater entities (ObjectType 31), created with the mission and
// moved in turn to where an explosion went off near the ground. A placement is refused
// on ground kinds 1 and 2 and where a crater already lies close by; with n reserve
// craters the (n+1)th placement takes the first one away from where it was.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "entity/entity_id.h"
#include "kernel/math_types.h"

class CEntity;

class CraterPool {
 public:
  // The pool, created on first use (empty, "CraterHeight" of [SFX] read).
  static CraterPool& instance();
  // Deletes the pool at the end of a mission; the crater entities are the mission's.
  static void destroyInstance();

  // Appends a crater entity to the reserve (the mission loader, for ObjectType 31).
  void addCrater(CEntity* entity);
  // Places the next crater on the terrain under (x, y), "CraterHeight" above it.
  void placeCrater(float x, float y);
  // Places the next crater at the position; false when refused.
  bool place(Vector3 position);

  std::size_t reserveSize() const { return _reserve.size(); }
  std::size_t nextIndex() const { return _next; }
  float craterHeight() const { return _craterHeight; }

 private:
  CraterPool();

  // The craters by id: an entity that is gone by the time its turn comes is skipped over.
  std::vector<EntityId> _reserve;
  std::size_t _next = 0;
  float _craterHeight;
};
