// Uncompressed 32-bit TGA pictures as the object layer loads alpha textures and animation
// frames; the input's first byte picks the half-size mode.
#include "texture_layer.h"
#include "texturewriters/texture_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::TextureLayer::instance().load("frame.tga", data + 1, size - 1, data[0] & 1);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  texturewriters::ArgbPicture picture{5, 3, {}};
  for (int i = 0; i < 15; ++i) picture.pixels.push_back(0x80000000u | static_cast<std::uint32_t>(i) * 0x111111u);
  const std::string plain = texturewriters::encodeTga32(picture);
  const std::string withId = texturewriters::encodeTga32(picture, 7);
  seeds.add("full.tga", 0, plain);
  seeds.add("half_with_id.tga", 1, withId);
}
