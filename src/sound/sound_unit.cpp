/*
 * Plays cached samples and streamed files on a fixed set of channels, each driving one mixer
 * voice. A start goes through startPlayback, prepare and playChannel, or through playFile for a
 * stream, and hands back a play id by which later calls find the channel. Channel state is 0 for
 * idle, 1 for playing and 2 for paused. Nothing announces the end of a sound: updateChannel
 * notices it, releases the voice and starts the next list entry, so followProgramClock has to be
 * called regularly. Channels point into the sample cache, so an entry must leave the play lists
 * before its slot is cleared.
 */
#include "sound/sound_unit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/display.h"
#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "platform/trace.h"
#include "platform/wav.h"

namespace {

// Also the number of frames that followProgramClock mixes for one second when there is no device.
constexpr int kOutputRate = 22050;
constexpr int kOutputChannels = 2;
constexpr float kFadeTickMs = 20.0f;

// Maps 0..1 linearly onto -5500..0 hundredths of a decibel: 1 gives 0, 0.5 gives -2750 and 0 gives
// -5500. A non-finite volume gives 0, which is full volume, so setVolume refuses such input before
// it gets here.
int volumeToHundredthsDb(float volume) {
  if (!std::isfinite(volume)) return 0;
  const float v = std::clamp(volume, 0.0f, 1.0f);
  return static_cast<int>((static_cast<double>(v) - 1.0) * 5500.0);
}

// The listener's axes have y up; the simulation's have z up.
kov::platform::AudioVector toListenerAxes(SoundVector v) { return {v.x, v.z, v.y}; }

bool finite(SoundVector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The comparison with 0 also turns away a distance left at zero; prepare then puts its own limits
// in place.
bool usableDistance(float d) { return std::isfinite(d) && d > 0.0f && d < 1e9f; }

}  // namespace

SoundUnit* soundMngrPtr = nullptr;

// The cache gets its full size here and is not resized later, which keeps the entry pointers in
// the play lists valid. A negative count gives an empty cache, in which every load fails.
SoundUnit::SoundUnit(int cacheEntries) : _cache(static_cast<std::size_t>(std::max(cacheEntries, 0))) {}

SoundUnit::~SoundUnit() { shutdown(); }

// Returns 1 when sound is ready, also on a repeated call, and 0 when the settings switch it off.
// In that case the channels exist but _initialised stays false, so the playing calls return 0.
int SoundUnit::init(int channelCount, kov::platform::Window* window) {
  if (_initialised) return 1;
  _window = window;
  const int count = std::clamp(channelCount, 0, kMaxChannels);
  _channels.clear();
  // Each channel is allocated by itself so that its address stays fixed; a fade keeps a raw
  // pointer to it.
  for (int i = 0; i < count; ++i) _channels.push_back(std::make_unique<SoundChannel>());
  const std::string settings = kov::platform::resolvePath(".\\Sounds.ibx");
  if (kov::platform::profileInt("Primary", "Init", 1, settings) == 0) {
    kov::platform::traceMessage("SoundUnit: Sounds.ibx [Primary] Init is 0, sound stays off");
    return 0;
  }
  kov::platform::Display* display = kov::platform::activeDisplay();
  const bool wantsDevice = display && !display->isHeadless();
  // Without a device the output still exists and playbacks still run to their end, because
  // followProgramClock mixes the elapsed time itself.
  _output = kov::platform::AudioOutput::open(kOutputRate, kOutputChannels, wantsDevice);
  if (wantsDevice && !_output->hasDevice())
    kov::platform::userNotice("no sound device could be opened: sound is off");
  _initialised = true;
  return 1;
}

// Fades are cancelled before anything else, since their callbacks write into the channels.
void SoundUnit::shutdown() {
  for (auto& channel : _channels) {
    if (channel->fade) channel->fade->cancel();
    if (_initialised) stopChannel(*channel, 0);
  }
  // The channels go before the output because a stream holds a reference to the output's mixer.
  _channels.clear();
  _output.reset();
  _initialised = false;
  _muted = false;
}

const SoundChannel* SoundUnit::channel(int index) const {
  if (index < 0 || index >= channelCount()) return nullptr;
  return _channels[static_cast<std::size_t>(index)].get();
}

SoundMedia* SoundUnit::findMedia(std::uint32_t handle) {
  // Handle 0 is what loadSample returns on failure, so it must not match an entry.
  if (handle == 0) return nullptr;
  for (SoundMedia& entry : _cache)
    if (entry.loaded && entry.handle == handle) return &entry;
  return nullptr;
}

const SoundMedia* SoundUnit::media(std::uint32_t handle) const { return const_cast<SoundUnit*>(this)->findMedia(handle); }

SoundChannel* SoundUnit::findChannel(std::uint32_t playId) {
  // An idle channel has play id 0; without this test a failed start's id would find the first idle
  // channel.
  if (playId == 0) return nullptr;
  for (auto& channel : _channels)
    if (channel->playId == playId) return channel.get();
  return nullptr;
}

const SoundChannel* SoundUnit::findChannel(std::uint32_t playId) const {
  return const_cast<SoundUnit*>(this)->findChannel(playId);
}

// Returns the handle of the cached entry or of a new one, and 0 when the cache is full or the file
// cannot be used. A name that is already cached keeps the mode of its first load.
std::uint32_t SoundUnit::loadSample(const std::string& fileName, int is3D, int mode) {
  (void)is3D;  // every voice can be placed in 3D; the flag is the playback's
  if (!_initialised) return 0;
  for (SoundMedia& entry : _cache)
    if (entry.loaded && entry.fileName == fileName) {
      // The count holds only the loads after the first. Two loads make it 1; the first
      // unloadSample takes it back to 0 and the second frees the entry.
      ++entry.referenceCount;
      return entry.handle;
    }
  // A slot is sought before the file is read, so a full cache costs no disk access.
  const auto freeEntry = std::find_if(_cache.begin(), _cache.end(), [](const SoundMedia& e) { return !e.loaded; });
  if (freeEntry == _cache.end()) return 0;
  auto sound = kov::platform::readWav(fileName);
  if (!sound) {
    kov::platform::traceFormat("SoundUnit: cannot load %s", fileName.c_str());
    // A missing sample is simply not played; one that is there and refused is named.
    std::error_code ec;
    if (std::filesystem::is_regular_file(fileName, ec))
      kov::platform::reportFileProblem(fileName, "not a sound this program plays (PCM WAV, 8 or 16 bits)");
    return 0;
  }
  kov::platform::PcmFormat format{sound->sampleRate, sound->channels, sound->bitsPerSample};
  // The data must hold at least one whole frame; for 16-bit stereo that is 4 bytes.
  if (!format.valid() || sound->data.size() < static_cast<std::size_t>(format.blockAlign())) return 0;
  SoundMedia& entry = *freeEntry;
  entry = SoundMedia{};
  entry.loaded = true;
  // A new number for each load means that an old handle does not match a different sample that
  // later takes the same slot.
  entry.handle = ++_nextHandle;
  entry.mode = mode >= 0 && mode <= 2 ? mode : 0;
  // The length has to be taken before the bytes are moved out of sound below.
  entry.byteLength = static_cast<std::uint32_t>(sound->data.size());
  entry.format = format;
  entry.bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(sound->data));
  entry.fileName = fileName;
  if (entry.mode != 0) _totalLoadedBytes += entry.byteLength;
  return entry.handle;
}

