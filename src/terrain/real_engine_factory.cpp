// Where BrixAPI::InitScene gets the real terrain engine from. No real engine is built into
// the program yet, so start-up keeps the null engine.
#include "terrain/terrain_engine.h"

std::unique_ptr<TerrainEngine> createTerrainEngine() { return nullptr; }
