// Windows bitmaps as the menu and message-box backgrounds load them: read from a file into
// a 16-bit surface, dithered.
#include "fuzz_target.h"
#include "platform/bmp.h"
#include "shellwriters/shell_writers.h"
#include "texturewriters/texture_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeInput("Back0.bmp", data, size);
  // Bytes that do not read as a bitmap end the run normally; only a decoded image is converted.
  if (auto image = kov::platform::readBmp(path)) {
    auto surface = kov::platform::bmpToSurface(*image, kov::platform::PixelFormat::RGB565,
                                               kov::platform::ColorReduction::OrderedDither);
    (void)image->colorAt(image->width - 1, image->height - 1);
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  // At 24 bits, 16 pixels fill 48 bytes and need no row padding, while the 7 pixels of the next
  // seed take 21 bytes and are padded to 24.
  seeds.add("menu_24bit.bmp", kov::platform::encodeBmp(shellwriters::menuBackground(16, 12)));
  seeds.add("box_24bit.bmp", kov::platform::encodeBmp(shellwriters::messageBoxBackground(7, 5)));
  texturewriters::IndexedPicture picture;
  picture.width = 5;
  picture.height = 3;
  picture.colourCount = 4;
  picture.colours[1] = 0x00FFFF;
  picture.colours[2] = 0xFF0000;
  picture.colours[3] = 0x123456;
  // The 15 indices cycle through 0 to 3, so each stays below colourCount.
  for (int i = 0; i < picture.width * picture.height; ++i) picture.indices.push_back(static_cast<std::uint8_t>(i % 4));
  seeds.add("indexed_8bit.bmp", texturewriters::encodeBmp8(picture));
}
