/*
 * Holds the registry of entity creators and manages the lifetime of an entity's components.
 * createEntity picks the creator by the id's ObjTyp and reports failure as null. A new entity has
 * at most its visuals; the other slots are filled through setters that take ownership. On
 * destruction, outside users of the entity are detached first, then the slots are emptied in a
 * fixed order, and the player globals are cleared last.
 */
#include "entity/entity.h"

#include <map>
#include <sstream>

#include "cockpit/mcockpit.h"
#include "entity/animation_component.h"
#include "entity/animation_manager.h"
#include "entity/collision_participant.h"
#include "entity/damage_assessment.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/net_receiver.h"
#include "entity/scenario_link.h"
#include "entity/shape.h"
#include "entity/status.h"
#include "entity/subpart_motion.h"
#include "entity/weapon_handler.h"
#include "entity/world_hooks.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "platform/trace.h"
#include "sound/entity_sound.h"

namespace {

// Ordered by ObjectType so that lookups and diagnostics never depend on addresses.
std::map<ObjectType, CEntity::Creator*>& creators() {
  // Built on first use, so creators that are global objects in other source files can register
  // during static initialisation, whatever order those files are initialised in.
  static std::map<ObjectType, CEntity::Creator*> registry;
  return registry;
}

}  // namespace

void CEntity::Creator::registerCreator(ObjectType type, Creator* creator) {
  auto& registry = creators();
  if (registry.count(type) != 0) {
    std::ostringstream text;
    text << "Attempt to register CEntity::Creator with" << " duplicate ObjectType " << type;
    kov::platform::traceMessage(text.str());
    return;
  }
  registry.emplace(type, creator);
}

void CEntity::Creator::unregisterCreator(ObjectType type, const Creator* creator) {
  auto& registry = creators();
  // Erases only an entry that still points to this creator, so one that was refused as a duplicate
  // cannot remove the creator holding the type.
  if (auto it = registry.find(type); it != registry.end() && it->second == creator) registry.erase(it);
}

std::unique_ptr<CEntity> CEntity::Creator::createEntity(const EntityId& id, uint32_t unused) {
  const auto& registry = creators();
  auto it = registry.find(static_cast<ObjectType>(id.ObjTyp));
  if (it == registry.end() || !it->second) {
    std::ostringstream text;
    text << "Cannot create CEntity. No Creator for ObjectType " << id.ObjTyp;
    kov::platform::traceMessage(text.str());
    return nullptr;
  }
  // Only running out of memory turns into null; any other exception from create reaches the
  // caller.
  try {
    return it->second->create(id, unused);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CEntity::CEntity() { _visuals = tryMakeComponent<EntityVisuals>(this); }

CEntity::~CEntity() {
  // The smoke-trail list and the animated effects that follow the entity's motion let go
  // of it before it dies.
  entityWorldHooks().removeSmokeTrail(this);
  // Must run while _motion is alive, because the animations are matched by its pointer.
  if (animationManagerPtr && _motion) animationManagerPtr->removeAllFor(_motion.get());
  // Slot order; each slot is empty before the next component's teardown runs, so a
  // component that looks at its owner during teardown sees only what is still alive.
  _visuals.reset();
  // The explicit resets fix the order. Left to themselves, the members would be destroyed in
  // reverse order of declaration, from _subpartMotion back to _visuals.
  _shape.reset();
  _netReceiver.reset();
  _damage.reset();
  if (_sound) _sound->stopAll();
  _sound.reset();
  _collision.reset();
  _status.reset();
  _scenarioLink.reset();
  _weaponHandler.reset();
  _animation.reset();
  _brain.reset();
  // From here on id() returns the null id, so the teardown of the cockpit, motion and subpart
  // motion cannot get the entity's id from it.
  _name.reset();
  _cockpit.reset();
  _motion.reset();
  _subpartMotion.reset();
  // The player globals never point at a freed entity.
  if (playerEntityPtr == this) playerEntityPtr = nullptr;
  if (playerAircraftPtr == this) playerAircraftPtr = nullptr;
}

const EntityId& CEntity::id() const { return _name ? _name->id() : nullEntityId(); }

ObjectType CEntity::objectType() const { return static_cast<ObjectType>(id().ObjTyp); }

// In all these setters the new component is in the slot before the old one is deleted, so an old
// component that looks at its owner during teardown finds its successor. Passing null empties the
// slot.
void CEntity::setVisuals(std::unique_ptr<EntityVisuals> c) { _visuals = std::move(c); }
void CEntity::setShape(std::unique_ptr<MShape> c) { _shape = std::move(c); }
void CEntity::setNetReceiver(std::unique_ptr<EntityNetReceiver> c) { _netReceiver = std::move(c); }
void CEntity::setDamageAssessment(std::unique_ptr<DamageAssessment> c) { _damage = std::move(c); }
void CEntity::setSound(std::unique_ptr<EntitySound> c) { _sound = std::move(c); }
void CEntity::setCollision(std::unique_ptr<CollisionParticipant> c) { _collision = std::move(c); }
void CEntity::setStatus(std::unique_ptr<MStatus> c) { _status = std::move(c); }
void CEntity::setScenarioLink(std::unique_ptr<EntityScenarioLink> c) { _scenarioLink = std::move(c); }
void CEntity::setWeaponHandler(std::unique_ptr<MWeaponHandler> c) { _weaponHandler = std::move(c); }
void CEntity::setAnimation(std::unique_ptr<AnimationComponent> c) { _animation = std::move(c); }
void CEntity::setBrain(std::unique_ptr<MBrain> c) { _brain = std::move(c); }
void CEntity::setEntityName(std::unique_ptr<EntityName> c) { _name = std::move(c); }
void CEntity::setCockpit(std::unique_ptr<MCockpit> c) { _cockpit = std::move(c); }
void CEntity::setMotion(std::unique_ptr<MMotion> c) { _motion = std::move(c); }
void CEntity::setSubpartMotion(std::unique_ptr<SubpartMotion> c) { _subpartMotion = std::move(c); }
