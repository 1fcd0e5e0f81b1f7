// The sound component of an entity: up to four sounds playing for it, kept at the entity's
// position by the per-step refresh. Slot 0 holds the entity's own continuous sound (by its
// ObjectType or weapon kind); for the player aircraft it follows the engine: its key with
// the afterburner stage, its pitch with the RPM. Slots 1 to 3 take one-off sounds.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/sim_time.h"

class CEntity;
class SoundParams;

class EntitySound {
 public:
  static constexpr int kSlots = 4;

  explicit EntitySound(CEntity* owner);
  ~EntitySound();
  EntitySound(const EntitySound&) = delete;
  EntitySound& operator=(const EntitySound&) = delete;

  // Slot 0's key from the owner's ObjectType (or weapon kind); pitch state 0.01.
  void initEngineSoundKey();
  // Key 0 restarts the own sound in slot 0; any other key takes a free slot of 1..3. The
  // slot used, or -1.
  int startSound(std::uint32_t key = 0);
  int stopSlot(int slot);
  void updateSlot(const SimTime& time, int slot);
  void updateAll(const SimTime& time);
  void stopAll();

  CEntity* owner() const { return _owner; }
  std::uint32_t playId(int slot) const { return _playIds[static_cast<std::size_t>(slot)]; }
  std::uint32_t key(int slot) const { return _keys[static_cast<std::size_t>(slot)]; }
  std::uint32_t engineSoundKey() const { return _keys[0]; }
  bool enginePlaying() const { return _playIds[0] != 0; }
  int activeCount() const { return _activeCount; }
  float pitchState() const { return _pitch; }

  // The engine tuning of [Sound] in KOV.ibx, read by the first component made.
  struct Tuning {
    float pitchPercent = 0.25f;
    float pitchShift = 0.5f;
    float ab1Pitch = 0.8f;
    float ab2Pitch = 1.2f;
  };
  static const Tuning& tuning();
  // Reads the tuning again at the next construction (tests).
  static void forgetTuning();

 private:
  // The key slot 0 should play now; puts a frequency factor into params when the pitch moves.
  std::uint32_t engineKey(const SimTime& time, SoundParams& params);
  bool hasEngine(const SimTime& time);
  void placeParams(const SimTime& time, SoundParams& params);

  CEntity* _owner;
  std::array<std::uint32_t, kSlots> _playIds{};
  std::array<std::uint32_t, kSlots> _keys{};
  int _activeCount = 0;
  float _pitch = 0.01f;
};
