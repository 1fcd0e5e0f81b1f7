// The program-wide directory through which every part finds an entity by its id, by
// its packed network key or by its name. It does not own the entities; an entity is in
// it exactly while its identity component exists.
#pragma once

#include <cstdint>

#include "entity/entity_id.h"

class CEntity;

// The entities by id, packed key and name; one directory serves the program.
class EntityDirectory {
 public:
  EntityDirectory() = delete;

  // Sets the entries of the id and of its key to the entity, replacing earlier values.
  static void insert(EntityId id, CEntity* entity);
  // Removes the entries of the id and of its key when they still name this entity (an
  // entity that took over the id keeps its entries).
  static void remove(EntityId id, const CEntity* entity);
  static CEntity* find(const EntityId& id);
  // Unpacks the key's four fields and finds that id.
  static CEntity* findByPackedId(uint32_t key);
  // The first entity in id order whose name equals the text exactly; unnamed ones never
  // match.
  static CEntity* findByName(const char* name);
  // Number of entities in the directory (for diagnostics and tests).
  static std::size_t size();
};
