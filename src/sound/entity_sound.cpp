#include "sound/entity_sound.h"

#include "sound/sim_sound_manager.h"

void EntitySound::initEngineSoundKey(int typeCode, int objectType) {
  // Weapons of kinds 22 to 26 share one engine sound per kind; the rest go by type code.
  bool weapon = objectType >= 22 && objectType <= 26;
  std::uint32_t index = weapon ? static_cast<std::uint32_t>(objectType) : static_cast<std::uint32_t>(typeCode) & 0xFFFu;
  _engineKey = makeSoundKey(weapon ? 2u : 1u, index);
}

void EntitySound::startSound(std::uint32_t) { _playing = true; }

void EntitySound::stopSlot(int slot) {
  if (slot == 0) _playing = false;
}

void EntitySound::stopAll() { _playing = false; }
