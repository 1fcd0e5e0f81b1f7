// Where BrixAPI::InitScene gets the real terrain engine from.
#include "terrain/engine/terrain_engine_impl.h"

// The real engine draws its 3D objects through the program's ObjectsLayer and its terrain
// from the given stream.
std::unique_ptr<TerrainEngine> createTerrainEngine(BXStream& stream) {
  TerrainEngineOptions options;
  options.objectLayer = createObjectsLayerPort();
  options.stream = &stream;
  return std::make_unique<TerrainEngineImpl>(std::move(options));
}
