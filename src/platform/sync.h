// Locks, events, semaphores, threads and the single-instance lock, with the behaviour the
// simulator expects of the Windows kernel objects it was written against.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kov::platform {

inline constexpr std::uint32_t kWaitInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signaled, Timeout };

// A recursive lock that knows its owner thread and how often the owner entered it.
class CriticalSection {
 public:
  void enter();
  bool tryEnter();
  // Leaving a lock the calling thread does not hold is ignored.
  void leave();
  int entryCount() const;
  bool isLocked() const { return entryCount() > 0; }
  bool heldByCurrentThread() const;

 private:
  mutable std::mutex _mutex;
  std::condition_variable _released;
  std::thread::id _owner;
  int _count = 0;
};

class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(CriticalSection& cs) : _cs(cs) { _cs.enter(); }
  ~CriticalSectionGuard() { _cs.leave(); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

 private:
  CriticalSection& _cs;
};

// An event object: an auto-reset event lets one waiter through and resets itself, a
// manual-reset event stays set until reset.
class Event {
 public:
  explicit Event(bool manualReset = false, bool initiallySet = false)
      : _manualReset(manualReset), _set(initiallySet) {}
  void set();
  void reset();
  bool isSet() const;
  WaitResult wait(std::uint32_t timeoutMs = kWaitInfinite);

 private:
  const bool _manualReset;
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  bool _set;
};

class Semaphore {
 public:
  explicit Semaphore(long initialCount = 0, long maximumCount = 0x7FFFFFFF)
      : _count(initialCount), _maximum(maximumCount) {}
  // Adds count; refused (false) when the maximum would be passed.
  bool release(long count = 1);
  WaitResult wait(std::uint32_t timeoutMs = kWaitInfinite);
  long count() const;

 private:
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  long _count;
  const long _maximum;
};

// Thread priority levels of the Windows scheduler the program asks for.
enum ThreadPriority : int {
  kPriorityLowest = -2,
  kPriorityBelowNormal = -1,
  kPriorityNormal = 0,
  kPriorityAboveNormal = 1,
  kPriorityHighest = 2,
  kPriorityTimeCritical = 15,
};

// A joinable thread whose requested priority is recorded (Linux gives an ordinary user no
// real priorities; what matters to the program and its tests is the level it asked for).
class Thread {
 public:
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool start(std::function<void()> body);
  void join();
  bool joinable() const { return _thread.joinable(); }
  void setPriority(int level) { _priority.store(level); }
  int priority() const { return _priority.load(); }

 private:
  std::thread _thread;
  std::atomic<int> _priority{kPriorityNormal};
};

void yieldThread();

// The single-instance lock that stands for a named mutex held for the whole run: a lock
// file held with flock. A second process asking for the same name finds it taken. The lock
// belongs to one user: its file lies in the user's runtime folder ($XDG_RUNTIME_DIR) or,
// when that is missing, under a per-user name in /tmp. A file of that name that another
// user owns, or a folder where no file can be made, never stops the program: the lock is
// then unavailable (see problem()) and the program runs without it.
class SingleInstanceLock {
 public:
  enum class Result { Acquired, HeldElsewhere, Unavailable };

  // folder: where the lock file lies; empty for the user's own place described above.
  explicit SingleInstanceLock(std::string name, std::string folder = {});
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // Takes the lock when it is free.
  Result tryAcquire();
  // True when another holder (in any process) has it.
  bool heldElsewhere() const;
  // Takes the lock; false when another holder has it or it is unavailable.
  bool acquire() { return tryAcquire() == Result::Acquired; }
  void release();
  bool held() const { return _fd >= 0; }
  const std::string& lockFilePath() const { return _path; }
  // Why the last tryAcquire found the lock unavailable.
  const std::string& problem() const { return _problem; }

  // The lock file of a name in the user's own place.
  static std::string defaultPath(const std::string& name);

 private:
  std::string _path;
  std::string _problem;
  int _fd = -1;
};

}  // namespace kov::platform
