// The entity container: fifteen owned component slots, filled by the kind constructors
// and destroyed in slot order, and the registry of creators that make entities of a
// registered ObjectType on request.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "entity/entity_id.h"

class EntityVisuals;
class MShape;
class EntityNetReceiver;
class DamageAssessment;
class EntitySound;
class CollisionParticipant;
class MStatus;
class EntityScenarioLink;
class MWeaponHandler;
class AnimationComponent;
class MBrain;
class EntityName;
class MCockpit;
class MMotion;
class SubpartMotion;
class MWeapon;

class CEntity {
 public:
  // Makes entities of one ObjectType. Creators are global objects that the registry
  // points to but does not own.
  class Creator {
   public:
    virtual ~Creator() = default;
    // A new entity with that id (null when it cannot be made); the word is not used.
    virtual std::unique_ptr<CEntity> create(const EntityId& id, uint32_t unused) = 0;

    // Registers the creator for the type; a second registration for a type is refused
    // and the first creator stays.
    static void registerCreator(ObjectType type, Creator* creator);
    // The creator of the id's ObjTyp makes the entity; null when there is none.
    static std::unique_ptr<CEntity> createEntity(const EntityId& id, uint32_t unused);
    // Forgets a registration (for tests that register creators of their own).
    static void unregisterCreator(ObjectType type, const Creator* creator);
  };

  // Every entity starts with its visuals; the kinds fill the other slots.
  CEntity();
  // Destroys the components in slot order 1 to 15.
  virtual ~CEntity();
  CEntity(const CEntity&) = delete;
  CEntity& operator=(const CEntity&) = delete;

  // The entity as a weapon entity, or null.
  virtual MWeapon* asWeapon() { return nullptr; }
  virtual const MWeapon* asWeapon() const { return nullptr; }

  EntityVisuals* visuals() const { return _visuals.get(); }                 // 1
  MShape* shape() const { return _shape.get(); }                            // 2
  EntityNetReceiver* netReceiver() const { return _netReceiver.get(); }     // 3
  DamageAssessment* damageAssessment() const { return _damage.get(); }      // 4
  EntitySound* sound() const { return _sound.get(); }                       // 5
  CollisionParticipant* collision() const { return _collision.get(); }      // 6
  MStatus* status() const { return _status.get(); }                         // 7
  EntityScenarioLink* scenarioLink() const { return _scenarioLink.get(); }  // 8
  MWeaponHandler* weaponHandler() const { return _weaponHandler.get(); }    // 9
  AnimationComponent* animation() const { return _animation.get(); }        // 10
  MBrain* brain() const { return _brain.get(); }                            // 11
  EntityName* entityName() const { return _name.get(); }                    // 12
  MCockpit* cockpit() const { return _cockpit.get(); }                      // 13
  MMotion* motion() const { return _motion.get(); }                         // 14
  SubpartMotion* subpartMotion() const { return _subpartMotion.get(); }     // 15

  // Installing a component destroys the one the slot held.
  void setVisuals(std::unique_ptr<EntityVisuals> c);
  void setShape(std::unique_ptr<MShape> c);
  void setNetReceiver(std::unique_ptr<EntityNetReceiver> c);
  void setDamageAssessment(std::unique_ptr<DamageAssessment> c);
  void setSound(std::unique_ptr<EntitySound> c);
  void setCollision(std::unique_ptr<CollisionParticipant> c);
  void setStatus(std::unique_ptr<MStatus> c);
  void setScenarioLink(std::unique_ptr<EntityScenarioLink> c);
  void setWeaponHandler(std::unique_ptr<MWeaponHandler> c);
  void setAnimation(std::unique_ptr<AnimationComponent> c);
  void setBrain(std::unique_ptr<MBrain> c);
  void setEntityName(std::unique_ptr<EntityName> c);
  void setCockpit(std::unique_ptr<MCockpit> c);
  void setMotion(std::unique_ptr<MMotion> c);
  void setSubpartMotion(std::unique_ptr<SubpartMotion> c);

  // The id of the identity component, the null id without one.
  const EntityId& id() const;
  // The id's ObjTyp as an ObjectType (NONE without identity).
  ObjectType objectType() const;

 private:
  std::unique_ptr<EntityVisuals> _visuals;
  std::unique_ptr<MShape> _shape;
  std::unique_ptr<EntityNetReceiver> _netReceiver;
  std::unique_ptr<DamageAssessment> _damage;
  std::unique_ptr<EntitySound> _sound;
  std::unique_ptr<CollisionParticipant> _collision;
  std::unique_ptr<MStatus> _status;
  std::unique_ptr<EntityScenarioLink> _scenarioLink;
  std::unique_ptr<MWeaponHandler> _weaponHandler;
  std::unique_ptr<AnimationComponent> _animation;
  std::unique_ptr<MBrain> _brain;
  std::unique_ptr<EntityName> _name;
  std::unique_ptr<MCockpit> _cockpit;
  std::unique_ptr<MMotion> _motion;
  std::unique_ptr<SubpartMotion> _subpartMotion;
};

// Builds a component; when memory runs out the slot stays empty and construction goes on.
template <class T, class... Args>
std::unique_ptr<T> tryMakeComponent(Args&&... args) {
  try {
    return std::make_unique<T>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
