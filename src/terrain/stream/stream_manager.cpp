/*
 * Opens a terrain stream, keeps its levels and block tables, and moves blocks between compressed
 * and decoded form. openWith() stores the settings, opens the reader and lets
 * readHeaderAndLevels() check the header, start the decoders and stores, load and sort the levels,
 * link the parents and decode the coarsest level. Compressed bytes live in _heap and decoded
 * blocks in _pool; a block's decoded flag tells which of the two owns its data. MagnifyCache holds
 * the enlarged blocks in rings of reusable buffers. close() hands the blocks back before it
 * releases the stores, and it also clears up after a failed open.
 */
#include "terrain/stream/stream_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/paths.h"

using kov::platform::CriticalSectionGuard;

namespace {

// Subtracting instead of adding avoids overflow. In a file of 100 bytes, offset 90 with length 20
// fails because 20 is more than the 10 left.
bool insideFile(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize) {
  return offset <= fileSize && length <= fileSize - offset;
}

// The largest block store the stream accepts: far above what any machine tier asks for.
constexpr int kMaxBlockStoreBytes = 1 << 30;

bool usableStoreSize(int bytes) { return bytes > 0 && bytes <= kMaxBlockStoreBytes; }

}  // namespace

// The right and lower bounds are exclusive, so adding column 3, row 5 to an empty rectangle gives
// 3, 5, 4, 6.
void BlockRect::include(int c, int r) {
  if (empty()) {
    *this = {c, r, c + 1, r + 1};
    return;
  }
  x0 = std::min(x0, c);
  y0 = std::min(y0, r);
  x1 = std::max(x1, c + 1);
  y1 = std::max(y1, r + 1);
}

void BlockRect::include(const BlockRect& other) {
  // An empty rectangle still has coordinates, which would stretch this one if they were merged.
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  x0 = std::min(x0, other.x0);
  y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1);
  y1 = std::max(y1, other.y1);
}

// ---------------------------------------------------------------------------------------
// StreamLevel: table and geometry

void StreamLevel::reset() {
  // Drops the table without returning the blocks' data to the heap or the pool, so close() has to
  // release them first.
  _blocks.reset();
  x0 = y0 = x1 = y1 = 0;
  levelShift = 0;
  tableOffset = 0;
  heightFlag = 0;
  std::fill(std::begin(unread), std::end(unread), 0);
  predictionRadius = 0;
  blockShift = 0;
  width = height = blockCount = 0;
  samplesWide = samplesHigh = 0;
  parent = nullptr;
  compressedCount = 0;
  decodedCount = 0;
  _lastColumn = _lastRow = kNoBlock;
  _window = {};
  {
    // The inner scope ends this lock before the queue lock is taken, so the two are not held
    // together here.
    CriticalSectionGuard guard(_levelLock);
    _loaded = {};
  }
  CriticalSectionGuard guard(_queueLock);
  _queue.fill(nullptr);
  _writeIndex = _readIndex = 0;
}

