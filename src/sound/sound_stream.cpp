/*
 * Plays WAV files one after another through a single mixer voice whose looping buffer a thread
 * keeps refilling. start() opens the first file and wakes threadMain, which fills the buffer and
 * then sits in pump(), writing a segment when the voice reports a position mark. Callers and the
 * mixing thread reach that thread through the bits of StreamSignals, while the file list and the
 * name queue are shared under the stream lock. Names queued during playback join the list early
 * on, or play as a new list once the data has run out.
 */
#include "sound/sound_stream.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/trace.h"
#include "platform/wav.h"

using kov::platform::AudioMixer;
using kov::platform::PcmFormat;

void StreamSignals::raise(unsigned bits) {
  {
    std::lock_guard lock(_mutex);
    _bits |= bits;
  }
  _changed.notify_all();
}

// Takes only the bits in mask and leaves the others for later waits; several raises of one bit
// before a wait merge into one. A negative timeout waits without limit, and a timeout returns 0. A
// watched wait records its mask for quiet(), which an unwatched one leaves alone.
unsigned StreamSignals::wait(unsigned mask, int timeoutMs, bool watched) {
  std::unique_lock lock(_mutex);
  if (watched) {
    _waitMask = mask;
    _blocked = true;
  }
  auto ready = [&] { return (_bits & mask) != 0; };
  bool got = true;
  if (timeoutMs < 0)
    _changed.wait(lock, ready);
  else
    got = _changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  if (watched) _blocked = false;
  if (!got) return 0;
  const unsigned taken = _bits & mask;
  _bits &= ~mask;
  return taken;
}

bool StreamSignals::quiet() const {
  std::lock_guard lock(_mutex);
  // A bit can be raised while the waiter has not woken yet and _blocked is still true, so both
  // must be tested.
  return _blocked && (_bits & _waitMask) == 0;
}

void StreamSignals::clear(unsigned mask) {
  std::lock_guard lock(_mutex);
  _bits &= ~mask;
}


