/*
 * Builds the demo world's sound files from one table: demoSoundLines holds the sound keys together
 * with the recipes for their WAVs. writeSoundFiles turns the table into SoundProp.trx through
 * soundPropertyText, then walks it again and hands the recipes to synthesise, whose samples go to
 * shellwriters::writeWav. Several keys share a file, so a set of names already written ties the
 * rows together. The noise seed counts up with the files made, which makes the row order part of
 * the output: a row that adds a file changes the noise in the files after it.
 */
#include "soundwriters/sound_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "shellwriters/shell_writers.h"

namespace soundwriters {

namespace {

// The length of a sound, the time of a sample and the rate reported in WavSound are all taken from
// this value, so they stay in step.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979;

// A small deterministic noise source, so every build writes the same files.
class Noise {
 public:
  // The large multiplier spreads neighbouring seeds such as 1 and 2 far apart, so that their
  // sequences do not start alike.
  explicit Noise(unsigned seed) : _state(seed * 2654435761u + 1u) {}
  double next() {
    // A linear congruential step; the wrap of unsigned arithmetic is the modulus, so the type must
    // stay unsigned.
    _state = _state * 1664525u + 1013904223u;
    // The low eight bits, the least random of such a generator, are dropped. The other 24 give 0
    // to 16777215, which the division and subtraction map to -1 up to just under 1.
    return static_cast<double>(_state >> 8) / 8388608.0 - 1.0;
  }

 private:
  unsigned _state;
};

}  // namespace

// Computes the samples one by one from their time t and the share of the sound still left, so the
// envelopes stretch with the length. The filter value and the noise carry over from sample to
// sample, which means the loop must run in order. Gun, Launch and Wind ignore the pitch.
kov::platform::WavSound synthesise(Voice voice, int milliseconds, double pitch, unsigned seed) {
  kov::platform::WavSound sound;
  sound.sampleRate = kRate;
  sound.channels = 1;
  sound.bitsPerSample = 16;
  // 1000 ms gives 22050 frames. Zero or negative lengths still give one frame, which keeps the
  // division by frames valid. The product is an int, so lengths must stay below about 97 seconds.
  const int frames = std::max(1, kRate * milliseconds / 1000);
  Noise noise(seed);
  double low = 0.0;  // a one-pole low pass over the noise
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Falls from 1 at the first frame to 1/frames at the last; the voices that die away multiply
    // by it.
    const double left = 1.0 - static_cast<double>(i) / frames;
    double v = 0.0;
    switch (voice) {
      case Voice::Engine:
        // A whole number of cycles of the fundamental in the buffer loops without a click.
        for (int h = 1; h <= 6; ++h) v += std::sin(2 * kPi * pitch * h * t) / h;
        // The harmonics weigh 1/h, so the sum can pass 1; 0.45 brings it down before a little
        // noise is added. The loop closes when pitch times seconds is whole, as with 55 Hz over
        // 1000 ms.
        v = 0.45 * v + 0.05 * noise.next();
        break;
      case Voice::Afterburner:
        // Moves low 15 percent of the way to the new noise value. The smaller this share, the
        // duller and weaker the noise, which is why the voices with smaller shares have larger
        // gains in the next line.
        low += 0.15 * (noise.next() - low);
        v = 1.6 * low + 0.2 * std::sin(2 * kPi * pitch * t);
        break;
      case Voice::Explosion:
        low += 0.08 * (noise.next() - low);
        // The noise fades with the square of what is left and the tone only in proportion: halfway
        // through they stand at a quarter and a half, so the rumble outlasts the blast.
        v = 2.5 * low * left * left + 0.3 * std::sin(2 * kPi * pitch * t) * left;
        break;
      case Voice::Gun: {
        // Bursts of noise at twenty a second.
        const double phase = std::fmod(t * 20.0, 1.0);
        // A burst fills the first 0.3 of its 50 ms period, 15 ms, and decays to zero in that time.
        // A sound of 150 ms therefore holds three bursts.
        v = phase < 0.3 ? noise.next() * (1.0 - phase / 0.3) * 0.8 : 0.0;
        break;
      }
      case Voice::Launch:
        low += 0.3 * (noise.next() - low);
        // Swells to full level within the first 50 ms, then fades steadily to the end of the
        // sound.
        v = 1.2 * low * std::min(1.0, t * 20.0) * left;
        break;
      case Voice::Warning:
        // A tone in beeps of a tenth of a second.
        v = std::fmod(t, 0.2) < 0.1 ? 0.5 * std::sin(2 * kPi * pitch * t) : 0.0;
        break;
      case Voice::Speech:
        // Syllables: a voiced tone rising and falling a few times a second.
        v = 0.4 * std::sin(2 * kPi * (pitch + 30.0 * std::sin(2 * kPi * 4.0 * t)) * t) *
            std::fabs(std::sin(2 * kPi * 3.0 * t));
        break;
      case Voice::Mechanism:
        low += 0.2 * (noise.next() - low);
        // Holds its level until the last quarter of the sound and then fades, so a 1500 ms motor
        // runs evenly for 1125 ms.
        v = (0.6 * low + 0.3 * std::sin(2 * kPi * pitch * t)) * std::min(1.0, left * 4.0);
        break;
      case Voice::Wind:
        low += 0.03 * (noise.next() - low);
        // Has no fade at either end, unlike the other filtered voices that play once, because the
        // looped wind rows use it too.
        v = 3.0 * low;
        break;
    }
    // The clamp must come before the cast: voices with high gains can pass 1, and a value outside
    // the 16-bit range would not convert properly. Full level is 30000, a little below the limit
    // of 32767.
    const auto s = static_cast<std::int16_t>(std::clamp(v, -1.0, 1.0) * 30000.0);
    // Low byte first, as WAV data requires: 30000 is 0x7530 and is stored as 0x30, 0x75.
    sound.data.push_back(static_cast<std::uint8_t>(s & 0xFF));
    sound.data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
  }
  return sound;
}

