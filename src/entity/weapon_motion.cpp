#include "entity/weapon_motion.h"

namespace {
WeaponMotionServices defaultServices;
WeaponMotionServices* installedServices = nullptr;
}  // namespace

WeaponMotionServices& weaponMotionServices() { return installedServices ? *installedServices : defaultServices; }

void setWeaponMotionServices(WeaponMotionServices* services) { installedServices = services; }
