// The stream of a streaming channel: a looping mixer voice over a buffer of three
// one-second segments that a thread of its own refills as playback passes each segment
// boundary, and a queue of file names so that a phrase of many files plays without gaps.
// The game thread starts, queues, pauses and stops; the thread reads the files into the
// buffer. Stopping the thread is a request and a join.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_mixer.h"

// Signals between the mixer, the game thread and a stream's thread. Each is auto-reset:
// a wait takes the signals it was waiting for.
class StreamSignals {
 public:
  static constexpr unsigned kSegment = 1, kStop = 2, kWake = 4, kStart = 8, kExit = 16, kPauseAck = 32;

  void raise(unsigned bits);
  // The raised signals of mask, cleared; 0 when none came within the time (-1: no limit).
  // The stream's thread waits as the watched waiter, whose quiet state settle() reads.
  unsigned wait(unsigned mask, int timeoutMs = -1, bool watched = true);
  void clear(unsigned mask);
  // The watched waiter is blocked with none of its signals raised.
  bool quiet() const;

 private:
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  unsigned _bits = 0;
  unsigned _waitMask = 0;
  bool _blocked = false;
};

class SoundStream {
 public:
  static constexpr std::size_t kQueueCapacity = 100;
  static constexpr std::size_t kNameBytes = 128;
  static constexpr std::size_t kMaxFiles = 100;
  static constexpr int kLockWaitMs = 10000;

  // A second of the format, rounded up to whole frames.
  static std::uint32_t segmentBytesOf(const kov::platform::PcmFormat& format);

  SoundStream(kov::platform::AudioMixer& mixer, const kov::platform::PcmFormat& format);
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  bool usable() const { return _voice != 0; }
  int voice() const { return _voice; }
  std::uint32_t segmentBytes() const { return _segment; }
  std::uint32_t bufferBytes() const { return 3 * _segment; }

  // Starts the file as a new list of one; false when it cannot be opened or is of another
  // format.
  bool start(const std::string& fileName, bool once);
  // Queues a name (at most 127 characters; dropped when the queue is full) and wakes the
  // thread: queued before the first second has played, it joins what plays; later it
  // plays as a new list once the data runs out.
  void enqueueName(const std::string& fileName);
  void pause();
  void resume();
  // Stops the playback at once and drops the queue; the thread waits for the next start.
  void stop();
  // Between a start and the thread's end of that playback.
  bool active() const { return _active.load(); }
  bool paused() const { return _paused; }
  std::size_t queued();
  // Until the thread has taken every signal and waits again (at most timeoutMs).
  bool settle(int timeoutMs);

 private:
  class Lock;
  void threadMain();
  int pump();
  void firstFill(std::uint32_t offset);
  void fillSegment();
  std::size_t read(std::uint8_t* out, std::size_t count);
  bool addFile(const std::string& fileName);
  bool takeQueue(bool appendToPlaying);
  void resetCounters();
  void lockStream();

  kov::platform::AudioMixer& _mixer;
  const kov::platform::PcmFormat _format;
  const std::uint32_t _segment;
  int _voice = 0;
  std::shared_ptr<StreamSignals> _signals = std::make_shared<StreamSignals>();
  std::timed_mutex _lock;

  // Guarded by _lock.
  std::vector<std::vector<std::uint8_t>> _files;
  std::size_t _readFile = 0;
  std::size_t _readOffset = 0;
  std::uint64_t _length = 0;
  bool _once = true;
  std::uint32_t _writeOffset = 0;
  std::uint64_t _bytesPlayed = 0;
  std::uint32_t _lastPosition = 0;
  bool _endOfData = false;
  bool _endReached = false;
  std::uint32_t _fillCount = 0;
  bool _paused = false;
  std::array<std::array<char, kNameBytes>, kQueueCapacity> _names{};
  std::size_t _queueCount = 0;

  std::atomic<bool> _active{false};
  std::atomic<bool> _running{false};
  std::atomic<bool> _exit{false};
  std::thread _thread;
};
