// The identity component of an entity (slot 12): its id, side, display name and type
// code. Constructing it puts the owner into the entity directory; destroying it takes
// the owner out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "entity/entity_id.h"

class CEntity;

class EntityName {
 public:
  static constexpr std::size_t kMaxNameLength = 19;

  EntityName(CEntity* owner, const EntityId& id);
  virtual ~EntityName();
  EntityName(const EntityName&) = delete;
  EntityName& operator=(const EntityName&) = delete;

  CEntity* owner() const { return _owner; }
  const EntityId* getId() const { return &_id; }
  const EntityId& id() const { return _id; }

  // Stores a copy of the first length characters, at most 19.
  void setName(const char* text, std::size_t length);
  // Copies at most size - 1 characters and a terminator into the buffer.
  void getName(char* buffer, std::size_t size) const;
  // The stored name, or null when none was set.
  const char* name() const { return _name.get(); }

  int32_t side() const { return _side; }
  void setSide(int32_t side) { _side = side; }
  int32_t typeCode() const { return _typeCode; }
  void setTypeCode(int32_t code) { _typeCode = code; }

  // Never friends while the all-hostile mode runs; otherwise friends on the same side.
  bool isFriend(int32_t otherSide) const;
  bool isEnemy(int32_t otherSide) const;

 private:
  CEntity* _owner;
  EntityId _id;
  int32_t _side = 0;
  std::unique_ptr<char[]> _name;
  int32_t _typeCode = 0;
};

// The type code of the entity's identity; 0 for no entity or one without identity.
int32_t typeCodeOf(const CEntity* entity);
