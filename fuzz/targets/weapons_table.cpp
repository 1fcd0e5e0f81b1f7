// The weapon motion table Weapons.ibx as the table reads it: every numbered section and
// the debug parameters, then lookups of the demo world's types, their variants and keys
// at the ends of the integer range.
#include <climits>

#include "fuzz_target.h"
#include "motion/weapon_motion_table.h"
#include "platform/file_io.h"
#include "weaponwriters/weapon_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("Weapons.ibx", data, size);
  WeaponMotionTable table;
  table.loadFile(path);
  float sum = 0.0f;
  for (int type : {0, 500, 560, 565, 600, 800, INT_MIN, INT_MAX})
    for (int subId : {0, 1, -1, INT_MAX})
      if (const WeaponMotionParams* r = table.find(type, subId)) sum += r->_limitDist + r->fireEndVector().x;
  for (int i = -1; i <= WeaponMotionTable::kDebugParams; ++i) sum += table.debugParam(i);
  (void)table.paramsOrNeutral(12345, 7);
  volatile float kept = sum;
  (void)kept;
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  const auto folder = fuzz::scratchFolder() / "seed_weapons";
  if (!weaponwriters::writeWeaponsData(fuzz::contentPath("sources/weapons.ini").string(), folder)) std::abort();
  const auto bytes = kov::platform::readFileBytes(folder / "Weapons.ibx");
  if (!bytes) std::abort();
  seeds.add("Weapons.ibx", *bytes);
  seeds.add("gaps_and_duplicates.ibx",
            weaponwriters::iniText({{"WEAPON000", {{"type", "565"}, {"_limitVel", "800"}}},
                                    {"WEAPON001", {{"type", "565"}, {"_limitVel", "1e999"}}},
                                    {"WEAPON002", {{"type", "1565"}, {"_rollRate", "fast"}}},
                                    {"WEAPON004", {{"type", "600"}}},
                                    {"DEBUGDATA", {{"_debugParam002", "1.0"}, {"_debugParam019", "-0x1p3"}}}}));
}
