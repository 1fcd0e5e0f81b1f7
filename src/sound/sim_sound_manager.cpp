/*
 * Plays the simulation's sounds and radio speech through soundMngrPtr, taking sample, volume and
 * 3D placement from a property table. loadSpeechData() has to run before playSound() can find a
 * sound, and it also loads the radio's phrase tables. Speech needs the stream channel that
 * beginFlightSound() opens and endFlightSound() closes. A sound's volume combines its category
 * with an inside or outside level, so setViewMode() picks the level and passes an update command
 * to the region.
 */
#include "sound/sim_sound_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "kernel/game_events.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "sound/radio_phrase.h"
#include "sound/sound_region.h"
#include "sound/sound_unit.h"
#include "sound/sound_world.h"

SimSoundManager* simSoundManagerPtr = nullptr;

namespace {

constexpr float kDefaultSearchCube = 3500.0f;

float searchCube() {
  const std::string text = getProfileStdString("Sound", "SearchCube", "3500");
  char* end = nullptr;
  // strtof leaves end at the start when no number is found, and it ignores trailing text: "4000 m"
  // gives 4000.
  const float value = std::strtof(text.c_str(), &end);
  // Anything that is not a finite, non-negative number keeps the default.
  if (end == text.c_str() || !std::isfinite(value) || value < 0.0f) return kDefaultSearchCube;
  return value;
}

SoundVector soundVector(const Vector3& v) { return {v.x, v.y, v.z}; }

SoundPlayParams defaultPlayParams() {
  SoundPlayParams p;
  p.once = 1;
  p.is3D = 0;
  p.frequencyFactor = 1.0f;
  p.minimumDistance = 50.0f;
  p.maximumDistance = 500.0f;
  p.kind = 1;
  return p;
}

}  // namespace

// The profile is read once here, so a later change of SearchCube does not reach this region.
SimSoundManager::SimSoundManager() : _region(std::make_unique<SoundRegion>(searchCube())) {}

SimSoundManager::~SimSoundManager() {
  if (simSoundManagerPtr == this) simSoundManagerPtr = nullptr;
}

void SimSoundManager::loadSpeechData() {
  std::string path = getProfileStdString("Sound", "SoundFilesPath", "N/A");
  if (path.empty() || path == "N/A") path = ".\\SoundFiles\\";
  // back() is valid because an empty path was replaced above. The closing backslash is needed
  // since wavPath() simply joins the folder and the name.
  if (path.back() != '\\') path += '\\';
  _soundFilesPath = path;
  // The radio's phrase tables lie in the sound-files folder.
  std::string phraseFolder = kov::platform::resolvePath(_soundFilesPath);
  if (!phraseFolder.empty() && phraseFolder.back() != '/') phraseFolder += '/';
  const std::string& folder = phraseFolder;
  // An unreadable table is only traced and loading goes on, so the remaining tables and samples
  // still get their turn.
  if (!readPhraseTemplates(folder + "PhraseTemplates.trx"))
    kov::platform::traceFormat("SimSoundManager: cannot read %sPhraseTemplates.trx", folder.c_str());
  if (!readPhraseParticles(folder + "PhraseParticalsData.trx"))
    kov::platform::traceFormat("SimSoundManager: cannot read %sPhraseParticalsData.trx", folder.c_str());
  std::string data = getProfileStdString("Sound", "DataFilePath", "N/A");
  // A lone "." gains a backslash on the next line, which makes the table ".\SoundProp.trx" before
  // it is resolved.
  if (data.empty() || data == "N/A") data.assign(1, '.');
  if (data.back() != '\\') data += '\\';
  const std::string table = kov::platform::resolvePath(data + "SoundProp.trx");
  if (!_properties.load(table)) kov::platform::traceFormat("SimSoundManager: cannot read %s", table.c_str());
  // Samples are loaded from the property table read just above, and only if the sound manager
  // already exists at this point.
  if (soundMngrPtr) {
    std::string folder = kov::platform::resolvePath(_soundFilesPath);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    loadSoundSamples(_properties, *soundMngrPtr, folder, _groupChannels);
  }
  _speechLoaded = true;
}

float SimSoundManager::categoryVolume(int index) const {
  // Four categories, 0 to 3; any other class yields 0 and is therefore silent.
  return index >= 0 && index <= 3 ? _categoryVolumes[static_cast<std::size_t>(index)] : 0.0f;
}

float SimSoundManager::volumeOf(const SoundProperty& property) const {
  const float category = categoryVolume(property.volumeClass);
  // With a category volume of 0.5 and an inside volume of 0.8, the sound plays at 0.4 in an inside
  // view.
  return category * (_inside ? property.insideVolume : property.outsideVolume);
}

