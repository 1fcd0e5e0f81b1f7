/*
 * Lays out the levels of the demo terrain stream and fills their tiles from the functions of
 * demoterrain. writeDemoStreamFile passes the layout and demoTile to a StreamFileWriter, which
 * combines the two into the file. A level's shift sets its sample spacing, 1 << shift grid units,
 * and its blocks grow with it, so finer levels cover less ground. demoTile depends only on its
 * arguments and the fixed terrain, which lets neighbouring blocks meet without seams.
 */
#include "streamwriter/demo_stream.h"

#include <algorithm>
#include <cmath>

#include "streamwriter/demo_terrain.h"

namespace streamwriter {


namespace {

// The shifts form an unbroken run from 11 to 0: 11 to 7 over the world, 6 over the region and 5 to
// 0 at the airfields. Changing one limit means moving its neighbour too, or a level is doubled or
// left out.
constexpr int kCoarsestShift = 11;
constexpr int kWholeWorldFinestShift = 7;
constexpr int kRegionalShift = 6;
constexpr int kAirfieldCoarsestShift = 5;
constexpr int kAirfieldMarginBlocks = 3;    // blocks of each airfield level beyond the runway
constexpr double kRegionMargin = 20000.0;   // metres around the airfields

// Rounds down to a multiple of 1 << shift. The floor matters for negative values: -1 with shift 3
// gives -8, where a plain cast would give 0 and leave the point outside its block.
std::int32_t alignDown(double v, int shift) {
  return static_cast<std::int32_t>(std::floor(v / double(1 << shift))) << shift;
}

}  // namespace

// Lists the levels from coarse to fine: five for the world, one for the region, then six for each
// airfield in turn.
std::vector<LevelLayout> demoStreamLevels() {
  using namespace demoterrain;
  std::vector<LevelLayout> levels;
  for (int shift = kCoarsestShift; shift >= kWholeWorldFinestShift; --shift)
    levels.push_back({kWorldGridX0, kWorldGridY0, kWorldGridX1, kWorldGridY1, shift, 1});

  // The limits start inside out, so the first airfield replaces all four.
  double minX = 1e18, maxX = -1e18, minZ = 1e18, maxZ = -1e18;
  for (const Airfield& a : airfields()) {
    const double gx = gridXFromWorld(a.x), gz = gridZFromWorld(a.y);
    const double margin = kRegionMargin / kPlaneScale;
    minX = std::min(minX, gx - margin);
    maxX = std::max(maxX, gx + margin);
    minZ = std::min(minZ, gz - margin);
    maxZ = std::max(maxZ, gz + margin);
  }
  const int regionalBlock = kTileShift + kRegionalShift;
  // Rounds outwards to whole blocks: the low sides go down, the high sides go down and gain one
  // block. The result is then cut to the world's grid.
  levels.push_back({std::max(kWorldGridX0, alignDown(minX, regionalBlock)),
                    std::max(kWorldGridY0, alignDown(minZ, regionalBlock)),
                    std::min(kWorldGridX1, alignDown(maxX, regionalBlock) + (1 << regionalBlock)),
                    std::min(kWorldGridY1, alignDown(maxZ, regionalBlock) + (1 << regionalBlock)), kRegionalShift, 1});

  // Each airfield's fine levels cover the whole runway, from the take-off point to its far
  // end, with a margin of blocks of the level's own size on every side, so that the ground
  // near an aircraft anywhere on or around the runway comes from real fine data.
  for (const Airfield& a : airfields()) {
    double startX, startY, endX, endY;
    runwayEnds(a, startX, startY, endX, endY);
    const double gx0 = gridXFromWorld(std::min(startX, endX)), gx1 = gridXFromWorld(std::max(startX, endX));
    // Grid z runs against world y, so the larger y gives the lower z.
    const double gz0 = gridZFromWorld(std::max(startY, endY)), gz1 = gridZFromWorld(std::min(startY, endY));
    for (int shift = kAirfieldCoarsestShift; shift >= 0; --shift) {
      const int blockShift = kTileShift + shift;
      // Counted in the level's own blocks, the margin halves with each finer level, so each level
      // lies inside the one before it.
      const std::int32_t margin = kAirfieldMarginBlocks << blockShift;
      // One block more than the margin, because alignDown returns the low corner of the block that
      // holds the runway's end. A runway within a single row of blocks gets 3 + 1 + 3 = 7 rows.
      const std::int32_t end = (kAirfieldMarginBlocks + 1) << blockShift;
      levels.push_back({alignDown(gx0, blockShift) - margin, alignDown(gz0, blockShift) - margin,
                        alignDown(gx1, blockShift) + end, alignDown(gz1, blockShift) + end, shift, shift == 0 ? 0 : 1});
    }
  }
  return levels;
}

void demoTile(const LevelLayout& level, int column, int row, Tile& tile) {
  using namespace demoterrain;
  const int shift = level.levelShift;
  const double spacing = kPlaneScale * double(1 << shift);  // metres between samples
  // Detail shorter than two samples cannot be shown and would only flicker between levels, so it
  // is left out. At the finest level 0 asks for the full detail.
  const double feature = shift == 0 ? 0.0 : 2.0 * spacing;
  const std::int64_t gx0 = level.x0 + (std::int64_t{column} << level.blockShift());
  const std::int64_t gz0 = level.y0 + (std::int64_t{row} << level.blockShift());
  // One extra row and column, so that the last samples also have a neighbour to take a slope from.
  // They equal the first samples of the next block, which keeps the shading continuous across the
  // edge.
  constexpr int kEdge = kTile + 1;
  std::vector<double> heights(static_cast<std::size_t>(kEdge) * kEdge);
  for (int j = 0; j < kEdge; ++j) {
    const double y = worldYFromGrid(double(gz0 + (std::int64_t{j} << shift)));
    for (int i = 0; i < kEdge; ++i) {
      const double x = worldXFromGrid(double(gx0 + (std::int64_t{i} << shift)));
      heights[static_cast<std::size_t>(j) * kEdge + i] = heightAt(x, y, feature);
    }
  }
  for (int j = 0; j < kTile; ++j) {
    const double y = worldYFromGrid(double(gz0 + (std::int64_t{j} << shift)));
    for (int i = 0; i < kTile; ++i) {
      const double x = worldXFromGrid(double(gx0 + (std::int64_t{i} << shift)));
      const double h = heights[static_cast<std::size_t>(j) * kEdge + i];
      const double dx = heights[static_cast<std::size_t>(j) * kEdge + i + 1] - h;
      const double dz = heights[static_cast<std::size_t>(j + 1) * kEdge + i] - h;
      const double slope = std::sqrt(dx * dx + dz * dz) / spacing;
      const Rgb c = groundColour(x, y, h, slope, feature);
      // Light from the north-west baked into the colours; the sea stays flat.
      const double light = h < 0.0 ? 1.0 : std::clamp(1.0 + 2.5 * (dz - dx) / spacing, 0.6, 1.3);
      const std::size_t p = (static_cast<std::size_t>(j) * kTile + i) * 3;
      // The light factor reaches 1.3, so bright colours need the cap: 225 becomes 292.5 and is
      // held at 255.
      tile.rgb[p] = static_cast<std::uint8_t>(std::min(255.0, c.r * light));
      tile.rgb[p + 1] = static_cast<std::uint8_t>(std::min(255.0, c.g * light));
      tile.rgb[p + 2] = static_cast<std::uint8_t>(std::min(255.0, c.b * light));
      // Heights are filled only when the tile has room for them; colours are written in both
      // cases.
      if (!tile.heights.empty()) tile.heights[static_cast<std::size_t>(j) * kTile + i] = rawHeightFromMetres(h);
    }
  }
}

bool writeDemoStreamFile(const std::filesystem::path& path) {
  StreamFileWriter writer(75);
  // The file is written only if all levels could be added.
  return writer.addLevels(demoStreamLevels(), demoTile) && writer.writeTo(path);
}

}  // namespace streamwriter
