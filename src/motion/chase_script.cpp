/*
 * Fills the fixed tables of manoeuvre scripts. All three come from one builder, so their ten steps
 * follow the same pattern and differ just in the values of a TableStyle. Each accessor keeps its
 * table in a function-local static, built at the first call and handed out by constant reference.
 */
#include "motion/chase_script.h"

#include "platform/kov_assert.h"

// Overwrites all the parameters, whether or not the chosen modes use them, and marks the entry as
// set.
ChaseScriptEntry& ChaseScriptEntry::set(std::int32_t velMode, std::int32_t altHatMode, std::int32_t altMode,
                                        std::int32_t steerMode, float vel, float velTime, float alt, float azim,
                                        float radiusFactor, SixDegFreedom point, float duration) {
  _velMode = velMode;
  _altHatMode = altHatMode;
  _altMode = altMode;
  _steerMode = steerMode;
  _vel = vel;
  _velTime = velTime;
  _alt = alt;
  _azim = azim;
  _radiusFactor = radiusFactor;
  _point = point;
  _duration = duration;
  _isSet = 1;
  return *this;
}

ChaseScriptEntry& ChaseScript::entry(int j) {
  KOV_ASSERT(j >= 0 && j < kMaxEntries);
  // The count becomes the index j, not j + 1, so touching the last entry does not yet give the
  // full count.
  if (j > _numEntries) _numEntries = j;
  return _entries[static_cast<std::size_t>(j)];
}

const ChaseScriptEntry& ChaseScript::at(int j) const {
  KOV_ASSERT(j >= 0 && j < kMaxEntries);
  return _entries[static_cast<std::size_t>(j)];
}

namespace {

// What the three tables differ in, per script: the step that re-aims at the target, the
// altitude reference, the step's duration, entry 8's ramp time and entry 9's altitude.
struct TableStyle {
  std::int32_t step;
  std::int32_t altHatMode;
  float stepDuration;
  float entry8VelTime[kChaseScriptCount];
  float entry9Alt[kChaseScriptCount];
};

// Four steps take the style's duration and six last 5: a script with a step duration of 10 runs 4
// * 10 + 6 * 5 = 70 in all, one with 8 runs 62.
ChaseScriptTable buildTable(const TableStyle& style) {
  ChaseScriptTable table;
  const SixDegFreedom none{};
  const std::int32_t hat = style.altHatMode;
  for (int i = 0; i < kChaseScriptCount; ++i) {
    ChaseScript& s = table[static_cast<std::size_t>(i)];
    const float velTime8 = style.entry8VelTime[i];
    const float alt9 = style.entry9Alt[i];
    s.entry(0).set(DVM_CONSTVEL, hat, DAM_REACHTGTALT, style.step, 0, 0, 0, 0, 0, none, style.stepDuration);
    s.entry(1).set(DVM_CONSTVEL, hat, DAM_REACHTGTALT, style.step, 0, 0, 0, 0, 0, none, style.stepDuration);
    s.entry(2).set(DVM_REACHVEL, hat, DAM_CONSTALT, DSM_CIRCLE, 100, 4, 0, 0, -2, none, 5);
    s.entry(3).set(DVM_REACHVEL, hat, DAM_CONSTALT, DSM_CIRCLE, 100, 4, 0, 0, 2, none, 5);
    s.entry(4).set(DVM_CONSTVEL, hat, DAM_REACHTGTALT, style.step, 0, 0, 0, 0, 0, none, style.stepDuration);
    s.entry(5).set(DVM_REACHVEL, hat, DAM_CONSTALT, DSM_REACHAZIM, 100, 0, 0, -1.57f, 0, none, 5);
    s.entry(6).set(DVM_CONSTVEL, hat, DAM_REACHTGTALT, style.step, 0, 0, 0, 0, 0, none, style.stepDuration);
    s.entry(7).set(DVM_REACHVEL, hat, DAM_CONSTALT, DSM_REACHAZIM, 100, 0, 0, 1.57f, 0, none, 5);
    s.entry(8).set(DVM_REACHVEL, hat, DAM_CONSTALT, DSM_REACHAZIM, 100, velTime8, 0, 0.7f, 0, none, 5);
    s.entry(9).set(DVM_CONSTVEL, hat, DAM_REACHALT, style.step, 0, 0, alt9, 0, 0, none, 5);
    // entry(9) left the count at 9; this makes it 10, so the last step is counted too.
    s.setNumEntries(ChaseScript::kMaxEntries);
  }
  return table;
}

}  // namespace

const ChaseScriptTable& smartChaseScripts() {
  // Entry 9's altitude is 0 throughout, so only the ramp time tells these scripts apart: 0 and 1
  // are equal, and so are 2 to 4.
  static const ChaseScriptTable table =
      buildTable({DSM_DOGCHASE, DAHM_HATMODE, 10.0f, {4, 4, 0, 0, 0}, {0, 0, 0, 0, 0}});
  return table;
}

const ChaseScriptTable& dogfightChaseScripts() {
  static const ChaseScriptTable table =
      buildTable({DSM_DOGCHASE, DAHM_ALTMODE, 10.0f, {4, 4, 0, 0, 0}, {200, 100, 300, 100, 400}});
  return table;
}

const ChaseScriptTable& dogfightRunawayScripts() {
  // The ramp time is 0 throughout and the altitudes repeat, so scripts 0 and 2 are equal, as are 1
  // and 4.
  static const ChaseScriptTable table =
      buildTable({DSM_RUNAWAY, DAHM_ALTMODE, 8.0f, {0, 0, 0, 0, 0}, {100, 400, 100, 200, 400}});
  return table;
}