// Clears the slot for reuse, whatever its reference count; the callers decide whether it may go.
void SoundUnit::freeMedia(SoundMedia& entry) {
  // No channel may keep the entry in its play list: the one playing it stops, and those
  // where it waits drop it.
  for (auto& channel : _channels) {
    // A fade time of 0 makes the stop immediate, so the voice is released before the entry is
    // cleared.
    if (channel->currentEntry() == &entry) stopChannel(*channel, 0);
    for (std::size_t i = 0; i < channel->playList.size();) {
      if (channel->playList[i] == &entry) {
        // After an erase, i already stands on the following element and must not advance.
        channel->playList.erase(channel->playList.begin() + static_cast<std::ptrdiff_t>(i));
        // Keeps current on the same entry: with current at 2, erasing index 0 moves that entry to
        // index 1.
        if (i < channel->current) --channel->current;
      } else {
        ++i;
      }
    }
  }
  entry = SoundMedia{};
}

int SoundUnit::unloadSample(std::uint32_t handle) {
  if (!_initialised) return 0;
  SoundMedia* entry = findMedia(handle);
  if (!entry) return 0;
  // Other loads still rely on the entry, so this call only gives one of them back.
  if (entry->referenceCount > 0) {
    --entry->referenceCount;
    return 1;
  }
  freeMedia(*entry);
  return 1;
}