// The stream's lock: waits at most ten seconds at a time and tries again, so the queue and
// the counters are never touched without it.
class SoundStream::Lock {
 public:
  explicit Lock(std::timed_mutex& mutex) : _mutex(mutex) {
    while (!_mutex.try_lock_for(std::chrono::milliseconds(kLockWaitMs)))
      kov::platform::traceMessage("SoundStream: the stream lock was not had within 10 s; waiting again");
  }
  ~Lock() { _mutex.unlock(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  std::timed_mutex& _mutex;
};

// One second of sound, rounded up to whole frames so that a segment never splits one: 22050 bytes
// a second with 4-byte frames give 22052. The floors of 1 prevent a division by zero.
std::uint32_t SoundStream::segmentBytesOf(const PcmFormat& format) {
  const std::uint32_t align = static_cast<std::uint32_t>(std::max(1, format.blockAlign()));
  const std::uint32_t second = static_cast<std::uint32_t>(std::max(1, format.bytesPerSecond()));
  return (second + align - 1) / align * align;
}

SoundStream::SoundStream(AudioMixer& mixer, const PcmFormat& format)
    : _mixer(mixer), _format(format), _segment(segmentBytesOf(format)) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(bufferBytes(), format.bitsPerSample == 8 ? 0x80 : 0);
  _voice = _mixer.createVoice(format, bytes);
  if (_voice == 0) return;
  // The signals outlive the voice's notifications that may still run on the mixing thread.
  std::shared_ptr<StreamSignals> signals = _signals;
  auto segment = [signals] { signals->raise(StreamSignals::kSegment); };
  _mixer.setNotifications(_voice, {{_segment, segment},
                                   {2 * _segment, segment},
                                   {3 * _segment - 1, segment},
                                   {AudioMixer::kStopOffset, [signals] { signals->raise(StreamSignals::kStop); }}});
  _thread = std::thread([this] { threadMain(); });
}

SoundStream::~SoundStream() {
  if (_thread.joinable()) {
    {
      Lock lock(_lock);
      _paused = false;
    }
    // Set before the signal, so the thread sees it whichever wait takes the bit. The voice is
    // released only after the join, since the thread uses it to the end.
    _exit = true;
    _signals->raise(StreamSignals::kExit);
    _thread.join();
  }
  if (_voice != 0) _mixer.releaseVoice(_voice);
}

// The caller holds the stream lock. The file must match the voice's format exactly, as nothing is
// converted. Empty files are refused, so a non-zero _length tells the looping fills that rereading
// the list will yield data.
bool SoundStream::addFile(const std::string& fileName) {
  if (_files.size() >= kMaxFiles) return false;
  auto sound = kov::platform::readWav(fileName);
  if (!sound || sound->sampleRate != _format.samplesPerSecond || sound->channels != _format.channels ||
      sound->bitsPerSample != _format.bitsPerSample) {
    kov::platform::traceFormat("SoundStream: cannot stream %s", fileName.c_str());
    return false;
  }
  // Whole frames only.
  sound->data.resize(sound->data.size() / static_cast<std::size_t>(_format.blockAlign()) *
                     static_cast<std::size_t>(_format.blockAlign()));
  if (sound->data.empty()) return false;
  _length += sound->data.size();
  _files.push_back(std::move(sound->data));
  return true;
}

void SoundStream::resetCounters() {
  _readFile = 0;
  _readOffset = 0;
  _writeOffset = 0;
  _bytesPlayed = 0;
  _lastPosition = 0;
  _endOfData = false;
  _endReached = false;
  _fillCount = 0;
}

// A successful start discards names queued before it, so further files are queued afterwards.
// _active is set here and not by the thread, so that a second start() is refused even before the
// thread has woken.
bool SoundStream::start(const std::string& fileName, bool once) {
  bool opened = false;
  {
    Lock lock(_lock);
    if (_active) return false;
    _files.clear();
    _length = 0;
    opened = addFile(fileName);
    if (opened) {
      _once = once;
      resetCounters();
      _queueCount = 0;
      _paused = false;
      _active = true;
    }
  }
  if (opened) _signals->raise(StreamSignals::kStart);
  return opened;
}

// A full queue drops the name silently, and a name too long for its slot is cut.
void SoundStream::enqueueName(const std::string& fileName) {
  {
    Lock lock(_lock);
    if (_queueCount < kQueueCapacity) {
      std::array<char, kNameBytes>& slot = _names[_queueCount++];
      const std::size_t n = std::min(fileName.size(), kNameBytes - 1);
      std::memcpy(slot.data(), fileName.data(), n);
      slot[n] = '\0';
    }
  }
  _signals->raise(StreamSignals::kWake);
}

std::size_t SoundStream::queued() {
  Lock lock(_lock);
  return _queueCount;
}

bool SoundStream::takeQueue(bool appendToPlaying) {
  (void)appendToPlaying;  // either way the names extend the list the reads walk
  bool any = false;
  // addFile stands first in the expression so that every name is tried even after one has
  // succeeded.
  for (std::size_t i = 0; i < _queueCount; ++i) any = addFile(std::string(_names[i].data())) || any;
  _queueCount = 0;
  return any;
}

std::size_t SoundStream::read(std::uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count && _readFile < _files.size()) {
    const std::vector<std::uint8_t>& file = _files[_readFile];
    const std::size_t n = std::min(count - done, file.size() - _readOffset);
    std::memcpy(out + done, file.data() + _readOffset, n);
    done += n;
    _readOffset += n;
    if (_readOffset >= file.size()) {
      ++_readFile;
      _readOffset = 0;
    }
  }
  return done;
}

// Fills from offset to the end of the buffer. Offset 0 starts a list; pump() passes _fillCount to
// lay late names over the silence behind the data. A looping stream returns to the first file
// until the block is full, otherwise silence pads it.
void SoundStream::firstFill(std::uint32_t offset) {
  const std::uint32_t size = bufferBytes();
  if (offset >= size) return;
  std::vector<std::uint8_t> block(size - offset);
  std::size_t n = read(block.data(), block.size());
  _fillCount += static_cast<std::uint32_t>(n);
  if (n < block.size()) {
    if (!_once && _length > 0) {
      while (n < block.size()) {
        _readFile = 0;
        _readOffset = 0;
        n += read(block.data() + n, block.size() - n);
      }
    } else {
      if (_fillCount < _segment) _endOfData = true;
      std::fill(block.begin() + static_cast<std::ptrdiff_t>(n), block.end(), _format.bitsPerSample == 8 ? 0x80 : 0);
    }
  }
  _mixer.write(_voice, offset, block.data(), block.size());
  if (offset == 0) _writeOffset = static_cast<std::uint32_t>((_writeOffset + block.size()) % size);
}

// After the data ends, segments of silence follow while the rest plays out. With 2.5 segments of
// data played once, the first mark finds nothing left to read, the second sees 2 segments played,
// which is at least 2.5 - 1, and sets _endReached, and pump() stops the voice at the third.
void SoundStream::fillSegment() {
  const std::uint8_t silence = _format.bitsPerSample == 8 ? 0x80 : 0;
  std::vector<std::uint8_t> block(_segment, silence);
  if (!_endOfData) {
    std::size_t n = read(block.data(), block.size());
    if (n < block.size()) {
      if (!_once && _length > 0) {
        while (n < block.size()) {
          _readFile = 0;
          _readOffset = 0;
          n += read(block.data() + n, block.size() - n);
        }
      } else {
        _endOfData = true;
      }
    }
  } else {
    const std::uint64_t end = _length > _segment ? _length - _segment : _length;
    if (_bytesPlayed >= end) _endReached = true;
  }
  _mixer.write(_voice, _writeOffset, block.data(), block.size());
  _writeOffset = (_writeOffset + _segment) % bufferBytes();
}

