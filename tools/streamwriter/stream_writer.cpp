/*
 * Builds a terrain stream file in memory, from raw tiles to finished bytes. addLevels asks the
 * caller's source for blocks on several threads, packs colours and heights, and appends to _levels
 * only when the whole batch succeeds. The JPEG tables are made once in the constructor and stored
 * in the header, so the tiles leave them out; this works only while every encoder has the same
 * settings. bytes() then lays out the header, the level records and, level by level, a block table
 * followed by its data.
 */
#include "streamwriter/stream_writer.h"

#include <lzo/lzo1x.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include <jpeglib.h>

#include "platform/file_io.h"


namespace streamwriter {

namespace {

// base must stay the first member: libjpeg hands back a pointer to it, and writerErrorExit casts
// that to the whole JpegError to reach jump.
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg does not allow error_exit to return, and its default ends the process; this one jumps to
// the latest setjmp, either in the constructor or in toMemory.
[[noreturn]] void writerErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void writerQuietMessage(j_common_ptr) {}

}  // namespace

struct ColourTileEncoder::State {
  jpeg_compress_struct compressor{};
  JpegError error{};
  bool created = false;
  // The memory destination's buffer; a member, so it is still known after a jump back.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;

  // Runs one compression step into a fresh memory buffer; empty when libjpeg fails.
  template <class Step>
  std::vector<std::uint8_t> toMemory(Step&& step) {
    if (!created) return {};
    // With a null buffer and size 0, jpeg_mem_dest allocates with malloc, which is why the buffer
    // is released with std::free.
    buffer = nullptr;
    size = 0;
    // Set again in each call, since a jump is valid only while the function that called setjmp is
    // still running; it comes before jpeg_mem_dest, which can fail too.
    if (setjmp(error.jump)) {
      // Aborting returns the compressor to idle but keeps its settings and tables, so the next
      // tile can still be encoded.
      jpeg_abort_compress(&compressor);
      std::free(buffer);
      buffer = nullptr;
      return {};
    }
    jpeg_mem_dest(&compressor, &buffer, &size);
    step();
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    buffer = nullptr;
    return out;
  }
};

ColourTileEncoder::ColourTileEncoder(int quality) : _state(std::make_unique<State>()) {
  State& s = *_state;
  s.compressor.err = jpeg_std_error(&s.error.base);
  s.error.base.error_exit = writerErrorExit;
  s.error.base.output_message = writerQuietMessage;
  if (setjmp(s.error.jump)) {
    if (s.created) jpeg_destroy_compress(&s.compressor);
    s.created = false;
    return;
  }
  jpeg_create_compress(&s.compressor);
  s.created = true;
  s.compressor.image_width = kTile;
  s.compressor.image_height = kTile;
  s.compressor.input_components = 3;
  s.compressor.in_color_space = JCS_RGB;
  // Needs in_color_space to be set, and resets quality and coding options, so the calls that
  // change those come after it.
  jpeg_set_defaults(&s.compressor);
  jpeg_set_quality(&s.compressor, quality, TRUE);
  s.compressor.optimize_coding = FALSE;  // every tile must use the shared Huffman tables
}

ColourTileEncoder::~ColourTileEncoder() {
  if (_state->created) jpeg_destroy_compress(&_state->compressor);
}

std::vector<std::uint8_t> ColourTileEncoder::tables() {
  State& s = *_state;
  return s.toMemory([&] { jpeg_write_tables(&s.compressor); });
}

std::vector<std::uint8_t> ColourTileEncoder::encode(const std::uint8_t* rgb, int side) {
  State& s = *_state;
  if (side != kTile) return {};
  return s.toMemory([&] {
    // Marks the tables as already sent; the FALSE in jpeg_start_compress leaves that mark alone,
    // so the tile comes out without tables.
    jpeg_suppress_tables(&s.compressor, TRUE);
    jpeg_start_compress(&s.compressor, FALSE);
    while (s.compressor.next_scanline < s.compressor.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(s.compressor.next_scanline) * side * 3);
      jpeg_write_scanlines(&s.compressor, &row, 1);
    }
    jpeg_finish_compress(&s.compressor);
  });
}

