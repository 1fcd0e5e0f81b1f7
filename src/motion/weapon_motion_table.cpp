#include "motion/weapon_motion_table.h"

WeaponMotionTable& WeaponMotionTable::instance() {
  static WeaponMotionTable table;
  return table;
}

const WeaponMotionRecord& WeaponMotionTable::find(int, int) { return _default; }

void WeaponMotionTable::load() { ++_loads; }

float WeaponMotionTable::debugParam(int) const { return 0.0f; }
