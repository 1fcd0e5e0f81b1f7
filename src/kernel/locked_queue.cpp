#include "kernel/locked_queue.h"

FixedBlockPool& simEventRecordPool() {
  // Never destroyed: chunks are never returned to the heap, and records deleted while
  // static objects go away at exit still release into a live pool.
  static FixedBlockPool* const pool = new FixedBlockPool(sizeof(SimEventRecord), kSimEventRecordsPerChunk);
  return *pool;
}

void* SimEventRecord::operator new(std::size_t size) {
  void* block = operator new(size, std::nothrow);
  if (!block) throw std::bad_alloc();
  return block;
}

void* SimEventRecord::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (size > sizeof(SimEventRecord)) return nullptr;
  return simEventRecordPool().alloc();
}

void SimEventRecord::operator delete(void* payload) noexcept { simEventRecordPool().release(payload); }

void SimEventRecord::operator delete(void* payload, const std::nothrow_t&) noexcept {
  simEventRecordPool().release(payload);
}
