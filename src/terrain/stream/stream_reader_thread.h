// The stream library as the terrain engine uses it: open and close the program's stream
// with its reader thread, feed the viewer once a frame, and look blocks up.
#pragma once

#include <cstdint>

#include "terrain/stream/stream_manager.h"
#include "terrain/stream/stream_settings.h"

// Reads .\stream.ini, opens the file, starts the reader thread at the configured priority.
int streamOpen(const char* fileName);
// Stops the reader thread, then closes the file and releases every store.
int streamClose();
void streamUpdate(const StreamViewer& viewer);
void streamFlushLevels();
// The best decoded block (5 * 128^2 bytes: RGB rows, then u16 heights) at (x, y) for the
// level shift asked for; *levelShift tells the level of the answer. Null when none.
const std::uint8_t* streamGetBlock(int x, int y, int* levelShift);
// Only what is already decoded; never decodes or refreshes anything.
const std::uint8_t* streamFindLoadedBlock(int x, int y, int* levelShift);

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
