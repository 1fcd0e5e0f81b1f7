#include "kernel/locks.h"

CriticalSectionLock::CriticalSectionLock(int enterAtOnce) {
  if (enterAtOnce == 1) lock();
}

CriticalSectionLock::~CriticalSectionLock() {
  // Leaves as often as it was entered (only the holder can).
  while (_count > 0 && _section.heldByCurrentThread()) unlock();
}

int CriticalSectionLock::lock(std::uint32_t) { return lock(); }

int CriticalSectionLock::lock() {
  _section.enter();
  ++_count;
  return 1;
}

int CriticalSectionLock::unlock() {
  // Only the holder may leave (and only it may read the count safely); a stray unlock
  // changes nothing.
  if (!_section.heldByCurrentThread() || _count <= 0) return 1;
  --_count;
  _section.leave();
  return 1;
}

SemaphoreLock::SemaphoreLock() = default;

SemaphoreLock::~SemaphoreLock() { unlock(); }

int SemaphoreLock::lock(std::uint32_t timeoutMs) {
  if (_semaphore.wait(timeoutMs) == kov::platform::WaitResult::Timeout) return 0;
  --_count;
  return 1;
}

int SemaphoreLock::unlock() {
  if (_count < _maximum) {
    _semaphore.release(1);
    ++_count;
  }
  return 1;
}
