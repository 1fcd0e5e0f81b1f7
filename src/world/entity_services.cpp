#include "world/entity_services.h"


#include "entity/collision_participant.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/net_receiver.h"
#include "entity/status.h"
#include "entity/weapon.h"
#include "world/sim_services.h"

namespace {

class EntityKernelServices final : public EntityServices {
 public:
  int controlMode(const CEntity& entity) const override {
    const MStatus* status = entity.status();
    return status ? status->controlMode() : UNCONTROLLED;
  }
  int lifeStatus(const CEntity& entity) const override {
    const MStatus* status = entity.status();
    return status ? status->status() : 0;
  }
  std::uint32_t packedId(const CEntity& entity) const override { return entity.id().pack(); }
  CEntity* findByPackedId(std::uint32_t key) const override { return EntityDirectory::findByPackedId(key); }
  bool hasLocalAuthority(const CEntity& entity) const override {
    const EntityNetReceiver* receiver = entity.netReceiver();
    return receiver && receiver->localAuthority();
  }
  int timesDestroyed(const CEntity& entity) const override {
    const MStatus* status = entity.status();
    return status ? status->deaths() : 0;
  }
  void revivePlayer(CEntity& entity) override {
    if (MStatus* status = entity.status()) status->revivePlayer();
  }
  MMotion* motion(const CEntity& entity) const override { return entity.motion(); }
  MBrain* brain(const CEntity& entity) const override { return entity.brain(); }
  void enableCollision(CEntity& entity) override {
    if (CollisionParticipant* collision = entity.collision()) collision->configure(1);
  }
  void refreshVisuals(CEntity& entity) override {
    if (EntityVisuals* visuals = entity.visuals()) visuals->requestRedraw();
  }
  void setVisualsTracked(CEntity& entity) override {
    if (EntityVisuals* visuals = entity.visuals()) visuals->setTracked(true);
  }
  bool hasNullParentId(const CEntity& weapon) const override {
    const EntityName* name = weapon.entityName();
    return !name || name->id().parentId().isNull();
  }
  // Weapon targets come with the weapon entities.
  CEntity* weaponTarget(const CEntity& weapon) const override {
    const MWeapon* asWeapon = weapon.asWeapon();
    return asWeapon ? asWeapon->targetEntity() : nullptr;
  }
};

EntityKernelServices services;

}  // namespace

void installEntityKernelServices() { setEntityServices(&services); }

void removeEntityKernelServices() {
  if (entityServices() == &services) setEntityServices(nullptr);
}
