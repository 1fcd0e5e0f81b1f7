// The program's .pal alpha pictures (16-bit pixels in the alpha texture format) as the
// object layer loads them; the input's first byte picks the half-size mode.
#include "texture_layer.h"
#include "texturewriters/builtin_art.h"
#include "texturewriters/texture_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::TextureLayer::instance().load("frame.pal", data + 1, size - 1, data[0] & 1);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  texturewriters::Pal16Picture picture{6, 4, {}};
  for (int i = 0; i < 24; ++i) picture.pixels.push_back(texturewriters::toArgb4444(0xFF102030u + static_cast<std::uint32_t>(i) * 0x050403u));
  const std::string bytes = texturewriters::encodePal(picture);
  seeds.add("full.pal", 0, bytes);
  seeds.add("half.pal", 1, bytes);
  // A cloud texture as kovdata writes them, small.
  for (const texturewriters::ArtFile& file : texturewriters::cloudTextureFiles(8))
    if (file.name == "Cloud256_0.pal") seeds.add("cloud.pal", 0, file.bytes);
}
