/*
 * Builds blocking locks, events and semaphores from a mutex, a condition variable and a little
 * state, and a per-user process lock from flock. A waiting call sleeps until its condition holds
 * and takes its share of the state before letting the mutex go, so two threads cannot use up the
 * same signal. The process lock opens its file, checks the owner, then locks it; the open
 * descriptor is the sign that it is held.
 */
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kov::platform {

// _mutex guards only the bookkeeping and is free again between enter and leave. Two nested enters
// give _count 2, so it takes two leaves before another thread gets in.
void CriticalSection::enter() {
  std::unique_lock lock(_mutex);
  const auto self = std::this_thread::get_id();
  if (_count > 0 && _owner == self) {
    ++_count;
    return;
  }
  _released.wait(lock, [&] { return _count == 0; });
  _owner = self;
  _count = 1;
}

bool CriticalSection::tryEnter() {
  std::lock_guard lock(_mutex);
  const auto self = std::this_thread::get_id();
  if (_count > 0 && _owner != self) return false;
  _owner = self;
  ++_count;
  return true;
}

void CriticalSection::leave() {
  std::lock_guard lock(_mutex);
  if (_count == 0 || _owner != std::this_thread::get_id()) return;
  if (--_count == 0) {
    _owner = {};
    // One wake-up is enough, since only one waiter can take the free lock.
    _released.notify_one();
  }
}

int CriticalSection::entryCount() const {
  std::lock_guard lock(_mutex);
  return _count;
}

bool CriticalSection::heldByCurrentThread() const {
  std::lock_guard lock(_mutex);
  return _count > 0 && _owner == std::this_thread::get_id();
}

namespace {
template <class Pred>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint32_t timeoutMs, Pred pred) {
  // The infinite value needs its own branch: as a plain number of milliseconds it would end after
  // about 49.7 days. A timeout of 0 just tests the condition.
  if (timeoutMs == kWaitInfinite) {
    cv.wait(lock, pred);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}
}  // namespace

// The flag outlasts the call, so a set with nobody waiting lets a later wait through. Two sets
// before a wait on an auto-reset event still count as one.
void Event::set() {
  std::lock_guard lock(_mutex);
  _set = true;
  if (_manualReset)
    _changed.notify_all();
  else
    _changed.notify_one();
}

void Event::reset() {
  std::lock_guard lock(_mutex);
  _set = false;
}

bool Event::isSet() const {
  std::lock_guard lock(_mutex);
  return _set;
}

WaitResult Event::wait(std::uint32_t timeoutMs) {
  std::unique_lock lock(_mutex);
  if (!waitFor(_changed, lock, timeoutMs, [&] { return _set; })) return WaitResult::Timeout;
  if (!_manualReset) _set = false;
  return WaitResult::Signaled;
}

bool Semaphore::release(long count) {
  std::lock_guard lock(_mutex);
  // Subtracting from the maximum avoids overflow in the sum. With maximum 5 and _count 4,
  // release(2) compares 4 > 3 and adds nothing.
  if (count <= 0 || _count > _maximum - count) return false;
  _count += count;
  _changed.notify_all();
  return true;
}

WaitResult Semaphore::wait(std::uint32_t timeoutMs) {
  std::unique_lock lock(_mutex);
  if (!waitFor(_changed, lock, timeoutMs, [&] { return _count > 0; })) return WaitResult::Timeout;
  --_count;
  return WaitResult::Signaled;
}

long Semaphore::count() const {
  std::lock_guard lock(_mutex);
  return _count;
}

// Destroying a std::thread that is still joinable ends the program, so the destructor waits for
// the body to finish.
Thread::~Thread() { join(); }

bool Thread::start(std::function<void()> body) {
  if (_thread.joinable() || !body) return false;
  _thread = std::thread(std::move(body));
  return true;
}

void Thread::join() {
  // A thread cannot wait for its own end, so a call from inside the body does nothing.
  if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

void yieldThread() { std::this_thread::yield(); }

std::string SingleInstanceLock::defaultPath(const std::string& name) {
  // The runtime folder only when it is there and ours; else a name of this user in /tmp.
  const uid_t uid = ::getuid();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime && *runtime == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid)
    return std::string(runtime) + "/" + name + ".lock";
  return "/tmp/" + name + "-" + std::to_string(uid) + ".lock";
}

SingleInstanceLock::SingleInstanceLock(std::string name, std::string folder)
    : _path(folder.empty() ? defaultPath(name) : folder + "/" + name + ".lock") {}

SingleInstanceLock::~SingleInstanceLock() { release(); }

bool SingleInstanceLock::heldElsewhere() const {
  // flock treats separately opened descriptors as rivals even within one process, so the probe
  // would mistake this object's own lock for another holder's.
  if (_fd >= 0) return false;
  int fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  // Only a lock file of this user speaks for a copy of the program.
  bool taken = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);  // closing drops the probe's own lock, if it got one
  return taken;
}

SingleInstanceLock::Result SingleInstanceLock::tryAcquire() {
  _problem.clear();
  if (_fd >= 0) return Result::Acquired;
  int fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // flock also works on a read-only descriptor, so a file that cannot be opened for writing can
  // still carry the lock.
  if (fd < 0) fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    _problem = _path + ": " + std::strerror(errno);
    return Result::Unavailable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    ::close(fd);
    _problem = _path + ": belongs to another user";
    return Result::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close, which may overwrite it.
    const bool busy = errno == EWOULDBLOCK;
    if (!busy) _problem = _path + ": " + std::strerror(errno);
    ::close(fd);
    return busy ? Result::HeldElsewhere : Result::Unavailable;
  }
  _fd = fd;
  return Result::Acquired;
}

// The file itself stays on disk; the lock lies on the open descriptor, so a leftover file does not
// count as held.
void SingleInstanceLock::release() {
  if (_fd < 0) return;
  ::flock(_fd, LOCK_UN);
  ::close(_fd);
  _fd = -1;
}

}  // namespace kov::platform
