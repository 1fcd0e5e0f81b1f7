// The metafile subset (the cockpit's tactical map, the briefing map): any bytes walked,
// parsed into polygons and texts and played back stretched into a small surface.
#include "emfwriters/emf_writer.h"
#include "fuzz_target.h"
#include "platform/emf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::size_t points = 0;
  kov::platform::walkEmf(bytes, [&](const kov::platform::EmfRecord& r) {
    points += kov::platform::emfPolygonPoints(r).size();
    return true;
  });
  const auto picture = kov::platform::parseEmf(bytes);
  if (!picture) return 0;
  std::size_t parsed = 0;
  for (const auto& p : picture->polygons) parsed += p.points.size();
  if (parsed != points) __builtin_trap();
  auto target = kov::platform::Surface::create(64, 48, kov::platform::PixelFormat::RGB565);
  kov::platform::DeviceContext dc(*target);
  kov::platform::playEmf(dc, *picture, kov::platform::Rect{-8, -8, 72, 56});
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("tactical_map.emf", emfwriters::demoTacticalMap());
  emfwriters::EmfWriter small(kov::platform::Rect{0, 0, 100000, 100});
  small.brush(0x00FF00);
  small.polygon({{0, 0}, {100000, 0}, {50000, 100}});  // 32-bit points
  small.brush(0, true);
  small.polygon({{1, 1}, {9, 1}, {5, 9}});
  small.text(10, 20, "Birch");
  seeds.add("mixed.emf", small.finish());
}
