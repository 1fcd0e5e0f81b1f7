// Fixed-size block allocators: blocks come from chunks that are never returned to the
// heap; each block carries a header that tells a handed-out block (its size) from a free
// one (0), so a block released twice, or not from this pool, is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class FixedBlockPool {
 public:
  FixedBlockPool(std::size_t payloadSize, std::size_t blocksPerChunk);
  virtual ~FixedBlockPool();
  FixedBlockPool(const FixedBlockPool&) = delete;
  FixedBlockPool& operator=(const FixedBlockPool&) = delete;

  // The payload of a free block (a new chunk when none is free); null when no chunk can
  // be had.
  virtual void* alloc();
  // Zeroes the payload and frees the block; ignored for a block that is not handed out.
  virtual void release(void* payload);

  std::size_t blockSize() const { return _blockSize; }
  std::size_t blocksPerChunk() const { return _blocksPerChunk; }
  std::size_t chunkCount() const { return _chunks.size(); }
  std::size_t freeCount() const;

 protected:
  struct BlockHeader {
    std::uint64_t sizeWord;  // the block size while handed out, 0 while free
    BlockHeader* next;       // the next free block
  };
  static constexpr std::size_t kHeaderSize = sizeof(BlockHeader);

  BlockHeader* headerOf(void* payload) const;
  void* takeFree();
  void addChunk(std::unique_ptr<std::byte[]> chunk);
  std::unique_ptr<std::byte[]> makeChunk() const;
  void releaseBlock(BlockHeader* header);

  std::size_t _blocksPerChunk;
  std::size_t _blockSize;
  BlockHeader* _freeList = nullptr;
  std::vector<std::unique_ptr<std::byte[]>> _chunks;
};

// A FixedBlockPool safe for several threads: the lock guards the free list and the chunk
// table, not the allocation of a new chunk.
class BlockPool final : public FixedBlockPool {
 public:
  BlockPool(std::size_t payloadSize, std::size_t blocksPerChunk) : FixedBlockPool(payloadSize, blocksPerChunk) {}
  void* alloc() override;
  void release(void* payload) override;

 private:
  std::mutex _mutex;
};