std::vector<std::uint8_t> encodeHeightTile(const std::uint16_t* heights, int side) {
  static const bool lzoReady = lzo_init() == LZO_E_OK;
  if (!lzoReady || side <= 0) return {};
  const std::size_t count = static_cast<std::size_t>(side) * side;
  std::vector<std::uint16_t> deltas(count);
  for (int r = 0; r < side; ++r) {
    const std::uint16_t* in = heights + static_cast<std::size_t>(r) * side;
    std::uint16_t* out = deltas.data() + static_cast<std::size_t>(r) * side;
    out[0] = in[0];
    // Differences wrap modulo 65536, so no range is lost: 5 followed by 3 is stored as 65534, and
    // 5 + 65534 wraps back to 3.
    for (int j = 1; j < side; ++j) out[j] = static_cast<std::uint16_t>(in[j] - in[j - 1]);
  }
  const std::size_t inBytes = count * 2;
  // LZO can grow data that does not pack; this is its worst case, for a 128 x 128 tile 32768 +
  // 2048 + 67 = 34883 bytes.
  std::vector<std::uint8_t> out(inBytes + inBytes / 16 + 64 + 3);
  std::vector<std::uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint outLength = out.size();
  if (lzo1x_1_compress(reinterpret_cast<const unsigned char*>(deltas.data()), inBytes, out.data(), &outLength,
                       work.data()) != LZO_E_OK)
    return {};
  out.resize(outLength);
  return out;
}

// hardware_concurrency may return 0, hence the minimum of one thread. If the encoder fails,
// _tables stays empty and addLevels refuses to work.
StreamFileWriter::StreamFileWriter(int jpegQuality, int threads)
    : _quality(jpegQuality),
      _threads(threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))),
      _tables(ColourTileEncoder(jpegQuality).tables()) {}

bool StreamFileWriter::addLevel(const LevelLayout& layout, const TileSource& source) {
  return addLevels({layout}, [&](const LevelLayout&, int column, int row, Tile& tile) { source(column, row, tile); });
}

bool StreamFileWriter::addLevels(const std::vector<LevelLayout>& layouts, const LevelTileSource& source) {
  if (_tables.empty() || _tables.size() > kMaxJpegTables || _levels.size() + layouts.size() > static_cast<std::size_t>(kMaxLevels))
    return false;
  std::vector<Level> added;
  struct Job {
    std::size_t level;
    int column, row;
  };
  std::vector<Job> jobs;
  for (const LevelLayout& layout : layouts) {
    if (layout.levelShift < 0 || layout.levelShift > kMaxLevelShift || layout.x1 <= layout.x0 || layout.y1 <= layout.y0) return false;
    const int w = layout.blocksWide(), h = layout.blocksHigh();
    added.push_back({layout, std::vector<Block>(static_cast<std::size_t>(w) * h)});
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) jobs.push_back({added.size() - 1, c, r});
  }
  std::atomic<std::size_t> nextJob{0};
  std::atomic<bool> failed{false};
  // Every worker has its own encoder; equal settings give equal tables, so the tiles of
  // all workers rely on the one tables stream of the header.
  auto work = [&] {
    ColourTileEncoder colour(_quality);
    Tile tile;
    // The atomic counter hands each job to one worker, so blocks are written without a lock; after
    // a failure the others stop before their next job.
    for (std::size_t j = nextJob++; j < jobs.size() && !failed; j = nextJob++) {
      Level& level = added[jobs[j].level];
      const int w = level.layout.blocksWide();
      tile.rgb.assign(kColourBytes, 0);
      tile.heights.assign(level.layout.heightFlag ? kTileSamples : 0, 0);
      source(level.layout, jobs[j].column, jobs[j].row, tile);
      Block& block = level.blocks[static_cast<std::size_t>(jobs[j].row) * w + jobs[j].column];
      if (tile.rgb.size() != kColourBytes || (!tile.heights.empty() && tile.heights.size() != kTileSamples)) {
        failed = true;
        break;
      }
      block.colour = colour.encode(tile.rgb.data(), kTile);
      // The block table stores both lengths in 16 bits.
      if (block.colour.empty() || block.colour.size() > 0xFFFF) failed = true;
      if (!tile.heights.empty()) {
        block.heights = encodeHeightTile(tile.heights.data(), kTile);
        if (block.heights.empty() || block.heights.size() > 0xFFFF) failed = true;
      }
    }
  };
  const int workers = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(_threads), jobs.size()));
  std::vector<std::thread> pool;
  // The calling thread is a worker as well, so one fewer is started; with no jobs none is.
  for (int t = 1; t < workers; ++t) pool.emplace_back(work);
  work();
  for (auto& thread : pool) thread.join();
  if (failed) return false;
  for (Level& level : added) _levels.push_back(std::move(level));
  return true;
}