// The table is built on the first call and shared afterwards, so the reference stays valid. Rows
// that name the same file need the same voice, length and pitch, because the file is made from the
// first of them. Variants count as files of their own: the first BombExp row asks for BombExp01 to
// BombExp03, while later rows with 0 variants ask for a plain BombExp.
const std::vector<SoundLine>& demoSoundLines() {
  using V = Voice;
  static const std::vector<SoundLine> lines = {
      // The player's engine loops: at zero RPM, running (its pitch follows the RPM), and the
      // two afterburner stages.
      {"SFX_LANDING", "ENGINE", 'E', true, 'C', true, 0, 0, 0.6f, 1.0f, 30, 3000, "EngIdle", V::Engine, 1000, 55},
      {"SFX_START_ENGINE", "ENGINE", 'E', true, 'C', true, 0, 0, 0.7f, 1.0f, 30, 3000, "EngRun", V::Engine, 1000, 70},
      {"SFX_DRY_THRUST", "ENGINE", 'E', true, 'C', true, 0, 0, 0.7f, 1.0f, 40, 5000, "EngAb1", V::Afterburner, 1000, 60},
      {"SFX_AFTERBURNER_THRUST", "ENGINE", 'E', true, 'C', true, 0, 0, 0.8f, 1.0f, 60, 8000, "EngAb", V::Afterburner, 1000, 40},
      // Weapons fired and exploding.
      {"SFX_AIRCRAFT_FIRED_WEAPON", "OST_GUNBULLET", 'F', true, 'C', true, 0, 0, 0.8f, 1.0f, 20, 2000, "Gun", V::Gun, 1000, 0},
      {"SFX_AIRCRAFT_FIRED_WEAPON", "OST_ROCKET", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 30, 3000, "Rocket", V::Launch, 900, 0},
      {"SFX_AIRCRAFT_FIRED_WEAPON", "OST_HEATMISSILE", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 30, 3000, "MslLaunch", V::Launch, 1200, 0},
      {"SFX_AIRCRAFT_FIRED_WEAPON", "OST_RADARMISSILE", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 30, 3000, "MslLaunch", V::Launch, 1200, 0},
      {"SFX_AIRCRAFT_FIRED_WEAPON", "OST_BOMB", 'F', true, 'O', true, 0, 0, 0.5f, 0.8f, 20, 1000, "Release", V::Mechanism, 300, 120},
      {"SFX_ENTITY_FIRED_WEAPON", "OST_SHELL", 'F', true, 'O', true, 0, 0, 0.6f, 1.0f, 50, 4000, "Flak", V::Gun, 400, 0},
      {"SFX_ENTITY_FIRED_WEAPON", "OST_RADARSAM", 'F', true, 'O', true, 0, 0, 0.6f, 1.0f, 80, 6000, "SamLaunch", V::Launch, 1500, 0},
      {"SFX_WEAPON_EXPLODED", "OST_BOMB", 'F', true, 'O', true, 0, 3, 0.7f, 1.0f, 150, 12000, "BombExp", V::Explosion, 2000, 40},
      {"SFX_WEAPON_EXPLODED", "OST_ROCKET", 'F', true, 'O', true, 0, 0, 0.7f, 1.0f, 80, 8000, "SmallExp", V::Explosion, 1200, 70},
      {"SFX_WEAPON_EXPLODED", "OST_HEATMISSILE", 'F', true, 'O', true, 0, 0, 0.7f, 1.0f, 100, 9000, "MslExp", V::Explosion, 1500, 55},
      {"SFX_WEAPON_EXPLODED", "OST_SHELL", 'F', true, 'O', true, 0, 0, 0.6f, 1.0f, 60, 6000, "SmallExp", V::Explosion, 1200, 70},
      {"SFX_WEAPON_HIT_TARGET", "HIT", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 30, 3000, "Hit", V::Explosion, 500, 200},
      {"SFX_EXPLOSION", "EXPLOSION", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 150, 15000, "BigExp", V::Explosion, 2500, 35},
      {"SFX_SPLASH", "SPLASH", 'F', true, 'O', true, 0, 0, 0.6f, 1.0f, 50, 4000, "Splash", V::Wind, 1000, 0},
      {"SFX_AIRCRAFT_EXPLODED", "EXPLODED", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 150, 15000, "BigExp", V::Explosion, 2500, 35},
      {"SFX_AIRCRAFT_CRASHED", "CRASHED", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 150, 15000, "BigExp", V::Explosion, 2500, 35},
      {"SFX_ENTITY_EXPLODED", "EXPLODED", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 120, 12000, "BombExp", V::Explosion, 2000, 40},
      {"SFX_ENTITY_CRASHED", "CRASHED", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 120, 12000, "BombExp", V::Explosion, 2000, 40},
      {"SFX_AIRCRAFT_DAMAGED", "DAMAGED_GUN_BULLETS", 'F', true, 'O', false, 0, 0, 0.8f, 0.8f, 10, 500, "Hit", V::Explosion, 500, 200},
      {"SFX_AIRCRAFT_DAMAGED", "DAMAGED_MISSILE_HIT", 'F', true, 'O', false, 0, 0, 1.0f, 1.0f, 10, 500, "SmallExp", V::Explosion, 1200, 70},
      // Launches by entities (every armed entity and the player's aircraft) and the gun's
      // bursts, which play index 0 of the category with default parameters: unplaced.
      {"SFX_ENTITY_FIRED_WEAPON", "GUN", 'F', true, 'O', false, 0, 0, 0.8f, 0.6f, 20, 2000, "GunBurst", V::Gun, 150, 0},
      {"SFX_ENTITY_FIRED_WEAPON", "OST_ROCKET", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 30, 3000, "Rocket", V::Launch, 900, 0},
      {"SFX_ENTITY_FIRED_WEAPON", "OST_HEATMISSILE", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 30, 3000, "MslLaunch", V::Launch, 1200, 0},
      {"SFX_ENTITY_FIRED_WEAPON", "OST_RADARMISSILE", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 30, 3000, "MslLaunch", V::Launch, 1200, 0},
      {"SFX_ENTITY_FIRED_WEAPON", "OST_HARM", 'F', true, 'O', true, 0, 0, 0.8f, 1.0f, 30, 3000, "MslLaunch", V::Launch, 1200, 0},
      {"SFX_ENTITY_FIRED_WEAPON", "OST_BOMB", 'F', true, 'O', true, 0, 0, 0.5f, 0.8f, 20, 1000, "Release", V::Mechanism, 300, 120},
      {"SFX_WEAPON_EXPLODED", "OST_CLUSTERBOMB", 'F', true, 'O', true, 0, 0, 0.7f, 1.0f, 150, 12000, "BombExp", V::Explosion, 2000, 40},
      {"SFX_WEAPON_EXPLODED", "OST_GUNBULLET", 'F', true, 'O', true, 0, 0, 0.5f, 0.8f, 10, 800, "Hit", V::Explosion, 500, 200},
      {"SFX_WEAPON_EXPLODED", "OST_RADARMISSILE", 'F', true, 'O', true, 0, 0, 0.7f, 1.0f, 100, 9000, "MslExp", V::Explosion, 1500, 55},
      {"SFX_WEAPON_EXPLODED", "OST_HARM", 'F', true, 'O', true, 0, 0, 0.7f, 1.0f, 100, 9000, "MslExp", V::Explosion, 1500, 55},
      // The player hit: the wingman's shout.
      {"VOC_WINGMAN", "WINGMAN_EJECT_EJECT", 'S', true, 'O', false, 3, 0, 1.0f, 0.0f, 10, 100, "WngEject", V::Speech, 900, 260},
      // Objects' own sounds.
      {"SFX_OBJECT_SPECIFIC", "OBJ_HELICOPTER", 'E', true, 'C', true, 0, 0, 0.6f, 1.0f, 40, 3000, "Rotor", V::Engine, 1000, 20},
      {"SFX_OBJECT_SPECIFIC", "OBJ_VEHICLE", 'E', true, 'C', true, 0, 0, 0.5f, 0.8f, 20, 1000, "Vehicle", V::Engine, 1000, 35},
      {"SFX_OBJECT_SPECIFIC", "OBJ_CTRLDAIRCRAFT", 'E', true, 'C', true, 0, 0, 0.6f, 1.0f, 60, 6000, "EngDry", V::Engine, 1000, 80},
      {"SFX_OBJECT_SPECIFIC", "OST_ROCKET", 'F', true, 'C', true, 0, 0, 0.5f, 1.0f, 30, 3000, "MotorLoop", V::Afterburner, 1000, 90},
      {"SFX_OBJECT_SPECIFIC", "OST_HEATMISSILE", 'F', true, 'C', true, 0, 0, 0.5f, 1.0f, 30, 3000, "MotorLoop", V::Afterburner, 1000, 90},
      {"SFX_OBJECT_SPECIFIC", "OST_RADARMISSILE", 'F', true, 'C', true, 0, 0, 0.5f, 1.0f, 30, 3000, "MotorLoop", V::Afterburner, 1000, 90},
      {"SFX_OBJECT_SPECIFIC", "OST_HARM", 'F', true, 'C', true, 0, 0, 0.5f, 1.0f, 30, 3000, "MotorLoop", V::Afterburner, 1000, 90},
      {"SFX_OBJECT_SPECIFIC", "OST_BOMB", 'F', true, 'C', true, 0, 0, 0.3f, 0.6f, 20, 1500, "BombWhistle", V::Warning, 1000, 900},
      // Cockpit mechanics and the air.
      {"SFX_FLAPS", "FLAPS", 'F', true, 'O', false, 0, 0, 0.6f, 0.2f, 10, 100, "Flaps", V::Mechanism, 1500, 90},
      {"SFX_WHEELS", "WHEELS", 'F', true, 'O', false, 0, 0, 0.6f, 0.2f, 10, 100, "Gear", V::Mechanism, 2500, 70},
      {"SFX_LANDING_GEAR", "GEAR", 'F', true, 'O', false, 0, 0, 0.6f, 0.2f, 10, 100, "Gear", V::Mechanism, 2500, 70},
      {"SFX_SPEED_BREAKES", "BRAKES", 'F', true, 'O', false, 0, 0, 0.6f, 0.2f, 10, 100, "Brakes", V::Mechanism, 800, 100},
      {"SFX_SPEED_BREAKES_LOOP", "BRAKES", 'F', true, 'C', false, 0, 0, 0.4f, 0.2f, 10, 100, "Wind", V::Wind, 1000, 0},
      {"SFX_WIND", "WIND", 'F', true, 'C', false, 0, 0, 0.5f, 0.0f, 10, 100, "Wind", V::Wind, 1000, 0},
      {"SFX_TOUCHDOWN", "TOUCHDOWN", 'F', true, 'O', true, 0, 0, 0.7f, 1.0f, 20, 1000, "Touch", V::Explosion, 400, 90},
      {"SFX_SCREECH", "SCREECH", 'F', true, 'O', true, 0, 0, 0.7f, 1.0f, 20, 1000, "Screech", V::Warning, 700, 2200},
      {"SFX_BUTTON", "BUTTON", 'F', true, 'O', false, 0, 0, 0.6f, 0.6f, 10, 100, "Switch", V::Mechanism, 60, 1500},
      {"SFX_RADAR_LOCK", "LOCK", 'F', true, 'O', false, 0, 0, 0.6f, 0.0f, 10, 100, "Lock", V::Warning, 400, 1200},
      {"SFX_IR_SEEK", "SEEK", 'F', true, 'C', false, 1, 0, 0.5f, 0.0f, 10, 100, "IrSeek", V::Warning, 400, 600},
      {"SFX_IR_LOCK", "LOCK", 'F', true, 'C', false, 1, 0, 0.6f, 0.0f, 10, 100, "IrLock", V::Warning, 200, 1400},
      {"SFX_G_EFFECT", "BREATH", 'F', true, 'O', false, 0, 0, 0.6f, 0.0f, 10, 100, "Breath", V::Wind, 900, 0},
      // Warnings and voices.
      {"SFX_WARNING", "WRN_MISSILE_LAUNCH", 'F', true, 'O', false, 2, 0, 0.7f, 0.0f, 10, 100, "WrnLaunch", V::Warning, 800, 1000},
      {"SFX_WARNING", "WRN_MASTER_CAUTION", 'F', true, 'O', false, 2, 0, 0.7f, 0.0f, 10, 100, "WrnCaution", V::Warning, 600, 800},
      {"SFX_WARNING", "WRN_FUEL_LOW", 'F', true, 'O', false, 2, 0, 0.7f, 0.0f, 10, 100, "WrnFuel", V::Warning, 600, 700},
      {"SFX_WARNING", "WRN_AOA", 'F', true, 'O', false, 2, 0, 0.7f, 0.0f, 10, 100, "WrnAoa", V::Warning, 400, 1600},
      {"SND_WARNING", "WORLD_EDGE", 'S', false, 'O', false, 101, 0, 1.0f, 1.0f, 10, 100, "EndWorld", V::Speech, 1500, 180},
      {"VOC_BBETTY", "BTY_PULL_UP", 'S', true, 'O', false, 3, 0, 1.0f, 0.0f, 10, 100, "BtyPullUp", V::Speech, 900, 240},
      {"VOC_BBETTY", "BTY_ALT", 'S', true, 'O', false, 3, 0, 1.0f, 0.0f, 10, 100, "BtyAlt", V::Speech, 900, 240},
      {"VOC_BBETTY", "BTY_FUEL", 'S', true, 'O', false, 3, 0, 1.0f, 0.0f, 10, 100, "BtyFuel", V::Speech, 900, 240},
      {"VOC_BBETTY", "BTY_OVER_G", 'S', true, 'O', false, 3, 0, 1.0f, 0.0f, 10, 100, "BtyOverG", V::Speech, 900, 240},
      {"VOC_WARNING", "WRN_ENGINE_FIRE_ALERT", 'S', true, 'O', false, 3, 0, 1.0f, 0.0f, 10, 100, "VocFire", V::Speech, 1000, 220},
      {"VOC_NICE_HIT", "HIT", 'S', true, 'O', false, 3, 0, 1.0f, 0.0f, 10, 100, "NiceHit", V::Speech, 800, 200},
      {"VOC_BAD_MISS", "MISS", 'S', true, 'O', false, 3, 0, 1.0f, 0.0f, 10, 100, "BadMiss", V::Speech, 800, 200},
  };
  return lines;
}