std::uint32_t SimSoundManager::playSound(std::uint32_t soundKey, const SoundParams* params) {
  const std::optional<SoundProperty> found = _properties.find(SoundId(soundKey));
  if (!found) return 0;
  const SoundProperty& record = *found;
  // Sounds that are not preloaded play from their file, and params has no effect on them. Those of
  // the speech group go to the speech channel.
  if (record.preload == 0) return playWavFile(record.fileName.c_str(), record.group == kSpeechGroup ? 1 : 0);
  if (!soundMngrPtr) return 0;
  const int variants = std::min(record.variantCount, SoundProperty::kMaxVariants);
  // The unsigned casts keep the remainder from going negative, and the cap above keeps it within
  // handles. With 3 variants, a random 7 picks variant 1.
  const std::size_t pick = variants < 1 ? 0
                                        : static_cast<std::size_t>(static_cast<unsigned>(kov::platform::randomNext()) %
                                                                   static_cast<unsigned>(variants));
  const std::uint32_t handle = record.handles[pick];
  if (handle == 0) return 0;
  SoundPlayParams play = defaultPlayParams();
  // Playback modes 0 and 2 clear the once flag; the other modes keep it set.
  play.once = record.playbackMode == 0 || record.playbackMode == 2 ? 0 : 1;
  // Without params there is no position, so even a sound marked as 3D plays flat.
  if (params) {
    play.is3D = record.is3D;
    if (play.is3D) {
      play.x = params->position().x;
      play.y = params->position().y;
      play.z = params->position().z;
      play.minimumDistance = record.minimumDistance;
      play.maximumDistance = record.maximumDistance;
    }
  }
  const float v = volumeOf(record);
  play.volume = params && params->has(SoundParams::kVolumeFactor) ? params->volumeFactor() * v : v;
  play.frequencyFactor = params && params->has(SoundParams::kFrequencyFactor) ? params->frequencyFactor() : 1.0f;
  // Group 0 plays freely, while other groups share one channel per group. A group with no channel,
  // or a negative one, stays silent.
  if (record.group == 0) return soundMngrPtr->play(handle, &play);
  const auto channel = _groupChannels.find(record.group);
  if (channel == _groupChannels.end() || channel->second < 0) return 0;
  return soundMngrPtr->playOnChannel(channel->second, handle, &play);
}

std::uint32_t SimSoundManager::playSoundCode(int category, const SoundParams* params) {
  // The category fills the top byte of the key, so 3 becomes 0x03000000. The qualified name keeps
  // the call in this class even if a derived class overrides playSound().
  return SimSoundManager::playSound(static_cast<std::uint32_t>(category) << 24, params);
}

int SimSoundManager::updateSound(std::uint32_t playId, const SoundParams& params) {
  // Id 0 means nothing was started, and it is the only case that returns 0.
  if (playId == 0) return 0;
  if (!soundMngrPtr) return 1;
  soundMngrPtr->setPosition(playId, soundVector(params.position()), nullptr);
  if (params.has(SoundParams::kVelocity)) soundMngrPtr->setVelocity(playId, soundVector(params.velocity()));
  if (params.has(SoundParams::kFrequencyFactor)) soundMngrPtr->setFrequencyFactor(playId, params.frequencyFactor());
  // Volume is recomputed only when the caller gives a factor or _changed is set, which spares the
  // property lookup otherwise.
  if (_changed == 0 && !params.has(SoundParams::kVolumeFactor)) return 1;
  const std::optional<SoundProperty> found = _properties.find(SoundId(params.key()));
  const float v = found ? volumeOf(*found) : 1.0f;
  soundMngrPtr->setVolume(playId, params.has(SoundParams::kVolumeFactor) ? params.volumeFactor() * v : v);
  return 1;
}

int SimSoundManager::stopSound(std::uint32_t playId) {
  if (playId == 0 || !soundMngrPtr) return 0;
  return soundMngrPtr->stop(playId, 0);
}

bool SimSoundManager::isPlaying(std::uint32_t playId) const {
  return playId != 0 && soundMngrPtr && soundMngrPtr->isActive(playId);
}

std::string SimSoundManager::wavPath(const std::string& name) const {
  std::string path = name;
  // Looked up before the folder is added, because a folder such as ".\SoundFiles\" has a full stop
  // itself and would suppress the extension. The name "two" becomes ".\SoundFiles\two.wav"; a name
  // containing a backslash is taken as a path of its own.
  const bool hasFullStop = path.find('.') != std::string::npos;
  if (path.find('\\') == std::string::npos) path = _soundFilesPath + path;
  if (!hasFullStop) path += ".wav";
  return kov::platform::resolvePath(path);
}

std::uint32_t SimSoundManager::playWavFile(const char* name, int onSpeechChannel) {
  if (!name || !*name || !soundMngrPtr) return 0;
  SoundPlayParams play = defaultPlayParams();
  play.volume = categoryVolume(3);
  play.kind = 0;
  const std::string path = wavPath(name);
  if (onSpeechChannel == 0) return soundMngrPtr->playByName(path, &play);
  // Speech is dropped outside a flight, when no stream channel is open.
  if (!_speechChannelOpen) return 0;
  _speechPlayId = soundMngrPtr->playFile(_speechChannel, path, &play);
  return _speechPlayId;
}

