// Writes the demo world's terrain stream file "Terrain\MAP.PTT" under the resource root.
#include "kovdata/generator.h"
#include "streamwriter/demo_stream.h"

namespace {

bool writeTerrainStream(const kovdata::WorldContext& world) {
  return streamwriter::writeDemoStreamFile(world.out / "Resource" / "Terrain" / "MAP.PTT");
}

}  // namespace

KOVDATA_GENERATOR("terrain", 10, writeTerrainStream);
