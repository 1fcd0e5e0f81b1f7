// The terrain stream: the open file with its levels and block tables, the block stores, the
// residency that follows the viewer, the reader thread's cycle, the block lookup with
// on-demand decoding and magnification. The program's manager belongs to its BXStream;
// tests build their own.
#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kov_assert.h"
#include "platform/sync.h"
#include "terrain/stream/block_stores.h"
#include "terrain/stream/sector_file_reader.h"
#include "terrain/stream/stream_format.h"
#include "terrain/stream/stream_settings.h"
#include "terrain/stream/tile_decoders.h"

// The per-frame viewer record: position in full-resolution samples (z unused) and the
// range of level shifts to keep up to date.
struct StreamViewer {
  int x = 0;
  int y = 0;
  int z = 0;
  int smallestShift = 0;
  int largestShift = 15;
};

// The in-memory entry of one block. The reader thread fills data only while it is null and
// publishes it with release ordering after the flag and kill time are set; the game thread
// reads data with acquire ordering and is the only one to replace or clear it.
struct StreamBlock {
  std::uint32_t fileOffset = 0;
  std::uint16_t colourSize = 0;
  std::uint16_t heightSize = 0;
  std::atomic<std::uint8_t*> data{nullptr};
  std::atomic<std::uint16_t> killTime{0};
  std::atomic<std::uint16_t> decoded{0};

  bool resident() const { return data.load(std::memory_order_acquire) != nullptr; }
  std::size_t compressedBytes() const { return std::size_t{colourSize} + heightSize; }
};

struct BlockRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool contains(int c, int r) const { return c >= x0 && c < x1 && r >= y0 && r < y1; }
  void include(int c, int r);
  void include(const BlockRect& other);
  friend bool operator==(const BlockRect&, const BlockRect&) = default;
};

// Up to four rectangles covering outer minus inner (top, left, right, bottom bands).
int rectDifference(const BlockRect& inner, const BlockRect& outer, BlockRect out[4]);

struct StreamLevelRecord {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t levelShift = 0;
  std::uint32_t tableOffset = 0;
  std::int32_t heightFlag = 0;
  std::int32_t unread[4] = {};
};

class StreamManager;

class StreamLevel {
 public:
  static constexpr int kQueueSize = 1024;
  static constexpr int kNoBlock = INT32_MIN;

  StreamLevel() = default;
  StreamLevel(const StreamLevel&) = delete;
  StreamLevel& operator=(const StreamLevel&) = delete;

  // Reads the level's block table. Refuses a table, block offset or block size outside the
  // file. 0 leaves the level reset.
  int load(SectorFileReader& reader, const StreamLevelRecord& record, const StreamSettings& settings);
  int blockIndex(std::int64_t x, std::int64_t y) const;
  bool blockCoords(int index, int& column, int& row) const;
  StreamBlock* blockAt(std::int64_t x, std::int64_t y) const {
    const int i = blockIndex(x, y);
    return i < 0 ? nullptr : &_blocks[static_cast<std::size_t>(i)];
  }
  StreamBlock& block(int column, int row) const {
    KOV_ASSERT(column >= 0 && column < width && row >= 0 && row < height);
    return _blocks[static_cast<std::size_t>(row) * width + column];
  }
  void close(StreamManager& manager);
  // Reads and decodes every block (the coarsest level, at open).
  void loadAll(StreamManager& manager);
  // Decodes one resident compressed block into a pool slot and frees its heap chunk; 0
  // (the block stays compressed) when no slot is free or the tile is bad.
  int decodeBlock(StreamManager& manager, StreamBlock& block);

  // Residency (game thread).
  void update(StreamManager& manager, const StreamViewer& viewer);
  void evict(StreamManager& manager);
  void flush(StreamManager& manager);
  // Releases one resident block back to its store.
  void releaseBlock(StreamManager& manager, StreamBlock& block);

