/*
 * Runs the program-wide stream: one manager, one thread that calls its readerCycle() over and
 * over, and free functions that forward to the manager. streamOpen() closes the former stream,
 * reads the settings, opens the file and starts the thread last, so the thread meets a manager
 * that is ready. streamClose() goes the other way: the thread is joined before the manager frees
 * what it works on.
 */
#include "terrain/stream/stream_api.h"

#include <memory>

namespace {

std::unique_ptr<StreamReaderThread>& readerThread() {
  static std::unique_ptr<StreamReaderThread> thread;
  return thread;
}

// Stops the thread before the static manager goes away at program exit.
struct StreamCleanup {
  ~StreamCleanup() { streamClose(); }
};

}  // namespace

bool StreamReaderThread::start(int priority) {
  stopFlag_.store(false);
  if (thread_.joinable()) return true;
  if (!thread_.start([this] { run(); })) return false;
  thread_.setPriority(priority);
  return true;
}

// The flag is set before the event, so a thread woken from its wait finds it and leaves the loop;
// join() then waits for a running cycle to finish.
void StreamReaderThread::stop() {
  stopFlag_.store(true);
  manager_.workAvailable().set();
  thread_.join();
}

void StreamReaderThread::run() {
  while (!stopFlag_.load()) {
    const bool busy = manager_.readerCycle();
    const int requested = manager_.requestedReaderPriority();
    if (requested != StreamManager::kNoRequestedPriority) thread_.setPriority(requested);
    if (busy) {
      kov::platform::yieldThread();
    } else {
      // Nothing queued (or no heap room): wait for new requests instead of spinning.
      manager_.workAvailable().wait(5);
    }
  }
}

int streamOpen(const char* fileName) {
  // Constructed after the manager and the thread holder, so destroyed before them.
  streamManager();
  readerThread();
  static StreamCleanup cleanup;
  streamClose();
  // The close above has already run, so a null or empty name ends the current stream and returns
  // 0.
  if (!fileName || !*fileName) return 0;
  StreamSettings& settings = streamSettings();
  settings.read(fileName);
  StreamManager& manager = streamManager();
  if (!manager.open(fileName)) return 0;
  auto& thread = readerThread();
  thread = std::make_unique<StreamReaderThread>(manager);
  if (!thread->start(settings.readerThreadPriority)) {
    thread.reset();
    manager.close();
    return 0;
  }
  return 1;
}

int streamClose() {
  auto& thread = readerThread();
  if (thread) {
    thread->stop();
    thread.reset();
  }
  streamManager().close();
  return 1;
}

void streamUpdate(const StreamViewer& viewer) {
  StreamManager& manager = streamManager();
  manager.applyRuntimeSettings(streamSettings());
  manager.update(viewer);
}

void streamFlushLevels() { streamManager().flushLevels(); }

const std::uint8_t* streamGetBlock(int x, int y, int* levelShift) { return streamManager().getBlock(x, y, levelShift); }

const std::uint8_t* streamFindLoadedBlock(int x, int y, int* levelShift) {
  return streamManager().findLoadedBlock(x, y, levelShift);
}
