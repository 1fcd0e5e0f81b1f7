// Tile decoding and block lookup speed of the terrain stream.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstring>
#include <memory>

#include "platform/time.h"
#include "streamwriter/demo_stream.h"
#include "streamwriter/demo_terrain.h"
#include "terrain/stream/stream_manager.h"

namespace {


// Times the decoding of single colour and height tiles, and block lookups in a small stream held
// in memory. The tile benchmarks encode one demo tile up front and decode it repeatedly, with bare
// LZO decompression as the reference for heights. LookupStream writes a two-level stream, hands
// its bytes to a StreamManager through MemorySource, and drives the manager by hand with a manual
// clock. The warm lookup fetches all the fine blocks before timing, while the cold one flushes and
// reads them again, untimed, after every 64 lookups.
class MemorySource final : public SectorSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}
  std::uint32_t sectorSize() const override { return 512; }
  std::uint64_t fileSize() const override { return _bytes.size(); }
  bool readAt(std::uint64_t offset, void* destination, std::size_t length, std::size_t& bytesRead) override {
    // A read across the end is cut short, and one starting at or past it yields 0 bytes, both
    // still reported as success. With 1000 bytes, asking for 1024 at offset 512 gives 488.
    bytesRead = offset >= _bytes.size() ? 0 : std::min<std::size_t>(length, _bytes.size() - offset);
    std::memcpy(destination, _bytes.data() + offset, bytesRead);
    return true;
  }

 private:
  std::vector<std::uint8_t> _bytes;
};

// A textured tile of the demo terrain in the hills far inland.
streamwriter::Tile demoHillTile() {
  streamwriter::LevelLayout level;
  level.levelShift = 3;
  // Clearing the low 10 bits rounds down to a multiple of 1024, also for negative coordinates. At
  // shift 3, the 1024 units of the level are 128 samples, a single tile, which is why column 0 and
  // row 0 are asked for below.
  level.x0 = static_cast<std::int32_t>(demoterrain::gridXFromWorld(250000.0)) & ~1023;
  level.y0 = static_cast<std::int32_t>(demoterrain::gridZFromWorld(450000.0)) & ~1023;
  level.x1 = level.x0 + 1024;
  level.y1 = level.y0 + 1024;
  streamwriter::Tile tile;
  // Both buffers get their full size before demoTile is called on them.
  tile.rgb.assign(kColourBytes, 0);
  tile.heights.assign(kTileSamples, 0);
  streamwriter::demoTile(level, 0, 0, tile);
  return tile;
}

