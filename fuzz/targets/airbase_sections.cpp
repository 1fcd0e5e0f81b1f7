// The airbase sections of KOV.ibx as the towers read them at the world's start: counts,
// positions and headings of any value, then the nearest tower and spot queries.
#include <cmath>
#include <cstdlib>

#include "fuzz_target.h"
#include "kernel/settings.h"
#include "platform/paths.h"
#include "sound/airbase_towers.h"
#include "soundwriters/radio_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("KOV.ibx", data, size);
  kov::platform::PathService::instance().setRoot(std::filesystem::path(path).parent_path());
  releaseProfileTable();
  TowersManager towers;
  for (int i = 0; i < TowersManager::kTowers; ++i) {
    AirbaseTower& t = towers.tower(i);
    if (t.parkingCount > AirbaseTower::kMaxPoints || t.taxiToCount > AirbaseTower::kMaxPoints ||
        t.taxiFromCount > AirbaseTower::kMaxPoints || !std::isfinite(t.lineup.x))
      std::abort();
    t.occupySlot(t.findNearestPoint(t.lineup.x, t.lineup.y, t.lineup.z));
    (void)t.findFreeSlot();
  }
  (void)towers.getNearestTower(0.0f, 0.0f, 0.0f);
  releaseProfileTable();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("demo.ibx", soundwriters::airbaseSectionsText());
  seeds.add("many.ibx", std::string_view("[Alder]\nHangarsNum=400\nHangarPtX12=1e40\nRunwayNumber=nan\n"));
}
