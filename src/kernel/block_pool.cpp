/*
 * Hands out equal-sized blocks cut from larger chunks, each block a header followed by its
 * payload. Free blocks form a singly linked list through their headers: alloc pops the head,
 * adding a chunk first when the list is empty, and release finds the header again from the payload
 * address, zeroes the payload and pushes the block back. BlockPool runs the same list steps under
 * its mutex.
 */
#include "kernel/block_pool.h"

#include <cstring>
#include <new>

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);

// Rounds up to a multiple of kAlignment; with an alignment of 16, 40 gives 55 / 16 * 16 = 48.
std::size_t roundUp(std::size_t n) { return (n + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

FixedBlockPool::FixedBlockPool(std::size_t payloadSize, std::size_t blocksPerChunk)
    : _blocksPerChunk(blocksPerChunk == 0 ? 1 : blocksPerChunk), _blockSize(roundUp(kHeaderSize + payloadSize)) {}

FixedBlockPool::~FixedBlockPool() = default;

std::size_t FixedBlockPool::freeCount() const {
  std::size_t n = 0;
  for (BlockHeader* b = _freeList; b; b = b->next) ++n;
  return n;
}

FixedBlockPool::BlockHeader* FixedBlockPool::headerOf(void* payload) const {
  if (!payload) return nullptr;
  auto* p = static_cast<std::byte*>(payload) - kHeaderSize;
  // Only a block boundary inside one of our chunks is a block of this pool.
  for (const auto& chunk : _chunks) {
    std::byte* begin = chunk.get();
    std::byte* end = begin + _blockSize * _blocksPerChunk;
    if (p >= begin && p < end && static_cast<std::size_t>(p - begin) % _blockSize == 0) {
      return reinterpret_cast<BlockHeader*>(p);
    }
  }
  return nullptr;
}

std::unique_ptr<std::byte[]> FixedBlockPool::makeChunk() const {
  return std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[_blockSize * _blocksPerChunk]);
}

void FixedBlockPool::addChunk(std::unique_ptr<std::byte[]> chunk) {
  // Read before the move below, which leaves chunk null.
  std::byte* base = chunk.get();
  _chunks.push_back(std::move(chunk));
  // Block 1 is handed out next; blocks 2..n join the free list.
  for (std::size_t i = _blocksPerChunk; i-- > 0;) {
    auto* header = reinterpret_cast<BlockHeader*>(base + i * _blockSize);
    header->sizeWord = 0;
    header->next = _freeList;
    _freeList = header;
  }
}

void* FixedBlockPool::takeFree() {
  BlockHeader* header = _freeList;
  if (!header) return nullptr;
  _freeList = header->next;
  header->sizeWord = _blockSize;
  header->next = nullptr;
  return reinterpret_cast<std::byte*>(header) + kHeaderSize;
}

void FixedBlockPool::releaseBlock(BlockHeader* header) {
  // The last block of the free list has a null next too, so only sizeWord tells it from a
  // handed-out block.
  if (!header || header->sizeWord != _blockSize || header->next != nullptr) return;
  std::memset(reinterpret_cast<std::byte*>(header) + kHeaderSize, 0, _blockSize - kHeaderSize);
  header->sizeWord = 0;
  header->next = _freeList;
  _freeList = header;
}

void* FixedBlockPool::alloc() {
  if (!_freeList) {
    auto chunk = makeChunk();
    if (!chunk) return nullptr;
    addChunk(std::move(chunk));
  }
  return takeFree();
}

void FixedBlockPool::release(void* payload) { releaseBlock(headerOf(payload)); }

void* BlockPool::alloc() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_freeList) return takeFree();
  }
  // Allocated without the lock, so other threads can use the pool meanwhile. Two threads that both
  // found the list empty may each add a chunk; the extra blocks simply stay free.
  auto chunk = makeChunk();
  if (!chunk) return nullptr;
  std::lock_guard<std::mutex> lock(_mutex);
  addChunk(std::move(chunk));
  return takeFree();
}

void BlockPool::release(void* payload) {
  std::lock_guard<std::mutex> lock(_mutex);
  releaseBlock(headerOf(payload));
}
