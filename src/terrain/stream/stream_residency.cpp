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
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(streamTime - killTime)) >= 1;
}

int clampInt(std::int64_t v, int lo, int hi) { return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi)); }

}  // namespace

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
  tickMs_ = kov::platform::timeGetTime();
  streamTime_.store(static_cast<std::uint16_t>((tickMs_ >> 1) & 0xFFFF), std::memory_order_relaxed);
  budget_ = settings_.decompressBytesPerFrame;
  for (int i = 1; i < levelCount_; ++i) {
    StreamLevel& level = *levels_[static_cast<std::size_t>(i)];
    if (viewer.smallestShift <= level.levelShift && level.levelShift <= viewer.largestShift) level.update(*this, viewer);
  }
  clearLookupCache();
  for (auto& cache : magnify_) cache.advanceFrame();
  pool_.touchPages();
  for (auto& cache : magnify_) cache.touchPages();
}

void StreamLevel::update(StreamManager& manager, const StreamViewer& viewer) {
  if (!blocks_) return;
  const std::int64_t c = (std::int64_t{viewer.x} - x0) >> blockShift;
  const std::int64_t r = (std::int64_t{viewer.y} - y0) >> blockShift;
  const bool inside = c >= 0 && c < width && r >= 0 && r < height;
  bool moved = false;
  if (c != lastColumn_ || r != lastRow_) {
    lastColumn_ = static_cast<int>(c);
    lastRow_ = static_cast<int>(r);
    window_ = {clampInt(c - predictionRadius, 0, width), clampInt(r - predictionRadius, 0, height),
               clampInt(c + predictionRadius + 1, 0, width), clampInt(r + predictionRadius + 1, 0, height)};
    moved = true;
  }
  if (!inside && (window_.x1 < 1 || window_.y1 < 1 || window_.x0 >= width || window_.y0 >= height)) {
    window_ = {};
    evict(manager);
    return;
  }
  const std::uint16_t existingKill = manager.kill(manager.settings_.incTime2KillExistingBlock);
  bool queued = false;
  if (moved) queueLock_.enter();
  if (moved) writeIndex_ = readIndex_ = 0;
  for (int row = window_.y0; row < window_.y1; ++row) {
    for (int column = window_.x0; column < window_.x1; ++column) {
      StreamBlock& b = block(column, row);
      if (b.resident()) {
        b.killTime.store(existingKill, std::memory_order_relaxed);
      } else if (moved && writeIndex_ < kQueueSize) {
        queue_[static_cast<std::size_t>(writeIndex_++)] = &b;
        queued = true;
      }
    }
  }
  if (moved) {
    std::fill(queue_.begin() + writeIndex_, queue_.end(), nullptr);
    queueLock_.leave();
  }
  if (queued) manager.workAvailable_.set();
  evict(manager);
}

void StreamLevel::evict(StreamManager& manager) {
  CriticalSectionGuard guard(levelLock_);
  if (loaded_.empty()) {
    loaded_ = window_;
    return;
  }
  BlockRect candidates[4];
  const int n = rectDifference(window_, loaded_, candidates);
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
  if (!window_.empty()) {
    BlockRect next = window_;
    next.include(kept);
    loaded_ = next;
  } else {
    loaded_ = kept;
  }
}

void StreamLevel::releaseRect(StreamManager& manager, const BlockRect& rect) {
  for (int row = std::max(rect.y0, 0); row < std::min(rect.y1, height); ++row)
    for (int column = std::max(rect.x0, 0); column < std::min(rect.x1, width); ++column)
      releaseBlock(manager, block(column, row));
}

void StreamLevel::flush(StreamManager& manager) {
  {
    CriticalSectionGuard guard(queueLock_);
    queue_.fill(nullptr);
    writeIndex_ = readIndex_ = 0;
  }
  CriticalSectionGuard guard(levelLock_);
  releaseRect(manager, loaded_);
  lastColumn_ = lastRow_ = kNoBlock;
  loaded_ = {};
  window_ = {};
}

void StreamManager::flushLevels() {
  for (int i = 1; i < levelCount_; ++i) levels_[static_cast<std::size_t>(i)]->flush(*this);
  clearLookupCache();
}

BlockRect StreamLevel::loadedRect() {
  CriticalSectionGuard guard(levelLock_);
  return loaded_;
}

// ---------------------------------------------------------------------------------------
// Request queue and the reader thread's cycle

StreamBlock* StreamLevel::takeRequest() {
  CriticalSectionGuard guard(queueLock_);
  if (readIndex_ == writeIndex_) return nullptr;
  return queue_[static_cast<std::size_t>(readIndex_++)];
}

void StreamLevel::handBackRequest() {
  CriticalSectionGuard guard(queueLock_);
  if (readIndex_ > 0) --readIndex_;
}

int StreamLevel::pendingRequests() {
  CriticalSectionGuard guard(queueLock_);
  return writeIndex_ - readIndex_;
}

void StreamLevel::publishRead(StreamBlock& b, std::uint8_t* chunk, std::uint16_t killTime) {
  const auto index = static_cast<int>(&b - blocks_.get());
  int column = 0, row = 0;
  blockCoords(index, column, row);
  // Under the level lock, so an eviction never misses a block that is being published.
  CriticalSectionGuard guard(levelLock_);
  b.decoded.store(0, std::memory_order_relaxed);
  b.killTime.store(killTime, std::memory_order_relaxed);
  b.data.store(chunk, std::memory_order_release);
  ++compressedCount;
  loaded_.include(column, row);
}

int StreamManager::pendingRequests() {
  int pending = 0;
  for (int i = 1; i < levelCount_; ++i) pending += levels_[static_cast<std::size_t>(i)]->pendingRequests();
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
  if (credit_ <= 0) credit_ = readBytesPerCycle_.load(std::memory_order_relaxed);
  bool didWork = false;
  for (;;) {
    StreamLevel* level = nullptr;
    StreamBlock* request = nullptr;
    for (int i = 1; i < levelCount_ && !request; ++i) {
      level = levels_[static_cast<std::size_t>(i)].get();
      request = level->takeRequest();
    }
    if (!request) return didWork;
    readerPriority_.store(priorityForBacklog(pendingRequests()), std::memory_order_relaxed);
    if (request->resident()) continue;
    auto* chunk = static_cast<std::uint8_t*>(heap_.alloc(request->compressedBytes()));
    if (!chunk) {
      level->handBackRequest();
      return false;
    }
    if (!reader_.read(request->fileOffset, request->compressedBytes(), chunk))
      std::memset(chunk, 0, request->compressedBytes());
    const auto killTime =
        static_cast<std::uint16_t>(streamTime() + incTimeNewBlock_.load(std::memory_order_relaxed));
    level->publishRead(*request, chunk, killTime);
    didWork = true;
    credit_ -= static_cast<int>(request->compressedBytes());
    if (credit_ <= 0) return true;
  }
}
