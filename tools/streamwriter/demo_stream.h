// The demo world's terrain stream file: coarse levels over the whole world, a regional
// level around the airfields and fine levels at each airfield (the finest without heights
// of its own, so it borrows them from the level above).
#pragma once

#include <filesystem>
#include <vector>

#include "streamwriter/stream_writer.h"

namespace streamwriter {

// The level layout of the demo stream.
std::vector<LevelLayout> demoStreamLevels();
// The tile of one block of a level, from the demo terrain.
void demoTile(const LevelLayout& level, int column, int row, Tile& tile);
// Writes the whole demo stream; false on failure.
bool writeDemoStreamFile(const std::filesystem::path& path);

}  // namespace streamwriter
