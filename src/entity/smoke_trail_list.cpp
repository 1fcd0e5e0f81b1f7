/*
 * Keeps a fixed array of emitters, packed at the front, and turns each one into a puff event per
 * step. The entity and motion pointers are stored raw and read on every step, so an entity has to
 * be removed before it or its motion goes away.
 */
#include "entity/smoke_trail_list.h"

#include "cockpit/mcockpit.h"
#include "entity/effect_terrain.h"
#include "entity/entity.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"

SmokeTrailList* smokeTrailListPtr = nullptr;

namespace {

constexpr int kTrailSubpart = 58;
constexpr int kFailureTrailSubpart = 59;
constexpr float kPuffDuration = 10.0f;

}  // namespace

SmokeTrailList::~SmokeTrailList() {
  if (smokeTrailListPtr == this) smokeTrailListPtr = nullptr;
}

void SmokeTrailList::disable() {
  _enabled = 0;
  _emitters.fill(Emitter{});
  _count = 0;
}

// Duplicates are not filtered: an entity added twice gives two puffs per step. A null entity takes
// up a place but emits nothing.
void SmokeTrailList::add(CEntity* entity, int32_t kind) {
  if (!_enabled || _count >= kCapacity) return;
  Emitter& e = _emitters[static_cast<std::size_t>(_count++)];
  e.entity = entity;
  e.motion = entity ? entity->motion() : nullptr;
  e.valid = entity ? 1 : 0;
  e.kind = kind;
}

void SmokeTrailList::remove(const CEntity* entity) {
  int i = 0;
  while (i < _count) {
    // Removing A from A, B, A first copies the last A into slot 0, then B, and leaves B alone.
    if (_emitters[static_cast<std::size_t>(i)].entity == entity) {
      // The last entry takes the place and is looked at again.
      _emitters[static_cast<std::size_t>(i)] = _emitters[static_cast<std::size_t>(_count - 1)];
      _emitters[static_cast<std::size_t>(_count - 1)] = Emitter{};
      --_count;
    } else {
      ++i;
    }
  }
}

void SmokeTrailList::step() {
  // Steps are counted even while the list is disabled.
  ++_steps;
  if (!_enabled) return;
  for (int i = 0; i < _count; ++i) emit(_emitters[static_cast<std::size_t>(i)]);
}

void SmokeTrailList::emit(const Emitter& emitter) const {
  CEntity* entity = emitter.entity;
  if (!entity) return;
  const MCockpit* cockpit = entity->cockpit();
  const bool failing = cockpit && cockpit->stateWord() != 0 && cockpit->hasFireOrEngineFailure();
  const int subpart = failing ? kFailureTrailSubpart : kTrailSubpart;
  EffectTerrain& terrain = effectTerrain();
  Vector3 offset;
  // Without a trail subpart the puff starts at the entity's own position.
  if (!terrain.subpartOffset(*entity, subpart, &offset)) offset = Vector3();
  offset.x = -offset.x;
  offset.y = -offset.y;

  const SixDegFreedom pose = emitter.motion ? emitter.motion->location(currentSimTime()) : SixDegFreedom{};
  const Vector3 point = transformPoint(offset, poseTransform(pose));

  EffectEventDesc desc;
  desc.flags = emitter.kind == kBrightKind ? (EffectFlag::kRisingPuff | EffectFlag::kBrightPuff) : EffectFlag::kRisingPuff;
  desc.duration = kPuffDuration;
  desc.x = point.x;
  desc.y = point.y;
  desc.z = point.z;
  terrain.StartEvent(&desc);
}
