/*
 * Backs two memory stores, each carved from one allocation that init makes and release drops,
 * which ends every pointer handed out. The heap walks its chunks by size and back link, splits
 * them on alloc and merges them on free, both under its lock. The pool moves slot indices between
 * a free and an in-use list and takes no lock.
 */
#include "terrain/stream/block_stores.h"

#include <climits>
#include <new>

using kov::platform::CriticalSectionGuard;

int BlockHeap::init(std::size_t bytes) {
  release();
  bytes &= ~(kAlignment - 1);
  // Chunk sizes are signed 32-bit values whose sign marks a free chunk, so the whole heap has to
  // fit in INT32_MAX.
  if (bytes < kHeaderBytes + kAlignment || bytes > static_cast<std::size_t>(INT32_MAX)) return 0;
  _memory.reset(new (std::nothrow) std::uint8_t[bytes]);
  if (!_memory) return 0;
  CriticalSectionGuard guard(_lock);
  _base = _memory.get();
  _end = _base + bytes;
  _size = bytes;
  ChunkHeader* whole = at(0);
  whole->size = -static_cast<std::int32_t>(bytes);
  whole->reserved = 0;
  whole->previous = nullptr;
  _rover = whole;
  return 1;
}

void BlockHeap::release() {
  CriticalSectionGuard guard(_lock);
  _memory.reset();
  _base = _end = nullptr;
  _size = 0;
  _rover = nullptr;
}

// Steps by the absolute chunk size, so that size must be stored before the call; null means the
// end of the heap. The caller holds the lock.
BlockHeap::ChunkHeader* BlockHeap::next(ChunkHeader* chunk) const {
  const std::int32_t size = chunk->size < 0 ? -chunk->size : chunk->size;
  auto* after = reinterpret_cast<std::uint8_t*>(chunk) + size;
  return after < _end ? reinterpret_cast<ChunkHeader*>(after) : nullptr;
}