// Copies the parameters into the channel without touching the mixer; prepare sends them to the
// voice, and sends them again for each later entry of the play list.
void SoundUnit::applyParams(SoundChannel& channel, const SoundPlayParams& params, bool autoRelease) {
  channel.once = params.once != 0;
  channel.is3D = params.is3D != 0;
  channel.kind = params.kind == 0 ? 0 : 1;
  // Only a playback of kind 0 may take its entry with it when it ends.
  channel.autoRelease = autoRelease && channel.kind == 0;
  channel.volume = volumeToHundredthsDb(params.volume);
  channel.frequencyFactor = std::isfinite(params.frequencyFactor) ? params.frequencyFactor : 1.0f;
  const SoundVector simulation{params.x, params.y, params.z};
  // The position is stored in the listener's axes, with y and z swapped, so prepare passes it on
  // unchanged. A non-finite position leaves the channel's earlier one in place.
  if (finite(simulation)) channel.position = {params.x, params.z, params.y};
  channel.minimumDistance = params.minimumDistance;
  channel.maximumDistance = params.maximumDistance;
}

// Creates and sets up the voice for the current list entry without starting it. On false the
// channel has gained no voice and the entry's use count is unchanged, so the caller only has to
// reset the list and the id.
bool SoundUnit::prepare(SoundChannel& channel) {
  SoundMedia* entry = channel.currentEntry();
  if (!entry || !_output) return false;
  kov::platform::AudioMixer& mixer = _output->mixer();
  const int voice = mixer.createVoice(entry->format, entry->bytes);
  if (voice == 0) return false;
  // releasePlayback takes this use back; an entry that goes with its playback is cleared only when
  // the count is 0.
  ++entry->useCount;
  channel.voice = voice;
  mixer.setVolume(voice, channel.muted ? kov::platform::AudioMixer::kSilence : channel.volume.load());
  const double hz = static_cast<double>(entry->format.samplesPerSecond) * channel.frequencyFactor;
  // The clamp comes before the cast because converting a double beyond the range of int is
  // undefined. 22050 Hz with a factor of 1.5 gives 33075.
  mixer.setFrequency(voice, static_cast<int>(std::clamp(hz, 0.0, 1e9)));
  if (channel.is3D) {
    mixer.set3D(voice, true, true);
    mixer.setSourcePosition(voice, {channel.position.x, channel.position.y, channel.position.z});
    const float minimum = usableDistance(channel.minimumDistance) ? channel.minimumDistance : 1.0f;
    const float maximum = usableDistance(channel.maximumDistance) ? channel.maximumDistance : 1e9f;
    // The maximum is never below the minimum: 300 and 100 become 300 and 300.
    mixer.setDistances(voice, minimum, std::max(minimum, maximum));
  }
  return true;
}

// Starts the prepared voice and marks the channel as playing. While the whole unit is muted, a new
// playback starts silent and its volume is saved for unmuteAll.
void SoundUnit::playChannel(SoundChannel& channel) {
  if (!_output || channel.voice == 0) return;
  _output->mixer().play(channel.voice, !channel.once);
  if (_muted && !channel.muted) {
    channel.savedVolume = channel.volume.load();
    channel.muted = true;
    _output->mixer().setVolume(channel.voice, kov::platform::AudioMixer::kSilence);
  }
  channel.state = 1;
}

