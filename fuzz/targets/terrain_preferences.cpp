// The terrain engine's preferences from brix.ini ([Terrain] geometry and the [Render]
// resource names), and the grid transform the engine builds from them.
#include "fuzz_target.h"
#include "terrain/engine/bx_preference.h"
#include "terrain/engine/machine_probes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("brix.ini", data, size);
  BxResource resource;
  resource.Read(path);
  (void)resource.terrainType();
  // The machine's memory and speed are no part of the file: fixed answers spare the
  // speed test every load would run.
  static const bool probes = (setMachineProbes({[] { return std::uint64_t{512} << 20; }, [] { return 120; }}), true);
  (void)probes;
  BXPreference preferences;
  preferences.Load(path);
  const GridTransform grid = preferences.gridTransform();
  const GridPoint p = grid.toGrid(1000.0f, -2000.0f, 300.0f);
  float x = 0, y = 0, z = 0;
  grid.toWorld(p, x, y, z);
  (void)grid.gridToWorldHeight(p.H);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("brix.ini", fuzz::contentFile("brix.ini"));
  seeds.add("terrain_only.ini", std::string_view("[Terrain]\nPlaneScalePR=2.5\nHeightStretchFactorPR=0.5\nSeaLevelPR=-40\n"
                                                 "DataXShiftPR=2147483647\nDataYShiftPR=-2147483648\n[Render]\nTerrainType=Stream\n"));
}
