/*
 * Lets weapons drive whichever motion model a unit is currently using, and gives the fire code its
 * turret angles, fire envelope and motion parameters. A control made by createControl looks up the
 * current model when called and passes the order on, through the model's own weapon interface or
 * to a known weapon motion class. Callers reach the services through weaponMotionServices, which
 * returns an installed replacement or else the default object. The host functions at the end
 * answer questions about weapon entities.
 */
#include "entity/weapon_motion.h"

#include <algorithm>
#include <cmath>

#include "kernel/sim_unit.h"

#include <bit>

#include "entity/crater_pool.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/status.h"
#include "entity/subpart_animation.h"
#include "entity/weapon.h"
#include "mission/scenario_manager.h"
#include "motion/ballistic_motion.h"
#include "motion/cm_chase_motion.h"
#include "motion/cm_guided_motion.h"
#include "motion/fixed_weapon_motion.h"

namespace {

// Reaches the weapon operations of the unit's current motion model: a model that offers
// the weapon set-ups itself, or one of the weapon motion models of the motion layer. For
// any other model the set-ups do nothing and the gun state reads as no hit.
class CurrentModelControl final : public WeaponMotionControl {
 public:
  explicit CurrentModelControl(MMotion& unit) : _unit(unit) {}

  void setTrajectory(const Vector3& point) override {
    // The two tests are independent, so a model that offers the interface and is also a
    // BallisticMotion is set up through both. The other target set-ups follow this pattern,
    // whereas the queries return at the first match.
    if (WeaponMotionControl* m = control()) m->setTrajectory(point);
    if (BallisticMotion* m = model<BallisticMotion>()) m->initForPoint(point);
  }
  void setFixedTarget(CEntity* target, const FireRequest& request) override {
    if (WeaponMotionControl* m = control()) m->setFixedTarget(target, request);
    if (FixedWeaponMotion* m = model<FixedWeaponMotion>()) m->initForTarget(target, request.aim.linVec);
  }
  void updateFixedGuidance(CEntity* const* targets, int count, const FireRequest& aim) override {
    if (WeaponMotionControl* m = control()) m->updateFixedGuidance(targets, count, aim);
    if (FixedWeaponMotion* m = model<FixedWeaponMotion>()) {
      const Vector3& p = aim.aim.linVec;
      m->initForTargets(targets, count, p.x, p.y, p.z);
    }
  }
  void setHomingTarget(CEntity* target, float factor) override {
    if (WeaponMotionControl* m = control()) m->setHomingTarget(target, factor);
    if (CmChaseMotion* m = model<CmChaseMotion>()) m->initForTargetScaled(target, factor);
  }
  void setHomingPoint(const Vector3& point) override {
    if (WeaponMotionControl* m = control()) m->setHomingPoint(point);
    // Homing on a place: the chase model gets a null target and the point alone.
    if (CmChaseMotion* m = model<CmChaseMotion>()) m->initForTarget(nullptr, point);
  }
  void setGuidedTarget(const FireRequest& request) override {
    if (WeaponMotionControl* m = control()) m->setGuidedTarget(request);
    if (CmGuidedMotion* m = model<CmGuidedMotion>()) m->initForTarget(request.aim.linVec);
  }
  SimTime timeOfFlight() const override {
    if (const WeaponMotionControl* m = control()) return m->timeOfFlight();
    // Held at 0 or above, so a use time that has run out does not read as negative; 0 is also the
    // answer for a model of another kind.
    if (FixedWeaponMotion* m = model<FixedWeaponMotion>()) return std::max(0.0, m->timeLeftToUse(currentSimTime()));
    return 0.0;
  }
  bool recordedHit() const override {
    if (const WeaponMotionControl* m = control()) return m->recordedHit();
    const FixedWeaponMotion* m = model<FixedWeaponMotion>();
    return m && m->hit();
  }
  int hitIndex() const override {
    if (const WeaponMotionControl* m = control()) return m->hitIndex();
    const FixedWeaponMotion* m = model<FixedWeaponMotion>();
    // The index counts only together with a hit; -1 keeps a miss apart from a hit on target 0.
    return m && m->hit() ? m->hitTargetIndex() : -1;
  }
  bool groundImpact() const override {
    if (const WeaponMotionControl* m = control()) return m->groundImpact();
    const FixedWeaponMotion* m = model<FixedWeaponMotion>();
    return m && m->belowGround();
  }
  void dropGuidance() override {
    if (WeaponMotionControl* m = control()) m->dropGuidance();
    if (CmChaseMotion* m = model<CmChaseMotion>()) m->setGuidanceLost();
  }
  // The three words are the new aim point's floats.
  void updateGuidance(std::int32_t a, std::int32_t b, std::int32_t c) override {
    if (WeaponMotionControl* m = control()) m->updateGuidance(a, b, c);
    if (CmGuidedMotion* m = model<CmGuidedMotion>()) {
      // The words are reinterpreted, not converted: 1065353216 is the bit pattern of 1.0f. Some
      // patterns are NaN or infinity, so a point with one such part is dropped whole and
      // setAimPoint is not called.
      const Vector3 aim(std::bit_cast<float>(a), std::bit_cast<float>(b), std::bit_cast<float>(c));
      if (std::isfinite(aim.x) && std::isfinite(aim.y) && std::isfinite(aim.z)) m->setAimPoint(aim);
    }
  }
  int guidanceState() const override {
    const WeaponMotionControl* m = control();
    return m ? m->guidanceState() : 0;
  }
  void setExplodeEventId(std::uint32_t id) override {
    // The id goes to one place only: the model's control, the fixed weapon model or this object.
    // explodeEventId asks in the same order, so the id is found again as long as the current model
    // has not changed in between.
    if (WeaponMotionControl* m = control()) {
      m->setExplodeEventId(id);
    } else if (FixedWeaponMotion* f = model<FixedWeaponMotion>()) {
      f->setImpactEventId(id);
    } else {
      WeaponMotionControl::setExplodeEventId(id);
    }
  }
  std::uint32_t explodeEventId() const override {
    if (const WeaponMotionControl* m = control()) return m->explodeEventId();
    if (const FixedWeaponMotion* f = model<FixedWeaponMotion>()) return f->impactEventId();
    return WeaponMotionControl::explodeEventId();
  }

