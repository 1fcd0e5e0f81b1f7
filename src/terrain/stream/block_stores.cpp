#include "terrain/stream/block_stores.h"

#include <climits>
#include <new>

using kov::platform::CriticalSectionGuard;

int BlockHeap::init(std::size_t bytes) {
  release();
  bytes &= ~(kAlignment - 1);
  if (bytes < kHeaderBytes + kAlignment || bytes > static_cast<std::size_t>(INT32_MAX)) return 0;
  memory_.reset(new (std::nothrow) std::uint8_t[bytes]);
  if (!memory_) return 0;
  CriticalSectionGuard guard(lock_);
  base_ = memory_.get();
  end_ = base_ + bytes;
  size_ = bytes;
  ChunkHeader* whole = at(0);
  whole->size = -static_cast<std::int32_t>(bytes);
  whole->reserved = 0;
  whole->previous = nullptr;
  rover_ = whole;
  return 1;
}

void BlockHeap::release() {
  CriticalSectionGuard guard(lock_);
  memory_.reset();
  base_ = end_ = nullptr;
  size_ = 0;
  rover_ = nullptr;
}

BlockHeap::ChunkHeader* BlockHeap::next(ChunkHeader* chunk) const {
  const std::int32_t size = chunk->size < 0 ? -chunk->size : chunk->size;
  auto* after = reinterpret_cast<std::uint8_t*>(chunk) + size;
  return after < end_ ? reinterpret_cast<ChunkHeader*>(after) : nullptr;
}

void* BlockHeap::alloc(std::size_t bytes) {
  CriticalSectionGuard guard(lock_);
  if (!base_ || bytes > size_) return nullptr;
  const auto needed = static_cast<std::int32_t>(chunkBytesFor(bytes));
  ChunkHeader* chunk = nullptr;
  if (rover_ && -rover_->size >= needed) {
    chunk = rover_;
  } else {
    for (ChunkHeader* c = at(0); c; c = next(c)) {
      if (-c->size >= needed) {
        chunk = c;
        break;
      }
    }
  }
  if (!chunk) return nullptr;
  const std::int32_t available = -chunk->size;
  if (available - needed > static_cast<std::int32_t>(kSplitSlack)) {
    chunk->size = needed;
    auto* rest = reinterpret_cast<ChunkHeader*>(reinterpret_cast<std::uint8_t*>(chunk) + needed);
    rest->size = -(available - needed);
    rest->reserved = 0;
    rest->previous = chunk;
    if (ChunkHeader* after = next(rest)) after->previous = rest;
    if (rover_ == chunk) rover_ = rest;
  } else {
    chunk->size = available;
    if (rover_ == chunk) rover_ = nullptr;
  }
  return reinterpret_cast<std::uint8_t*>(chunk) + kHeaderBytes;
}

int BlockHeap::free(void* userBytes) {
  CriticalSectionGuard guard(lock_);
  auto* p = static_cast<std::uint8_t*>(userBytes);
  if (!base_ || p < base_ + kHeaderBytes || p >= end_) return 0;
  auto* chunk = reinterpret_cast<ChunkHeader*>(p - kHeaderBytes);
  if (chunk->size <= 0) return 0;
  std::int32_t size = chunk->size;
  // Merge with the free chunks directly before it.
  while (chunk->previous && chunk->previous->size < 0) {
    ChunkHeader* before = chunk->previous;
    size += -before->size;
    chunk = before;
  }
  chunk->size = -size;
  // And with those directly after it.
  for (ChunkHeader* after = next(chunk); after && after->size < 0; after = next(chunk)) {
    size += -after->size;
    chunk->size = -size;
  }
  if (ChunkHeader* after = next(chunk)) after->previous = chunk;
  rover_ = chunk;
  return 1;
}

std::size_t BlockHeap::freeBytes() const {
  CriticalSectionGuard guard(lock_);
  std::size_t total = 0;
  if (!base_) return 0;
  for (ChunkHeader* c = at(0); c; c = next(c))
    if (c->size < 0) total += static_cast<std::size_t>(-c->size);
  return total;
}

