// The entity framework's answers to the destruction motion: its explosions go to the
// explosion manager, its smoke trails through the entity world hooks, and the end of a
// fall sets the wreck's status to destroyed with kill credit.
#pragma once

#include "motion/destruction_motion.h"

class EntityDestructionServices final : public DestructionServices {
 public:
  void queueExplosion(const SixDegFreedom& pose) override;
  void addSmokeTrail(CEntity& entity, int kind) override;
  void removeSmokeTrails(CEntity& entity) override;
  void crashExplosion(CEntity& entity, const SixDegFreedom& pose) override;
  void markKilled(CEntity& entity) override;
};
