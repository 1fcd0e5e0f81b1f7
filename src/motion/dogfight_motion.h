// The combat motion of an AI aircraft or helicopter that has entered combat (motion codes
// 18 and 19): the smart chase's segments, planning and scripts, alternating between
// chasing the target and running away from it. At every script step's end it decides
// afresh which the geometry calls for and takes the next step from that table. It banks
// three times as slowly as the smart chase, keeps 50 m over the terrain, flies fixed-wing
// aircraft with a level pitch target and fires only with the target inside its nose cone.
#pragma once

#include "motion/smart_chase_entity.h"

class DogFightMotion final : public SmartChaseEntity {
 public:
  DogFightMotion(int entityKind, MMotion* owner);

  void startDogFight(CEntity* target) { SmartChaseEntity::startDogFight(target); }

  // 1 (chase) or 2 (runaway) for the geometry at t.
  int selectDogfightState(const SimTime& t);
  // 1 when the target lies less than 45 degrees off the nose.
  int goodFireConditions(const SimTime& t) override;

 protected:
  int decideDogfightState(const SimTime& t) override { return selectDogfightState(t); }
  const ChaseScriptTable* scriptTable(int state) const override;
};
