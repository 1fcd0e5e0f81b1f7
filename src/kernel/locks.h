// The program-wide lock classes: a handle-style lock base, the counted re-entrant
// critical-section lock, the semaphore lock and the dual lock of the shape registry.
#pragma once

#include <cstdint>

#include "platform/sync.h"

class SyncObject {
 public:
  virtual ~SyncObject() = default;
  // 1 unless the wait timed out.
  virtual int lock(std::uint32_t timeoutMs) = 0;
  virtual int lock() = 0;
  virtual int unlock() = 0;
  virtual int isLocked() const = 0;
};

// Re-entrant for the holding thread; the entry count is the platform section's own.
// Destroying it leaves it as often as it was entered.
class CriticalSectionLock : public SyncObject {
 public:
  explicit CriticalSectionLock(int enterAtOnce = 0);
  ~CriticalSectionLock() override;
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  // The timeout is ignored: the lock always waits.
  int lock(std::uint32_t timeoutMs) override;
  int lock() override;
  int unlock() override;
  int isLocked() const override { return _section.isLocked() ? 1 : 0; }
  int count() const { return _section.entryCount(); }

 private:
  kov::platform::CriticalSection _section;
};

// Holds a CriticalSectionLock for its scope.
class ScopedLock {
 public:
  explicit ScopedLock(SyncObject& lock) : _lock(lock) { _lock.lock(); }
  ~ScopedLock() { _lock.unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  SyncObject& _lock;
};

// A binary semaphore (initial count 1, maximum 1).
class SemaphoreLock : public SyncObject {
 public:
  SemaphoreLock();
  ~SemaphoreLock() override;
  SemaphoreLock(const SemaphoreLock&) = delete;
  SemaphoreLock& operator=(const SemaphoreLock&) = delete;

  int lock(std::uint32_t timeoutMs) override;
  int lock() override { return lock(kov::platform::kWaitInfinite); }
  // Releases only while the count is below the maximum (the semaphore refuses more).
  int unlock() override;
  int isLocked() const override { return _semaphore.count() != kMaximum; }

 private:
  static constexpr long kMaximum = 1;
  kov::platform::Semaphore _semaphore{kMaximum, kMaximum};
};

// Three words, two semaphore locks and one critical-section lock (not entered); the shape
// registry holds one and takes none of its parts.
struct DualSemaphoreLock {
  std::int32_t words[3] = {0, 0, 0};
  SemaphoreLock first;
  SemaphoreLock second;
  CriticalSectionLock section;
};
