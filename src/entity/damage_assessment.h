// The damage component of an entity (slot 4): how much a blast hurts the entity, from
// the miss distance along each axis, the entity's size, the difficulty level and its
// toughness.
#pragma once

#include <cstdint>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;

// The difficulty factors for the player's enemies in single player, re-read from
// KOV.ibx [DifficultyLevel] by every construction.
extern float rookieDamagePercent;
extern float regularDamagePercent;

class DamageAssessment {
 public:
  DamageAssessment(CEntity* owner, float toughness);
  virtual ~DamageAssessment() = default;
  DamageAssessment(const DamageAssessment&) = delete;
  DamageAssessment& operator=(const DamageAssessment&) = delete;

  // Returns 1 when the blast destroys the entity. damage comes preset with the entity's
  // current damage and is written only when the blast reaches the entity.
  int assess(int32_t unused, const SixDegFreedom& blastPose, const SimTime& blastTime, float power, float radius,
             float& damage);

  CEntity* owner() const { return _owner; }
  float toughness() const { return _toughness; }
  void setToughness(float toughness) { _toughness = toughness; }
  bool immune() const { return _immune != 0; }
  void setImmune(bool immune) { _immune = immune ? 1 : 0; }

 private:
  CEntity* _owner;
  float _toughness;
  int32_t _immune = 0;
};
