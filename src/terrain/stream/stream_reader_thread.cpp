#include "terrain/stream/stream_reader_thread.h"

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
  _stopFlag.store(false);
  if (_thread.joinable()) return true;
  if (!_thread.start([this] { run(); })) return false;
  _thread.setPriority(priority);
  return true;
}

void StreamReaderThread::stop() {
  _stopFlag.store(true);
  _manager.workAvailable().set();
  _thread.join();
}

void StreamReaderThread::run() {
  while (!_stopFlag.load()) {
    const bool busy = _manager.readerCycle();
    const int requested = _manager.requestedReaderPriority();
    if (requested != StreamManager::kNoRequestedPriority) _thread.setPriority(requested);
    if (busy) {
      kov::platform::yieldThread();
    } else {
      // Nothing queued (or no heap room): wait for new requests instead of spinning.
      _manager.workAvailable().wait(5);
    }
  }
}

int streamOpen(const char* fileName) {
  // Constructed after the manager and the thread holder, so destroyed before them.
  streamManager();
  readerThread();
  static StreamCleanup cleanup;
  streamClose();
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
