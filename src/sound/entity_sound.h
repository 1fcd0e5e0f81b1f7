// The sound component of an entity (slot 5): its engine sound slot.
#pragma once

#include <cstdint>

class CEntity;

class EntitySound {
 public:
  explicit EntitySound(CEntity* owner) : _owner(owner) {}
  // Sets the engine sound key from the owner's type code (weapons by their kind).
  void initEngineSoundKey(int typeCode, int objectType);
  // Starts the engine sound in slot 0 (0: the default parameters).
  void startSound(std::uint32_t soundKeyWord = 0);
  void stopSlot(int slot);
  void stopAll();

  CEntity* owner() const { return _owner; }
  std::uint32_t engineSoundKey() const { return _engineKey; }
  bool enginePlaying() const { return _playing; }

 private:
  CEntity* _owner;
  std::uint32_t _engineKey = 0;
  bool _playing = false;
};