// Starts the entry on an idle channel or appends it to the list of a busy one. An appended entry
// later plays with the settings the channel already has, as params are applied only on the idle
// path. Either way the channel takes the new id, and its earlier id no longer finds it.
std::uint32_t SoundUnit::startPlayback(SoundChannel& channel, SoundMedia& entry, const SoundPlayParams& params,
                                       bool autoRelease) {
  const std::uint32_t id = ++_nextPlayId;
  channel.playId = id;
  // Cleared so that playChannel sees an unmuted channel and saves the volume of this playback, not
  // that of an earlier one.
  channel.muted = false;
  if (params.kind == 0) {
    channel.playList.clear();
    channel.current = 0;
  }
  channel.playList.push_back(&entry);
  if (channel.state == 0) {
    channel.current = channel.playList.size() - 1;
    applyParams(channel, params, autoRelease);
    if (!prepare(channel)) {
      channel.playList.clear();
      channel.current = 0;
      channel.playId = 0;
      return 0;
    }
    playChannel(channel);
  }
  return id;
}

// Returns 0 when every channel is busy or reserved, or when the start itself fails.
std::uint32_t SoundUnit::playOnFreeChannel(SoundMedia& entry, const SoundPlayParams& params, bool autoRelease) {
  for (auto& channel : _channels) {
    // A sound that has ended still holds its channel until this update, so the channel can be
    // reused in the same call.
    updateChannel(*channel);
    if (channel->state == 0 && channel->reservation == 0) return startPlayback(*channel, entry, params, autoRelease);
  }
  return 0;
}

// Plays a loaded sample on the first free channel. The entry stays cached afterwards, because
// autoRelease is passed as false.
std::uint32_t SoundUnit::play(std::uint32_t handle, const SoundPlayParams* params) {
  if (!_initialised) return 0;
  SoundMedia* entry = findMedia(handle);
  if (!entry) return 0;
  SoundPlayParams p = params ? *params : SoundPlayParams{};
  if (!params) {
    p.minimumDistance = 100.0f;
    p.maximumDistance = 300.0f;
    p.kind = 1;
  }
  return playOnFreeChannel(*entry, p, false);
}

std::uint32_t SoundUnit::playByName(const std::string& fileName, const SoundPlayParams* params) {
  if (!_initialised) return 0;
  SoundPlayParams p;
  if (params) {
    p = *params;
  } else {
    p.minimumDistance = 50.0f;
    p.maximumDistance = 500.0f;
    p.kind = 0;
  }
  // A second play of a name already cached shares its entry; only a fresh entry goes with
  // the playback.
  const bool cached = std::any_of(_cache.begin(), _cache.end(),
                                  [&](const SoundMedia& e) { return e.loaded && e.fileName == fileName; });
  // The cache was searched before this call because afterwards the name is found whether it is new
  // or not.
  const std::uint32_t handle = loadSample(fileName, 0, 0);
  SoundMedia* entry = findMedia(handle);
  if (!entry) return 0;
  // The playback holds no reference of its own on an entry someone else loaded.
  if (cached) --entry->referenceCount;
  const std::uint32_t id = playOnFreeChannel(*entry, p, !cached);
  // With no playback to take the fresh entry along, it would otherwise keep its slot.
  if (id == 0 && !cached) freeMedia(*entry);
  return id;
}

// Reservations are not checked, so this is the way to play on a channel that was reserved without
// a stream.
std::uint32_t SoundUnit::playOnChannel(int channelIndex, std::uint32_t handle, const SoundPlayParams* params) {
  if (!_initialised || channelIndex < 0 || channelIndex >= channelCount()) return 0;
  SoundMedia* entry = findMedia(handle);
  if (!entry) return 0;
  SoundPlayParams p = params ? *params : SoundPlayParams{};
  // Kind 1 keeps the existing play list, so on a busy channel the entry waits its turn behind
  // those already there.
  p.kind = 1;
  if (!params) {
    p.minimumDistance = 100.0f;
    p.maximumDistance = 300.0f;
  }
  SoundChannel& channel = *_channels[static_cast<std::size_t>(channelIndex)];
  updateChannel(channel);
  return startPlayback(channel, *entry, p, false);
}

