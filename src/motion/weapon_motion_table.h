// The weapon motion table of Weapons.ibx, as far as it is built: every type answers the
// default record and loading only counts the requests.
#pragma once

// The weapon motion record of Weapons.ibx (one section per weapon).
struct WeaponMotionRecord {
  int typeCode = 0;
  float _limitVel = 0.0f;
  float _limitDist = 0.0f;
  float _fireReleaseInterval = 0.0f;
  int _maxNumInAir = 1;
  float _reactionTime = 0.0f;
  float _fireEndVecX = 0.0f;
  float _fireEndVecY = 0.0f;
  float _fireEndVecZ = 0.0f;
};
class WeaponMotionTable {
 public:
  static WeaponMotionTable& instance();
  // The record of a weapon type code (a default record when none is known).
  const WeaponMotionRecord& find(int typeCode, int subId = 0);
  void load();
  float debugParam(int index) const;
  int loadCount() const { return _loads; }

 private:
  WeaponMotionRecord _default;
  int _loads = 0;
};
