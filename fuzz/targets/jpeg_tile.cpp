// The abbreviated JPEG colour tiles of the terrain stream. The input is a 16-bit length,
// that many bytes of the tables-only stream (the file header's), then one tile.
#include "fuzz_target.h"
#include "streamwriter/stream_writer.h"
#include "terrain/stream/tile_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t tablesLength = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  if (tablesLength == 0 || tablesLength > kMaxJpegTables) return 0;
  static std::vector<std::uint8_t> rgb(kColourBytes);
  JpegTileDecoder decoder;
  if (!decoder.init(kTile, data + 2, tablesLength)) return 0;
  const std::uint8_t* tile = data + 2 + tablesLength;
  const std::size_t tileLength = size - 2 - tablesLength;
  decoder.decode(tile, tileLength, rgb.data(), kTile);
  // The decoder is reused for the next tile after a bad one, as the stream does.
  decoder.decode(tile, tileLength / 2, rgb.data(), kTile);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  for (int quality : {30, 90}) {
    streamwriter::ColourTileEncoder encoder(quality);
    const std::vector<std::uint8_t> tables = encoder.tables();
    std::vector<std::uint8_t> rgb(kColourBytes);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 7) % 251);
    const std::vector<std::uint8_t> tile = encoder.encode(rgb.data(), kTile);
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(tables.size()), static_cast<std::uint8_t>(tables.size() >> 8)};
    bytes.insert(bytes.end(), tables.begin(), tables.end());
    bytes.insert(bytes.end(), tile.begin(), tile.end());
    seeds.add("tile_q" + std::to_string(quality), bytes);
  }
}
