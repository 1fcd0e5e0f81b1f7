#include "kernel/locks.h"

CriticalSectionLock::CriticalSectionLock(int enterAtOnce) {
  if (enterAtOnce == 1) lock();
}

CriticalSectionLock::~CriticalSectionLock() {
  // Leaves as often as it was entered (only the holder can).
  while (_section.heldByCurrentThread()) _section.leave();
}

int CriticalSectionLock::lock(std::uint32_t) { return lock(); }

int CriticalSectionLock::lock() {
  _section.enter();
  return 1;
}

int CriticalSectionLock::unlock() {
  // The section ignores a leave by a thread that does not hold it: a stray unlock
  // changes nothing.
  _section.leave();
  return 1;
}

SemaphoreLock::SemaphoreLock() = default;

SemaphoreLock::~SemaphoreLock() { unlock(); }

int SemaphoreLock::lock(std::uint32_t timeoutMs) {
  return _semaphore.wait(timeoutMs) == kov::platform::WaitResult::Timeout ? 0 : 1;
}

int SemaphoreLock::unlock() {
  _semaphore.release(1);
  return 1;
}
