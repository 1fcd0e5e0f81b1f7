/*
 * Gives an entity its identity and ties it to the directory: the constructor registers the owner
 * under the id and the destructor removes it, so the id must stay unchanged in between. Names are
 * kept as bounded copies, and the friend and enemy tests consult the game mode as well as the
 * sides.
 */
#include "entity/entity_name.h"

#include <algorithm>
#include <cstring>

#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "mission/scenario_manager.h"

EntityName::EntityName(CEntity* owner, const EntityId& id) : _owner(owner), _id(id) {
  EntityDirectory::insert(_id, _owner);
}

EntityName::~EntityName() { EntityDirectory::remove(_id, _owner); }

void EntityName::setName(const char* text, std::size_t length) {
  // A text shorter than the length it came with is never read past its terminator.
  const std::size_t kept = text ? strnlen(text, std::min(length, kMaxNameLength)) : 0;
  // The copy is complete before the old name is released, so text may point into the current name.
  // A null text stores an empty name, not a null one.
  auto copy = std::make_unique<char[]>(kept + 1);
  if (kept > 0) std::memcpy(copy.get(), text, kept);
  copy[kept] = '\0';
  _name = std::move(copy);
}

void EntityName::getName(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return;
  buffer[0] = '\0';
  if (!_name) return;
  // With size 8, a name of 10 characters yields its first 7.
  const std::size_t kept = std::min(std::strlen(_name.get()), size - 1);
  std::memcpy(buffer, _name.get(), kept);
  buffer[kept] = '\0';
}

int32_t typeCodeOf(const CEntity* entity) {
  const EntityName* name = entity ? entity->entityName() : nullptr;
  return name ? name->typeCode() : 0;
}

bool EntityName::isFriend(int32_t otherSide) const { return !isFreeForAllGame() && _side == otherSide; }

bool EntityName::isEnemy(int32_t otherSide) const { return isFreeForAllGame() || _side != otherSide; }