int BlockHeap::chunkCount() const {
  CriticalSectionGuard guard(lock_);
  int count = 0;
  if (!base_) return 0;
  for (ChunkHeader* c = at(0); c; c = next(c)) ++count;
  return count;
}

const void* BlockHeap::rover() const {
  CriticalSectionGuard guard(lock_);
  return rover_;
}

bool BlockHeap::consistent() const {
  CriticalSectionGuard guard(lock_);
  if (!base_) return true;
  ChunkHeader* previous = nullptr;
  std::size_t total = 0;
  bool previousFree = false;
  for (ChunkHeader* c = at(0); c; c = next(c)) {
    if (c->size == 0 || c->previous != previous) return false;
    const bool isFree = c->size < 0;
    if (isFree && previousFree) return false;  // two neighbouring free chunks were not merged
    total += static_cast<std::size_t>(isFree ? -c->size : c->size);
    previousFree = isFree;
    previous = c;
  }
  return total == size_;
}

int DecodedBlockPool::init(std::size_t slotSize, int count) {
  release();
  if (count < 2 || slotSize == 0) return 0;
  memory_.reset(new (std::nothrow) std::uint8_t[slotSize * static_cast<std::size_t>(count)]());
  if (!memory_) return 0;
  base_ = memory_.get();
  slotSize_ = slotSize;
  count_ = count;
  nodes_.assign(static_cast<std::size_t>(count), Node{});
  for (int i = 0; i < count; ++i) pushFront(count - 1 - i, freeHead_);
  freeCount_ = count;
  // Read one byte of every page once so the memory is committed before the first frame.
  volatile std::uint8_t sink = 0;
  for (std::size_t offset = 0; offset < slotSize * static_cast<std::size_t>(count); offset += 4096) sink = base_[offset];
  (void)sink;
  return 1;
}

void DecodedBlockPool::pushFront(int index, int& head) {
  Node& node = nodes_[static_cast<std::size_t>(index)];
  node.previous = -1;
  node.next = head;
  if (head >= 0) nodes_[static_cast<std::size_t>(head)].previous = index;
  head = index;
}

void DecodedBlockPool::unlink(int index, int& head) {
  Node& node = nodes_[static_cast<std::size_t>(index)];
  if (node.previous >= 0)
    nodes_[static_cast<std::size_t>(node.previous)].next = node.next;
  else
    head = node.next;
  if (node.next >= 0) nodes_[static_cast<std::size_t>(node.next)].previous = node.previous;
  node.next = node.previous = -1;
}

std::uint8_t* DecodedBlockPool::alloc() {
  if (freeHead_ < 0) return nullptr;
  const int index = freeHead_;
  unlink(index, freeHead_);
  pushFront(index, inUseHead_);
  nodes_[static_cast<std::size_t>(index)].inUse = true;
  --freeCount_;
  return base_ + static_cast<std::size_t>(index) * slotSize_;
}

void DecodedBlockPool::free(std::uint8_t* slot) {
  if (!owns(slot)) return;
  const auto offset = static_cast<std::size_t>(slot - base_);
  if (offset % slotSize_ != 0) return;
  const int index = static_cast<int>(offset / slotSize_);
  Node& node = nodes_[static_cast<std::size_t>(index)];
  if (!node.inUse) return;
  node.inUse = false;
  unlink(index, inUseHead_);
  pushFront(index, freeHead_);
  ++freeCount_;
}

void DecodedBlockPool::touchPages() {
  if (!base_) return;
  const std::size_t total = slotSize_ * static_cast<std::size_t>(count_);
  volatile std::uint8_t sink = 0;
  for (std::size_t offset = touchOffset_; offset < total; offset += kTouchSpan) sink = base_[offset];
  (void)sink;
  touchOffset_ += 4096;
  if (touchOffset_ >= kTouchSpan) touchOffset_ = 0;
}

void DecodedBlockPool::release() {
  memory_.reset();
  base_ = nullptr;
  nodes_.clear();
  slotSize_ = 0;
  count_ = 0;
  freeCount_ = 0;
  inUseHead_ = freeHead_ = -1;
  touchOffset_ = 0;
}
