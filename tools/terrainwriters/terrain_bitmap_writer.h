// The fixed terrain's bitmap "terrain.bmp": a square 8-bit picture of a 10-kilometre patch
// of the demo terrain centred on the first airfield, drawn from the terrain's own ground
// colours, laid out the way the fixed ground plane maps it (u = (300,000 - x) / 10,000,
// v = (300,000 - y) / 10,000, both repeating), so the fixed mode shows the same land.
#pragma once

#include <string>

#include "texturewriters/texture_writers.h"

namespace terrainwriters {

inline constexpr double kBitmapPatchMetres = 10000.0;

// The patch's picture, side x side (side a power of two, at least 8).
texturewriters::IndexedPicture terrainBitmap(int side);
// The world point of the centre of a pixel of the picture.
void terrainBitmapPoint(int side, int column, int row, double& x, double& y);
// The whole .bmp file.
std::string encodeTerrainBitmap(int side);

}  // namespace terrainwriters