std::string soundPropertyText(const std::vector<SoundLine>& lines) {
  std::string text =
      "; SoundProp.trx: one sound key per line.\r\n"
      "; category index name class preload playback 3d group variants inside outside min max file\r\n";
  char buffer[256];
  for (const SoundLine& l : lines) {
    // The columns are separated by spaces, so category, index and file must not contain any. A
    // line longer than the buffer would be cut and lose its line end. The floats are cast to
    // double explicitly, the type that printf formats receive.
    std::snprintf(buffer, sizeof buffer, "%s %s - %c %c %c %c %d %d %.2f %.2f %.0f %.0f %s\r\n", l.category, l.index,
                  l.volumeClass, l.preload ? 'Y' : 'N', l.playback, l.is3D ? 'Y' : 'N', l.group, l.variants,
                  static_cast<double>(l.inside), static_cast<double>(l.outside), static_cast<double>(l.minimum),
                  static_cast<double>(l.maximum), l.file);
    text += buffer;
  }
  return text;
}

// The text is only returned; writeSoundFiles does not store it, so a caller that wants the file
// writes it out itself.
std::string soundsIbxText() { return "[Primary]\r\nInit=1\r\n"; }

// Writes the table first and the WAVs after it. It stops at the first failure and leaves what has
// been written so far in place.
bool writeSoundFiles(const std::string& dataFolder, const std::string& wavFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // With an error code these calls do not throw, and a folder that already exists is no error. The
  // code is not examined here: if a folder could not be made, opening a file in it fails below.
  fs::create_directories(dataFolder, ec);
  fs::create_directories(wavFolder, ec);
  {
    // Binary mode keeps the \r\n of the text as it is; text mode on Windows would turn it into
    // \r\r\n.
    std::ofstream out(fs::path(dataFolder) / "SoundProp.trx", std::ios::binary);
    out << soundPropertyText(demoSoundLines());
    if (!out) return false;
  }
  unsigned seed = 1;
  std::set<std::string> written;
  for (const SoundLine& l : demoSoundLines()) {
    // Zero variants still means one file, under the plain name; one or more gives numbered names
    // starting at 01.
    const int count = std::max(1, l.variants);
    for (int i = 1; i <= count; ++i) {
      char name[128];
      if (l.variants > 0)
        std::snprintf(name, sizeof name, "%s%02d.wav", l.file, i);
      else
        std::snprintf(name, sizeof name, "%s.wav", l.file);
      const fs::path path = fs::path(wavFolder) / name;
      // Only names are compared, so a repeated name is skipped before synthesise runs and before
      // the seed advances.
      if (!written.insert(name).second) continue;  // files shared by several keys are written once
      // Each variant is 7 Hz above the one before: the three BombExp files get 40, 47 and 54 Hz,
      // and different noise through the seed.
      if (!shellwriters::writeWav(path.string(), synthesise(l.voice, l.milliseconds, l.pitch + 7.0 * (i - 1), seed++)))
        return false;
    }
  }
  return true;
}

}  // namespace soundwriters
