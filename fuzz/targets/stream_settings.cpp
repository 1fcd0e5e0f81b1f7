// .\stream.ini [Settings] as the stream reads it at open, over the budgets the engine set
// from the machine's memory, then a small stream file opened and streamed with them.
#include "fuzz_target.h"
#include "platform/paths.h"
#include "streamwriter/stream_writer.h"
#include "terrain/stream/bx_stream.h"
#include "terrain/stream/stream_manager.h"
#include "terrain/stream/stream_settings.h"

namespace {

// The coarse level covers 0 to 512 at shift 1 and carries heights, while the fine one covers 0 to
// 256 at shift 0 without its own.
std::string smallStreamFile() {
  streamwriter::StreamFileWriter writer(50, 1);
  writer.addLevels({{0, 0, 512, 512, 1, 1}, {0, 0, 256, 256, 0, 0}},
                   [](const streamwriter::LevelLayout& level, int column, int row, streamwriter::Tile& t) {
                     std::fill(t.rgb.begin(), t.rgb.end(), static_cast<std::uint8_t>(80 + column * 20 + row * 10));
                     for (std::size_t i = 0; i < t.heights.size(); ++i)
                       t.heights[i] = static_cast<std::uint16_t>(500 + level.levelShift * 100 + i % kTile);
                   });
  const std::vector<std::uint8_t> bytes = writer.bytes();
  return fuzz::writeInput("MAP.PTT", bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The root and the stream file are set up once, on the first input. Later inputs replace
  // stream.ini alone, so what differs between runs comes from the settings.
  static const std::string stream = [] {
    kov::platform::PathService::instance().setRoot(fuzz::scratchFolder());
    return smallStreamFile();
  }();
  fuzz::writeInput("stream.ini", data, size);
  // The settings object outlives a run, so it goes back to its defaults first. Otherwise a key
  // missing from this input would keep the value an earlier input gave it. The memory tier's
  // budgets come next and the file is read last, over both.
  streamSettings() = StreamSettings{};
  BXStream memoryTier;
  memoryTier.applyMemorySettings(64);
  streamSettings().read(stream.c_str());
  StreamManager manager;
  if (!manager.open(stream)) return 0;
  for (int step = 0; step < 3; ++step) {
    StreamViewer viewer;
    // The viewer stands at 60, 210 and 360 on both axes: the first two points lie inside the fine
    // level, the third only on the coarse one.
    viewer.x = viewer.y = 60 + step * 150;
    manager.update(viewer);
    // The cap of 64 ends the loop even if the reader still reports work.
    for (int i = 0; i < 64 && manager.readerCycle(); ++i) {
    }
    int shift = 0;
    manager.getBlock(viewer.x, viewer.y, &shift);
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  seeds.add("stream.ini", fuzz::contentFile("stream.ini"));
  seeds.add("small.ini", std::string_view("[Settings]\nRPrediction0=200\nRPrediction1=64\nCompressedBlocksMem=300000\n"
                                          "DecompressedBlocksMem=900000\nIncTime2KillNewBlock=0\nReadBytesPerCycle=1000\n"));
}