// Everything is checked in local variables, and the members are set only once the whole table has
// passed. A refused record therefore leaves the level empty, as reset() made it.
int StreamLevel::load(SectorFileReader& reader, const StreamLevelRecord& record, const StreamSettings& settings) {
  reset();
  if (record.levelShift < 0 || record.levelShift > kMaxLevelShift) return 0;
  if (record.x1 <= record.x0 || record.y1 <= record.y0) return 0;
  const int shift = kTileShift + record.levelShift;
  const std::int64_t w = blocksAlong(record.x0, record.x1, shift);
  const std::int64_t h = blocksAlong(record.y0, record.y1, shift);
  // Spans of 32-bit coordinates give at most 2^25 blocks per side, so the product fits easily. The
  // count is then held against the file size before it is multiplied by the entry size.
  const std::uint64_t count = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  const std::uint64_t fileSize = reader.fileSize();
  // A table that does not fit in the file is refused before anything is allocated for it.
  if (count == 0 || count > fileSize / kBlockEntrySize || !insideFile(record.tableOffset, count * kBlockEntrySize, fileSize))
    return 0;

  std::vector<std::uint8_t> table(static_cast<std::size_t>(count * kBlockEntrySize));
  if (!reader.read(record.tableOffset, table.size(), table.data())) return 0;
  std::unique_ptr<StreamBlock[]> blocks(new (std::nothrow) StreamBlock[static_cast<std::size_t>(count)]);
  if (!blocks) return 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = table.data() + i * kBlockEntrySize;
    // Entries count from the start of their table: a table at 5000 with an entry of 300 puts the
    // block at 5300. The sum is made in 64 bits so that a result beyond 32 bits is seen and
    // refused.
    const std::uint64_t offset = std::uint64_t{record.tableOffset} + readU32(entry);
    const std::uint16_t colour = readU16(entry + 4);
    const std::uint16_t heights = readU16(entry + 6);
    if (offset > UINT32_MAX || !insideFile(offset, std::uint64_t{colour} + heights, fileSize)) return 0;
    blocks[i].fileOffset = static_cast<std::uint32_t>(offset);
    blocks[i].colourSize = colour;
    blocks[i].heightSize = heights;
  }

  x0 = record.x0;
  y0 = record.y0;
  x1 = record.x1;
  y1 = record.y1;
  levelShift = record.levelShift;
  tableOffset = record.tableOffset;
  heightFlag = record.heightFlag;
  std::copy(std::begin(record.unread), std::end(record.unread), std::begin(unread));
  const std::int64_t distance = settings.predictionDistance[static_cast<std::size_t>(levelShift)];
  // Rounds the distance up to whole blocks: 300 samples give (300 + 127) / 128 = 3.
  predictionRadius = distance <= 0 ? 0 : static_cast<int>((distance + kTile - 1) / kTile);
  blockShift = shift;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  blockCount = static_cast<int>(count);
  samplesWide = static_cast<int>((std::int64_t{x1} - x0) >> levelShift);
  samplesHigh = static_cast<int>((std::int64_t{y1} - y0) >> levelShift);
  _blocks = std::move(blocks);
  return 1;
}

// The shift rounds down, so a point just left of the level gets column -1 and is refused; a
// division would round it to column 0. Returns -1 outside the level or when no table is loaded.
int StreamLevel::blockIndex(std::int64_t x, std::int64_t y) const {
  if (!_blocks) return -1;
  const std::int64_t c = (x - x0) >> blockShift;
  const std::int64_t r = (y - y0) >> blockShift;
  if (c < 0 || r < 0 || c >= width || r >= height) return -1;
  return static_cast<int>(r * width + c);
}

// The inverse of blockIndex(): with a width of 10, index 23 is column 3, row 2. For an index out
// of range the outputs are still written, so the result has to be checked.
bool StreamLevel::blockCoords(int index, int& column, int& row) const {
  if (width <= 0) return false;
  column = index % width;
  row = index / width;
  return index >= 0 && index < blockCount;
}

void StreamLevel::releaseBlock(StreamManager& manager, StreamBlock& block) {
  std::uint8_t* data = block.data.load(std::memory_order_acquire);
  if (!data) return;
  // The flag decides which store gets the memory back, so it must be read before it is cleared
  // below.
  if (block.decoded.load(std::memory_order_relaxed)) {
    manager._pool.free(data);
    --decodedCount;
  } else {
    manager._heap.free(data);
    --compressedCount;
  }
  // The flag changes before the pointer is released, so a thread that acquires the null pointer
  // also sees the cleared flag.
  block.decoded.store(0, std::memory_order_relaxed);
  block.data.store(nullptr, std::memory_order_release);
}

void StreamLevel::close(StreamManager& manager) {
  if (_blocks) {
    for (int i = 0; i < blockCount; ++i) releaseBlock(manager, _blocks[static_cast<std::size_t>(i)]);
  }
  reset();
}

// ---------------------------------------------------------------------------------------
// MagnifyCache

