// Residency of the stream: the per-frame window of each level around the viewer, its
// request queue, eviction by kill time, flushing, and the reader thread's cycle.
#include <algorithm>
#include <cstring>

#include "platform/time.h"
#include "terrain/stream/stream_manager.h"

using kov::platform::CriticalSectionGuard;

namespace {

// A kill time that lies behind the stream time (16-bit wrap) has passed.
bool killTimePassed(std::uint16_t streamTime, std::uint16_t killTime) {
  // The signed 16-bit difference survives the wrap: time 10 against kill time 65530 gives 16,
  // passed; time 65530 against 10 gives -16, still ahead. Equal times have not passed, and the two
  // must lie less than half the range apart.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(streamTime - killTime)) >= 1;
}

int clampInt(std::int64_t v, int lo, int hi) { return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi)); }

}  // namespace

// The bands do not overlap, so no block is visited twice. Inner {2,2,5,5} in outer {0,0,5,5} gives
// top {0,0,5,2} and left {0,2,2,5}; the right and bottom bands are empty and dropped, so the
// result is 2.
int rectDifference(const BlockRect& inner, const BlockRect& outer, BlockRect out[4]) {
  if (inner.empty()) {
    out[0] = outer;
    return outer.empty() ? 0 : 1;
  }
  int n = 0;
  const BlockRect bands[4] = {
      {outer.x0, outer.y0, outer.x1, inner.y0},
      {outer.x0, inner.y0, inner.x0, inner.y1},
      {inner.x1, inner.y0, outer.x1, inner.y1},
      {outer.x0, inner.y1, outer.x1, outer.y1},
  };
  for (const BlockRect& band : bands) {
    // Bands are clipped to outer so an inner rectangle that sticks out adds nothing.
    BlockRect clipped{std::max(band.x0, outer.x0), std::max(band.y0, outer.y0), std::min(band.x1, outer.x1),
                      std::min(band.y1, outer.y1)};
    if (!clipped.empty()) out[n++] = clipped;
  }
  return n;
}

// ---------------------------------------------------------------------------------------
// Per-frame update (game thread)

void StreamManager::update(const StreamViewer& viewer) {
  _tickMs = kov::platform::timeGetTime();
  // One unit of stream time is two milliseconds. It is stored before the levels run because their
  // new kill times and evictions are both measured against it.
  _streamTime.store(static_cast<std::uint16_t>((_tickMs >> 1) & 0xFFFF), std::memory_order_relaxed);
  _budget = _settings.decompressBytesPerFrame;
  for (int i = 1; i < _levelCount; ++i) {
    StreamLevel& level = *_levels[static_cast<std::size_t>(i)];
    if (viewer.smallestShift <= level.levelShift && level.levelShift <= viewer.largestShift) level.update(*this, viewer);
  }
  // Lookup entries hold raw data pointers, and the evictions above may have released those blocks,
  // so the cache is cleared after the level updates.
  clearLookupCache();
  for (auto& cache : _magnify) cache.advanceFrame();
  _pool.touchPages();
  for (auto& cache : _magnify) cache.touchPages();
}

