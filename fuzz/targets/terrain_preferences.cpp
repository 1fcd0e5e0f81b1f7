// The terrain engine's preferences from brix.ini ([Terrain] geometry and the [Render]
// resource names), and the grid transform the engine builds from them.
#include "fuzz_target.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/engine/bx_preference.h"
#include "terrain/engine/lod_table.h"
#include "terrain/engine/machine_probes.h"
#include "terrain/engine/terrain_engine_impl.h"

namespace {

// Ground at height 0 everywhere: the frame depends on the file's values alone.
class FlatGround final : public TerrainBlockSource {
 public:
  const std::uint8_t* blockAt(int, int, int*) override { return TerrainBlockView::zeroBlock(); }
  int heightAtLevel(int, int, int) override { return 0; }
  int heightAndNeighbours(int, int, int, int* height, int* left, int* right, int* above, int* below) override {
    for (int* v : {height, left, right, above, below})
      if (v) *v = 0;
    return 0;
  }
};

// One contour sweep from over the demo world's first airfield, looking east along the grid's
// columns, 60 grid units above the flat ground (near contours take small steps): the frame
// must end whatever grid position the file's values give.
void sweepFromTheAirfield(const BXPreference& preferences) {
  FlatGround ground;
  LodTable lod;
  lod.Fill(4, preferences.planeScale);
  TerrainCamera camera;
  EyeHeightOffset eye;
  ProjectionFrame projection;
  TerrainRaycaster raycaster(ground, lod, camera, eye, projection);
  raycaster.SetDetail(preferences.raycasterDetail);
  const demoterrain::Airfield& field = demoterrain::airfields()[0];
  const GridPoint g = preferences.gridTransform().toGrid(static_cast<float>(field.x), static_cast<float>(field.y),
                                                         static_cast<float>(field.z));
  camera.Set({g.X, 60.0f, g.Z}, {-10.0f, GridTransform::flipHeading(90.0f), 0.0f});
  raycaster.BuildFrame(raycasterSettingsOf(preferences));
}

}  // namespace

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
  if (preferences.refusal().empty()) sweepFromTheAirfield(preferences);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("brix.ini", fuzz::contentFile("brix.ini"));
  seeds.add("terrain_only.ini", std::string_view("[Terrain]\nPlaneScalePR=2.5\nHeightStretchFactorPR=0.5\nSeaLevelPR=-40\n"
                                                 "DataXShiftPR=2147483647\nDataYShiftPR=-2147483648\n[Render]\nTerrainType=Stream\n"));
}
