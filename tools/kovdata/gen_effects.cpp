// The sky and the fixed terrain's art in the 3D objects folder: the six cloud textures and
// the fixed terrain's bitmap "terrain.bmp" (the demo terrain around the first airfield).
#include "kovdata/generator.h"
#include "terrainwriters/terrain_bitmap_writer.h"
#include "texturewriters/builtin_art.h"

namespace {

bool writeSkyAndGround(const kovdata::WorldContext& world) {
  for (const texturewriters::ArtFile& file : texturewriters::cloudTextureFiles(256))
    if (!kovdata::writeFile(world.out / "Objects3D" / file.name, file.bytes)) return false;
  return kovdata::writeFile(world.out / "Objects3D" / "terrain.bmp", terrainwriters::encodeTerrainBitmap(512));
}

}  // namespace

KOVDATA_GENERATOR("sky and ground", 10, writeSkyAndGround);
