// What the simulation's sound asks of the world: the clock, the entities' motion, engine
// and identity, the current camera's eye and the entities near the listener.
#pragma once

#include "sound/sound_world.h"

class WorldSound final : public SoundWorld {
 public:
  SimTime now() override;
  int ownSoundIndex(const CEntity& owner) override;
  int motionModelType(const CEntity& owner) override;
  bool location(CEntity& owner, const SimTime& t, SoundPose& pose) override;
  bool engineState(CEntity& owner, const SimTime& t, int& afterburnerStage, float& rpmFraction) override;
  bool listenerPose(const SimTime& t, SoundPose& pose) override;
  void collectSounds(const Vector3& centre, float radius, std::vector<EntitySound*>& out) override;
};
