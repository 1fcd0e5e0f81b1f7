/*
 * Paints one repeating patch of ground as a palette picture. Each pixel is mapped to a world point
 * near the first airfield, coloured from its height and slope, and then reduced to a palette of at
 * most 256 colours. Height and colour are both asked for at the pixel spacing, so detail finer
 * than a pixel is dropped.
 */
#include "terrainwriters/terrain_bitmap_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "streamwriter/demo_terrain.h"

namespace terrainwriters {

namespace {

// The ground plane's texture coordinate repeats every patch; of all the world points that
// share one, the pixel shows the one nearest the first airfield, so the airfield lies in
// the middle of the patch.
double nearAirfield(double fraction, double airfield) {
  // n picks the repeat. With a patch of 1000 m, an airfield at 297700 and a fraction of 0.2, n =
  // round(2.3 - 0.2) = 2 and the result is 297800; it never lies more than half a patch from the
  // airfield.
  const double n = std::round((300000.0 - airfield) / kBitmapPatchMetres - fraction);
  return 300000.0 - (n + fraction) * kBitmapPatchMetres;
}

std::uint32_t pack(const demoterrain::Rgb& c) { return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b; }

// Left squared, as it is only compared.
int distance(std::uint32_t a, std::uint32_t b) {
  const int dr = int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF), dg = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF),
            db = int(a & 0xFF) - int(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

void terrainBitmapPoint(int side, int column, int row, double& x, double& y) {
  const demoterrain::Airfield& a = demoterrain::airfields()[0];
  x = nearAirfield((column + 0.5) / side, a.x);
  y = nearAirfield((row + 0.5) / side, a.y);
}

texturewriters::IndexedPicture terrainBitmap(int side) {
  texturewriters::IndexedPicture out;
  out.width = out.height = side;
  const double spacing = kBitmapPatchMetres / side;
  std::vector<std::uint32_t> colours(static_cast<std::size_t>(side) * side);
  for (int row = 0; row < side; ++row)
    for (int column = 0; column < side; ++column) {
      double x, y;
      terrainBitmapPoint(side, column, row, x, y);
      const double h = demoterrain::heightAt(x, y, spacing);
      const double hx = demoterrain::heightAt(x + spacing, y, spacing), hy = demoterrain::heightAt(x, y + spacing, spacing);
      const double slope = std::hypot(hx - h, hy - h) / spacing;
      colours[static_cast<std::size_t>(row) * side + column] = pack(demoterrain::groundColour(x, y, h, slope, spacing));
    }
  // The 256 most common colours at 5 bits a channel make the palette; every pixel takes the
  // nearest of them.
  std::map<std::uint32_t, int> buckets;
  // The mask drops the low three bits of each channel: 0x9D falls into bucket 0x98.
  for (std::uint32_t c : colours) ++buckets[c & 0xF8F8F8u];
  std::vector<std::pair<int, std::uint32_t>> ranked;
  for (const auto& [colour, n] : buckets) ranked.push_back({n, colour});
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const int count = std::min<int>(256, static_cast<int>(ranked.size()));
  // Setting bit 2 moves each channel to the middle of its bucket: 0x98 stands for 0x98 to 0x9F and
  // becomes 0x9C.
  for (int i = 0; i < count; ++i) out.colours[static_cast<std::size_t>(i)] = ranked[static_cast<std::size_t>(i)].second | 0x040404u;
  out.colourCount = std::max(count, 1);
  // Pixels of one bucket share an answer, so the palette is searched once per bucket.
  std::map<std::uint32_t, std::uint8_t> nearest;
  out.indices.reserve(colours.size());
  for (std::uint32_t c : colours) {
    const std::uint32_t key = c & 0xF8F8F8u;
    auto it = nearest.find(key);
    if (it == nearest.end()) {
      int best = 0;
      // The strict comparison keeps the earlier entry on a tie, which is at least as common.
      for (int i = 1; i < count; ++i)
        if (distance(key, out.colours[static_cast<std::size_t>(i)]) < distance(key, out.colours[static_cast<std::size_t>(best)]))
          best = i;
      it = nearest.emplace(key, static_cast<std::uint8_t>(best)).first;
    }
    out.indices.push_back(it->second);
  }
  return out;
}

std::string encodeTerrainBitmap(int side) { return texturewriters::encodeBmp8(terrainBitmap(side)); }

}  // namespace terrainwriters
