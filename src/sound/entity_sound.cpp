/*
 * Keeps an entity's sounds playing and moving with it through the global sound manager. The
 * owner's pose and engine state come from SoundWorld at a start or refresh, are packed into
 * SoundParams and go out under the slot's key. startSound fills a slot, updateAll hands the
 * occupied ones to updateSlot, and stopSlot or the destructor releases them. _playIds, where 0
 * marks an empty slot, and _activeCount must change together, while _pitch remembers the last
 * engine value so that a new pitch is sent only on a change.
 */
#include "sound/entity_sound.h"

#include <optional>

#include "kernel/settings.h"
#include "kernel/uplink.h"
#include "sound/sim_sound_manager.h"
#include "sound/sound_property.h"
#include "sound/sound_world.h"

namespace {

// The engine's keys: idle (no RPM), running, afterburner stages 1 and 2.
constexpr std::uint32_t kEngineIdleCategory = 6;
constexpr std::uint32_t kEngineRunningCategory = 7;
constexpr std::uint32_t kAfterburner1Category = 8;
constexpr std::uint32_t kAfterburner2Category = 9;
constexpr std::uint32_t kObjectSoundCategory = 14;
constexpr int kFixedWingMotion = 30;

std::uint32_t engineKeyOf(std::uint32_t category) { return SoundId(category, 0, 0).key(); }

std::optional<EntitySound::Tuning>& tuningSlot() {
  static std::optional<EntitySound::Tuning> tuning;
  return tuning;
}

SimTime nowOr(SoundWorld* world) { return world ? world->now() : 0.0; }

}  // namespace

// The slot is empty until the first call, which reads the profile with the struct's own values as
// defaults. Later calls return the cached copy until forgetTuning empties it.
const EntitySound::Tuning& EntitySound::tuning() {
  std::optional<Tuning>& slot = tuningSlot();
  if (!slot) {
    Tuning t;
    t.pitchPercent = getProfileFloat("Sound", "PitchIntrPercent", t.pitchPercent);
    t.pitchShift = getProfileFloat("Sound", "PitchIntrShift", t.pitchShift);
    t.ab1Pitch = getProfileFloat("Sound", "Ab1PitchPerc", t.ab1Pitch);
    t.ab2Pitch = getProfileFloat("Sound", "Ab2PitchPerc", t.ab2Pitch);
    slot = t;
  }
  return *slot;
}

void EntitySound::forgetTuning() { tuningSlot().reset(); }

EntitySound::EntitySound(CEntity* owner) : _owner(owner) {
  tuning();
  initEngineSoundKey();
}

EntitySound::~EntitySound() { stopAll(); }

void EntitySound::initEngineSoundKey() {
  _pitch = 0.01f;
  SoundWorld* world = UpLink<SoundWorld>::get();
  // Without a world or an owner the key is built from index 0.
  const int index = world && _owner ? world->ownSoundIndex(*_owner) : 0;
  _keys[0] = SoundId(kObjectSoundCategory, static_cast<std::uint32_t>(index), 0).key();
}

bool EntitySound::hasEngine(const SimTime& time) {
  SoundWorld* world = UpLink<SoundWorld>::get();
  int stage = 0;
  float rpm = 0.0f;
  return world && _owner && world->engineState(*_owner, time, stage, rpm);
}

// Motion type 30 with a readable engine state is needed for an engine key; otherwise slot 0 keeps
// its present one. With the default tuning an RPM of 0.5 gives the factor (0.5 + 0.5) * 0.25 + 1 =
// 1.25.
std::uint32_t EntitySound::engineKey(const SimTime& time, SoundParams& params) {
  SoundWorld* world = UpLink<SoundWorld>::get();
  int stage = 0;
  float rpm = 0.0f;
  if (!world || !_owner || world->motionModelType(*_owner) != kFixedWingMotion ||
      !world->engineState(*_owner, time, stage, rpm))
    return _keys[0];
  const Tuning& t = tuning();
  std::uint32_t key = _keys[0];
  if (stage <= 0) {
    // An unchanged RPM puts no factor into params and leaves the running key as it was.
    if (rpm != _pitch) {
      if (rpm > 0.0f) {
        key = engineKeyOf(kEngineRunningCategory);
        params.setFrequencyFactor((rpm + t.pitchShift) * t.pitchPercent + 1.0f);
      } else {
        key = engineKeyOf(kEngineIdleCategory);
      }
      _pitch = rpm;
    }
    // Keeps the idle key while the RPM rests at zero and the block above is skipped.
    if (rpm <= 0.0f) key = engineKeyOf(kEngineIdleCategory);
  } else if (stage == 1) {
    key = engineKeyOf(kAfterburner1Category);
    if (_pitch != t.ab1Pitch) {
      params.setFrequencyFactor(t.ab1Pitch);
      _pitch = t.ab1Pitch;
    }
  } else if (stage == 2) {
    key = engineKeyOf(kAfterburner2Category);
    if (_pitch != t.ab2Pitch) {
      params.setFrequencyFactor(t.ab2Pitch);
      _pitch = t.ab2Pitch;
    }
  }
  return key;
}