// Needs a channel opened with a stream. Returns 0 when the file does not exist or the stream
// refuses it; a busy stream queues the name under a new play id.
std::uint32_t SoundUnit::playFile(int channelIndex, const std::string& fileName, const SoundPlayParams* params) {
  if (!_initialised || channelIndex < 0 || channelIndex >= channelCount()) return 0;
  SoundChannel& channel = *_channels[static_cast<std::size_t>(channelIndex)];
  if (channel.reservation != 2 || !channel.stream) return 0;
  SoundPlayParams p;
  if (params) {
    p = *params;
  } else {
    p.minimumDistance = 100.0f;
    p.maximumDistance = 300.0f;
  }
  p.kind = 0;
  p.is3D = 0;
  updateChannel(channel);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return 0;
  if (channel.stream->active()) {
    // Busy: the name waits in the queue; a paused stream wakes to it.
    channel.stream->enqueueName(fileName);
    if (channel.state == 2) channel.state = 1;
    channel.playId = ++_nextPlayId;
    return channel.playId;
  }
  applyParams(channel, p, false);
  kov::platform::AudioMixer& mixer = _output->mixer();
  // Mute is handled here because a stream does not pass through prepare and playChannel. The
  // volume is saved after applyParams has set it.
  channel.muted = _muted;
  if (_muted) channel.savedVolume = channel.volume.load();
  mixer.setVolume(channel.voice, _muted ? kov::platform::AudioMixer::kSilence : channel.volume.load());
  // 22050 is the rate of the format that openStreamChannel gives to every stream.
  mixer.setFrequency(channel.voice, static_cast<int>(std::clamp(22050.0 * channel.frequencyFactor, 0.0, 1e9)));
  if (!channel.stream->start(fileName, channel.once)) return 0;
  channel.state = 1;
  channel.playId = ++_nextPlayId;
  return channel.playId;
}

// Reserves a fully idle channel, so that playOnFreeChannel passes it over, and gives its number in
// index. When none is free, index becomes 65535 and the result is 0.
int SoundUnit::openStreamChannel(int& index, int withStream) {
  index = 0;
  if (!_initialised) return 0;
  for (int i = 0; i < channelCount(); ++i) {
    SoundChannel& channel = *_channels[static_cast<std::size_t>(i)];
    updateChannel(channel);
    if (channel.state != 0 || channel.reservation != 0 || channel.playId != 0) continue;
    if (withStream) {
      auto stream = std::make_unique<SoundStream>(_output->mixer(), kov::platform::PcmFormat{22050, 1, 16});
      // A stream that got no voice is dropped here, and the next channel is tried.
      if (!stream->usable()) continue;
      channel.stream = std::move(stream);
      // This voice belongs to the stream and lasts from one playback to the next.
      channel.voice = channel.stream->voice();
      channel.is3D = false;
      channel.kind = 0;
    }
    channel.reservation = withStream ? 2 : 1;
    index = i;
    return 1;
  }
  index = 65535;
  return 0;
}

// Stops whatever plays on the channel and lifts its reservation, so it can serve ordinary
// playbacks again.
int SoundUnit::closeStreamChannel(int index) {
  if (!_initialised || index < 0 || index >= channelCount()) return 0;
  SoundChannel& channel = *_channels[static_cast<std::size_t>(index)];
  stopChannel(channel, 0);
  updateChannel(channel);
  if (channel.stream) {
    channel.stream.reset();  // asks its thread to end and joins it
    channel.voice = 0;
  }
  channel.playId = 0;
  channel.state = 0;
  channel.reservation = 0;
  return 1;
}

// Ends the playback's hold on its voice and entry. It finds the entry through current, so callers
// must change current or clear the list only afterwards.
void SoundUnit::releasePlayback(SoundChannel& channel) {
  // A stream keeps its voice for the next file, so only the id and the state are reset.
  if (channel.stream) {
    channel.playId = 0;
    channel.state = 0;
    return;
  }
  if (_output && channel.voice != 0) _output->mixer().releaseVoice(channel.voice);
  channel.voice = 0;
  SoundMedia* entry = channel.currentEntry();
  if (entry && entry->useCount > 0) --entry->useCount;
  // An entry loaded for this playback goes with it, unless it has been loaded again or
  // plays elsewhere meanwhile.
  const bool release =
      entry && channel.kind == 0 && channel.autoRelease && entry->useCount == 0 && entry->referenceCount == 0;
  channel.playId = 0;
  channel.autoRelease = false;
  channel.state = 0;
  if (release) {
    // The entry leaves every play list first.
    for (auto& other : _channels)
      other->playList.erase(std::remove(other->playList.begin(), other->playList.end(), entry),
                            other->playList.end());
    channel.current = 0;
    *entry = SoundMedia{};
  }
}

