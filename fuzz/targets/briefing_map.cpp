// The briefing map's background: any bytes read as the map, grid and text pictures and
// played into the map's cache at zoom 1 and at zoom 32 scrolled to the far corner.
#include "fuzz_target.h"
#include "menu/briefing_map.h"
#include "menuwriters/briefing_writers.h"
#include "platform/emf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pf = kov::platform;
  const auto picture = pf::parseEmf(std::span<const std::uint8_t>(data, size));
  if (!picture) return 0;
  pf::Surface cache(453, 357, pf::PixelFormat::RGB565);
  briefing::playBriefingMap(cache, pf::Rect{0, 0, 454, 590}, &*picture, &*picture, &*picture, nullptr);
  briefing::playBriefingMap(cache, pf::Rect{-14075, -18523, 453, 357}, &*picture, &*picture, &*picture, nullptr);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("map.emf", menuwriters::briefingMapPicture());
  seeds.add("grid.emf", menuwriters::briefingGridPicture());
  seeds.add("text.emf", menuwriters::briefingTextPicture());
}
