// The manoeuvre scripts of the scripted air-combat motions: a script is ten timed steps,
// each naming a velocity mode, an altitude reference and mode, a steering mode and their
// parameters. Three fixed tables of five scripts each: the smart chase's (heights above
// the terrain), the dogfight's chase scripts and its runaway scripts (absolute altitudes).
#pragma once

#include <array>
#include <cstdint>

#include "kernel/math_types.h"

// Velocity modes.
enum ChaseVelMode : std::int32_t {
  DVM_CONSTVEL = 1,     // keep the current speed
  DVM_REACHVEL = 2,     // ramp to _vel
  DVM_REACHTGTVEL = 3,  // ramp to the target's speed
};

// Altitude reference.
enum ChaseAltHatMode : std::int32_t {
  DAHM_ALTMODE = 1,  // altitudes are absolute heights
  DAHM_HATMODE = 2,  // altitudes are heights above the terrain
};

// Altitude modes.
enum ChaseAltMode : std::int32_t {
  DAM_CONSTALT = 1,     // hold the current altitude
  DAM_REACHALT = 2,     // go to _alt
  DAM_REACHTGTALT = 3,  // go 15 m under the target
};

// Steering modes.
enum ChaseSteerMode : std::int32_t {
  DSM_CONSTAZIM = 1,    // hold the azimuth
  DSM_REACHAZIM = 2,    // turn onto _azim
  DSM_TURNTOPOINT = 3,  // turn toward _point
  DSM_CIRCLE = 4,       // circle of _radiusFactor turn radii (negative: left)
  DSM_DOGCHASE = 5,     // chase the target, re-aimed every second
  DSM_RUNAWAY = 6,      // run from the target (the dogfight motion only)
};

struct ChaseScriptEntry {
  std::int32_t _velMode = DVM_CONSTVEL;
  std::int32_t _altHatMode = DAHM_ALTMODE;
  std::int32_t _altMode = DAM_CONSTALT;
  std::int32_t _steerMode = DSM_CONSTAZIM;
  float _vel = 0.0f;
  float _velTime = 0.0f;
  float _alt = 0.0f;
  float _azim = 0.0f;
  float _radiusFactor = 0.0f;
  SixDegFreedom _point;
  float _duration = 0.0f;
  std::int32_t _isSet = 0;

  ChaseScriptEntry& set(std::int32_t velMode, std::int32_t altHatMode, std::int32_t altMode, std::int32_t steerMode,
                        float vel, float velTime, float alt, float azim, float radiusFactor, SixDegFreedom point,
                        float duration);
};

class ChaseScript {
 public:
  static constexpr int kMaxEntries = 10;

  // Entry j for reading or writing; a j above the entry count raises the count to j.
  ChaseScriptEntry& entry(int j);
  // Entry j of a finished script, which reading never changes.
  const ChaseScriptEntry& at(int j) const;
  void setNumEntries(int n) { _numEntries = n; }
  int numEntries() const { return _numEntries; }

 private:
  std::array<ChaseScriptEntry, kMaxEntries> _entries{};
  std::int32_t _numEntries = 0;
};

inline constexpr int kChaseScriptCount = 5;
using ChaseScriptTable = std::array<ChaseScript, kChaseScriptCount>;

// The three tables, filled on first use and never changed afterwards.
const ChaseScriptTable& smartChaseScripts();
const ChaseScriptTable& dogfightChaseScripts();
const ChaseScriptTable& dogfightRunawayScripts();
