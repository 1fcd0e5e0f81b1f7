/*
 * Connects an entity to the periodic collision check and carries out what a touch does to it.
 * Configuring looks up the owner's type in a fixed table, measures its model and registers the
 * owner with the manager, which later reads category, mask and size at every pass. When the
 * manager finds a touching pair it calls back into the response, which destroys the owner,
 * detonates it, or passes the collision to the machine with authority.
 */
#include "entity/collision_participant.h"

#include "entity/collision_manager.h"
#include "entity/damage_assessment.h"
#include "entity/effect_terrain.h"
#include "entity/entity.h"
#include "entity/entity_name.h"
#include "entity/net_message.h"
#include "entity/net_receiver.h"
#include "entity/status.h"
#include "entity/weapon.h"
#include "motion/mmotion.h"

namespace {

constexpr int kUnregisteredBuildingCode = 450;

void destroy(CEntity& entity) {
  if (MStatus* status = entity.status()) status->setStatus(0.0f, LifeStatus::kKilled, nullEntityId());
}

}  // namespace

// A mask of 0 means the type starts no collision but can still be found by others. An aircraft's
// mask is 1+2+8+16 = 27, so against a vehicle (8) the test 27 & 8 passes; from the vehicle's turn
// 0 & 2 fails. Aircraft and weapon masks both leave out each other's category, so this check pairs
// neither with the other.
CollisionClass collisionClassOf(int objectType) {
  using C = CollisionCategory;
  switch (objectType) {
    case ObjectTypes::Radid:
    case ObjectTypes::Helicopter:
    case ObjectTypes::Aircraft:
    case ObjectTypes::ControlledAircraft:
      return {true, C::kAircraft, C::kSurface | C::kAircraft | C::kVehicle | C::kBoat};
    case ObjectTypes::ArmedVehicle:
    case ObjectTypes::Vehicle:
      return {true, C::kVehicle, 0};
    case ObjectTypes::RadarSam:
    case ObjectTypes::IrSam:
    case ObjectTypes::GunDish:
    case ObjectTypes::GroundRadar:
    case ObjectTypes::Building:
    case ObjectTypes::TgtBuilding:
      return {true, C::kSurface, 0};
    case ObjectTypes::Boat:
    case ObjectTypes::ArmedBoat:
      return {true, C::kBoat, 0};
    case ObjectTypes::BallisticWeapon:
    case ObjectTypes::FixedWeapon:
    case ObjectTypes::HomingWeapon:
    case ObjectTypes::GuidedWeapon:
    case ObjectTypes::MineWeapon:
      return {true, C::kWeapon, C::kSurface | C::kVehicle | C::kBoat};
    case 31:
      return {true, C::kSpecial, C::kAircraft};
    default:
      return {};
  }
}

// During destruction the virtual call resolves to this class's own detach, not to an override in a
// derived class.
CollisionParticipant::~CollisionParticipant() { detach(); }

void CollisionParticipant::configure(int enable) {
  if (!_owner) return;
  const ObjectType type = _owner->objectType();
  const CollisionClass cls = collisionClassOf(type);
  if (!cls.registered) return;
  if (type == ObjectTypes::Building || type == ObjectTypes::TgtBuilding) {
    const EntityName* name = _owner->entityName();
    if (name && name->typeCode() == kUnregisteredBuildingCode) return;
  }
  // May be repeated: the manager drops the earlier registration when it adds the owner again. A
  // disabled owner keeps its category and size, so enabled participants can still touch it.
  _enabled = enable;
  _category = cls.category;
  _collideMask = enable ? cls.collideMask : 0;
  float dx = 0.0f, dy = 0.0f, dz = 0.0f;
  EffectTerrain& terrain = effectTerrain();
  // A failed measurement gives size 0, and since the distance test is strict, nothing can then
  // touch the owner. Dimensions 20, 12 and 8 give 40 * 0.25 = 10, stored as 100.
  if (!terrain.GetObjectDimensions(terrain.entityModel(*_owner), &dx, &dy, &dz)) dx = dy = dz = 0.0f;
  const float size = (dx + dy + dz) * 0.25f;
  _sizeSquared = size * size;
  if (collisionManagerPtr) collisionManagerPtr->add(_owner, enable != 0);
}

void CollisionParticipant::detach() {
  if (collisionManagerPtr && _owner) collisionManagerPtr->remove(_owner);
}

void CollisionParticipant::respond(const SimTime& t, CEntity* other) {
  if (!_owner || !other) return;
  // Weapons act through their own response.
  if (isWeaponType(other->objectType())) return;
  if (const DamageAssessment* damage = _owner->damageAssessment(); damage && damage->immune()) return;
  if (!hasAuthority(_owner)) {
    // The machine that owns this entity decides; it hears of the collision when this
    // machine has authority over the other entity.
    if (hasAuthority(other)) {
      const EntityNetReceiver* receiver = _owner->netReceiver();
      // Without a receiver to name the peer, the message goes to all players.
      CollisionNetMessage message(_owner->id(), receiver ? receiver->authorityPeer() : NetMsg::kAllPlayers,
                                  other->id().pack());
      sendNetMessage(&message, &t);
    }
    return;
  }
  // The owner's collision category says how it responds.
  switch (collisionClassOf(_owner->objectType()).category) {
    case CollisionCategory::kAircraft:
      // The exemption covers this category alone; vehicles, boats and surface objects are
      // destroyed without asking.
      if (playerImmunityApplies(_owner)) return;
      destroy(*_owner);
      return;
    case CollisionCategory::kSurface:
    case CollisionCategory::kVehicle:
    case CollisionCategory::kBoat:
      destroy(*_owner);
      return;
    case CollisionCategory::kWeapon:
      if (MWeapon* weapon = _owner->asWeapon()) {
        MMotion* motion = _owner->motion();
        // The pose is taken at the check time t, the same time the manager used for the distance
        // test.
        const SixDegFreedom pose = motion ? motion->location(t) : zeroSixDegFreedom();
        weapon->detonate(t, pose, false);
      }
      return;
    default:
      return;
  }
}
