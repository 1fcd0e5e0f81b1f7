// The weapon motion table: one record of flight numbers per weapon type, read from the
// text file Weapons.ibx (sections "WEAPON000", "WEAPON001", ... keyed by their "type"),
// and the 20 tuning values of its [DEBUGDATA] section. One table exists; it is read on
// first use and again, in place, by the reload cheat. A record pointer is valid only until
// the next reload, so every user copies the values it needs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "kernel/math_types.h"

struct WeaponMotionParams {
  std::int32_t _chaseType = 1;
  std::int32_t _endType = 1;
  std::int32_t _highAngleTurn = 0;
  float _absAcceleration = 0.0f;
  float _absReleaseAcceleration = 0.0f;
  float _absAccelerationBeta = 0.0f;
  float _absDeceleration = 0.0f;
  float _timeAcceleration = 0.0f;
  float _timeConstVel = 0.0f;
  float _timeConstOrientation = 0.0f;
  float _timeRelease = 0.0f;
  float _timeDecceleration = 0.0f;
  float _rollRate = 0.0f;
  float _spiralAccel = 0.0f;
  float _spiralAccelBeta = 0.0f;
  float _limitVel = 0.0f;
  float _limitDist = 0.0f;
  float _velocityJump = 0.0f;
  float _fireReleaseInterval = 0.0f;
  std::int32_t _maxNumInAir = 1;
  float _reactionTime = 0.0f;
  float _fireEndVecX = 0.0f;
  float _fireEndVecY = 0.0f;
  float _fireEndVecZ = 0.0f;

  Vector3 fireEndVector() const { return {_fireEndVecX, _fireEndVecY, _fireEndVecZ}; }
};

// The float value of a Weapons.ibx text: its longest leading decimal number, 0.0 when it
// has none or when that number is no finite float.
float weaponsTextToFloat(std::string_view text);

class WeaponMotionTable {
 public:
  static constexpr int kDebugParams = 20;
  // The key every lookup answers while debug parameter 2 is exactly 1.0.
  static constexpr std::int32_t kDebugRecordKey = 800;

  // The table, read from the configured file on first use.
  static WeaponMotionTable& instance();

  // Reads the folder from KOV.ibx [Weapons] "weaponsPath" (default "WeaponsMotion"),
  // empties the table and reads that folder's Weapons.ibx into it.
  void load();
  // Empties the table and reads the file at the native path (a missing file: empty).
  void loadFile(const std::string& nativePath);

  // The record of a weapon type and sub-id (key type + 1000 x sub-id, else the type's
  // default record); null when there is none.
  const WeaponMotionParams* find(int id, int subId = 0) const;
  // The record, or neutral default values for a type without one; a missing type is
  // reported once per table load.
  const WeaponMotionParams& paramsOrNeutral(int id, int subId = 0);
  // Debug parameter i; 0.0 for an index outside 0..19.
  float debugParam(int i) const;

  std::size_t size() const { return _records.size(); }
  int loadCount() const { return _loads; }
  // The Weapons.ibx path of the folder: "folder\Weapons.ibx", without a doubled backslash.
  static std::string weaponsFilePath(std::string_view folder);

 private:
  void clear();

  std::map<std::int32_t, std::unique_ptr<WeaponMotionParams>> _records;
  std::array<float, kDebugParams> _debug{};
  std::set<std::int64_t> _reported;
  WeaponMotionParams _neutral;
  int _loads = 0;
};