// Kill times in the window are renewed on each call, but the window and queue are rebuilt only
// when the viewer enters another block.
void StreamLevel::update(StreamManager& manager, const StreamViewer& viewer) {
  if (!_blocks) return;
  const std::int64_t c = (std::int64_t{viewer.x} - x0) >> blockShift;
  const std::int64_t r = (std::int64_t{viewer.y} - y0) >> blockShift;
  const bool inside = c >= 0 && c < width && r >= 0 && r < height;
  bool moved = false;
  if (c != _lastColumn || r != _lastRow) {
    _lastColumn = static_cast<int>(c);
    _lastRow = static_cast<int>(r);
    // The upper bounds are exclusive. With radius 2, column 1 and width 10 the columns run from 0
    // to 4, so blocks 0 to 3 are wanted.
    _window = {clampInt(c - predictionRadius, 0, width), clampInt(r - predictionRadius, 0, height),
               clampInt(c + predictionRadius + 1, 0, width), clampInt(r + predictionRadius + 1, 0, height)};
    moved = true;
  }
  // A viewer outside the level still keeps a window while the radius reaches its edge; beyond that
  // the window is emptied and old blocks just run out their kill times.
  if (!inside && (_window.x1 < 1 || _window.y1 < 1 || _window.x0 >= width || _window.y0 >= height)) {
    _window = {};
    evict(manager);
    return;
  }
  const std::uint16_t existingKill = manager.kill(manager._settings.incTime2KillExistingBlock);
  bool queued = false;
  // The lock is held for the whole walk, so the reader cannot take requests from a half-built
  // queue. Requests left from the previous window are dropped.
  if (moved) _queueLock.enter();
  if (moved) _writeIndex = _readIndex = 0;
  for (int row = _window.y0; row < _window.y1; ++row) {
    for (int column = _window.x0; column < _window.x1; ++column) {
      StreamBlock& b = block(column, row);
      if (b.resident()) {
        b.killTime.store(existingKill, std::memory_order_relaxed);
      } else if (moved && _writeIndex < kQueueSize) {
        _queue[static_cast<std::size_t>(_writeIndex++)] = &b;
        queued = true;
      }
    }
  }
  if (moved) {
    std::fill(_queue.begin() + _writeIndex, _queue.end(), nullptr);
    _queueLock.leave();
  }
  if (queued) manager._workAvailable.set();
  evict(manager);
}

// Only blocks in _loaded but outside the window are candidates. _loaded is a bounding box of what
// may be resident, so it can contain gaps, which the resident() test skips.
void StreamLevel::evict(StreamManager& manager) {
  CriticalSectionGuard guard(_levelLock);
  if (_loaded.empty()) {
    _loaded = _window;
    return;
  }
  BlockRect candidates[4];
  const int n = rectDifference(_window, _loaded, candidates);
  const std::uint16_t now = manager.streamTime();
  BlockRect kept;
  for (int k = 0; k < n; ++k) {
    const BlockRect& rect = candidates[k];
    for (int row = rect.y0; row < rect.y1; ++row) {
      for (int column = rect.x0; column < rect.x1; ++column) {
        StreamBlock& b = block(column, row);
        if (!b.resident()) continue;
        if (!killTimePassed(now, b.killTime.load(std::memory_order_relaxed))) {
          kept.include(column, row);
        } else {
          releaseBlock(manager, b);
        }
      }
    }
  }
  // The new box spans the window and the survivors. With window {2,0,6,4} and one survivor at
  // column 1, row 3, it becomes {1,0,6,4}.
  if (!_window.empty()) {
    BlockRect next = _window;
    next.include(kept);
    _loaded = next;
  } else {
    _loaded = kept;
  }
}

void StreamLevel::releaseRect(StreamManager& manager, const BlockRect& rect) {
  for (int row = std::max(rect.y0, 0); row < std::min(rect.y1, height); ++row)
    for (int column = std::max(rect.x0, 0); column < std::min(rect.x1, width); ++column)
      releaseBlock(manager, block(column, row));
}

// The queue is emptied first so the reader finds no further requests here. A block it has already
// taken may still be published afterwards; that widens _loaded again, so later evictions find it.
void StreamLevel::flush(StreamManager& manager) {
  {
    CriticalSectionGuard guard(_queueLock);
    _queue.fill(nullptr);
    _writeIndex = _readIndex = 0;
  }
  CriticalSectionGuard guard(_levelLock);
  releaseRect(manager, _loaded);
  // Resetting the last position makes the next update count as a move, which rebuilds the window
  // and queues its blocks again.
  _lastColumn = _lastRow = kNoBlock;
  _loaded = {};
  _window = {};
}

void StreamManager::flushLevels() {
  for (int i = 1; i < _levelCount; ++i) _levels[static_cast<std::size_t>(i)]->flush(*this);
  clearLookupCache();
}

BlockRect StreamLevel::loadedRect() {
  CriticalSectionGuard guard(_levelLock);
  return _loaded;
}