void* BlockHeap::alloc(std::size_t bytes) {
  CriticalSectionGuard guard(_lock);
  if (!_base || bytes > _size) return nullptr;
  const auto needed = static_cast<std::int32_t>(chunkBytesFor(bytes));
  ChunkHeader* chunk = nullptr;
  // The rover is null or a free chunk. In the scan below, a chunk in use has a positive size, so
  // its negation is less than any needed size and it is passed over.
  if (_rover && -_rover->size >= needed) {
    chunk = _rover;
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
  // A remainder of up to 128 bytes stays with the chunk. From a free chunk of 1024, alloc(100)
  // needs 128 and leaves 896 as a new free chunk; alloc(900) needs 928 and, as only 96 would
  // remain, takes all 1024.
  if (available - needed > static_cast<std::int32_t>(kSplitSlack)) {
    chunk->size = needed;
    auto* rest = reinterpret_cast<ChunkHeader*>(reinterpret_cast<std::uint8_t*>(chunk) + needed);
    rest->size = -(available - needed);
    rest->reserved = 0;
    rest->previous = chunk;
    // The chunk behind now follows the remainder; with its old back link, a later free would look
    // at the wrong neighbour.
    if (ChunkHeader* after = next(rest)) after->previous = rest;
    if (_rover == chunk) _rover = rest;
  } else {
    chunk->size = available;
    if (_rover == chunk) _rover = nullptr;
  }
  return reinterpret_cast<std::uint8_t*>(chunk) + kHeaderBytes;
}

int BlockHeap::free(void* userBytes) {
  CriticalSectionGuard guard(_lock);
  auto* p = static_cast<std::uint8_t*>(userBytes);
  if (!_base || p < _base + kHeaderBytes || p >= _end) return 0;
  auto* chunk = reinterpret_cast<ChunkHeader*>(p - kHeaderBytes);
  if (chunk->size <= 0) return 0;
  std::int32_t size = chunk->size;
  // Merge with the free chunks directly before it.
  while (chunk->previous && chunk->previous->size < 0) {
    ChunkHeader* before = chunk->previous;
    size += -before->size;
    chunk = before;
  }
  // Stored before the loop because next() steps by it, and stored again on each pass for the same
  // reason. Freeing 128 bytes between free chunks of 256 and 896 leaves one chunk of 1280.
  chunk->size = -size;
  // And with those directly after it.
  for (ChunkHeader* after = next(chunk); after && after->size < 0; after = next(chunk)) {
    size += -after->size;
    chunk->size = -size;
  }
  if (ChunkHeader* after = next(chunk)) after->previous = chunk;
  // The merge may have swallowed the chunk the rover named, so the rover has to move to the merged
  // one.
  _rover = chunk;
  return 1;
}

// Headers are counted and separate chunks added up, so a single alloc of this many bytes cannot
// succeed.
std::size_t BlockHeap::freeBytes() const {
  CriticalSectionGuard guard(_lock);
  std::size_t total = 0;
  if (!_base) return 0;
  for (ChunkHeader* c = at(0); c; c = next(c))
    if (c->size < 0) total += static_cast<std::size_t>(-c->size);
  return total;
}

int BlockHeap::chunkCount() const {
  CriticalSectionGuard guard(_lock);
  int count = 0;
  if (!_base) return 0;
  for (ChunkHeader* c = at(0); c; c = next(c)) ++count;
  return count;
}

const void* BlockHeap::rover() const {
  CriticalSectionGuard guard(_lock);
  return _rover;
}

bool BlockHeap::consistent() const {
  CriticalSectionGuard guard(_lock);
  if (!_base) return true;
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
  return total == _size;
}

int DecodedBlockPool::init(std::size_t slotSize, int count) {
  release();
  if (count < 2 || slotSize == 0) return 0;
  _memory.reset(new (std::nothrow) std::uint8_t[slotSize * static_cast<std::size_t>(count)]());
  if (!_memory) return 0;
  _base = _memory.get();
  _slotSize = slotSize;
  _count = count;
  _nodes.assign(static_cast<std::size_t>(count), Node{});
  // Pushed from the last slot down, so slot 0 ends at the head: four slots go in as 3, 2, 1, 0 and
  // are handed out as 0, 1, 2, 3.
  for (int i = 0; i < count; ++i) pushFront(count - 1 - i, _freeHead);
  _freeCount = count;
  // Read one byte of every page once so the memory is committed before the first frame.
  volatile std::uint8_t sink = 0;
  for (std::size_t offset = 0; offset < slotSize * static_cast<std::size_t>(count); offset += 4096) sink = _base[offset];
  (void)sink;
  return 1;
}

void DecodedBlockPool::pushFront(int index, int& head) {
  Node& node = _nodes[static_cast<std::size_t>(index)];
  node.previous = -1;
  node.next = head;
  if (head >= 0) _nodes[static_cast<std::size_t>(head)].previous = index;
  head = index;
}

// The head passed in must be that of the list holding the node, since removing the first node
// moves it.
void DecodedBlockPool::unlink(int index, int& head) {
  Node& node = _nodes[static_cast<std::size_t>(index)];
  if (node.previous >= 0)
    _nodes[static_cast<std::size_t>(node.previous)].next = node.next;
  else
    head = node.next;
  if (node.next >= 0) _nodes[static_cast<std::size_t>(node.next)].previous = node.previous;
  node.next = node.previous = -1;
}

std::uint8_t* DecodedBlockPool::alloc() {
  if (_freeHead < 0) return nullptr;
  const int index = _freeHead;
  unlink(index, _freeHead);
  pushFront(index, _inUseHead);
  _nodes[static_cast<std::size_t>(index)].inUse = true;
  --_freeCount;
  return _base + static_cast<std::size_t>(index) * _slotSize;
}

void DecodedBlockPool::free(std::uint8_t* slot) {
  if (!owns(slot)) return;
  const auto offset = static_cast<std::size_t>(slot - _base);
  if (offset % _slotSize != 0) return;
  const int index = static_cast<int>(offset / _slotSize);
  Node& node = _nodes[static_cast<std::size_t>(index)];
  // Without this check a second free would take the node out of the wrong list and count the slot
  // twice.
  if (!node.inUse) return;
  node.inUse = false;
  unlink(index, _inUseHead);
  pushFront(index, _freeHead);
  ++_freeCount;
}

// Spreads a pass over the pool's pages across 98 calls: the first reads offsets 0, 400000, 800000
// and so on, the second 4096, 404096 and so on, until the start reaches 400000 and wraps to 0.
void DecodedBlockPool::touchPages() {
  if (!_base) return;
  const std::size_t total = _slotSize * static_cast<std::size_t>(_count);
  volatile std::uint8_t sink = 0;
  for (std::size_t offset = _touchOffset; offset < total; offset += kTouchSpan) sink = _base[offset];
  (void)sink;
  _touchOffset += 4096;
  if (_touchOffset >= kTouchSpan) _touchOffset = 0;
}

void DecodedBlockPool::release() {
  _memory.reset();
  _base = nullptr;
  _nodes.clear();
  _slotSize = 0;
  _count = 0;
  _freeCount = 0;
  _inUseHead = _freeHead = -1;
  _touchOffset = 0;
}