  // Request queue (both threads, under the queue lock).
  StreamBlock* takeRequest();
  void handBackRequest();
  int pendingRequests();
  // Publishes a block read by the reader thread and widens the loaded rectangle.
  void publishRead(StreamBlock& block, std::uint8_t* chunk, std::uint16_t killTime);

  BlockRect loadedRect();
  BlockRect window() const { return _window; }

  // The level record and what follows from it.
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int levelShift = 0;
  std::uint32_t tableOffset = 0;
  int heightFlag = 0;
  std::int32_t unread[4] = {};
  int predictionRadius = 0;
  int blockShift = 0;
  int width = 0;
  int height = 0;
  int blockCount = 0;
  int samplesWide = 0;
  int samplesHigh = 0;
  const StreamLevel* parent = nullptr;
  std::atomic<int> compressedCount{0};
  std::atomic<int> decodedCount{0};

 private:
  friend class StreamManager;
  void reset();
  void releaseRect(StreamManager& manager, const BlockRect& rect);

  std::unique_ptr<StreamBlock[]> _blocks;
  int _lastColumn = kNoBlock;
  int _lastRow = kNoBlock;
  BlockRect _window;
  kov::platform::CriticalSection _levelLock;  // guards _loaded
  BlockRect _loaded;
  kov::platform::CriticalSection _queueLock;  // guards the queue and both indices
  std::array<StreamBlock*, kQueueSize> _queue{};
  int _writeIndex = 0;
  int _readIndex = 0;
};

// Fifteen enlarged blocks of one shift, reused round-robin; an entry stamped in the current
// frame is never reused in that frame, so a pointer handed out stays valid for the frame.
class MagnifyCache {
 public:
  static constexpr int kEntries = 15;
  struct Entry {
    std::int64_t key = -1;
    std::uint8_t* buffer = nullptr;
    std::int64_t stamp = -1;
  };
  void init(std::size_t blockBytes);
  void release();
  Entry* find(std::int64_t key);
  Entry* chooseSlot(std::int64_t key);
  void advanceFrame() { ++_frame; }
  void touchPages();
  bool hasBuffer() const { return _memory != nullptr; }

 private:
  int _position = 0;
  std::array<Entry, kEntries> _entries{};
  std::unique_ptr<std::uint8_t[]> _memory;
  std::size_t _bufferSize = 0;
  std::int64_t _frame = 0;
  std::size_t _touchOffset = 0;
};

class StreamManager {
 public:
  static constexpr int kLookupRows = kShiftCount;
  static constexpr int kLookupBuckets = 23;

  StreamManager();
  ~StreamManager();
  StreamManager(const StreamManager&) = delete;
  StreamManager& operator=(const StreamManager&) = delete;

  // Opens a stream file (name resolved below the program root) or a given source (tests),
  // with the settings of streamSettings() unless others are given.
  int open(const std::string& fileName);
  int open(std::unique_ptr<SectorSource> source);
  int open(std::unique_ptr<SectorSource> source, const StreamSettings& settings);
  void close();
  bool isOpen() const { return _levelCount > 0; }
  // Why the last open refused its source (empty after a good open). The open by file name
  // also reports it to the user.
  const std::string& openError() const { return _openError; }
  // Takes the values that apply at once (kill times, budgets, reader credit) from settings.
  void applyRuntimeSettings(const StreamSettings& settings);

  // Per-frame residency (game thread).
  void update(const StreamViewer& viewer);
  void flushLevels();

  // Block lookup (game thread).
  const std::uint8_t* getBlock(int x, int y, int* levelShift);
  const std::uint8_t* findLoadedBlock(int x, int y, int* levelShift) const;

  // One cycle of the reader thread: takes requests and reads blocks while the cycle's byte
  // credit lasts. Returns false when it found nothing to do (or no room in the heap), so
  // the thread may wait.
  bool readerCycle();
  // The priority the reader asks for after its last count of pending requests;
  // kNoRequestedPriority until a request has been taken since the open, so the configured
  // start priority holds while the stream is idle.
  static constexpr int kNoRequestedPriority = INT32_MIN;
  int requestedReaderPriority() const { return _readerPriority.load(std::memory_order_relaxed); }
  int pendingRequests();
  // Set whenever a level queues requests; the idle reader waits on it.
  kov::platform::Event& workAvailable() { return _workAvailable; }