// Brings the channel in line with what the mixer, the stream or a fade has done since the last
// call. Paused channels are left alone, since only state 1 with a silent voice counts as finished.
void SoundUnit::updateChannel(SoundChannel& channel) {
  if (!_output) return;
  if (channel.stream) {
    // The stream's thread ends its playbacks; the channel follows.
    if (channel.state != 0 && !channel.stream->active()) releasePlayback(channel);
    return;
  }
  if (channel.state == 1 && !_output->mixer().isPlaying(channel.voice) && !channel.fade) {
    // releasePlayback sets the id to 0, so it is kept here for the next entry of the list.
    const std::uint32_t id = channel.playId;
    releasePlayback(channel);
    // With two entries, current goes from 0 to 1 and the second plays; at its end it becomes 2 and
    // the list is cleared. If the release has just emptied the list, 1 is already past its end.
    ++channel.current;
    if (channel.current < channel.playList.size()) {
      // The next entry of the list plays as part of the same playback.
      channel.playId = id;
      if (prepare(channel)) {
        playChannel(channel);
      } else {
        channel.playId = 0;
        channel.playList.clear();
        channel.current = 0;
      }
    } else {
      channel.playList.clear();
      channel.current = 0;
    }
  }
  // The fade's callback only raises this flag. Stopping from inside the callback would destroy the
  // ramp while it is still running, so the stop happens here.
  if (channel.fadeFinished) {
    channel.fadeFinished = false;
    stopChannel(channel, 0);
  }
}

// On a muted channel the value is only stored, so neither setVolume nor a running fade makes it
// audible before unmuteAll.
void SoundUnit::setChannelVolume(SoundChannel& channel, int hundredthsDb) {
  channel.volume = hundredthsDb;
  if (channel.muted) {
    channel.savedVolume = hundredthsDb;
    return;
  }
  if (_output && channel.voice != 0) _output->mixer().setVolume(channel.voice, hundredthsDb);
}

// Stops at once or begins a fade. A fade is made only for a looping sound that has a voice; in
// that case the channel keeps its id and state until updateChannel sees the fade finished.
void SoundUnit::stopChannel(SoundChannel& channel, int fadeMs) {
  if (!_output) return;
  if (channel.stream) {
    channel.stream->stop();
    releasePlayback(channel);
    return;
  }
  // A stop during a fade, and the one updateChannel makes after it, both come through here: the
  // ramp goes and the stop is immediate.
  if (channel.fade) {
    channel.fade->cancel();
    channel.fade.reset();
    // A flag left raised would make the next update stop whatever plays here then.
    channel.fadeFinished = false;
    fadeMs = 0;
  }
  if (!channel.once && fadeMs >= 1 && channel.state != 0 && channel.voice != 0) {
    SoundChannel* target = &channel;
    // The voice of a muted channel is at silence, so the fade starts from the saved volume
    // instead.
    const int start = channel.muted ? channel.savedVolume.load() : _output->mixer().volume(channel.voice);
    channel.fade = std::make_unique<ValueRamp>(
        start, kov::platform::AudioMixer::kSilence, static_cast<float>(fadeMs), kFadeTickMs,
        [this, target](int value) { setChannelVolume(*target, value); },
        [target] { target->fadeFinished = true; }, _fadeSleep);
    channel.fade->start();
    return;
  }
  if (channel.voice != 0) _output->mixer().stop(channel.voice);
  releasePlayback(channel);
  channel.playList.clear();
  channel.current = 0;
}

// Also updates every channel, so finished sounds are released and waiting entries start here too.
// A non-finite vector changes nothing and gives 0.
int SoundUnit::setListener(SoundVector position, SoundVector front, SoundVector top) {
  if (!_initialised || !finite(position) || !finite(front) || !finite(top)) return 0;
  _output->mixer().setListener(toListenerAxes(position), toListenerAxes(front), toListenerAxes(top));
  for (auto& channel : _channels) updateChannel(*channel);
  return 1;
}