void EntitySound::placeParams(const SimTime& time, SoundParams& params) {
  SoundWorld* world = UpLink<SoundWorld>::get();
  SoundPose pose;
  if (world && _owner && world->location(*_owner, time, pose))
    params.setPose(pose.position.x, pose.position.y, pose.position.z, pose.pitch, pose.roll, pose.yaw);
}

int EntitySound::startSound(std::uint32_t key) {
  int slot = 0;
  if (key == 0) {
    if (_playIds[0] != 0) stopSlot(0);
  } else {
    slot = -1;
    // The search ends at the first usable slot, so a sound that has ended in a later slot stays
    // counted until a later search or stop reaches it.
    for (int i = 1; i < kSlots && slot < 0; ++i) {
      std::uint32_t& id = _playIds[static_cast<std::size_t>(i)];
      // A one-off sound that has ended frees its slot.
      if (id != 0 && !(simSoundManagerPtr && simSoundManagerPtr->isPlaying(id))) {
        id = 0;
        --_activeCount;
      }
      if (id == 0) slot = i;
    }
    if (slot < 0) return -1;
    _keys[static_cast<std::size_t>(slot)] = key;
  }
  const SimTime now = nowOr(UpLink<SoundWorld>::get());
  SoundParams params;
  if (slot == 0 && hasEngine(now)) _keys[0] = engineKey(now, params);
  placeParams(now, params);
  const std::uint32_t slotKey = _keys[static_cast<std::size_t>(slot)];
  params.setKey(slotKey);
  const std::uint32_t id = simSoundManagerPtr ? simSoundManagerPtr->playSound(slotKey, &params) : 0;
  // A failed start stores 0: the slot remains free and uncounted, though its number is still
  // returned.
  _playIds[static_cast<std::size_t>(slot)] = id;
  if (id != 0) ++_activeCount;
  return slot;
}

int EntitySound::stopSlot(int slot) {
  if (slot < 0 || slot >= kSlots) return 0;
  std::uint32_t& id = _playIds[static_cast<std::size_t>(slot)];
  if (id == 0) return 0;
  // The slot is released even without a sound manager, so the count stays in step with the ids.
  const int result = simSoundManagerPtr ? simSoundManagerPtr->stopSound(id) : 0;
  id = 0;
  --_activeCount;
  return result;
}

void EntitySound::updateSlot(const SimTime& time, int slot) {
  if (slot < 0 || slot >= kSlots) return;
  SoundWorld* world = UpLink<SoundWorld>::get();
  if (!world || !_owner || _playIds[static_cast<std::size_t>(slot)] == 0) return;
  const int motionType = world->motionModelType(*_owner);
  if (motionType < 0 || motionType == 0 || motionType == 1) return;
  SoundParams params;
  bool restart = false;
  if (slot == 0 && hasEngine(time)) {
    const std::uint32_t key = engineKey(time, params);
    if (key != _keys[0]) {
      _keys[0] = key;
      restart = true;
    }
  }
  placeParams(time, params);
  const std::uint32_t slotKey = _keys[static_cast<std::size_t>(slot)];
  params.setKey(slotKey);
  if (!simSoundManagerPtr) return;
  if (restart) {
    // The new sound starts before the old one stops, so the engine never falls silent.
    const std::uint32_t fresh = simSoundManagerPtr->playSound(slotKey, &params);
    // stopSlot works on the id still stored in slot 0, so it has to run before the new id is
    // written, or it would stop the new sound. It lowers the count by one and the new sound raises
    // it again.
    stopSlot(0);
    _playIds[0] = fresh;
    if (fresh != 0) ++_activeCount;
    return;
  }
  simSoundManagerPtr->updateSound(_playIds[static_cast<std::size_t>(slot)], params);
}

// Ends early once as many occupied slots have been refreshed as are counted active.
void EntitySound::updateAll(const SimTime& time) {
  int refreshed = 0;
  for (int slot = 0; slot < kSlots && refreshed < _activeCount; ++slot) {
    if (_playIds[static_cast<std::size_t>(slot)] == 0) continue;
    updateSlot(time, slot);
    ++refreshed;
  }
}

void EntitySound::stopAll() {
  for (int slot = 0; slot < kSlots; ++slot) stopSlot(slot);
  _activeCount = 0;
}