// Returns 0 when the data ran out, which lets threadMain go on with queued names, and 1 on a stop
// or exit, which does not.
int SoundStream::pump() {
  for (;;) {
    const unsigned bits =
        _signals->wait(StreamSignals::kSegment | StreamSignals::kStop | StreamSignals::kWake | StreamSignals::kExit);
    if ((bits & StreamSignals::kExit) || _exit) {
      _mixer.stop(_voice);
      return 1;
    }
    bool stopping = false;
    {
      Lock lock(_lock);
      if (_endReached) {
        if (!_paused) _mixer.stop(_voice);
        return 0;
      }
      // Names queued before the first second has played join the playing list.
      if (_bytesPlayed == 0 && _queueCount > 0) {
        takeQueue(true);
        _endOfData = false;
        if (_fillCount < bufferBytes()) firstFill(_fillCount);
      }
      if (bits & StreamSignals::kSegment) {
        const std::uint32_t position = _mixer.playPosition(_voice);
        // The play position wraps with the buffer: in a buffer of 300 bytes, going from 299 to 100
        // counts 100 + 300 - 299 = 101 bytes. This comes before fillSegment(), which tests
        // _bytesPlayed.
        _bytesPlayed += position >= _lastPosition ? position - _lastPosition : position + bufferBytes() - _lastPosition;
        _lastPosition = position;
        fillSegment();
      }
      if (bits & StreamSignals::kStop) {
        // During a pause the stop comes from pause() halting the voice, so it is only acknowledged
        // and the stream lives on.
        if (!_paused) {
          _endReached = true;
          stopping = true;
        } else {
          _signals->raise(StreamSignals::kPauseAck);
        }
      }
      if (bits & StreamSignals::kWake) {
        if (!_mixer.isPlaying(_voice)) _mixer.play(_voice, true);
        _paused = false;
      }
    }
    if (stopping) {
      _mixer.stop(_voice);
      return 1;
    }
  }
}

void SoundStream::threadMain() {
  // The exit request may have been taken by the pump already: the flag says it as well.
  while (!_exit) {
    const unsigned bits = _signals->wait(StreamSignals::kStart | StreamSignals::kExit);
    if ((bits & StreamSignals::kExit) || _exit) break;
    _running = true;
    bool streaming = true;
    while (streaming && !_exit) {
      _mixer.setPlayPosition(_voice, 0);
      {
        Lock lock(_lock);
        firstFill(0);
        // Signals left from the previous list would refill too early or end the new one.
        _signals->clear(StreamSignals::kSegment | StreamSignals::kStop);
        if (!_paused) _mixer.play(_voice, true);
      }
      const int stopped = pump();
      Lock lock(_lock);
      streaming = false;
      // The data ran out: what was queued meanwhile plays as a new list.
      if (stopped == 0 && !_exit && _queueCount > 0) {
        _files.clear();
        _length = 0;
        if (takeQueue(false)) {
          resetCounters();
          streaming = true;
        }
      }
    }
    _mixer.stop(_voice);
    _signals->clear(StreamSignals::kStop);
    _running = false;
    _active = false;
  }
}

void SoundStream::pause() {
  if (!_active) return;
  {
    Lock lock(_lock);
    // Set before the voice is stopped, or pump() would take the stop notification for the end of
    // playback.
    _paused = true;
  }
  _signals->clear(StreamSignals::kPauseAck);
  // The buffer's stop notification makes the thread acknowledge.
  _mixer.stop(_voice);
  _signals->wait(StreamSignals::kPauseAck, 100, false);
}

void SoundStream::resume() {
  bool wasPaused = false;
  {
    Lock lock(_lock);
    wasPaused = _paused;
    _paused = false;
  }
  if (wasPaused && _active) _mixer.play(_voice, true);
}

void SoundStream::stop() {
  {
    Lock lock(_lock);
    _queueCount = 0;
    // pump() merely acknowledges a stop request while paused, so the pause must be lifted first.
    _paused = false;
  }
  // A request the thread answers by ending its playback; asked again every 20 ms, for at
  // most ten seconds.
  for (int round = 0; _active && round < 500; ++round) {
    _signals->raise(StreamSignals::kStop);
    for (int ms = 0; _active && ms < 20; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Polls until the stream thread waits with nothing pending for it. The answer holds only for that
// moment, as the next signal wakes the thread again.
bool SoundStream::settle(int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!_signals->quiet()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}
