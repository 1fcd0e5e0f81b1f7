/*
 * Keeps two program-wide tables, one ordered by the full id and one by the packed key, which
 * insert and remove change together. Lookups by id and by packed key both end in the id table. The
 * name search walks that table and asks the identity components for their current names, so a
 * rename needs no update here.
 */
#include "entity/entity_directory.h"

#include <cstring>
#include <map>

#include "entity/entity.h"
#include "entity/entity_name.h"

namespace {

// Ordered tables keep every walk (the name search) the same from run to run.
std::map<EntityId, CEntity*, EntityIdLess>& byId() {
  static std::map<EntityId, CEntity*, EntityIdLess> table;
  return table;
}

std::map<uint32_t, CEntity*>& byKey() {
  static std::map<uint32_t, CEntity*> table;
  return table;
}

}  // namespace

void EntityDirectory::insert(EntityId id, CEntity* entity) {
  byId()[id] = entity;
  byKey()[id.pack()] = entity;
}

void EntityDirectory::remove(EntityId id, const CEntity* entity) {
  auto& ids = byId();
  // Each table is checked on its own: ids with oversized fields can share a packed key, so the key
  // entry may name another entity while the id entry still names this one.
  if (auto it = ids.find(id); it != ids.end() && it->second == entity) ids.erase(it);
  auto& keys = byKey();
  if (auto it = keys.find(id.pack()); it != keys.end() && it->second == entity) keys.erase(it);
}

CEntity* EntityDirectory::find(const EntityId& id) {
  const auto& ids = byId();
  auto it = ids.find(id);
  return it == ids.end() ? nullptr : it->second;
}

CEntity* EntityDirectory::findByPackedId(uint32_t key) { return find(EntityId::fromKey(key)); }

CEntity* EntityDirectory::findByName(const char* name) {
  if (!name) return nullptr;
  for (const auto& [id, entity] : byId()) {
    const EntityName* identity = entity ? entity->entityName() : nullptr;
    if (identity && identity->name() && std::strcmp(identity->name(), name) == 0) return entity;
  }
  return nullptr;
}

std::size_t EntityDirectory::size() { return byId().size(); }
