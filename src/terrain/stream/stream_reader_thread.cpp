/*
 * Runs the manager's reader cycle on its own thread until stop() is called, yielding after a busy
 * cycle and waiting when idle.
 */
#include "terrain/stream/stream_reader_thread.h"

bool StreamReaderThread::start(int priority) {
  _stopFlag.store(false);
  if (_thread.joinable()) return true;
  if (!_thread.start([this] { run(); })) return false;
  _thread.setPriority(priority);
  return true;
}

// The flag is set before the event, so a reader woken from its wait sees it and leaves run().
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
