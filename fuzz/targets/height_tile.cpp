// The LZO1X row-delta height tiles of the terrain stream, decoded into a tile's heights.
#include "fuzz_target.h"
#include "streamwriter/stream_writer.h"
#include "terrain/stream/tile_decoders.h"

// Each input is decoded as one tile into a shared buffer. The decoder and the buffer are static,
// so they are set up once and carry over between inputs; the heights are not checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HeightTileDecoder decoder;
  static const bool ready = decoder.init() != 0;
  if (!ready) return 0;
  static std::vector<std::uint16_t> heights(kTileSamples);
  decoder.decode(data, size, heights.data(), kTile);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  std::vector<std::uint16_t> ramp(kTileSamples), rough(kTileSamples);
  for (std::size_t i = 0; i < kTileSamples; ++i) {
    // Column plus row: each sample is one more than the sample above it.
    ramp[i] = static_cast<std::uint16_t>(2000 + i % kTile + i / kTile);
    // The multiplication scatters neighbours: sample 0 is 0, sample 1 is 2531.
    rough[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 20);
  }
  seeds.add("ramp", streamwriter::encodeHeightTile(ramp.data(), kTile));
  seeds.add("rough", streamwriter::encodeHeightTile(rough.data(), kTile));
}