std::size_t levelRecordOffset(int level) { return kLevelRecordsOffset + kLevelRecordSize * static_cast<std::size_t>(level); }

std::uint32_t levelTableOffset(const std::vector<std::uint8_t>& file, int level) {
  return readU32(file.data() + levelRecordOffset(level) + kLevelTableOffset);
}

std::vector<std::uint8_t> StreamFileWriter::bytes() const {
  std::vector<std::uint8_t> file(kLevelRecordsOffset + kLevelRecordSize * _levels.size(), 0);
  std::memcpy(file.data(), kMagic, kMagicSize);
  std::uint8_t* header = file.data() + kHeaderOffset;
  writeU32(header + kHeaderVersion, kVersion);
  writeU32(header + kHeaderTileShift, kTileShift);
  writeU32(header + kHeaderJpegTablesLength, static_cast<std::uint32_t>(_tables.size()));
  std::memcpy(header + kHeaderJpegTables, _tables.data(), _tables.size());
  writeU32(file.data() + kLevelCountOffset, static_cast<std::uint32_t>(_levels.size()));

  for (std::size_t i = 0; i < _levels.size(); ++i) {
    const Level& level = _levels[i];
    const std::size_t tableOffset = file.size();
    // record points into file, so it must be used up before the resize below, which may move the
    // bytes.
    std::uint8_t* record = file.data() + levelRecordOffset(static_cast<int>(i));
    writeU32(record + kLevelX0, static_cast<std::uint32_t>(level.layout.x0));
    writeU32(record + kLevelY0, static_cast<std::uint32_t>(level.layout.y0));
    writeU32(record + kLevelX1, static_cast<std::uint32_t>(level.layout.x1));
    writeU32(record + kLevelY1, static_cast<std::uint32_t>(level.layout.y1));
    writeU32(record + kLevelShift, static_cast<std::uint32_t>(level.layout.levelShift));
    writeU32(record + kLevelTableOffset, static_cast<std::uint32_t>(tableOffset));
    writeU32(record + kLevelHeightFlag, static_cast<std::uint32_t>(level.layout.heightFlag));

    const std::size_t tableBytes = level.blocks.size() * kBlockEntrySize;
    file.resize(tableOffset + tableBytes);
    // Offsets count from the start of the level's table, not of the file. With a 16-byte table and
    // a first block of 1000 colour and 600 height bytes, the first two blocks get offsets 16 and
    // 1616; heights need no offset, as they follow the colour.
    std::size_t dataOffset = tableBytes;
    for (std::size_t b = 0; b < level.blocks.size(); ++b) {
      const Block& block = level.blocks[b];
      std::uint8_t* entry = file.data() + tableOffset + b * kBlockEntrySize;
      writeU32(entry, static_cast<std::uint32_t>(dataOffset));
      writeU16(entry + 4, static_cast<std::uint16_t>(block.colour.size()));
      writeU16(entry + 6, static_cast<std::uint16_t>(block.heights.size()));
      dataOffset += block.colour.size() + block.heights.size();
    }
    // Same order as the table loop, or the offsets just written would point at the wrong data.
    for (const Block& block : level.blocks) {
      file.insert(file.end(), block.colour.begin(), block.colour.end());
      file.insert(file.end(), block.heights.begin(), block.heights.end());
    }
  }
  return file;
}

bool StreamFileWriter::writeTo(const std::filesystem::path& path) const {
  return kov::platform::writeFileBytes(path, bytes(), kov::platform::MakeFolders::Yes);
}

}  // namespace streamwriter