// A result of 1 means that the playback was found; with a fade it may still be heard for a while.
int SoundUnit::stop(std::uint32_t playId, int fadeMs) {
  if (!_initialised) return 0;
  SoundChannel* channel = findChannel(playId);
  if (!channel) return 0;
  stopChannel(*channel, fadeMs);
  return 1;
}

int SoundUnit::setVolume(std::uint32_t playId, float volume) {
  if (!_initialised || !std::isfinite(volume)) return 0;
  SoundChannel* channel = findChannel(playId);
  if (!channel) return 0;
  setChannelVolume(*channel, volumeToHundredthsDb(volume));
  return 1;
}

int SoundUnit::setFrequencyFactor(std::uint32_t playId, float factor) {
  if (!_initialised || !std::isfinite(factor)) return 0;
  SoundChannel* channel = findChannel(playId);
  if (!channel || channel->voice == 0) return 0;
  // The entry supplies the base rate to scale. playFile puts no entry in the play list, so a
  // streamed file offers none.
  const SoundMedia* entry = channel->currentEntry();
  if (!entry) return 0;
  // Kept in the channel so that the next entry of the list starts with the same factor.
  channel->frequencyFactor = factor;
  const double hz = static_cast<double>(entry->format.samplesPerSecond) * factor;
  const int clamped = static_cast<int>(std::clamp(hz, static_cast<double>(kov::platform::AudioMixer::kLowestFrequency),
                                                  static_cast<double>(kov::platform::AudioMixer::kHighestFrequency)));
  return _output->mixer().setFrequency(channel->voice, clamped) ? 1 : 0;
}

int SoundUnit::setPosition(std::uint32_t playId, SoundVector position, const SoundVector* coneOrientation) {
  (void)coneOrientation;  // sources radiate alike in every direction (cone angles 360 and 360)
  if (!_initialised || !finite(position)) return 0;
  SoundChannel* channel = findChannel(playId);
  if (!channel || !channel->is3D || channel->voice == 0) return 0;
  // Stored as well as sent to the voice, because prepare places the next list entry from it.
  channel->position = {position.x, position.z, position.y};
  return _output->mixer().setSourcePosition(channel->voice, toListenerAxes(position)) ? 1 : 0;
}

int SoundUnit::setVelocity(std::uint32_t playId, SoundVector velocity) {
  // The mixer has no Doppler shift: a velocity is accepted for a playing 3D sound and
  // changes nothing that is heard.
  const SoundChannel* channel = findChannel(playId);
  return channel && channel->is3D && finite(velocity) ? 1 : 0;
}

int SoundUnit::isPlaying(std::uint32_t playId) const {
  const SoundChannel* channel = findChannel(playId);
  if (!channel || !_output || channel->voice == 0) return 0;
  return _output->mixer().isPlaying(channel->voice) ? 1 : 0;
}

// Unlike isPlaying, this also counts a paused playback.
bool SoundUnit::isActive(std::uint32_t playId) const {
  const SoundChannel* channel = findChannel(playId);
  if (!channel || !_output || channel->voice == 0) return false;
  return channel->state == 2 || _output->mixer().isPlaying(channel->voice);
}

// Length in seconds, from the bytes per second of the format: 16 bits, one channel and 22050 Hz
// make 44100, so 88200 bytes last 2.0. An unknown handle or an unusable format gives 0.2.
double SoundUnit::getSampleLength(std::uint32_t handle) const {
  const SoundMedia* entry = media(handle);
  if (!entry) return 0.2;
  const int bytesPerSecond = entry->format.bitsPerSample * entry->format.channels * entry->format.samplesPerSecond / 8;
  if (bytesPerSecond < 1) return 0.2;
  return static_cast<double>(entry->byteLength) / bytesPerSecond;
}

int SoundUnit::stopAll() {
  if (!_initialised) return 0;
  for (auto& channel : _channels) stopChannel(*channel, 0);
  return 1;
}

