// Where BrixAPI::InitScene gets the real terrain engine from.
#include "terrain/engine/terrain_engine_impl.h"

// The real engine draws its 3D objects through the program's ObjectsLayer.
std::unique_ptr<TerrainEngine> createTerrainEngine() {
  TerrainEngineOptions options;
  options.objectLayer = createObjectsLayerPort();
  return std::make_unique<TerrainEngineImpl>(std::move(options));
}
