/*
 * Works out how much one blast hurts the owner. The distance beyond the owner's size is taken
 * separately on each axis, turned into an effect that fades towards the blast radius, scaled by
 * difficulty for hostile owners, and weighed against toughness. The result goes back through the
 * damage reference and the return value; the status component is written here only to clear an
 * immune owner's damage.
 */
#include "entity/damage_assessment.h"

#include <cmath>

#include "entity/entity.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/shape.h"
#include "entity/status.h"
#include "kernel/settings.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"

float rookieDamagePercent = 0.8f;
float regularDamagePercent = 0.9f;

DamageAssessment::DamageAssessment(CEntity* owner, float toughness) : _owner(owner), _toughness(toughness) {
  // The present value is passed as the default, so a missing setting leaves the shared factor as
  // it was.
  rookieDamagePercent = getProfileFloat("DifficultyLevel", "RookieDamagePercent", rookieDamagePercent);
  regularDamagePercent = getProfileFloat("DifficultyLevel", "RegularDamagePercent", regularDamagePercent);
}

int DamageAssessment::assess(int32_t, const SixDegFreedom& blastPose, const SimTime& blastTime, float power,
                             float radius, float& damage) {
  MStatus* status = _owner ? _owner->status() : nullptr;
  const float current = status ? status->damage() : 0.0f;
  if (_immune) {
    if (status && current > 0.0f) status->setDamage(0.0f);
    damage = 0.0f;
    return 0;
  }

  Vector3 position;
  const EntityName* name = _owner ? _owner->entityName() : nullptr;
  auto* aircraft = dynamic_cast<CONTROLLEDAIRCRAFT*>(playerAircraftPtr);
  if (aircraft && name && name->id() == playerEntityIdCopy()) {
    position = aircraft->poseAt(blastTime).linVec;
  } else if (MMotion* motion = _owner ? _owner->motion() : nullptr) {
    position = motion->location(blastTime).linVec;
  }

  if (!(radius > 0.0f)) return 0;  // a blast without extent reaches nothing (and never divides by 0)
  const MShape* shape = _owner ? _owner->shape() : nullptr;
  const float size = shape ? shape->shape().radius : 0.0f;
  float miss[3];
  // Being out of reach on one axis is enough to escape, and damage then keeps the caller's value.
  // With radius 100, power 2 and misses of 50, 0 and 0, the factors below are -50, -100 and -100;
  // the absolute value removes the sign, and the effect is 1.0.
  for (std::size_t a = 0; a < 3; ++a) {
    const float d = std::fabs(position.at(a) - blastPose.linVec.at(a));
    miss[a] = d > size ? d - size : 0.0f;
    if (miss[a] > radius) return 0;
  }
  // power x (1 - dx/r)(1 - dy/r)(1 - dz/r)
  float effect = std::fabs((miss[1] - radius) * (miss[2] - radius) * (miss[0] - radius)) * power / radius / radius / radius;

  bool hostile;
  if (playerEntityPtr) {
    const EntityName* playerName = playerEntityPtr->entityName();
    hostile = name && playerName && name->isEnemy(playerName->side());
  } else {
    hostile = name && (name->side() == 2 || name->side() == 3);
  }
  if (!isNetworkedGame() && hostile) {
    const int level = SimPreferences::instance().difficulty();
    // Other levels leave the effect at full strength.
    if (level == 0)
      effect *= rookieDamagePercent;
    else if (level == 1)
      effect *= regularDamagePercent;
  }

  if (effect >= _toughness) {
    damage = 1.0f;
    return 1;
  }
  // Damage adds up as a fraction of toughness on top of the status value: effect 1 against
  // toughness 4 with 0.5 already taken gives 0.75, and the owner survives.
  damage = _toughness == 0.0f ? current : effect / _toughness + current;
  if (damage >= 1.0f) {
    damage = 1.0f;
    return 1;
  }
  return 0;
}
