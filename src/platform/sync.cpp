#include "platform/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace kov::platform {

void CriticalSection::enter() {
  std::unique_lock lock(mutex_);
  const auto self = std::this_thread::get_id();
  if (count_ > 0 && owner_ == self) {
    ++count_;
    return;
  }
  released_.wait(lock, [&] { return count_ == 0; });
  owner_ = self;
  count_ = 1;
}

bool CriticalSection::tryEnter() {
  std::lock_guard lock(mutex_);
  const auto self = std::this_thread::get_id();
  if (count_ > 0 && owner_ != self) return false;
  owner_ = self;
  ++count_;
  return true;
}

void CriticalSection::leave() {
  std::lock_guard lock(mutex_);
  if (count_ == 0 || owner_ != std::this_thread::get_id()) return;
  if (--count_ == 0) {
    owner_ = {};
    released_.notify_one();
  }
}

int CriticalSection::entryCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

bool CriticalSection::heldByCurrentThread() const {
  std::lock_guard lock(mutex_);
  return count_ > 0 && owner_ == std::this_thread::get_id();
}

namespace {
template <class Pred>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint32_t timeoutMs, Pred pred) {
  if (timeoutMs == kWaitInfinite) {
    cv.wait(lock, pred);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}
}  // namespace

void Event::set() {
  std::lock_guard lock(mutex_);
  set_ = true;
  if (manualReset_)
    changed_.notify_all();
  else
    changed_.notify_one();
}

void Event::reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::isSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

WaitResult Event::wait(std::uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  if (!waitFor(changed_, lock, timeoutMs, [&] { return set_; })) return WaitResult::Timeout;
  if (!manualReset_) set_ = false;
  return WaitResult::Signaled;
}

bool Semaphore::release(long count) {
  std::lock_guard lock(mutex_);
  if (count <= 0 || count_ > maximum_ - count) return false;
  count_ += count;
  changed_.notify_all();
  return true;
}

WaitResult Semaphore::wait(std::uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  if (!waitFor(changed_, lock, timeoutMs, [&] { return count_ > 0; })) return WaitResult::Timeout;
  --count_;
  return WaitResult::Signaled;
}

long Semaphore::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

Thread::~Thread() { join(); }

bool Thread::start(std::function<void()> body) {
  if (thread_.joinable() || !body) return false;
  thread_ = std::thread(std::move(body));
  return true;
}

void Thread::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void yieldThread() { std::this_thread::yield(); }

namespace {
std::string lockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime ? runtime : "/tmp";
}
}  // namespace

SingleInstanceLock::SingleInstanceLock(std::string name) : path_(lockFolder() + "/" + name + ".lock") {}

SingleInstanceLock::~SingleInstanceLock() { release(); }

bool SingleInstanceLock::heldElsewhere() const {
  if (fd_ >= 0) return false;
  int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);  // closing drops the probe's own lock, if it got one
  return taken;
}

bool SingleInstanceLock::acquire() {
  if (fd_ >= 0) return true;
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void SingleInstanceLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace kov::platform
