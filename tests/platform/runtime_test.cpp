/*
 * Exercises the small platform services in turn: rounding division, random numbers, clocks, locks
 * and threads, path lookup, child processes and tracing. Several of them keep process-wide state,
 * such as the random source, the time source, the root folder and the trace sink, so a test that
 * installs something of its own there takes it out again. Values written by a second thread are
 * checked after that thread is joined. The path tests share a fixture that builds a small folder
 * tree on disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>

#include "platform/muldiv.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/sync.h"
#include "platform/time.h"
#include "platform/trace.h"
#include "test_folder.h"

using namespace kov::platform;
namespace fs = std::filesystem;

// The quotient is rounded to the nearest integer, halves away from zero: 5*1/2 is 2.5 and gives 3,
// -5*1/2 gives -3. The product may need more than 32 bits, as 65536*65536 does, before the
// division brings it back into range. A zero divisor and a quotient too large for an int both give
// -1.
TEST(MulDiv, Table) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {10, 10, 3, 33},   {10, 10, 6, 17},          {-10, 10, 6, -17},     {10, -10, -6, 17},
      {5, 1, 2, 3},      {-5, 1, 2, -3},           {7, 0, 3, 0},          {1, 1, 0, -1},
      {65536, 65536, 65536, 65536},                {2147483647, 2, 1, -1}, {-2147483647 - 1, 1, 1, -2147483647 - 1},
      {1000000, 1000000, 1000, 1000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Random, LinearCongruentialSequence) {
  LinearCongruentialRandom r(1);
  // The classic generator seeded with 1.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int e : expected) EXPECT_EQ(r.next(), e);
  // Zero is a usable seed: the sequence starts at 38 instead of sticking at zero.
  LinearCongruentialRandom zero(0);
  EXPECT_EQ(zero.next(), 38);
  for (int i = 0; i < 10000; ++i) {
    int v = zero.next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kRandMax);
  }
}

TEST(Random, ProcessSourceIsSeedableAndReplaceable) {
  randomSeed(1);
  EXPECT_EQ(randomNext(), 41);
  // Scripted values are brought into the range 0 to kRandMax as they are handed out, so 40000
  // arrives as kRandMax and -1 as 0.
  ScriptedRandom scripted({5, 40000, -1});
  setRandomSource(&scripted);
  EXPECT_EQ(randomNext(), 5);
  EXPECT_EQ(randomNext(), kRandMax);
  EXPECT_EQ(randomNext(), 0);
  // Null brings the built-in source back. It must happen before scripted goes out of scope,
  // because the setter received a pointer to that local. A failed EXPECT does not leave the test,
  // so this line is still reached.
  setRandomSource(nullptr);
  randomSeed(1);
  EXPECT_EQ(randomNext(), 41);
}

TEST(Time, ManualSourceDrivesBothTimersAndSleep) {
  // The source counts in microseconds. It starts at 0xFFFFFFFA milliseconds, six short of the
  // 32-bit wrap, so sleeping 10 ms ends at 4.
  ManualTimeSource manual((std::uint64_t{0xFFFFFFFFu} - 5) * 1000);
  ScopedTimeSource scope(manual);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFFAu);
  sleepMilliseconds(10);  // passes the 32-bit wrap
  EXPECT_EQ(timeGetTime(), 4u);
  // The 64-bit clock carries on past the point where the millisecond timer wrapped.
  EXPECT_EQ(monotonicMicroseconds(), (std::uint64_t{0xFFFFFFFFu} + 5) * 1000);
  EXPECT_EQ(manual.sleptMilliseconds(), 10u);
}

TEST(Sync, CriticalSectionCountsEntriesAndOwner) {
  CriticalSection cs;
  EXPECT_FALSE(cs.isLocked());
  cs.enter();
  cs.enter();
  EXPECT_EQ(cs.entryCount(), 2);
  EXPECT_TRUE(cs.heldByCurrentThread());
  // Starts as true, so that a false afterwards can only come from tryEnter() in the other thread.
  std::atomic<bool> otherGot{true};
  std::thread other([&] {
    otherGot = cs.tryEnter();
    cs.leave();  // not the owner: ignored
  });
  other.join();
  EXPECT_FALSE(otherGot);
  EXPECT_EQ(cs.entryCount(), 2);
  // Two enters need two leaves; the section opens when the count is back at zero.
  cs.leave();
  cs.leave();
  EXPECT_FALSE(cs.isLocked());
}

TEST(Sync, CriticalSectionExcludesOtherThreads) {
  CriticalSection cs;
  // A plain int on purpose: without mutual exclusion, increments could be lost and the total fall
  // below 4 * 2000.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        CriticalSectionGuard g(cs);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

TEST(Sync, EventsAndSemaphores) {
  // The first flag selects manual reset, the second the initial state. This event starts set, and
  // the first successful wait uses that up.
  Event autoReset(false, true);
  EXPECT_EQ(autoReset.wait(0), WaitResult::Signaled);
  EXPECT_EQ(autoReset.wait(0), WaitResult::Timeout);  // reset itself
  Event manual(true, false);
  EXPECT_EQ(manual.wait(1), WaitResult::Timeout);
  manual.set();
  EXPECT_EQ(manual.wait(0), WaitResult::Signaled);
  EXPECT_EQ(manual.wait(0), WaitResult::Signaled);  // stays set
  manual.reset();
  EXPECT_FALSE(manual.isSet());

  // The set state is remembered, so the wait succeeds whether the setter thread runs before it or
  // after it.
  Event crossThread;
  std::thread setter([&] { crossThread.set(); });
  EXPECT_EQ(crossThread.wait(), WaitResult::Signaled);
  setter.join();

  // Starts at 1 with a maximum of 2. The first release raises the count to 2, the refused one
  // leaves it there, and so two waits succeed and the third times out.
  Semaphore sem(1, 2);
  EXPECT_TRUE(sem.release());
  EXPECT_FALSE(sem.release());  // past the maximum
  EXPECT_EQ(sem.wait(0), WaitResult::Signaled);
  EXPECT_EQ(sem.wait(0), WaitResult::Signaled);
  EXPECT_EQ(sem.wait(1), WaitResult::Timeout);
}

TEST(Sync, ThreadRecordsPriority) {
  Thread t;
  std::atomic<int> seen{-100};
  // A priority given before start() is kept and can still be read after the join.
  t.setPriority(kPriorityHighest);
  ASSERT_TRUE(t.start([&] { seen = 1; }));
  EXPECT_FALSE(t.start([] {}));  // already running or joinable
  t.join();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(t.priority(), kPriorityHighest);
  t.setPriority(kPriorityTimeCritical);
  EXPECT_EQ(t.priority(), 15);
}

TEST(Sync, SingleInstanceLockKeepsASecondHolderOut) {
  const TestFolder folder("kov-lock");
  SingleInstanceLock first("KOVRunningMutex", folder.string()), second("KOVRunningMutex", folder.string());
  // Asking whether the lock is held must not take it, or the acquire() on the next line would
  // fail. Two lock objects in one process exclude each other just as two processes do.
  EXPECT_FALSE(second.heldElsewhere());
  ASSERT_TRUE(first.acquire());
  EXPECT_TRUE(second.heldElsewhere());
  EXPECT_EQ(second.tryAcquire(), SingleInstanceLock::Result::HeldElsewhere);
  first.release();
  EXPECT_FALSE(second.heldElsewhere());
  EXPECT_TRUE(second.acquire());
}

// The environment variable as it was, put back at the end of the scope.
class ScopedEnvironment {
 public:
  // A null value removes the variable for the scope. The name is kept as a pointer, so it has to
  // outlive this object; a string literal does.
  ScopedEnvironment(const char* name, const char* value) : _name(name) {
    // Copied into a string, because the setenv below may invalidate what getenv returned.
    if (const char* old = std::getenv(name)) _old = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (_old) ::setenv(_name, _old->c_str(), 1);
    else ::unsetenv(_name);
  }

 private:
  const char* _name;
  // Empty optional: the variable was not set. That differs from an empty string, which the
  // destructor sets again.
  std::optional<std::string> _old;
};

// The runtime folder is used when it is an absolute path to an existing folder. Otherwise the lock
// goes to /tmp with the user id in its name, so that different users get different files.
TEST(Sync, SingleInstanceLockBelongsToTheUser) {
  const std::string perUser = "/tmp/KOVRunningMutex-" + std::to_string(::getuid()) + ".lock";
  const TestFolder runtime("kov-runtime");
  struct Case {
    const char* runtimeDir;  // XDG_RUNTIME_DIR
    std::string expected;
  };
  const Case cases[] = {
      {runtime.path().c_str(), runtime.string() + "/KOVRunningMutex.lock"},
      {nullptr, perUser},                      // not set
      {"", perUser},                           // empty
      {"/nonexistent/run/user/1000", perUser},  // set, but the folder is not there
      {"relative/run", perUser},
  };
  for (const Case& c : cases) {
    ScopedEnvironment env("XDG_RUNTIME_DIR", c.runtimeDir);
    EXPECT_EQ(SingleInstanceLock::defaultPath("KOVRunningMutex"), c.expected) << (c.runtimeDir ? c.runtimeDir : "unset");
  }
}

TEST(Sync, AnotherUsersLockFileNeverKeepsTheProgramOut) {
  const TestFolder folder("kov-lock");
  const fs::path file = folder / "KOVRunningMutex.lock";
  std::ofstream(file) << "";
  // Only root can hand a file to another user; elsewhere there is nothing to try.
  if (::chown(file.c_str(), 65534, 65534) != 0 || ::getuid() == 65534) GTEST_SKIP() << "cannot give a file away";
  // From here on the file belongs to another user. The result is Unavailable, not HeldElsewhere,
  // so a caller can tell a lock it cannot use from a program that is already running.
  SingleInstanceLock lock("KOVRunningMutex", folder.string());
  EXPECT_FALSE(lock.heldElsewhere());
  EXPECT_EQ(lock.tryAcquire(), SingleInstanceLock::Result::Unavailable);
  EXPECT_NE(lock.problem().find("belongs to another user"), std::string::npos) << lock.problem();
}

TEST(Sync, ALockFolderWithoutRoomMakesTheLockUnavailable) {
  SingleInstanceLock lock("KOVRunningMutex", "/nonexistent/folder");
  EXPECT_FALSE(lock.heldElsewhere());
  EXPECT_EQ(lock.tryAcquire(), SingleInstanceLock::Result::Unavailable);
  EXPECT_NE(lock.problem().find("/nonexistent/folder/KOVRunningMutex.lock"), std::string::npos) << lock.problem();
}

class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    _base = fs::temp_directory_path() / ("kov_paths_" + std::to_string(::getpid()));
    fs::remove_all(_base);
    fs::create_directories(_base / "Resource" / "Terrain");
    fs::create_directories(_base / "Drive" / "Resource" / "Avi");
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // lookup.
    std::ofstream(_base / "Resource" / "Terrain" / "map.ptt") << "x";
    std::ofstream(_base / "w_splash.TGA") << "x";
    _saved = PathService::instance().root();
    PathService::instance().setRoot(_base);
    PathService::instance().mapDrive('d', _base / "Drive");
  }
  void TearDown() override {
    // The service is a singleton: the root and the drives would otherwise leak into later tests.
    PathService::instance().setRoot(_saved);
    PathService::instance().clearDrives();
    fs::remove_all(_base);
  }
  fs::path _base, _saved;
};

TEST_F(Paths, ResolveTable) {
  // Each existing part of a path is matched without regard to case and returned as it is spelled
  // on disk; from the first missing part on, the spelling of the input stays. Thus intro.avi,
  // which is not created here, still resolves inside the mapped drive.
  struct Case {
    const char* in;
    fs::path expected;
  } cases[] = {
      {"Resource\\Terrain\\MAP.PTT", _base / "Resource" / "Terrain" / "map.ptt"},
      {"resource\\terrain\\Map.ptt", _base / "Resource" / "Terrain" / "map.ptt"},
      {".\\stream.ini", _base / "stream.ini"},  // missing: kept as written
      {"W_SPLASH.tga", _base / "w_splash.TGA"},
      {"D:\\Resource\\Avi\\intro.avi", _base / "Drive" / "Resource" / "Avi" / "intro.avi"},
      {"d:\\RESOURCE\\avi", _base / "Drive" / "Resource" / "Avi"},
      {"Q:\\Resource\\x", _base / "Resource" / "x"},  // unmapped drive: the root
      {"Missing\\Dir\\File.txt", _base / "Missing" / "Dir" / "File.txt"},
      {"Resource/Terrain/../Terrain/MAP.PTT", _base / "Resource" / "Terrain" / "map.ptt"},
  };
  for (const Case& c : cases) EXPECT_EQ(PathService::instance().resolve(c.in), c.expected) << c.in;
  // An absolute path with forward slashes is not placed under the root.
  EXPECT_EQ(resolvePath("/etc/hostname"), "/etc/hostname");
}

TEST(Process, RunAndWait) {
  // The child's exit code is passed through, while a program that cannot be started gives -1.
  EXPECT_EQ(runProcessAndWait("/bin/sh", {"-c", "exit 3"}), 3);
  EXPECT_EQ(runProcessAndWait("/nonexistent/KOVConfig", {"1"}), -1);
  EXPECT_TRUE(fs::is_directory(executableFolder()));
}

TEST(Trace, SinkReceivesTexts) {
  std::vector<std::string> seen;
  setTraceSink([&](std::string_view t) { seen.emplace_back(t); });
  traceMessage("KOV is already running\n");
  traceFormat("value %d", 7);
  // An empty sink drops later messages and lets go of the reference to the local vector.
  setTraceSink({});
  traceMessage("dropped");
  EXPECT_EQ(seen, (std::vector<std::string>{"KOV is already running\n", "value 7"}));
}
