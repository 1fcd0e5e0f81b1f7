#include "terrain/stream/stream_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/paths.h"

using kov::platform::CriticalSectionGuard;
using namespace terrain_stream;

namespace {

bool insideFile(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize) {
  return offset <= fileSize && length <= fileSize - offset;
}

}  // namespace

StreamManager& streamManager() {
  static StreamManager manager;
  return manager;
}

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
  blocks_.reset();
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
  lastColumn_ = lastRow_ = kNoBlock;
  window_ = {};
  {
    CriticalSectionGuard guard(levelLock_);
    loaded_ = {};
  }
  CriticalSectionGuard guard(queueLock_);
  queue_.fill(nullptr);
  writeIndex_ = readIndex_ = 0;
}

int StreamLevel::load(SectorFileReader& reader, const StreamLevelRecord& record, const StreamSettings& settings) {
  reset();
  if (record.levelShift < 0 || record.levelShift > kMaxLevelShift) return 0;
  if (record.x1 <= record.x0 || record.y1 <= record.y0) return 0;
  const int shift = kTileShift + record.levelShift;
  const std::int64_t w = blocksAlong(record.x0, record.x1, shift);
  const std::int64_t h = blocksAlong(record.y0, record.y1, shift);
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
  predictionRadius = distance <= 0 ? 0 : static_cast<int>((distance + kTile - 1) / kTile);
  blockShift = shift;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  blockCount = static_cast<int>(count);
  samplesWide = static_cast<int>((std::int64_t{x1} - x0) >> levelShift);
  samplesHigh = static_cast<int>((std::int64_t{y1} - y0) >> levelShift);
  blocks_ = std::move(blocks);
  return 1;
}

int StreamLevel::blockIndex(std::int64_t x, std::int64_t y) const {
  if (!blocks_) return -1;
  const std::int64_t c = (x - x0) >> blockShift;
  const std::int64_t r = (y - y0) >> blockShift;
  if (c < 0 || r < 0 || c >= width || r >= height) return -1;
  return static_cast<int>(r * width + c);
}

bool StreamLevel::blockCoords(int index, int& column, int& row) const {
  if (width <= 0) return false;
  column = index % width;
  row = index / width;
  return index >= 0 && index < blockCount;
}

void StreamLevel::releaseBlock(StreamManager& manager, StreamBlock& block) {
  std::uint8_t* data = block.data.load(std::memory_order_acquire);
  if (!data) return;
  if (block.decoded.load(std::memory_order_relaxed)) {
    manager.pool_.free(data);
    --decodedCount;
  } else {
    manager.heap_.free(data);
    --compressedCount;
  }
  block.decoded.store(0, std::memory_order_relaxed);
  block.data.store(nullptr, std::memory_order_release);
}

void StreamLevel::close(StreamManager& manager) {
  if (blocks_) {
    for (int i = 0; i < blockCount; ++i) releaseBlock(manager, blocks_[static_cast<std::size_t>(i)]);
  }
  reset();
}

// ---------------------------------------------------------------------------------------
// MagnifyCache

void MagnifyCache::init(std::size_t blockBytes) {
  release();
  const std::size_t bytes = blockBytes * kEntries;
  memory_.reset(new (std::nothrow) std::uint8_t[bytes]);
  if (!memory_) return;
  bufferSize_ = bytes;
  for (int i = 0; i < kEntries; ++i) entries_[static_cast<std::size_t>(i)].buffer = memory_.get() + i * blockBytes;
  // Commit the memory now rather than in the middle of a frame.
  for (std::size_t offset = 0; offset < bytes; offset += 32) memory_[offset] = 0;
}

void MagnifyCache::release() {
  memory_.reset();
  bufferSize_ = 0;
  entries_.fill(Entry{});
  position_ = 0;
  frame_ = 0;
  touchOffset_ = 0;
}

MagnifyCache::Entry* MagnifyCache::find(std::int64_t key) {
  // Newest first: from the entry before the ring position back to 0, then from the end.
  for (int n = 0; n < kEntries; ++n) {
    const int i = (position_ - 1 - n + 2 * kEntries) % kEntries;
    Entry& e = entries_[static_cast<std::size_t>(i)];
    if (e.key == key) {
      e.stamp = frame_;
      return &e;
    }
  }
  return nullptr;
}

