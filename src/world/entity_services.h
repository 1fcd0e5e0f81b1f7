// The entity framework's answers to what the game-event routing asks of the entities,
// installed by WorldLinks.
#pragma once

#include "world/sim_services.h"

// Holds no state of its own: each call works on the entity passed in, and findByPackedId() goes to
// the entity directory. Callers reach it through the EntityServices interface and must expect null
// from the lookups that return pointers, such as motion(), brain() and weaponTarget().
class WorldEntityServices final : public EntityServices {
 public:
  int controlMode(const CEntity& entity) const override;
  int lifeStatus(const CEntity& entity) const override;
  std::uint32_t packedId(const CEntity& entity) const override;
  CEntity* findByPackedId(std::uint32_t key) const override;
  bool hasLocalAuthority(const CEntity& entity) const override;
  int timesDestroyed(const CEntity& entity) const override;
  void revivePlayer(CEntity& entity) override;
  MMotion* motion(const CEntity& entity) const override;
  MBrain* brain(const CEntity& entity) const override;
  void enableCollision(CEntity& entity) override;
  void refreshVisuals(CEntity& entity) override;
  void setVisualsTracked(CEntity& entity) override;
  bool hasNullParentId(const CEntity& weapon) const override;
  CEntity* weaponTarget(const CEntity& weapon) const override;
};
