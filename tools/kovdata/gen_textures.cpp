// The built-in textures and animation strips of the 3D objects folder.
#include "kovdata/generator.h"
#include "texturewriters/builtin_art.h"

namespace {

bool writeTextures(const kovdata::WorldContext& world) {
  for (const texturewriters::ArtFile& file : texturewriters::builtinTextureFiles())
    if (!kovdata::writeFile(world.out / "Objects3D" / file.name, file.bytes)) return false;
  return true;
}

}  // namespace

KOVDATA_GENERATOR("textures", 10, writeTextures);
