// Clocks of the program: a 32-bit millisecond timer with the meaning of the multimedia
// timer (wraps after about 49.7 days) and a 64-bit monotonic one. Both, and sleeping, go
// through one replaceable time source, so tests drive time without waiting.
#pragma once

#include <atomic>
#include <cstdint>

namespace kov::platform {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Monotonic time in microseconds since an arbitrary start.
  virtual std::uint64_t nowMicroseconds() = 0;
  virtual void sleepMilliseconds(std::uint32_t ms) = 0;
};

// The machine's steady clock.
class SystemTimeSource final : public TimeSource {
 public:
  std::uint64_t nowMicroseconds() override;
  void sleepMilliseconds(std::uint32_t ms) override;
};

// A clock that moves only when told to; sleeping advances it at once.
class ManualTimeSource final : public TimeSource {
 public:
  explicit ManualTimeSource(std::uint64_t startMicroseconds = 0) : _now(startMicroseconds) {}
  std::uint64_t nowMicroseconds() override { return _now.load(); }
  void sleepMilliseconds(std::uint32_t ms) override {
    _slept += ms;
    advanceMilliseconds(ms);
  }
  void advanceMicroseconds(std::uint64_t us) { _now += us; }
  void advanceMilliseconds(std::uint64_t ms) { _now += ms * 1000; }
  void setMicroseconds(std::uint64_t us) { _now = us; }
  std::uint64_t sleptMilliseconds() const { return _slept; }

 private:
  std::atomic<std::uint64_t> _now;
  std::atomic<std::uint64_t> _slept{0};
};

// Installs a time source for the whole process (nullptr restores the system clock).
// The caller keeps ownership and must keep it alive while installed.
void setTimeSource(TimeSource* source);
TimeSource& timeSource();

// Milliseconds, 32 bits, wrapping (the multimedia timer).
std::uint32_t timeGetTime();
// Microseconds, 64 bits, never wrapping.
std::uint64_t monotonicMicroseconds();
void sleepMilliseconds(std::uint32_t ms);

// Installs a time source for the lifetime of the guard.
class ScopedTimeSource {
 public:
  explicit ScopedTimeSource(TimeSource& source) { setTimeSource(&source); }
  ~ScopedTimeSource() { setTimeSource(nullptr); }
  ScopedTimeSource(const ScopedTimeSource&) = delete;
  ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;
};

}  // namespace kov::platform