void MagnifyCache::init(std::size_t blockBytes) {
  // The entries point into the old memory, so both go together. If the allocation below fails they
  // keep null buffers, and magnifyBlock() returns its best existing data.
  release();
  const std::size_t bytes = blockBytes * kEntries;
  _memory.reset(new (std::nothrow) std::uint8_t[bytes]);
  if (!_memory) return;
  _bufferSize = bytes;
  for (int i = 0; i < kEntries; ++i) _entries[static_cast<std::size_t>(i)].buffer = _memory.get() + i * blockBytes;
  // Commit the memory now rather than in the middle of a frame.
  for (std::size_t offset = 0; offset < bytes; offset += 32) _memory[offset] = 0;
}

void MagnifyCache::release() {
  _memory.reset();
  _bufferSize = 0;
  _entries.fill(Entry{});
  _position = 0;
  _frame = 0;
  _touchOffset = 0;
}

MagnifyCache::Entry* MagnifyCache::find(std::int64_t key) {
  // Newest first: from the entry before the ring position back to 0, then from the end.
  for (int n = 0; n < kEntries; ++n) {
    const int i = (_position - 1 - n + 2 * kEntries) % kEntries;
    Entry& e = _entries[static_cast<std::size_t>(i)];
    if (e.key == key) {
      // The stamp protects the entry from chooseSlot() for the rest of this frame.
      e.stamp = _frame;
      return &e;
    }
  }
  return nullptr;
}

// Takes the first entry from the ring position on that was not used in this frame, so buffers
// already handed out keep their content. Null means that all of them are in use. The key is set at
// once, so the caller must fill the buffer before the next find().
MagnifyCache::Entry* MagnifyCache::chooseSlot(std::int64_t key) {
  for (int n = 0; n < kEntries; ++n) {
    const int i = (_position + n) % kEntries;
    Entry& e = _entries[static_cast<std::size_t>(i)];
    if (e.stamp == _frame) continue;
    e.key = key;
    e.stamp = _frame;
    _position = (i + 1) % kEntries;
    return &e;
  }
  return nullptr;
}

// Reads one byte from each of 20 places 4096 bytes apart and goes on from there in the next call,
// wrapping at the end. The volatile sink keeps the reads from being optimised away.
void MagnifyCache::touchPages() {
  if (!_memory) return;
  volatile std::uint8_t sink = 0;
  for (int i = 0; i < 20; ++i) {
    sink = _memory[_touchOffset];
    _touchOffset = (_touchOffset + 4096) % _bufferSize;
  }
  (void)sink;
}

// ---------------------------------------------------------------------------------------
// StreamManager: open and close

StreamManager::StreamManager() { _levelByShift.fill(-1); }

StreamManager::~StreamManager() { close(); }

int StreamManager::open(const std::string& fileName) {
  close();
  if (fileName.empty()) return 0;
  const std::string path = kov::platform::resolvePath(fileName);
  // Cleared after the path is resolved, so an error code left by earlier calls is not reported as
  // the reason for this failure.
  errno = 0;
  std::unique_ptr<SectorSource> source = openDiskSectorSource(path);
  if (!source) {
    kov::platform::reportFileProblem(path, errno ? "cannot open: " + kov::platform::systemReason(errno)
                                                 : std::string("cannot open: not a regular file"));
    return 0;
  }
  if (openWith(std::move(source), streamSettings())) return 1;
  kov::platform::reportFileProblem(_openErrorFile.empty() ? path : _openErrorFile, _openError);
  return 0;
}

int StreamManager::open(std::unique_ptr<SectorSource> source) { return openWith(std::move(source), streamSettings()); }

int StreamManager::open(std::unique_ptr<SectorSource> source, const StreamSettings& settings) {
  return openWith(std::move(source), settings);
}