 private:
  // Cast anew at each call, so a change of model is followed at once. A null or unrelated model
  // gives null.
  WeaponMotionControl* control() const { return dynamic_cast<WeaponMotionControl*>(_unit.currentMotion()); }
  template <class Motion>
  Motion* model() const {
    return dynamic_cast<Motion*>(_unit.currentMotion());
  }

  MMotion& _unit;
};

WeaponMotionServices defaultServices;
// Not owned: whoever installs an object must keep it alive until it is replaced. Installing null
// goes back to defaultServices.
WeaponMotionServices* installedServices = nullptr;

}  // namespace

std::unique_ptr<WeaponMotionControl> WeaponMotionServices::createControl(int motionType, MMotion& unit) {
  (void)motionType;
  // The control keeps a reference to the unit, so it must not outlive it.
  return std::make_unique<CurrentModelControl>(unit);
}

namespace {

const SubpartAnimMotion* turretOf(const CEntity& launcher) {
  return dynamic_cast<const SubpartAnimMotion*>(launcher.subpartMotion());
}

// A NaN or infinite angle becomes 0, since MWeaponHandler::fire works the result into the launch
// yaw.
float finiteDegrees(float degrees) { return std::isfinite(degrees) ? degrees : 0.0f; }

}  // namespace

float WeaponMotionServices::turretAngleDegrees(const CEntity& launcher) {
  const SubpartAnimMotion* turret = turretOf(launcher);
  return turret ? finiteDegrees(turret->angleA()) : 0.0f;
}

float WeaponMotionServices::hullTurretAngleDegrees(const CEntity& launcher) {
  const SubpartAnimMotion* turret = turretOf(launcher);
  return turret ? finiteDegrees(turret->angleC()) : 0.0f;
}

int WeaponMotionServices::goodFireConditions(MMotion& unit, const FireRequest& request) {
  (void)request;
  return unit.goodFireConditions(currentSimTime());
}

void WeaponMotionServices::fireEnvelope(MMotion& unit, float& maxRange, float& middle, float& minRange,
                                        CEntity* target) {
  // The envelope is the launcher's: its pose and velocity now.
  const CEntity* owner = unit.owner();
  const MWeapon* weapon = owner ? owner->asWeapon() : nullptr;
  MMotion* launcher = weapon && weapon->launcher() ? weapon->launcher()->motion() : nullptr;
  const SimTime now = currentSimTime();
  // Without a launcher that has motion, the envelope is worked out from the unit's own pose at
  // zero velocity.
  const SixDegFreedom pose = launcher ? launcher->location(now) : unit.location(now);
  const Vector3 velocity = launcher ? launcher->linVelocity(now) : zeroVector();
  const Vector3 envelope = unit.fireEnvelope(&pose, &velocity, target);
  // The vector is a carrier, not a place: (5000, 3000, 500) means maximum 5000, middle 3000 and
  // minimum 500.
  maxRange = envelope.x;
  middle = envelope.y;
  minRange = envelope.z;
}

void WeaponMotionServices::placeCrater(float x, float y) { CraterPool::instance().placeCrater(x, y); }

WeaponMotionServices& weaponMotionServices() { return installedServices ? *installedServices : defaultServices; }

void setWeaponMotionServices(WeaponMotionServices* services) { installedServices = services; }

WeaponMotionParams weaponMotionParams(int typeCode) {
  const WeaponMotionParams* record = weaponMotionServices().record(typeCode);
  // An unknown type gives a default-constructed record, so callers must cope with its values, as
  // combatFire does by testing the speed before dividing.
  return record ? *record : WeaponMotionParams{};
}

// ---- the entity layer's answers to the weapon motions ----

bool EntityWeaponMotionHost::isWeapon(const CEntity& entity) { return entity.asWeapon() != nullptr; }

int EntityWeaponMotionHost::weaponTypeCode(const CEntity& weapon) {
  const MWeapon* w = weapon.asWeapon();
  return w ? w->typeCode() : 0;
}

int EntityWeaponMotionHost::weaponSubId(const CEntity& weapon) {
  const MWeapon* w = weapon.asWeapon();
  return w ? w->subId() : 0;
}

Vector3 EntityWeaponMotionHost::weaponTargetPoint(const CEntity& weapon) {
  const MWeapon* w = weapon.asWeapon();
  return w ? w->aimPoint() : zeroVector();
}

void EntityWeaponMotionHost::hideVisuals(CEntity& entity) {
  if (EntityVisuals* v = entity.visuals()) v->hide();
}

bool EntityWeaponMotionHost::launchedByLocalPlayer(const CEntity& weapon) {
  const MWeapon* w = weapon.asWeapon();
  const CEntity* launcher = w ? w->launcher() : nullptr;
  // The launcher is tested first, because a weapon without one would otherwise match a null
  // playerAircraftPtr. The weapon must also have a network receiver.
  return launcher && weapon.netReceiver() && (launcher == playerAircraftPtr || isPlayerEntity(launcher));
}