int SimSoundManager::sayPhrase(const RadioPhrase& phrase) {
  if (!_speechChannelOpen || !soundMngrPtr) return 0;
  SoundPlayParams play = defaultPlayParams();
  play.volume = categoryVolume(3);
  play.frequencyFactor = 1.0f;
  play.is3D = 0;
  play.minimumDistance = 50.0f;
  play.maximumDistance = 500.0f;
  play.kind = 1;
  for (int i = 0; i < phrase.particleCount(); ++i) {
    const std::string path = wavPath(phrase.particle(i).wavName);
    const std::uint32_t id = soundMngrPtr->playFile(_speechChannel, path, &play);
    // A WAV that fails to start does not erase the last good id, which setCategoryVolume() uses to
    // adjust running speech.
    if (id != 0) _speechPlayId = id;
  }
  return 0;
}

bool SimSoundManager::inFlight() const { return _region->active(); }

void SimSoundManager::beginFlightSound() {
  // The open-channel test keeps a repeated call from opening a second channel and losing the first
  // index.
  if (soundMngrPtr && !_speechChannelOpen) {
    int index = 0;
    if (soundMngrPtr->openStreamChannel(index, 1)) {
      _speechChannel = index;
      _speechChannelOpen = true;
    }
  }
  // Started even when no speech channel could be opened, so the other sounds of the flight do not
  // depend on speech.
  _region->start();
}

void SimSoundManager::endFlightSound() {
  _region->stop();
  if (_speechChannelOpen && soundMngrPtr) soundMngrPtr->closeStreamChannel(_speechChannel);
  // Reset even without a sound manager, so the next beginFlightSound() tries to open a channel
  // again.
  _speechChannelOpen = false;
  _speechPlayId = 0;
  _paused = false;
  if (soundMngrPtr) soundMngrPtr->stopAll();
}

void SimSoundManager::pauseAll() {
  _paused = true;
  if (soundMngrPtr) soundMngrPtr->pauseAll();
}

void SimSoundManager::resumeAll() {
  _paused = false;
  if (soundMngrPtr) soundMngrPtr->resumeAll();
}

int SimSoundManager::setCategoryVolume(int index, float volume) {
  // NaN has to be refused here because clamp would let it through. A finite 1.5 is accepted and
  // stored as 1.0.
  if (index < 0 || index > 3 || !std::isfinite(volume)) return 0;
  _categoryVolumes[static_cast<std::size_t>(index)] = std::clamp(volume, 0.0f, 1.0f);
  // Only speech changes at once; other sounds use the new level when their volume is next worked
  // out.
  if (index == 3 && soundMngrPtr) soundMngrPtr->setVolume(_speechPlayId, _categoryVolumes[3]);
  return 1;
}

int SimSoundManager::setMuted(int muted) {
  _muted = muted;
  if (soundMngrPtr) {
    if (muted)
      soundMngrPtr->muteAll();
    else
      soundMngrPtr->unmuteAll();
  }
  return 1;
}

bool SimSoundManager::isInsideViewMode(int mode) {
  // The value -1234 ends the scan and must stay last; further inside modes go before it.
  static constexpr int kInside[] = {1, 18, 22, 5, -1234};
  for (int i = 0; kInside[i] != -1234; ++i)
    if (kInside[i] == mode) return true;
  return false;
}

void SimSoundManager::setViewMode(int viewMode) {
  const bool inside = isInsideViewMode(viewMode);
  // _changed is set only on a real switch between inside and outside, not when one inside mode
  // follows another.
  if (inside && _inside == 0) {
    _inside = 1;
    _changed = 1;
  } else if (!inside && _inside == 1) {
    _inside = 0;
    _changed = 1;
  }
  SoundWorld* world = UpLink<SoundWorld>::get();
  // Stamped with the sound world's clock when there is one, otherwise with the simulation time.
  CmdUpdateAllSounds command(world ? world->now() : currentSimTime());
  _region->applyCommand(command, SoundRegion(0.0f));
}

int SimSoundManager::handleGameEvent(int code, const std::int32_t* data) {
  if (code == GEV_SET_VIEW_MODE && data) setViewMode(data[0]);
  return 0;
}

int SimSoundManager::setListenerPose(const SoundPose& pose) {
  if (!soundMngrPtr) return 0;
  Transform4x4 rotation;
  // The order matters because rotations do not commute: yaw about z, with its sign reversed, then
  // pitch about x, then roll about y.
  rotation.rotateZ(-pose.yaw);
  rotation.rotateX(pose.pitch);
  rotation.rotateY(pose.roll);
  return soundMngrPtr->setListener(soundVector(pose.position), soundVector(rotation.row(1)),
                                   soundVector(rotation.row(2)));
}
