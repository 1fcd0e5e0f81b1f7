// The airbases of the main settings file KOV.ibx as the autopilot's tower table reads them:
// the ten sections' line-up points, runway headings, taxiways and hangars. Whatever the file
// holds, every count stays within the tables, every point read is finite, the nearest tower
// is one of the ten, and the hangar queries answer an index of the tower or -1.
#include <cmath>
#include <cstdlib>

#include "autopilot/airbase_towers.h"
#include "fuzz_target.h"
#include "kernel/settings.h"
#include "platform/paths.h"

namespace {

bool finitePoint(const SixDegFreedom& p) {
  return std::isfinite(p.linVec.x) && std::isfinite(p.linVec.y) && std::isfinite(p.angVec.yaw.value());
}

void checkTable(const AirbaseTowerLayout::PointTable& table, std::int32_t count) {
  if (count < 0 || count > AirbaseTowerLayout::kMaxPoints) std::abort();
  for (std::int32_t i = 0; i < count; ++i)
    if (!finitePoint(table[static_cast<std::size_t>(i)])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool rooted = [] {
    kov::platform::PathService::instance().setRoot(fuzz::scratchFolder());
    return true;
  }();
  (void)rooted;
  fuzz::writeInput("KOV.ibx", data, size);
  releaseProfileTable();
  AirbaseTowerTable table;
  table.load();
  for (int i = 0; i < AirbaseTowerTable::kTowerCount; ++i) {
    AirbaseTowerLayout& t = table.tower(i);
    if (!std::isfinite(t.lineup.x) || !std::isfinite(t.lineup.y) || !std::isfinite(t.lineup.z)) std::abort();
    checkTable(t.toTaxi, t.toTaxiCount);
    checkTable(t.fromTaxi, t.fromTaxiCount);
    checkTable(t.hangars, t.hangarCount);
    checkTable(t.toHangarTurn, t.hangarCount);
    checkTable(t.fromHangarTurn, t.hangarCount);
    const std::int32_t free = t.findFreeSlot();
    if (free < -1 || free >= t.hangarCount) std::abort();
    t.occupySlot(free);
    const std::int32_t nearest = t.findNearestPoint(t.lineup.x, t.lineup.y);
    if (nearest < -1 || nearest >= t.hangarCount) std::abort();
    t.releaseSlot(nearest);
  }
  const AirbaseTowerLayout* nearest = table.nearestTower(Vector3(0.0f, 0.0f, 0.0f));
  bool known = false;
  for (int i = 0; i < AirbaseTowerTable::kTowerCount; ++i) known = known || nearest == &table.tower(i);
  if (!known) std::abort();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("KOV.ibx", fuzz::contentFile("KOV.ibx"));
  seeds.add("counts.ibx", "[Birch]\nHangarsNum=11\nTaxiWayPtsTo=-1\nTaxiWayPtsFrom=nan\nLineupLocX=inf\n"
                          "HangarPtX0=1e39\nHangarPtHdg0=-720\n");
}
