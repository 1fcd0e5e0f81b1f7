// The smoke-trail emitters of the world: every simulation step each registered emitter
// starts a short smoke puff at the trail point of its entity's model. Damaged and
// destroyed entities register themselves and leave when they end.
#pragma once

#include <array>
#include <cstdint>

class CEntity;
class MMotion;

class SmokeTrailList {
 public:
  static constexpr int kCapacity = 100;
  // Trail kind whose puffs are drawn bright.
  static constexpr int32_t kBrightKind = 3;

  struct Emitter {
    CEntity* entity = nullptr;
    MMotion* motion = nullptr;
    int32_t valid = 0;
    int32_t kind = 0;
  };

  SmokeTrailList() = default;
  ~SmokeTrailList();
  SmokeTrailList(const SmokeTrailList&) = delete;
  SmokeTrailList& operator=(const SmokeTrailList&) = delete;

  void enable() { _enabled = 1; }
  // Disabling also empties the list.
  void disable();
  bool enabled() const { return _enabled != 0; }
  // Appends an emitter while enabled and not full.
  void add(CEntity* entity, int32_t kind);
  // Removes every emitter of the entity.
  void remove(const CEntity* entity);
  // While enabled, one puff for each emitter in order (the end of every running step).
  void step();

  int count() const { return _count; }
  const Emitter& at(int i) const { return _emitters[static_cast<std::size_t>(i)]; }
  int steps() const { return _steps; }

 private:
  void emit(const Emitter& emitter) const;

  int32_t _enabled = 0;
  std::array<Emitter, kCapacity> _emitters{};
  int32_t _count = 0;
  int _steps = 0;
};

extern SmokeTrailList* smokeTrailListPtr;
