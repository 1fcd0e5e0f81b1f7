// The cockpit's 8-bit bitmaps (the lens horizon texture and the radar map picture): read
// from any bytes, turned into 16-bit pixels and indices, and drawn through the lens.
#include "cockpitview/indexed_bitmap.h"
#include "cockpitview/lens_horizon.h"
#include "cockpitwriters/cockpit_writers.h"
#include "fuzz_target.h"
#include "platform/bmp.h"

// A bitmap that parses is converted twice, to RGB555 and to RGB565 with the last argument
// switched, and its last pixel is read from each result. A picture of at most 512 by 512 is also
// loaded as a lens and drawn to a small surface.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cockpitview;
  const IndexedBitmapFile file(data, size);
  if (!file.ok()) return 0;
  // This comes before the conversions because they and the corner reads rely on the stated size.
  if (file.pixels().size() != static_cast<std::size_t>(file.width()) * static_cast<std::size_t>(file.height()))
    __builtin_trap();
  IndexedImage16 direct, indexed;
  direct.load(kov::platform::PixelFormat::RGB555, file, false);
  indexed.load(kov::platform::PixelFormat::RGB565, file, true);
  (void)direct.at(file.width() - 1, file.height() - 1);
  (void)indexed.at(file.width() - 1, file.height() - 1);
  if (file.width() <= 512 && file.height() <= 512) {
    LensHorizon lens;
    if (lens.load(kov::platform::PixelFormat::RGB565, file, 24, 3.0f)) {
      auto target = kov::platform::Surface::create(20, 20, kov::platform::PixelFormat::RGB565);
      lens.draw(*target, target->bounds(), 64, LensHorizon::rowOffsetOf(2.0f), 0.55f, 1.0f);
    }
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("lens.bmp", kov::platform::encodeBmp(cockpitwriters::lensPicture()));
  kov::platform::BmpImage odd;
  // BMP rows are padded to four bytes, so a row of 5 pixels takes 8 bytes in the file.
  odd.width = 5;
  odd.height = 3;
  odd.bitsPerPixel = 8;
  odd.paletteSize = 3;
  odd.palette[1] = 0xFFFFFFFF;
  odd.palette[2] = 0xFF00FF00;
  // The remainder keeps every index within the three palette entries.
  for (int i = 0; i < 15; ++i) odd.pixels.push_back(static_cast<std::uint8_t>(i % 3));
  seeds.add("padded_rows.bmp", kov::platform::encodeBmp(odd));
}
