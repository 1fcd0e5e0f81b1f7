// The reader thread of the terrain stream: reads the blocks the residency asked for while
// the game thread draws.
#pragma once

#include <cstdint>

#include "terrain/stream/stream_manager.h"

// The reader thread of a manager: serves the request queues until stopped, at a priority
// that follows the backlog.
class StreamReaderThread {
 public:
  explicit StreamReaderThread(StreamManager& manager) : _manager(manager) {}
  ~StreamReaderThread() { stop(); }
  StreamReaderThread(const StreamReaderThread&) = delete;
  StreamReaderThread& operator=(const StreamReaderThread&) = delete;

  bool start(int priority);
  void stop();
  bool running() const { return _thread.joinable(); }
  int priority() const { return _thread.priority(); }

 private:
  void run();

  StreamManager& _manager;
  kov::platform::Thread _thread;
  std::atomic<bool> _stopFlag{false};
};
