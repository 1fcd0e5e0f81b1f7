// What weapons and explosions need of the motion models, beyond the motion unit every
// entity has: the weapon-motion record of a type, the set-ups that aim each kind of
// weapon motion, the gun motion's state after a burst, the launcher's turret angles and
// the crater pool. By default the records come from the weapon-motion table and the
// set-ups reach the weapon motion models of the unit. Tests install scripted services.
// Beside them, the entity layer's answers to the weapon motions (EntityWeaponMotionHost).
#pragma once

#include <cstdint>
#include <memory>

#include "entity/fire_request.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"
#include "motion/mmotion.h"
#include "motion/weapon_motion_support.h"
#include "motion/weapon_motion_table.h"

class CEntity;

// The weapon-specific side of one weapon's current motion model. The weapon motion
// models implement it next to ModelMotion.
class WeaponMotionControl {
 public:
  static constexpr int kMaxTargets = 10;

  virtual ~WeaponMotionControl() = default;
  // Ballistic and mine weapons: a trajectory toward the point, from the weapon's record.
  virtual void setTrajectory(const Vector3& point) { (void)point; }
  // Fixed weapons (guns): the target entity (or none) and the request.
  virtual void setFixedTarget(CEntity* target, const FireRequest& request) { (void)target, (void)request; }
  // Fixed weapons: the cockpit's guidance update of the target list and aim request.
  virtual void updateFixedGuidance(CEntity* const* targets, int count, const FireRequest& aim) {
    (void)targets, (void)count, (void)aim;
  }
  // Homing weapons: toward the target entity with the request's factor, or a point.
  virtual void setHomingTarget(CEntity* target, float factor) { (void)target, (void)factor; }
  virtual void setHomingPoint(const Vector3& point) { (void)point; }
  // Guided weapons: the whole request.
  virtual void setGuidedTarget(const FireRequest& request) { (void)request; }
  // Fixed weapons: the time of flight to the aim point.
  virtual SimTime timeOfFlight() const { return 0.0; }
  // Fixed weapons, read after detonation: whether the burst hit, the index of the hit
  // entity in the weapon's target list, and whether it struck the ground.
  virtual bool recordedHit() const { return false; }
  virtual int hitIndex() const { return -1; }
  virtual bool groundImpact() const { return false; }
  // The id of the weapon's scheduled explode event, kept by the gun motion.
  // Homing weapons: the guidance is lost. Guided weapons: the cockpit's guidance words, and
  // whether the guidance holds (nonzero).
  virtual void dropGuidance() {}
  virtual void updateGuidance(std::int32_t a, std::int32_t b, std::int32_t c) { (void)a, (void)b, (void)c; }
  virtual int guidanceState() const { return 0; }
  virtual void setExplodeEventId(std::uint32_t id) { _explodeEventId = id; }
  virtual std::uint32_t explodeEventId() const { return _explodeEventId; }

 private:
  std::uint32_t _explodeEventId = 0;
};

class WeaponMotionServices {
 public:
  virtual ~WeaponMotionServices() = default;
  // The weapon-motion record of a weapon type code (sub-id 0); null for a type without one.
  virtual const WeaponMotionParams* record(int typeCode) { return WeaponMotionTable::instance().find(typeCode, 0); }
  // The weapon side of the model the unit just made current for that motion type. By
  // default it reaches the unit's current model: a weapon motion model of the motion
  // layer, or a model that is also a WeaponMotionControl.
  virtual std::unique_ptr<WeaponMotionControl> createControl(int motionType, MMotion& unit);
  // The turret angles of a launcher's sub-part animation, in degrees (0 without one): the
  // turret of type code 250 (its first angle), and the turret of type codes 290 to 340
  // relative to the hull (its third), as the scripts' turret steps turn them.
  virtual float turretAngleDegrees(const CEntity& launcher);
  virtual float hullTurretAngleDegrees(const CEntity& launcher);
  // Whether the unit's current motion allows firing now, and the engagement ranges of
  // its current motion for a target (forwarded to the unit).
  virtual int goodFireConditions(MMotion& unit, const FireRequest& request);
  virtual void fireEnvelope(MMotion& unit, float& maxRange, float& middle, float& minRange, CEntity* target);
  // Places the crater pool's next reserve crater at (x, y) on the terrain.
  virtual void placeCrater(float x, float y);
};

// The installed services (the defaults while none is installed).
WeaponMotionServices& weaponMotionServices();
// Installs services (not owned); null restores the defaults.
void setWeaponMotionServices(WeaponMotionServices* services);

// The record of a type, or neutral values for a type without one.
WeaponMotionParams weaponMotionParams(int typeCode);

// The entity layer's answers to the weapon motions: weapons are the MWeapon entities,
// targets are found by their packed id in the entity directory.
class EntityWeaponMotionHost : public WeaponMotionHost {
 public:
  bool isWeapon(const CEntity& entity) override;
  int weaponTypeCode(const CEntity& weapon) override;
  int weaponSubId(const CEntity& weapon) override;
  Vector3 weaponTargetPoint(const CEntity& weapon) override;
  void hideVisuals(CEntity& entity) override;
  bool launchedByLocalPlayer(const CEntity& weapon) override;
};
