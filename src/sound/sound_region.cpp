/*
 * Sends commands to the sounds of many entities and refreshes them each step. The entity list is
 * gathered anew from SoundWorld for each pass, either for the whole world or around the last known
 * listener position, and commands and refreshes run only while the region is active.
 */
#include "sound/sound_region.h"

#include "kernel/uplink.h"
#include "sound/entity_sound.h"
#include "sound/sim_sound_manager.h"
#include "sound/sound_world.h"

namespace {

// Radius 0 selects every entity.
const SoundRegion& wholeWorldRegion() {
  static const SoundRegion kWholeWorld(0.0f);
  return kWholeWorld;
}

}  // namespace

void CmdInitAndPlaySound::execute(EntitySound& sound) {
  sound.initEngineSoundKey();
  sound.startSound(0);
}

void CmdStopAllSounds::execute(EntitySound& sound) { sound.stopAll(); }

void CmdUpdateAllSounds::execute(EntitySound& sound) { sound.updateAll(_time); }

void SoundRegion::collect(std::vector<EntitySound*>& out) const {
  out.clear();
  if (SoundWorld* world = UpLink<SoundWorld>::get()) world->collectSounds(_centre, _radius, out);
}

void SoundRegion::start() {
  if (_active) return;
  // Set before the command goes out, because applyCommand does nothing on an inactive region;
  // stop() clears it only afterwards for the same reason.
  _active = 1;
  CmdInitAndPlaySound command;
  applyCommand(command, wholeWorldRegion());
  // Each own sound is named afresh once more, as the entity directory holds it now.
  std::vector<EntitySound*> sounds;
  wholeWorldRegion().collect(sounds);
  for (EntitySound* sound : sounds) sound->initEngineSoundKey();
}

void SoundRegion::stop() {
  if (!_active) return;
  CmdStopAllSounds command;
  applyCommand(command, wholeWorldRegion());
  _active = 0;
}

void SoundRegion::applyCommand(SoundCommand& command, const SoundRegion& region) {
  if (!_active) return;
  std::vector<EntitySound*> sounds;
  region.collect(sounds);
  for (EntitySound* sound : sounds) command.execute(*sound);
}

void SoundRegion::update(const SimTime& time) {
  if (!_active) return;
  SoundWorld* world = UpLink<SoundWorld>::get();
  SoundPose listener;
  const bool placed = world && world->listenerPose(time, listener);
  // The centre moves before collect() reads it; without a listener pose the last centre stays in
  // use.
  if (placed) _centre = listener.position;
  std::vector<EntitySound*> sounds;
  collect(sounds);
  if (simSoundManagerPtr && placed) simSoundManagerPtr->setListenerPose(listener);
  for (EntitySound* sound : sounds) sound->updateAll(time);
  // Cleared after the loop, so this step's refresh does not lose the flag before the sounds are
  // updated.
  if (simSoundManagerPtr) simSoundManagerPtr->clearChanged();
}