MagnifyCache::Entry* MagnifyCache::chooseSlot(std::int64_t key) {
  for (int n = 0; n < kEntries; ++n) {
    const int i = (position_ + n) % kEntries;
    Entry& e = entries_[static_cast<std::size_t>(i)];
    if (e.stamp == frame_) continue;
    e.key = key;
    e.stamp = frame_;
    position_ = (i + 1) % kEntries;
    return &e;
  }
  return nullptr;
}

void MagnifyCache::touchPages() {
  if (!memory_) return;
  volatile std::uint8_t sink = 0;
  for (int i = 0; i < 20; ++i) {
    sink = memory_[touchOffset_];
    touchOffset_ = (touchOffset_ + 4096) % bufferSize_;
  }
  (void)sink;
}

// ---------------------------------------------------------------------------------------
// StreamManager: open and close

StreamManager::StreamManager() { levelByShift_.fill(-1); }

StreamManager::~StreamManager() { close(); }

int StreamManager::open(const std::string& fileName) {
  close();
  if (fileName.empty()) return 0;
  return openWith(openDiskSectorSource(kov::platform::resolvePath(fileName)), streamSettings());
}

int StreamManager::open(std::unique_ptr<SectorSource> source) { return openWith(std::move(source), streamSettings()); }

int StreamManager::open(std::unique_ptr<SectorSource> source, const StreamSettings& settings) {
  return openWith(std::move(source), settings);
}

void StreamManager::applyRuntimeSettings(const StreamSettings& settings) {
  const auto distances = settings_.predictionDistance;  // prediction distances apply at the next load
  const int compressed = settings_.compressedBlocksMem;
  const int decompressed = settings_.decompressedBlocksMem;
  const int priority = settings_.readerThreadPriority;
  settings_ = settings;
  settings_.predictionDistance = distances;
  settings_.compressedBlocksMem = compressed;
  settings_.decompressedBlocksMem = decompressed;
  settings_.readerThreadPriority = priority;
  readBytesPerCycle_.store(settings.readBytesPerCycle, std::memory_order_relaxed);
  incTimeNewBlock_.store(settings.incTime2KillNewBlock, std::memory_order_relaxed);
}

int StreamManager::openWith(std::unique_ptr<SectorSource> source, const StreamSettings& settings) {
  close();
  settings_ = settings;
  readBytesPerCycle_ = settings.readBytesPerCycle;
  incTimeNewBlock_ = settings.incTime2KillNewBlock;
  if (!reader_.open(std::move(source))) return 0;
  if (!readHeaderAndLevels()) {
    close();
    return 0;
  }
  return 1;
}

