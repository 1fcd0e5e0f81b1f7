// The built-in textures and animation strips of the 3D objects folder, as our own
// generated art: each alpha picture (.tga or .pal) comes with an 8-bit .bmp of the same
// base name, which devices without alpha textures load instead.
#pragma once

#include <string>
#include <vector>

#include "texturewriters/texture_writers.h"

namespace texturewriters {

struct ArtFile {
  std::string name;   // file name inside the objects folder
  std::string bytes;  // the whole file
};

std::vector<ArtFile> builtinTextureFiles();
// The six cloud textures "Cloud256_0.pal" to "Cloud256_5.pal" (with their .bmp), each side x side.
std::vector<ArtFile> cloudTextureFiles(int side = 128);

// The 8-bit fallback of an alpha picture: a 6 x 6 x 6 colour cube, transparent pixels cyan.
IndexedPicture toIndexedWithCyanKey(const ArgbPicture& picture);

}  // namespace texturewriters
