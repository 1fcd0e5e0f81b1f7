// The terrain stream file (Resource\Terrain\MAP.PTT) as the terrain engine streams it: the
// header with its JPEG tables, the level records and block tables checked at open, the
// coarsest level decoded, then a viewer moving over the levels with the reader's cycles
// run in between and blocks looked up at every shift.
#include <cstring>

#include "fuzz_target.h"
#include "streamwriter/stream_writer.h"
#include "terrain/stream/stream_manager.h"
#include "terrain/stream/stream_settings.h"

namespace {

// Budgets of a small machine, kept small so that every input runs quickly.
void useSmallBudgets() {
  StreamSettings& s = streamSettings();
  s.compressedBlocksMem = 1 << 20;
  s.decompressedBlocksMem = 12 * static_cast<int>(kBlockBytes);
  s.decompressBytesPerFrame = 1 << 30;
  s.readBytesPerCycle = 1 << 30;
  s.predictionDistance.fill(128);
}

void lookUp(StreamManager& manager, int x, int y) {
  for (int shift = 0; shift <= kMaxLevelShift; shift += 3) {
    int s = shift;
    if (const std::uint8_t* block = manager.getBlock(x, y, &s)) {
      volatile std::uint8_t last = block[kBlockBytes - 1];
      (void)last;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool budgets = (useSmallBudgets(), true);
  (void)budgets;
  const std::string path = fuzz::writeInput("MAP.PTT", data, size);
  StreamManager manager;
  if (!manager.open(path)) return 0;
  const StreamLevel& coarse = manager.level(0);
  const StreamLevel& fine = manager.level(manager.levelCount() - 1);
  const int points[3][2] = {{coarse.x0, coarse.y0},
                            {static_cast<int>((std::int64_t{fine.x0} + fine.x1) / 2), static_cast<int>((std::int64_t{fine.y0} + fine.y1) / 2)},
                            {fine.x1 - 1, fine.y1 - 1}};
  for (const auto& p : points) {
    StreamViewer viewer;
    viewer.x = p[0];
    viewer.y = p[1];
    manager.update(viewer);
    for (int i = 0; i < 64 && manager.readerCycle(); ++i) {
    }
    lookUp(manager, p[0], p[1]);
  }
  manager.close();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  auto tile = [](const streamwriter::LevelLayout& level, int column, int row, streamwriter::Tile& t) {
    for (std::size_t i = 0; i < t.rgb.size(); ++i) t.rgb[i] = static_cast<std::uint8_t>(60 + level.levelShift * 50 + column * 9 + row * 5 + (i % 3) * 20);
    for (std::size_t i = 0; i < t.heights.size(); ++i)
      t.heights[i] = static_cast<std::uint16_t>(1000 + level.levelShift * 300 + i % kTile + (i / kTile) * 2);
  };
  auto file = [&](const std::vector<streamwriter::LevelLayout>& levels) {
    streamwriter::StreamFileWriter writer(50, 1);
    writer.addLevels(levels, tile);
    return writer.bytes();
  };
  seeds.add("one_block.ptt", file({{0, 0, 128, 128, 0, 1}}));
  // A coarse level with heights and a fine one that borrows them.
  seeds.add("borrowed_heights.ptt", file({{0, 0, 512, 512, 1, 1}, {0, 0, 256, 256, 0, 0}}));
  seeds.add("three_levels.ptt", file({{-256, -256, 256, 256, 2, 1}, {0, 0, 256, 256, 1, 1}, {128, 128, 256, 256, 0, 1}}));
}