// ---------------------------------------------------------------------------------------
// Request queue and the reader thread's cycle

StreamBlock* StreamLevel::takeRequest() {
  CriticalSectionGuard guard(_queueLock);
  if (_readIndex == _writeIndex) return nullptr;
  return _queue[static_cast<std::size_t>(_readIndex++)];
}

// The taken pointer is still in the queue, so stepping the index back is enough. Index 0 means the
// queue was rebuilt or flushed since the take, and there is nothing to give back.
void StreamLevel::handBackRequest() {
  CriticalSectionGuard guard(_queueLock);
  if (_readIndex > 0) --_readIndex;
}

int StreamLevel::pendingRequests() {
  CriticalSectionGuard guard(_queueLock);
  return _writeIndex - _readIndex;
}

// The block must belong to this level, because its column and row come from its offset in _blocks.
void StreamLevel::publishRead(StreamBlock& b, std::uint8_t* chunk, std::uint16_t killTime) {
  const auto index = static_cast<int>(&b - _blocks.get());
  int column = 0, row = 0;
  blockCoords(index, column, row);
  // Under the level lock, so an eviction never misses a block that is being published.
  CriticalSectionGuard guard(_levelLock);
  b.decoded.store(0, std::memory_order_relaxed);
  b.killTime.store(killTime, std::memory_order_relaxed);
  b.data.store(chunk, std::memory_order_release);
  ++compressedCount;
  _loaded.include(column, row);
}

// Each level is locked in turn, so the sum is a snapshot that may already be out of date.
int StreamManager::pendingRequests() {
  int pending = 0;
  for (int i = 1; i < _levelCount; ++i) pending += _levels[static_cast<std::size_t>(i)]->pendingRequests();
  return pending;
}

namespace {
int priorityForBacklog(int pending) {
  using namespace kov::platform;
  if (pending < 5) return kPriorityLowest;
  if (pending < 15) return kPriorityBelowNormal;
  if (pending < 25) return kPriorityNormal;
  if (pending < 40) return kPriorityAboveNormal;
  if (pending < 100) return kPriorityHighest;
  return kPriorityTimeCritical;
}
}  // namespace

bool StreamManager::readerCycle() {
  (void)kov::platform::timeGetTime();
  // Credit left when the queues ran dry carries over, while an overdraft is forgotten. With 100
  // bytes and blocks of 60, two blocks are read, credit ends at -20, and the next cycle starts at
  // 100.
  if (_credit <= 0) _credit = _readBytesPerCycle.load(std::memory_order_relaxed);
  bool didWork = false;
  for (;;) {
    StreamLevel* level = nullptr;
    StreamBlock* request = nullptr;
    // The search restarts at level 1 for each request, so lower-numbered levels are served first.
    for (int i = 1; i < _levelCount && !request; ++i) {
      level = _levels[static_cast<std::size_t>(i)].get();
      request = level->takeRequest();
    }
    if (!request) return didWork;
    _readerPriority.store(priorityForBacklog(pendingRequests()), std::memory_order_relaxed);
    // A queue rebuilt while a block was being read can list that block again; skipping it avoids a
    // second chunk and costs no credit.
    if (request->resident()) continue;
    auto* chunk = static_cast<std::uint8_t*>(_heap.alloc(request->compressedBytes()));
    // The request goes back for a later cycle, and false makes the thread wait even if blocks were
    // read earlier in this one.
    if (!chunk) {
      level->handBackRequest();
      return false;
    }
    // A failed read is published as zeros, so no leftover heap bytes are taken for block data.
    if (!_reader.read(request->fileOffset, request->compressedBytes(), chunk))
      std::memset(chunk, 0, request->compressedBytes());
    const auto killTime =
        static_cast<std::uint16_t>(streamTime() + _incTimeNewBlock.load(std::memory_order_relaxed));
    level->publishRead(*request, chunk, killTime);
    didWork = true;
    _credit -= static_cast<int>(request->compressedBytes());
    if (_credit <= 0) return true;
  }
}
