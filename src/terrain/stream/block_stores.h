// The two block stores of the stream: the heap of compressed blocks that the reader thread
// fills, and the pool of decoded blocks that the game thread decodes into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sync.h"

// A first-fit heap with a rover over one allocation. Each chunk starts with a header of a
// signed size (negative when free) and a pointer to the physically preceding chunk; the
// header is sized for 64-bit pointers and keeps the user bytes 16-byte aligned.
class BlockHeap {
 public:
  struct ChunkHeader {
    std::int32_t size;  // the whole chunk including this header; negative = free
    std::int32_t reserved;
    ChunkHeader* previous;
  };
  static constexpr std::size_t kHeaderBytes = sizeof(ChunkHeader);
  static constexpr std::size_t kAlignment = 16;
  static constexpr std::size_t kSplitSlack = 128;
  static_assert(kHeaderBytes == 16, "the chunk header keeps user bytes 16-byte aligned");

  BlockHeap() = default;
  BlockHeap(const BlockHeap&) = delete;
  BlockHeap& operator=(const BlockHeap&) = delete;

  int init(std::size_t bytes);
  void* alloc(std::size_t bytes);
  int free(void* userBytes);
  void release();

  // The bytes a chunk for n user bytes takes (header included, rounded to 16).
  static std::size_t chunkBytesFor(std::size_t n) { return (n + kHeaderBytes + kAlignment - 1) & ~(kAlignment - 1); }
  std::size_t size() const { return _size; }
  // Inspection for tests and diagnostics.
  std::size_t freeBytes() const;
  int chunkCount() const;
  const void* rover() const;
  bool consistent() const;

 private:
  ChunkHeader* next(ChunkHeader* chunk) const;
  ChunkHeader* at(std::size_t offset) const { return reinterpret_cast<ChunkHeader*>(_base + offset); }

  mutable kov::platform::CriticalSection _lock;
  std::unique_ptr<std::uint8_t[]> _memory;
  std::uint8_t* _base = nullptr;
  std::uint8_t* _end = nullptr;
  std::size_t _size = 0;
  ChunkHeader* _rover = nullptr;
};

// Fixed-size slots with an in-use list and a free list; the slot freed last is handed out
// first. Used by the game thread only.
class DecodedBlockPool {
 public:
  static constexpr std::size_t kTouchSpan = 400000;

  int init(std::size_t slotSize, int count);
  std::uint8_t* alloc();
  void free(std::uint8_t* slot);
  void touchPages();
  void release();

  int slotCount() const { return _count; }
  int freeCount() const { return _freeCount; }
  std::size_t slotSize() const { return _slotSize; }
  bool owns(const std::uint8_t* p) const { return p >= _base && p < _base + static_cast<std::size_t>(_count) * _slotSize; }

 private:
  struct Node {
    int next = -1;
    int previous = -1;
    bool inUse = false;
  };
  void unlink(int index, int& head);
  void pushFront(int index, int& head);

  std::size_t _slotSize = 0;
  int _count = 0;
  int _freeCount = 0;
  std::unique_ptr<std::uint8_t[]> _memory;
  std::uint8_t* _base = nullptr;
  std::vector<Node> _nodes;
  int _inUseHead = -1;
  int _freeHead = -1;
  std::size_t _touchOffset = 0;
};