int StreamManager::readHeaderAndLevels() {
  std::uint8_t magic[kMagicSize];
  if (!reader_.read(0, kMagicSize, magic) || std::memcmp(magic, kMagic, kMagicSize) != 0) return 0;
  if (!reader_.read(reader_.position(), kHeaderSize, header_.data())) return 0;
  if (readU32(header_.data() + kHeaderVersion) != kVersion) return 0;
  // Blocks are indexed with a fixed side of 128 samples everywhere.
  if (readU32(header_.data() + kHeaderTileShift) != static_cast<std::uint32_t>(kTileShift)) return 0;
  const std::uint32_t tablesLength = readU32(header_.data() + kHeaderJpegTablesLength);
  if (tablesLength == 0 || tablesLength > kMaxJpegTables) return 0;

  tile_ = kTile;
  tileSamples_ = kTileSamples;
  colourBytes_ = kColourBytes;
  heightBytes_ = kHeightBytes;
  blockBytes_ = kBlockBytes;

  if (!jpeg_.init(tile_, header_.data() + kHeaderJpegTables, tablesLength)) return 0;
  if (!heights_.initialised() && !heights_.init()) return 0;
  if (settings_.decompressedBlocksMem <= 0 ||
      !pool_.init(blockBytes_, static_cast<int>(static_cast<std::size_t>(settings_.decompressedBlocksMem) / blockBytes_)))
    return 0;
  if (settings_.compressedBlocksMem <= 0 || !heap_.init(static_cast<std::size_t>(settings_.compressedBlocksMem))) return 0;

  std::uint8_t countBytes[4];
  if (!reader_.read(kLevelCountOffset, 4, countBytes)) return 0;
  const std::uint32_t count = readU32(countBytes);
  if (count == 0 || count > static_cast<std::uint32_t>(kMaxLevels)) return 0;

  levels_.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t raw[kLevelRecordSize];
    if (!reader_.read(kLevelRecordsOffset + kLevelRecordSize * i, kLevelRecordSize, raw)) return 0;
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
    if (!level->load(reader_, record, settings_)) return 0;
    levels_.push_back(std::move(level));
  }
  levelCount_ = static_cast<int>(levels_.size());

  std::stable_sort(levels_.begin(), levels_.end(), [](const auto& a, const auto& b) {
    if (a->levelShift != b->levelShift) return a->levelShift > b->levelShift;
    return a->tableOffset < b->tableOffset;
  });

  levelByShift_.fill(-1);
  for (int i = 0; i < levelCount_; ++i) levelByShift_[static_cast<std::size_t>(levels_[i]->levelShift)] = i;
  for (int k = kMaxLevelShift - 1; k >= 0; --k) {
    if (levelByShift_[static_cast<std::size_t>(k)] == -1) levelByShift_[static_cast<std::size_t>(k)] = levelByShift_[static_cast<std::size_t>(k) + 1];
  }

  for (auto& levelPtr : levels_) {
    StreamLevel& level = *levelPtr;
    if (level.heightFlag != 0 || level.levelShift >= kMaxLevelShift) continue;
    for (int j = levelByShift_[static_cast<std::size_t>(level.levelShift) + 1]; j >= 0; --j) {
      const StreamLevel& candidate = *levels_[static_cast<std::size_t>(j)];
      // A parent more than a tile's worth of shifts coarser cannot be interpolated from.
      if (candidate.heightFlag == 0 || candidate.levelShift - level.levelShift > kTileShift) continue;
      if (candidate.x0 <= level.x0 && candidate.y0 <= level.y0 && candidate.x1 >= level.x1 && candidate.y1 >= level.y1) {
        level.parent = &candidate;
        break;
      }
    }
  }

  workColour_.reset(new (std::nothrow) std::uint8_t[colourBytes_]);
  workHeights_.reset(new (std::nothrow) std::uint16_t[tileSamples_]);
  if (!workColour_ || !workHeights_) return 0;

  levels_[0]->loadAll(*this);
  for (auto& cache : magnify_) cache.init(blockBytes_);
  clearLookupCache();
  return 1;
}

void StreamLevel::loadAll(StreamManager& manager) {
  for (int i = 0; i < blockCount; ++i) {
    StreamBlock& block = blocks_[static_cast<std::size_t>(i)];
    auto* chunk = static_cast<std::uint8_t*>(manager.heap_.alloc(block.compressedBytes()));
    if (!chunk) continue;
    if (!manager.reader_.read(block.fileOffset, block.compressedBytes(), chunk))
      std::memset(chunk, 0, block.compressedBytes());
    publishRead(block, chunk, 0);
    decodeBlock(manager, block);
  }
}

int StreamManager::decodeInto(StreamBlock& block, std::uint8_t* slot) {
  const std::uint8_t* source = block.data.load(std::memory_order_acquire);
  if (!source) return 0;
  if (!decodeBlock(jpeg_, heights_, source, slot, block.colourSize, block.heightSize, tile_)) return 0;
  // Heights that a parent level does not fill in stay at 0 rather than a former block's.
  if (block.heightSize == 0) std::memset(slot + colourBytes_, 0, heightBytes_);
  ++decodeCount_;
  return 1;
}

int StreamLevel::decodeBlock(StreamManager& manager, StreamBlock& block) {
  std::uint8_t* slot = manager.pool_.alloc();
  if (!slot) return 0;
  if (!manager.decodeInto(block, slot)) {
    manager.pool_.free(slot);
    return 0;
  }
  manager.heap_.free(block.data.load(std::memory_order_acquire));
  block.decoded.store(1, std::memory_order_relaxed);
  block.data.store(slot, std::memory_order_release);
  --compressedCount;
  ++decodedCount;
  return 1;
}

void StreamManager::close() {
  for (auto& cache : magnify_) cache.release();
  for (auto& level : levels_) level->close(*this);
  levels_.clear();
  reader_.close();
  jpeg_.release();
  heights_.release();
  pool_.release();
  heap_.release();
  levelCount_ = 0;
  header_.fill(0);
  levelByShift_.fill(-1);
  clearLookupCache();
  workColour_.reset();
  workHeights_.reset();
  budget_ = 0;
  credit_ = 0;
  readerPriority_.store(kNoRequestedPriority, std::memory_order_relaxed);
}
