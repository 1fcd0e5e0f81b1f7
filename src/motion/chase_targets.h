// How the chase and dogfight motions find their target: they keep the target's packed
// EntityId key and ask for its motion unit again at every step, so a target that has
// been removed is noticed instead of being read through a stale pointer. The entity
// framework answers (UpLink<ChaseTargets>, installed by the world layer); without it no
// target is ever found.
#pragma once

#include <cstdint>

class CEntity;
class MMotion;

class ChaseTargets {
 public:
  virtual ~ChaseTargets() = default;
  // The packed EntityId key of the entity; 0 when it has no identity.
  virtual std::uint32_t targetKey(const CEntity& target) = 0;
  // The motion unit of the entity the key names now; null when the entity is gone or
  // has no motion unit.
  virtual MMotion* targetMotion(std::uint32_t key) = 0;
};
