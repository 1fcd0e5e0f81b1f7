#include "entity/weapon_motion.h"

#include "kernel/sim_unit.h"

namespace {

// Reaches the weapon operations of the unit's current motion model, when the model
// offers them; otherwise the set-ups do nothing and the gun state reads as no hit.
class CurrentModelControl final : public WeaponMotionControl {
 public:
  explicit CurrentModelControl(MMotion& unit) : _unit(unit) {}

  void setTrajectory(const Vector3& point, const WeaponMotionRecord& record) override {
    if (WeaponMotionControl* m = model()) m->setTrajectory(point, record);
  }
  void setFixedTarget(CEntity* target, const FireRequest& request) override {
    if (WeaponMotionControl* m = model()) m->setFixedTarget(target, request);
  }
  void updateFixedGuidance(CEntity* const* targets, int count, const FireRequest& aim) override {
    if (WeaponMotionControl* m = model()) m->updateFixedGuidance(targets, count, aim);
  }
  void setHomingTarget(CEntity* target, float factor) override {
    if (WeaponMotionControl* m = model()) m->setHomingTarget(target, factor);
  }
  void setHomingPoint(const Vector3& point) override {
    if (WeaponMotionControl* m = model()) m->setHomingPoint(point);
  }
  void setGuidedTarget(const FireRequest& request) override {
    if (WeaponMotionControl* m = model()) m->setGuidedTarget(request);
  }
  SimTime timeOfFlight() const override {
    const WeaponMotionControl* m = model();
    return m ? m->timeOfFlight() : 0.0;
  }
  bool recordedHit() const override {
    const WeaponMotionControl* m = model();
    return m && m->recordedHit();
  }
  int hitIndex() const override {
    const WeaponMotionControl* m = model();
    return m ? m->hitIndex() : -1;
  }
  bool groundImpact() const override {
    const WeaponMotionControl* m = model();
    return m && m->groundImpact();
  }
  void dropGuidance() override {
    if (WeaponMotionControl* m = model()) m->dropGuidance();
  }
  void updateGuidance(std::int32_t a, std::int32_t b, std::int32_t c) override {
    if (WeaponMotionControl* m = model()) m->updateGuidance(a, b, c);
  }
  int guidanceState() const override {
    const WeaponMotionControl* m = model();
    return m ? m->guidanceState() : 0;
  }
  void setExplodeEventId(std::uint32_t id) override {
    if (WeaponMotionControl* m = model()) {
      m->setExplodeEventId(id);
    } else {
      WeaponMotionControl::setExplodeEventId(id);
    }
  }
  std::uint32_t explodeEventId() const override {
    const WeaponMotionControl* m = model();
    return m ? m->explodeEventId() : WeaponMotionControl::explodeEventId();
  }

 private:
  WeaponMotionControl* model() const { return dynamic_cast<WeaponMotionControl*>(_unit.currentMotion()); }

  MMotion& _unit;
};

WeaponMotionServices defaultServices;
WeaponMotionServices* installedServices = nullptr;

}  // namespace

std::unique_ptr<WeaponMotionControl> WeaponMotionServices::createControl(int motionType, MMotion& unit) {
  (void)motionType;
  return std::make_unique<CurrentModelControl>(unit);
}

int WeaponMotionServices::goodFireConditions(MMotion& unit, const FireRequest& request) {
  (void)request;
  return unit.goodFireConditions(currentSimTime());
}

void WeaponMotionServices::fireEnvelope(MMotion& unit, float& maxRange, float& middle, float& minRange,
                                        CEntity* target) {
  const Vector3 envelope = unit.fireEnvelope(nullptr, nullptr, target);
  maxRange = envelope.x;
  middle = envelope.y;
  minRange = envelope.z;
}

WeaponMotionServices& weaponMotionServices() { return installedServices ? *installedServices : defaultServices; }

void setWeaponMotionServices(WeaponMotionServices* services) { installedServices = services; }