// Takes over the new settings except those bound to the open stream. The two stores were sized
// when the stream opened, so the old sizes are put back to match them.
void StreamManager::applyRuntimeSettings(const StreamSettings& settings) {
  const auto distances = _settings.predictionDistance;  // prediction distances apply at the next load
  const int compressed = _settings.compressedBlocksMem;
  const int decompressed = _settings.decompressedBlocksMem;
  const int priority = _settings.readerThreadPriority;
  _settings = settings;
  _settings.predictionDistance = distances;
  _settings.compressedBlocksMem = compressed;
  _settings.decompressedBlocksMem = decompressed;
  _settings.readerThreadPriority = priority;
  // These two are also kept in atomics, so another thread can read them without touching _settings
  // while it is being replaced.
  _readBytesPerCycle.store(settings.readBytesPerCycle, std::memory_order_relaxed);
  _incTimeNewBlock.store(settings.incTime2KillNewBlock, std::memory_order_relaxed);
}

int StreamManager::openWith(std::unique_ptr<SectorSource> source, const StreamSettings& settings) {
  close();
  _openError.clear();
  _openErrorFile.clear();
  // The settings must be in place before the header is read, because the stores are sized and the
  // levels loaded from them.
  _settings = settings;
  _readBytesPerCycle = settings.readBytesPerCycle;
  _incTimeNewBlock = settings.incTime2KillNewBlock;
  if (!_reader.open(std::move(source))) {
    _openError = "cannot be read (unusable sector size)";
    return 0;
  }
  if (!readHeaderAndLevels()) {
    // The general text is used only where no step has left a more precise reason. close() does not
    // clear the text, so the caller can still report it.
    if (_openError.empty()) _openError = "not a usable terrain stream file";
    close();
    return 0;
  }
  return 1;
}

// Names the settings file as the culprit when the key is set there, so that the report does not
// blame the terrain file for a bad setting.
int StreamManager::refuseStoreSize(const char* key, int bytes) {
  // The sizes come from stream.ini when it names them, else from the machine's memory tier.
  const std::string settingsFile = kov::platform::resolvePath(".\\stream.ini");
  const bool fromSettings = !kov::platform::profileString("Settings", key, "", settingsFile).empty();
  std::string reason = "[Settings] " + std::string(key) + "=" + std::to_string(bytes) +
                       (bytes <= 0                       ? " is not a usable size"
                        : bytes > kMaxBlockStoreBytes ? " is too large (at most " + std::to_string(kMaxBlockStoreBytes) + ")"
                                                      : " cannot be allocated");
  if (fromSettings) {
    _openErrorFile = settingsFile;
    return refuse(reason);
  }
  return refuse("cannot be streamed: the block store for " + reason);
}