  // Inspection.
  int levelCount() const { return _levelCount; }
  StreamLevel& level(int index) { return *_levels[static_cast<std::size_t>(index)]; }
  const StreamLevel& level(int index) const { return *_levels[static_cast<std::size_t>(index)]; }
  int levelByShift(int shift) const {
    return shift >= 0 && shift < kShiftCount ? _levelByShift[static_cast<std::size_t>(shift)] : -1;
  }
  std::uint16_t streamTime() const { return _streamTime.load(std::memory_order_relaxed); }
  int remainingBudget() const { return _budget; }
  const StreamSettings& settings() const { return _settings; }
  BlockHeap& heap() { return _heap; }
  DecodedBlockPool& pool() { return _pool; }
  std::uint64_t decodeCount() const { return _decodeCount; }

 private:
  friend class StreamLevel;
  int openWith(std::unique_ptr<SectorSource> source, const StreamSettings& settings);
  int readHeaderAndLevels();
  int refuseStoreSize(const char* key, int bytes);
  int refuse(std::string reason) {
    _openError = std::move(reason);
    return 0;
  }
  int decodeInto(StreamBlock& block, std::uint8_t* slot);
  bool decodeParentQuad(const StreamLevel& level, int x, int y, StreamBlock* quad[4]);
  void deriveHeights(StreamBlock* const quad[4], const StreamLevel& parent, StreamBlock& block,
                     const StreamLevel& level, int x, int y);
  const std::uint8_t* magnifyBlock(int* levelShift, int sourceShift, const std::uint8_t* source, int x, int y);
  // The cache of blocks enlarged from sourceShift down to shift, one to three levels finer.
  MagnifyCache& magnifyCacheFor(int shift, int sourceShift) {
    KOV_ASSERT(sourceShift - shift >= 1 && sourceShift - shift <= 3);
    return _magnify[static_cast<std::size_t>(shift - sourceShift + 3)];
  }
  void clearLookupCache();
  void storeLookup(int x, int y, int shift, const std::uint8_t* data);
  std::uint16_t kill(int increment) const { return static_cast<std::uint16_t>(streamTime() + increment); }

  struct LookupEntry {
    std::int32_t column = -1;
    std::int32_t row = -1;
    const std::uint8_t* data = nullptr;
  };

  std::string _openError;
  std::string _openErrorFile;  // the file the reason is about, when not the stream itself
  std::array<std::uint8_t, kHeaderSize> _header{};
  std::uint32_t _tickMs = 0;
  std::atomic<std::uint16_t> _streamTime{0};
  int _budget = 0;
  StreamSettings _settings;
  std::atomic<int> _readBytesPerCycle{0};
  std::atomic<int> _incTimeNewBlock{0};
  SectorFileReader _reader;
  JpegTileDecoder _jpeg;
  HeightTileDecoder _heights;
  BlockHeap _heap;
  DecodedBlockPool _pool;
  int _levelCount = 0;
  std::vector<std::unique_ptr<StreamLevel>> _levels;
  std::array<MagnifyCache, 3> _magnify;
  std::array<int, kShiftCount> _levelByShift{};
  std::array<std::array<LookupEntry, kLookupBuckets>, kLookupRows> _lookup{};
  // Scratch of the height derivation and the magnification work area.
  std::array<std::uint16_t, 256> _scratchColumn{};
  std::array<std::uint16_t, 256> _scratchRow{};
  std::uint16_t _scratchCorner = 0;
  std::unique_ptr<std::uint8_t[]> _workColour;
  std::unique_ptr<std::uint16_t[]> _workHeights;
  // Reader thread state.
  int _credit = 0;
  std::atomic<int> _readerPriority{kNoRequestedPriority};
  kov::platform::Event _workAvailable;
  std::uint64_t _decodeCount = 0;
};