void BM_StreamColourTileDecode(benchmark::State& state) {
  const auto tile = demoHillTile();
  streamwriter::ColourTileEncoder encoder(75);
  const auto tables = encoder.tables();
  const auto jpeg = encoder.encode(tile.rgb.data(), kTile);
  JpegTileDecoder decoder;
  // The decoder receives the encoder's tables once, before the loop, so table setup is not part of
  // the time per tile.
  decoder.init(kTile, tables.data(), tables.size());
  std::vector<std::uint8_t> out(kColourBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(decoder.decode(jpeg.data(), jpeg.size(), out.data(), kTile));
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(jpeg.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamColourTileDecode)->Unit(benchmark::kMicrosecond);

void BM_StreamHeightTileDecode(benchmark::State& state) {
  const auto tile = demoHillTile();
  const auto packed = streamwriter::encodeHeightTile(tile.heights.data(), kTile);
  HeightTileDecoder decoder;
  decoder.init();
  std::vector<std::uint16_t> out(kTileSamples);
  for (auto _ : state) {
    benchmark::DoNotOptimize(decoder.decode(packed.data(), packed.size(), out.data(), kTile));
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(packed.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamHeightTileDecode)->Unit(benchmark::kMicrosecond);

// The reference for the height tile: LZO decompression of the same bytes alone.
void BM_ReferenceLzoDecompress(benchmark::State& state) {
  const auto tile = demoHillTile();
  const auto packed = streamwriter::encodeHeightTile(tile.heights.data(), kTile);
  // LZO requires its initialisation to succeed before other calls are made.
  lzo_init();
  std::vector<std::uint16_t> out(kTileSamples);
  for (auto _ : state) {
    // The length is both input and output: it goes in as the buffer's capacity in bytes, two per
    // sample, and comes back as the size written. It therefore has to be reset for each call.
    lzo_uint length = out.size() * 2;
    // The safe variant checks the output capacity, and LZO1X decompression needs no work memory,
    // hence the null pointer.
    benchmark::DoNotOptimize(lzo1x_decompress_safe(packed.data(), packed.size(),
                                                   reinterpret_cast<unsigned char*>(out.data()), &length, nullptr));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceLzoDecompress)->Unit(benchmark::kMicrosecond);

// A small stream of demo tiles: a coarse level and 8 x 8 blocks at shift 0 near an airfield.
struct LookupStream {
  LookupStream() {
    const auto& alder = demoterrain::airfields()[0];
    const std::int32_t gx = static_cast<std::int32_t>(demoterrain::gridXFromWorld(alder.x)) & ~1023;
    const std::int32_t gz = static_cast<std::int32_t>(demoterrain::gridZFromWorld(alder.y)) & ~1023;
    x0 = gx;
    y0 = gz;
    streamwriter::StreamFileWriter writer(75);
    // Both levels start at the same corner. The coarse one covers 2048 units at shift 4, which is
    // one tile of 128 samples, and the fine one 1024 units at shift 0, which is 8 x 8 tiles.
    const std::vector<streamwriter::LevelLayout> levels = {{gx, gz, gx + 2048, gz + 2048, 4, 1},
                                                         {gx, gz, gx + 1024, gz + 1024, 0, 1}};
    for (const auto& level : levels)
      writer.addLevel(level, [&](int c, int r, streamwriter::Tile& t) { streamwriter::demoTile(level, c, r, t); });
    StreamSettings s;
    s.predictionDistance.fill(8 * 128);
    // Memory for 80 decompressed blocks, more than the 64 fine blocks and the coarse one together.
    s.decompressedBlocksMem = 80 * static_cast<int>(kBlockBytes);
    s.compressedBlocksMem = 8000000;
    // Read and decompression budgets of 1 << 30 bytes lie far above the size of this stream.
    s.readBytesPerCycle = 1 << 30;
    s.decompressBytesPerFrame = 1 << 30;
    manager.open(std::make_unique<MemorySource>(writer.bytes()), s);
  }
  // A new frame with every fine block read (compressed) and the lookup cache empty.
  void freshFrame(bool flush) {
    if (flush) manager.flushLevels();
    // The manual clock moves only when told to, so each frame is 16 ms after the last regardless
    // of how long the benchmark really takes.
    clock.advanceMilliseconds(16);
    StreamViewer viewer;
    // The viewer stands in the middle of the 1024 x 1024 fine area.
    viewer.x = x0 + 512;
    viewer.y = y0 + 512;
    manager.update(viewer);
    // The reader is run here on the calling thread until it reports nothing more to do, so reading
    // is finished when this returns.
    while (manager.readerCycle()) {
    }
  }
  // Declared before the scope and the manager, so the clock exists before either of them and is
  // destroyed after both.
  kov::platform::ManualTimeSource clock{1000000};
  kov::platform::ScopedTimeSource scope{clock};
  StreamManager manager;
  std::int32_t x0 = 0, y0 = 0;
};

void BM_StreamLookupWarm(benchmark::State& state) {
  LookupStream stream;
  stream.freshFrame(false);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      int shift = 0;
      stream.manager.getBlock(stream.x0 + c * 128, stream.y0 + r * 128, &shift);
    }
  std::uint32_t seed = 1;
  for (auto _ : state) {
    seed = seed * 1664525u + 1013904223u;
    int shift = 0;
    // The two coordinates use separate bits of the seed, 8 to 17 for x and 18 to 27 for y, and
    // stay within the fine area.
    benchmark::DoNotOptimize(stream.manager.getBlock(stream.x0 + static_cast<int>((seed >> 8) % 1024),
                                                     stream.y0 + static_cast<int>((seed >> 18) % 1024), &shift));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamLookupWarm);

// Cold: each lookup finds its block compressed and decodes it on demand.
void BM_StreamLookupCold(benchmark::State& state) {
  LookupStream stream;
  // Starting at 64 makes the first iteration prepare a fresh frame before any lookup is timed.
  int block = 64;
  for (auto _ : state) {
    if (block == 64) {
      state.PauseTiming();
      stream.freshFrame(true);
      block = 0;
      state.ResumeTiming();
    }
    int shift = 0;
    // Visits the blocks row by row at an offset of 5 inside each. Block 13 is column 5 of row 1,
    // so it is looked up at x0 + 645, y0 + 133.
    benchmark::DoNotOptimize(
        stream.manager.getBlock(stream.x0 + (block % 8) * 128 + 5, stream.y0 + (block / 8) * 128 + 5, &shift));
    ++block;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamLookupCold);

}  // namespace