// Runs in a fixed order: the decoders and stores come before the levels, because the coarsest
// level is decoded at the end. A failure can leave some of them started; openWith() then closes
// everything.
int StreamManager::readHeaderAndLevels() {
  std::uint8_t magic[kMagicSize];
  const std::uint64_t fileSize = _reader.fileSize();
  if (fileSize == 0) return refuse("empty file (not a terrain stream file)");
  if (!_reader.read(0, kMagicSize, magic) || std::memcmp(magic, kMagic, kMagicSize) != 0)
    return refuse("not a terrain stream file (bad magic)");
  // The position is 5 after the magic, which is where the header starts.
  if (!_reader.read(_reader.position(), kHeaderSize, _header.data())) return refuse("truncated (the header ends early)");
  if (readU32(_header.data() + kHeaderVersion) != kVersion) return refuse("unsupported terrain stream version");
  // Blocks are indexed with a fixed side of 128 samples everywhere.
  if (readU32(_header.data() + kHeaderTileShift) != static_cast<std::uint32_t>(kTileShift))
    return refuse("unsupported tile size");
  const std::uint32_t tablesLength = readU32(_header.data() + kHeaderJpegTablesLength);
  // The tables start at byte 32 of the 4128-byte header, so 4096 bytes are the most that can lie
  // inside it.
  if (tablesLength == 0 || tablesLength > kMaxJpegTables) return refuse("corrupt header (bad colour table length)");

  if (!_jpeg.init(kTile, _header.data() + kHeaderJpegTables, tablesLength))
    return refuse("corrupt header (unreadable colour tables)");
  if (!_heights.initialised() && !_heights.init()) return refuse("the height decoder cannot start");
  // The size is checked before the cast, as a negative one would turn into a huge unsigned number.
  // A remainder smaller than a block is not used.
  if (!usableStoreSize(_settings.decompressedBlocksMem) ||
      !_pool.init(kBlockBytes, static_cast<int>(static_cast<std::size_t>(_settings.decompressedBlocksMem) / kBlockBytes)))
    return refuseStoreSize("DecompressedBlocksMem", _settings.decompressedBlocksMem);
  if (!usableStoreSize(_settings.compressedBlocksMem) || !_heap.init(static_cast<std::size_t>(_settings.compressedBlocksMem)))
    return refuseStoreSize("CompressedBlocksMem", _settings.compressedBlocksMem);

  std::uint8_t countBytes[4];
  if (!_reader.read(kLevelCountOffset, 4, countBytes)) return refuse("truncated (no level table)");
  const std::uint32_t count = readU32(countBytes);
  if (count == 0 || count > static_cast<std::uint32_t>(kMaxLevels)) return refuse("corrupt level table (bad level count)");

  _levels.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t raw[kLevelRecordSize];
    // Records follow each other without gaps: the third one, i = 2, is at 4137 + 88 = 4225.
    if (!_reader.read(kLevelRecordsOffset + kLevelRecordSize * i, kLevelRecordSize, raw))
      return refuse("truncated (the level table ends early)");
    StreamLevelRecord record;
    record.x0 = readI32(raw + kLevelX0);
    record.y0 = readI32(raw + kLevelY0);
    record.x1 = readI32(raw + kLevelX1);
    record.y1 = readI32(raw + kLevelY1);
    record.levelShift = readI32(raw + kLevelShift);
    record.tableOffset = readU32(raw + kLevelTableOffset);
    record.heightFlag = readI32(raw + kLevelHeightFlag);
    for (int k = 0; k < 4; ++k) record.unread[k] = readI32(raw + kLevelUnread + 4 * k);
    auto level = std::make_unique<StreamLevel>();
    if (!level->load(_reader, record, _settings)) return refuse("corrupt or truncated block table of a level");
    _levels.push_back(std::move(level));
  }
  _levelCount = static_cast<int>(_levels.size());

  // Coarsest first is what the lookups rely on when they count the index down. Levels with the
  // same shift are ordered by the place of their table in the file.
  std::stable_sort(_levels.begin(), _levels.end(), [](const auto& a, const auto& b) {
    if (a->levelShift != b->levelShift) return a->levelShift > b->levelShift;
    return a->tableOffset < b->tableOffset;
  });

  _levelByShift.fill(-1);
  // With several levels of one shift the last one wins, and the walk down still reaches the
  // others. The loop after this fills gaps from the coarser side: with levels at shifts 6 and 3,
  // entries 0 to 3 name the level at 3, entries 4 to 6 the one at 6, and higher ones stay -1.
  for (int i = 0; i < _levelCount; ++i) _levelByShift[static_cast<std::size_t>(_levels[i]->levelShift)] = i;
  for (int k = kMaxLevelShift - 1; k >= 0; --k) {
    if (_levelByShift[static_cast<std::size_t>(k)] == -1) _levelByShift[static_cast<std::size_t>(k)] = _levelByShift[static_cast<std::size_t>(k) + 1];
  }

  for (auto& levelPtr : _levels) {
    StreamLevel& level = *levelPtr;
    // Only levels with heightFlag 0 need a parent. The coarsest possible shift is skipped because
    // the lookup below would read past the table.
    if (level.heightFlag != 0 || level.levelShift >= kMaxLevelShift) continue;
    for (int j = _levelByShift[static_cast<std::size_t>(level.levelShift) + 1]; j >= 0; --j) {
      const StreamLevel& candidate = *_levels[static_cast<std::size_t>(j)];
      // A parent more than a tile's worth of shifts coarser cannot be interpolated from.
      if (candidate.heightFlag == 0 || candidate.levelShift - level.levelShift > kTileShift) continue;
      // The nearest coarser level that covers the whole rectangle is taken, so each point of this
      // level also lies in its parent.
      if (candidate.x0 <= level.x0 && candidate.y0 <= level.y0 && candidate.x1 >= level.x1 && candidate.y1 >= level.y1) {
        level.parent = &candidate;
        break;
      }
    }
  }

  _workColour.reset(new (std::nothrow) std::uint8_t[kColourBytes]);
  _workHeights.reset(new (std::nothrow) std::uint16_t[kTileSamples]);
  if (!_workColour || !_workHeights) return refuse("out of memory");

  // The coarsest level is decoded during the open, which gives the lookups something to fall back
  // on from the first frame. It needs the reader, both decoders and both stores.
  _levels[0]->loadAll(*this);
  for (auto& cache : _magnify) cache.init(kBlockBytes);
  clearLookupCache();
  return 1;
}