// Fading channels are passed over and fade on to their end.
int SoundUnit::pauseAll() {
  if (!_initialised) return 0;
  for (auto& channel : _channels) {
    if (channel->stream) {
      if (channel->state == 1 && channel->stream->active()) {
        channel->stream->pause();
        channel->state = 2;
      }
      continue;
    }
    if (channel->state != 1 || channel->fade || channel->voice == 0) continue;
    // Marked as paused, a finished sound would be played again by resumeAll.
    if (!_output->mixer().isPlaying(channel->voice)) continue;  // finished: the next update releases it
    _output->mixer().stop(channel->voice);
    // State 2 keeps updateChannel from taking the stopped voice for a finished one.
    channel->state = 2;
  }
  return 1;
}

int SoundUnit::resumeAll() {
  if (!_initialised) return 0;
  for (auto& channel : _channels) {
    if (channel->state != 2) continue;
    if (channel->stream) {
      channel->stream->resume();
      channel->state = 1;
      continue;
    }
    _output->mixer().play(channel->voice, !channel->once);
    channel->state = 1;
  }
  return 1;
}

// Idle channels are marked too, though a new playback clears the mark and playChannel sets it
// again. Returns 0 when already muted.
int SoundUnit::muteAll() {
  if (!_initialised || _muted) return 0;
  for (auto& channel : _channels) {
    channel->savedVolume = channel->volume.load();
    channel->muted = true;
    if (channel->voice != 0) _output->mixer().setVolume(channel->voice, kov::platform::AudioMixer::kSilence);
  }
  _muted = true;
  return 1;
}

int SoundUnit::unmuteAll() {
  if (!_initialised || !_muted) return 0;
  for (auto& channel : _channels) {
    if (!channel->muted) continue;
    channel->muted = false;
    // The saved volume includes changes made during the mute, because setChannelVolume writes it
    // as well.
    channel->volume = channel->savedVolume.load();
    if (channel->voice != 0) _output->mixer().setVolume(channel->voice, channel->volume.load());
  }
  _muted = false;
  return 1;
}

// Mixes the frames in chunks of half a second, 11025 frames: 30000 frames become 11025, 11025 and
// 7950.
void SoundUnit::mixAndSettle(std::size_t frames) {
  // The streams take their starts, names and segment notices between the chunks, as they
  // would while a device plays the buffer's other two seconds.
  constexpr std::size_t kChunk = kOutputRate / 2;
  auto settle = [this] {
    for (auto& channel : _channels)
      if (channel->stream) channel->stream->settle(2000);
  };
  while (frames > 0) {
    settle();
    const std::size_t chunk = std::min(frames, kChunk);
    _output->advance(chunk);
    frames -= chunk;
  }
  // Lets the streams take the signals raised by the last chunk before the caller goes on.
  settle();
}

// Only mixes; a sound that ends in these frames keeps its channel until the next update.
void SoundUnit::advance(std::size_t frames) {
  if (_output) mixAndSettle(frames);
}

// To be called regularly by the program. With a device it only updates the channels; without one
// it first mixes as many frames as the clock has moved on.
void SoundUnit::followProgramClock() {
  const std::uint64_t now = kov::platform::monotonicMicroseconds();
  // The first call only sets the starting point, so the time before it is not mixed.
  if (!_clockStarted) {
    _clockStarted = true;
    _lastClockMicroseconds = now;
    return;
  }
  // A clock that did not advance counts as 0 instead of wrapping round to a huge unsigned value.
  const std::uint64_t elapsed = now > _lastClockMicroseconds ? now - _lastClockMicroseconds : 0;
  // Set even when there is no output, so that a later one does not have to catch up on that time.
  _lastClockMicroseconds = now;
  if (!_output) return;
  if (!_output->hasDevice()) {
    // The fraction of a frame is carried to the next call.
    const std::uint64_t scaled = std::min<std::uint64_t>(elapsed, 1000000) * kOutputRate + _frameRemainder;
    // 16000 microseconds give 352 frames and a remainder of 800000; the next 16000 then give 353
    // and 600000. As elapsed is capped at one second, a long stall mixes at most 22050 frames.
    _frameRemainder = scaled % 1000000;
    const std::size_t frames = static_cast<std::size_t>(scaled / 1000000);
    if (frames > 0) mixAndSettle(frames);
  }
  // Finished playbacks are released, queued entries and names start, ended fades stop.
  for (auto& channel : _channels) updateChannel(*channel);
}
