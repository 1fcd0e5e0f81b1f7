/*
 * Sends each clock reading and sleep through one atomic pointer to the current time source, which
 * starts at the system clock.
 */
#include "platform/time.h"

#include <chrono>
#include <thread>

namespace kov::platform {
namespace {
SystemTimeSource systemSource;
std::atomic<TimeSource*> currentSource{&systemSource};
}  // namespace

std::uint64_t SystemTimeSource::nowMicroseconds() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemTimeSource::sleepMilliseconds(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void setTimeSource(TimeSource* source) { currentSource.store(source ? source : &systemSource); }
TimeSource& timeSource() { return *currentSource.load(); }

// The cast keeps the low 32 bits: 4,294,967,296,000 microseconds give 4,294,967,296 ms, which
// reads as 0. Compare two readings by their difference, not by size.
std::uint32_t timeGetTime() { return static_cast<std::uint32_t>(timeSource().nowMicroseconds() / 1000); }
std::uint64_t monotonicMicroseconds() { return timeSource().nowMicroseconds(); }
void sleepMilliseconds(std::uint32_t ms) { timeSource().sleepMilliseconds(ms); }

}  // namespace kov::platform
