// Where BrixAPI::InitScene gets the real terrain engine from.
#include "terrain/engine/terrain_engine_impl.h"

std::unique_ptr<TerrainEngine> createTerrainEngine() { return std::make_unique<TerrainEngineImpl>(); }
