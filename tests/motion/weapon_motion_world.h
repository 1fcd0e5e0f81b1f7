// The world of the weapon motion tests: the motion test world with a weapon motion table
// written by our Weapons.ibx writer into the test's own folder, and the entity layer's
// answers to the weapon motions, in which chosen test entities count as weapons of a type.
//
//   class MyTest : public WeaponMotionWorld {};
//   TEST_F(MyTest, Something) {
//     useWeapons({{{"type", "565"}, {"_velocityJump", "800"}}});
//     CEntity& gun = addWeapon(ObjectTypes::FixedWeapon, 565);
//     ...
//   }
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "entity/weapon_motion.h"
#include "motion/straight_line_motion.h"
#include "motion/weapon_motion_table.h"
#include "platform/file_io.h"
#include "motion_world.h"
#include "test_folder.h"
#include "weaponwriters/weapon_writers.h"

namespace motion_test {

// The entity layer's host with test entities standing in for weapons.
class TestWeaponHost final : public EntityWeaponMotionHost {
 public:
  struct Weapon {
    int typeCode = 0;
    Vector3 targetPoint;
    bool playerLaunched = false;
  };
  bool isWeapon(const CEntity& entity) override { return weapons.count(&entity) != 0; }
  int weaponTypeCode(const CEntity& weapon) override { return weapons.at(&weapon).typeCode; }
  Vector3 weaponTargetPoint(const CEntity& weapon) override { return weapons.at(&weapon).targetPoint; }
  bool launchedByLocalPlayer(const CEntity& weapon) override { return weapons.at(&weapon).playerLaunched; }
  void hideVisuals(CEntity& entity) override { hidden.push_back(&entity); }

  std::map<const CEntity*, Weapon> weapons;
  std::vector<CEntity*> hidden;
};

class WeaponMotionWorld : public MotionWorld {
 protected:
  WeaponMotionWorld() { useWeapons({}); }
  ~WeaponMotionWorld() override { WeaponMotionTable::instance().loadFile((_folder / "none").string()); }

  // Writes the weapons and debug parameters as Weapons.ibx and reads it into the table.
  void useWeapons(const std::vector<weaponwriters::Keys>& weapons,
                  const std::vector<std::pair<int, std::string>>& debug = {}) {
    const auto path = _folder / "Weapons.ibx";
    kov::platform::writeFileBytes(path, weaponwriters::iniText(weaponwriters::numberedSections(weapons, debug)));
    WeaponMotionTable::instance().loadFile(path.string());
  }

  // A weapon entity of the ObjectType and type code at the point, with the motion unit's
  // model for the motion type made current.
  CEntity& addWeapon(int objectType, int typeCode, int motionType, const Vector3& at = {}) {
    CEntity& e = addEntity(objectType, at);
    host.weapons[&e].typeCode = typeCode;
    e.motion()->setMotionType(motionType);
    e.motion()->commitPendingMotion();
    return e;
  }
  template <class Motion>
  static Motion& motionOf(CEntity& e) {
    return *dynamic_cast<Motion*>(e.motion()->currentMotion());
  }
  // A target flying straight and level at the velocity from the point.
  CEntity& addFlyingTarget(const Vector3& at, const Vector3& velocity) {
    CEntity& e = addEntity(ObjectTypes::Aircraft, at);
    e.motion()->setMotionType(MT_STRAIGHT_LINE);
    auto* line = dynamic_cast<StraightLineMotion*>(e.motion()->pendingMotion());
    line->setMotionParams(0.0, velocity.length());
    Orientation o;
    o.yaw = Angle(static_cast<float>(std::atan2(velocity.x, velocity.y)));
    e.motion()->switchToPendingMotionAt(now(), SixDegFreedom{at, o}, velocity);
    return e;
  }
  // Runs the scheduler in steps until the weapon is detonated or the time runs out.
  bool flyUntilDetonated(double seconds, double step = 0.05) {
    for (double t = 0.0; t < seconds && services.detonations.empty(); t += step) advance(step);
    return !services.detonations.empty();
  }

  TestWeaponHost host;

 private:
  UpLink<WeaponMotionHost>::Scope _hostLink{&host};
  TestFolder _folder{"kov-weapon-motion"};
};

}  // namespace motion_test