void StreamLevel::loadAll(StreamManager& manager) {
  for (int i = 0; i < blockCount; ++i) {
    StreamBlock& block = _blocks[static_cast<std::size_t>(i)];
    auto* chunk = static_cast<std::uint8_t*>(manager._heap.alloc(block.compressedBytes()));
    // A block that finds no heap room is skipped and stays absent; the open does not fail for it.
    if (!chunk) continue;
    if (!manager._reader.read(block.fileOffset, block.compressedBytes(), chunk))
      std::memset(chunk, 0, block.compressedBytes());
    // Publishing comes first because decodeBlock() takes its input from the block's data pointer.
    // If the decode fails, the block stays in its compressed form.
    publishRead(block, chunk, 0);
    decodeBlock(manager, block);
  }
}

// Decodes into the given slot and leaves the block itself unchanged, so a failed decode costs only
// the slot.
int StreamManager::decodeInto(StreamBlock& block, std::uint8_t* slot) {
  const std::uint8_t* source = block.data.load(std::memory_order_acquire);
  if (!source) return 0;
  if (!decodeBlock(_jpeg, _heights, source, slot, block.colourSize, block.heightSize)) return 0;
  // Heights that a parent level does not fill in stay at 0 rather than a former block's.
  if (block.heightSize == 0) std::memset(TerrainBlockSpan(slot).heights(), 0, kHeightBytes);
  ++_decodeCount;
  return 1;
}

// Moves a block from the heap to the pool. Without a free slot, or when decoding fails, it returns
// 0 and the compressed data stays where it was.
int StreamLevel::decodeBlock(StreamManager& manager, StreamBlock& block) {
  std::uint8_t* slot = manager._pool.alloc();
  if (!slot) return 0;
  if (!manager.decodeInto(block, slot)) {
    manager._pool.free(slot);
    return 0;
  }
  manager._heap.free(block.data.load(std::memory_order_acquire));
  // The flag is stored before the pointer is released, so a thread that acquires the new pointer
  // also sees the block as decoded.
  block.decoded.store(1, std::memory_order_relaxed);
  block.data.store(slot, std::memory_order_release);
  --compressedCount;
  ++decodedCount;
  return 1;
}

// Can be called again or on a manager that was never opened. The reader thread must have stopped
// by then, as streamClose() sees to, because nothing here waits for it.
void StreamManager::close() {
  for (auto& cache : _magnify) cache.release();
  // The levels give their blocks back to the pool and the heap, so this has to come before both
  // are released.
  for (auto& level : _levels) level->close(*this);
  _levels.clear();
  _reader.close();
  _jpeg.release();
  _heights.release();
  _pool.release();
  _heap.release();
  _levelCount = 0;
  _header.fill(0);
  _levelByShift.fill(-1);
  // The cached entries point at block data that has just been released.
  clearLookupCache();
  _workColour.reset();
  _workHeights.reset();
  _budget = 0;
  _credit = 0;
  // Otherwise a priority requested for this stream would be applied to the thread of the next one.
  _readerPriority.store(kNoRequestedPriority, std::memory_order_relaxed);
}
