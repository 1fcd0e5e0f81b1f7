// 8-bit palettised BMP textures as the object layer loads them, with the cyan colour key;
// the input's first byte picks the half-size mode.
#include "texture_layer.h"
#include "terrainwriters/terrain_bitmap_writer.h"
#include "texturewriters/texture_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::TextureLayer::instance().load("skin.bmp", data + 1, size - 1, data[0] & 1);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  texturewriters::IndexedPicture picture;
  picture.width = 6;
  picture.height = 3;
  picture.colourCount = 4;
  picture.colours[0] = 0xFF0000;
  picture.colours[1] = 0x00FFFF;  // the colour key
  picture.colours[2] = 0x0000FF;
  picture.colours[3] = 0x00FFFF;
  for (int i = 0; i < 18; ++i) picture.indices.push_back(static_cast<std::uint8_t>(i % 4));
  const std::string bytes = texturewriters::encodeBmp8(picture);
  seeds.add("keyed.bmp", 0, bytes);
  seeds.add("keyed_half.bmp", 1, bytes);
  // The fixed terrain's bitmap of the demo land, small.
  seeds.add("terrain.bmp", 0, terrainwriters::encodeTerrainBitmap(16));
}
