// The weapon motion table WeaponsMotion/Weapons.ibx (the folder KOV.ibx [Weapons]
// weaponsPath names), from the commented source content/sources/weapons.ini.
#include "kovdata/generator.h"
#include "weaponwriters/weapon_writers.h"

namespace {

bool writeWeapons(const kovdata::WorldContext& world) {
  return weaponwriters::writeWeaponsData((world.content / "sources" / "weapons.ini").string(),
                                         world.out / "WeaponsMotion");
}

}  // namespace

KOVDATA_GENERATOR("weapons", 20, writeWeapons);
