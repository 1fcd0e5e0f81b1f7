// The terrain-type map "TerrainType.dat" as the terrain engine loads it, then queried for
// the general type and every area kind over a spread of points.
#include "fuzz_target.h"
#include "terrain/engine/terrain_type_map.h"
#include "terrainwriters/terrain_type_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("TerrainType.dat", data, size);
  TerrainTypeMap map;
  if (!map.Load(path)) return 0;
  for (int y = -70000; y <= 70000; y += 35000)
    for (int x = -70000; x <= 70000; x += 35000) {
      int value = 0;
      map.TerrainType(x, y, &value);
      for (int kind = 0; kind <= TerrainTypeMap::kKindCount + 1; ++kind) map.IsOfKind(kind, x, y);
    }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  using terrainwriters::TypeNode;
  terrainwriters::TerrainTypeFile file;
  file.general = TypeNode::split({1, 0, 0, 0}, TypeNode::leaf(1, 7),
                                 TypeNode::split({0, 1, 100, 0}, TypeNode::leaf(3, 0), TypeNode::leaf(4, 2)));
  file.kinds[0] = TypeNode::split({1, 1, 0, 5}, TypeNode::leaf(0, 0), TypeNode::leaf(1, 1));
  file.kinds[3] = TypeNode::leaf(1, 0);
  seeds.add("split.dat", terrainwriters::encodeTerrainTypeFile(file));
  seeds.add("leaves.dat", terrainwriters::encodeTerrainTypeFile(terrainwriters::TerrainTypeFile{}));
}
