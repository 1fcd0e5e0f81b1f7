/*
 * Keeps the player's choices and preferences in one shared object, converts the preferences and
 * key table to and from a fixed binary layout, and derives values from them. load builds its
 * result in layers: the machine's view settings, then default keys, then whatever the file validly
 * holds. After that it hands the option words to the simulation and recomputes the score factor.
 * prefsBytes writes the same words in the order load reads them, so the two must change together.
 * The mission helpers work from the current mission id and a history the caller supplies.
 */
#include "menu/game_settings.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "kernel/settings.h"
#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/random.h"
#include "terrain/terrain_engine.h"

namespace {

// Five characters with no terminating zero, so each use passes the length 5 explicitly.
constexpr char kMagic[5] = {'P', 'R', 'E', 'F', 'S'};
constexpr std::size_t kKeyEntryBytes = 36;
// The key table follows the 5 magic bytes and 28 four-byte words: 5 + 28 * 4 = 117. A word added
// to the file moves this offset and the file size with it.
constexpr std::size_t kKeyTableOffset = 117;
static_assert(kKeyTableOffset + kKeyTableSize * kKeyEntryBytes == CGameSettings::kPrefsFileSize);

// Low byte first whatever the host's byte order: 0x0102 goes out as 02 01 00 00.
void putWord(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void putFloat(std::string& out, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  putWord(out, bits);
}

// Reads the words of the file in order; past the file's end every read fails and the
// field keeps what it held.
class PrefsCursor {
 public:
  explicit PrefsCursor(const std::vector<std::uint8_t>& bytes) : _bytes(bytes) {}
  bool word(std::uint32_t* out) {
    if (_pos + 4 > _bytes.size()) return false;
    *out = static_cast<std::uint32_t>(_bytes[_pos]) | static_cast<std::uint32_t>(_bytes[_pos + 1]) << 8 |
           static_cast<std::uint32_t>(_bytes[_pos + 2]) << 16 | static_cast<std::uint32_t>(_bytes[_pos + 3]) << 24;
    // The position moves only on a successful read, so once fewer than four bytes are left all
    // later reads fail too.
    _pos += 4;
    return true;
  }
  // A flag word: 0 or 1 (up to max for choices), anything else keeps the field.
  void flag(std::uint32_t* field, std::uint32_t max = 1) {
    // A rejected value has still been consumed, which keeps the following fields aligned with
    // their words.
    std::uint32_t v = 0;
    if (word(&v) && v <= max) *field = v;
  }
  // A fraction 0..1, finite.
  void fraction(float* field) {
    std::uint32_t bits = 0;
    if (!word(&bits)) return;
    float v = 0;
    std::memcpy(&v, &bits, 4);
    if (std::isfinite(v) && v >= 0.0f && v <= 1.0f) *field = v;
  }
  std::size_t position() const { return _pos; }

 private:
  // A reference, not a copy: the byte vector must outlive the cursor.
  const std::vector<std::uint8_t>& _bytes;
  std::size_t _pos = 0;
};

// Brings negative values back from the file's unsigned words: 0xFFFFFFFF becomes -1, the value for
// no joystick button.
std::int32_t signedWord(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// A key-table entry as the file holds it; false when a word is out of range (the entry then
// keeps its default).
bool decodeKeyEntry(const std::uint8_t* p, KeyAssignment* out) {
  std::uint32_t w[9];
  for (int i = 0; i < 9; ++i)
    w[i] = static_cast<std::uint32_t>(p[4 * i]) | static_cast<std::uint32_t>(p[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(p[4 * i + 2]) << 16 | static_cast<std::uint32_t>(p[4 * i + 3]) << 24;
  // Game event codes are below 256, the key word holds a scan code and a modifier mask, the
  // button a number or -1, the listed flag 0 or 1.
  if (w[0] > 255 || w[3] > 255 || (w[6] >> 24) != 0 || w[8] > 1) return false;
  const std::int32_t button = signedWord(w[7]);
  if (button < -1 || button > 0xFFFF) return false;
  const std::uint8_t modifier = static_cast<std::uint8_t>((w[6] >> 16) & 0xFF);
  // The modifier's two halves must be equal: 0x11 passes, 0x01 is refused. All checks come before
  // the first write to out, so a refused entry leaves the default whole rather than half replaced.
  if ((modifier & 0x0F) != ((modifier >> 4) & 0x0F)) return false;
  out->pressCode = signedWord(w[0]);
  out->pressData[0] = signedWord(w[1]);
  out->pressData[1] = signedWord(w[2]);
  out->releaseCode = signedWord(w[3]);
  out->releaseData[0] = signedWord(w[4]);
  out->releaseData[1] = signedWord(w[5]);
  out->scanCode = static_cast<std::uint16_t>(w[6] & 0xFFFF);
  out->modifier = modifier;
  out->unused = 0;
  out->joystickButton = button;
  out->keyPageFlag = signedWord(w[8]);
  return true;
}

// The inverse of decodeKeyEntry, nine words in the same order. Scan code and modifier share the
// seventh word: scan code 0x1E with modifier 0x11 gives 0x0011001E. The unused member is not
// stored; decoding sets it to 0.
void encodeKeyEntry(std::string& out, const KeyAssignment& k) {
  putWord(out, static_cast<std::uint32_t>(k.pressCode));
  putWord(out, static_cast<std::uint32_t>(k.pressData[0]));
  putWord(out, static_cast<std::uint32_t>(k.pressData[1]));
  putWord(out, static_cast<std::uint32_t>(k.releaseCode));
  putWord(out, static_cast<std::uint32_t>(k.releaseData[0]));
  putWord(out, static_cast<std::uint32_t>(k.releaseData[1]));
  putWord(out, static_cast<std::uint32_t>(k.scanCode) | static_cast<std::uint32_t>(k.modifier) << 16);
  putWord(out, static_cast<std::uint32_t>(k.joystickButton));
  putWord(out, static_cast<std::uint32_t>(k.keyPageFlag));
}

// The casts to unsigned char matter because tolower is undefined for negative values other than
// EOF, which plain char can yield for accented letters.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// Built on the first call and shared by all callers from then on.
CGameSettings& gameSettings() {
  static CGameSettings settings;
  return settings;
}

CGameSettings::CGameSettings() {
  keyTable = defaultKeyTable();
  resetChoices();
  resetMapView();
  updateScoreFactor(false);
}

std::string CGameSettings::text(const std::array<char, kNameSize>& field) {
  return std::string(field.data(), strnlen(field.data(), field.size()));
}

// Clearing the field first supplies the terminator and removes the tail of a longer old text. The
// value must therefore not be a view into the same field, since it would be blanked before the
// copy.
void CGameSettings::setText(std::array<char, kNameSize>& field, std::string_view value) {
  field.fill(0);
  const std::size_t n = std::min(value.size(), field.size() - 1);
  std::memcpy(field.data(), value.data(), n);
}

// The order matches gameplayDefaults, so both can be walked with one index. It is not the file's
// order, where simOption20 comes straight after simOption9.
std::array<std::uint32_t*, CGameSettings::kGameplayWords> CGameSettings::gameplayWords() {
  return {&simOption10, &simOption11, &simOption12, &simOption13, &simOption14, &simOption15, &simOption16,
          &simOption9,  &simOption7,  &simOption8,  &simOption6,  &simOption17, &simOption20};
}

void CGameSettings::resetChoices() {
  missionId = 0;
  pilotId = 0;
  aircraftType = 16;
  side = 2;
  // Zeroing the first character is enough to empty a name, because text stops at the first zero.
  rankName[0] = 0;
  pilotName[0] = 0;
  callsign[0] = 0;
  prefsPage = 1;
}

void CGameSettings::resetMapView() {
  briefingOn = 1;
  // The member's initialiser leaves these flags 0; the constructor's call to this method is what
  // turns all layers on.
  mapLayerFlags.fill(1);
  selectedFlight = 0;
  mapZoom = 1.0f;
  mapOffsetX = 0.0f;
  mapOffsetY = 0.0f;
}

void CGameSettings::load(const std::string& path, const ViewParams* machineView, int machineHardware3D) {
  // 1. The machine's own view settings stand for the graphics values and their defaults.
  // A record the engine did not fill (terrain detail 0) says nothing about the machine.
  if (machineView && (*machineView)[ViewParams::kTerrainDetail] > 0) {
    // Maps a level counted from 1 to a fraction, clamped to 0..max. With step 0.25, level 4 gives
    // 0.75; with step 0.5, level 2 gives 0.5; level 0 would give -0.25 and becomes 0.
    const auto fraction = [](std::int32_t word, float step, float max) {
      const float v = static_cast<float>(word - 1) * step;
      return v < 0.0f ? 0.0f : (v > max ? max : v);
    };
    // Each machine value goes to both the live field and its default copy. The file read below
    // replaces live fields only, so the defaults keep describing the machine.
    viewWord1 = graphicsDefaults.viewWord1 = static_cast<std::uint32_t>((*machineView)[ViewParams::kHardware3D] != 0);
    viewWord13 = graphicsDefaults.viewWord13 =
        static_cast<std::uint32_t>((*machineView)[ViewParams::kDaylightEffect] != 0);
    terrainDetail = graphicsDefaults.terrainDetail = fraction((*machineView)[ViewParams::kTerrainDetail], 0.25f, 1.0f);
    detailLevel1 = graphicsDefaults.detailLevel1 = fraction((*machineView)[ViewParams::kObjectDetail1], 0.5f, 1.0f);
    detailLevel2 = graphicsDefaults.detailLevel2 = fraction((*machineView)[ViewParams::kObjectDetail2], 0.5f, 1.0f);
  }
  // A negative argument means the caller has no answer, and both values stay.
  if (machineHardware3D >= 0) hardware3D = graphicsDefaults.hardware3D = machineHardware3D != 0 ? 1 : 0;
  // 2. The default keys, which a file replaces entry by entry.
  keyTable = defaultKeyTable();
  // 3. - 5. The file; nothing past its end and no word out of its range is taken.
  std::error_code ec;
  // The error_code form reports a missing file through ec instead of throwing. The size limit,
  // twice the regular length, keeps a large foreign file from being read into memory.
  const auto size = std::filesystem::file_size(path, ec);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (!ec && size > 0 && size <= kPrefsFileSize * 2) bytes = kov::platform::readFileBytes(path);
  if (bytes && bytes->size() >= 5 &&
      equalsNoCase(std::string_view(reinterpret_cast<const char*>(bytes->data()), 5), std::string_view(kMagic, 5))) {
    // The magic is cut off here, so offsets into body are 5 less than offsets into the file.
    std::vector<std::uint8_t> body(bytes->begin() + 5, bytes->end());
    PrefsCursor in(body);
    in.flag(&soundMuted);
    in.fraction(&engineVolume);
    in.fraction(&effectsVolume);
    in.fraction(&speechVolume);
    in.fraction(&musicVolume);
    in.flag(&graphicsToggle1);
    in.flag(&viewWord1);
    in.flag(&viewWord13);
    in.flag(&hardware3D);
    in.fraction(&terrainDetail);
    in.fraction(&detailLevel1);
    in.fraction(&detailLevel2);
    in.flag(&stickAxesOn);
    in.flag(&throttleAxisOn);
    in.flag(&rudderAxisOn);
    in.flag(&simOption10);
    in.flag(&simOption11);
    in.flag(&simOption12);
    in.flag(&simOption13);
    in.flag(&simOption14);
    in.flag(&simOption15);
    in.flag(&simOption16);
    in.flag(&simOption9);
    // The one option word with three values, 0 to 2; updateScoreFactor treats 1 as neutral.
    in.flag(&simOption20, 2);
    in.flag(&simOption7);
    in.flag(&simOption8);
    in.flag(&simOption6);
    in.flag(&simOption17);
    // 117 - 5 = 112, computed rather than taken from the cursor.
    const std::size_t keys = kKeyTableOffset - 5;
    for (std::size_t i = 0; i < kKeyTableSize; ++i) {
      const std::size_t at = keys + i * kKeyEntryBytes;
      // Stops at the first incomplete entry. A 200-byte file leaves 195 bytes of body, so entries
      // at 112 and 148 are read, the one at 184 would need 220, and the rest keep their defaults.
      if (at + kKeyEntryBytes > body.size()) break;
      decodeKeyEntry(body.data() + at, &keyTable[i]);
    }
  }
  // 6. - 7.
  applyPreferences();
  // The factor is not stored in the file, so it has to be derived again from the loaded options.
  // This and the step before it also run when no file was accepted.
  updateScoreFactor(false);
}

void CGameSettings::readFrontEndSettings(const std::string& kovIbx) {
  unlockName = kov::platform::profileString("FrontEnd", "UnlockName", unlockName, kovIbx);
  unlockCallsign = kov::platform::profileString("FrontEnd", "UnlockCallsign", unlockCallsign, kovIbx);
}

// The result is binary and contains zero bytes, so it must be handled by its size, not as a C
// string.
std::string CGameSettings::prefsBytes() const {
  std::string out(kMagic, 5);
  putWord(out, soundMuted);
  putFloat(out, engineVolume);
  putFloat(out, effectsVolume);
  putFloat(out, speechVolume);
  putFloat(out, musicVolume);
  putWord(out, graphicsToggle1);
  putWord(out, viewWord1);
  putWord(out, viewWord13);
  putWord(out, hardware3D);
  putFloat(out, terrainDetail);
  putFloat(out, detailLevel1);
  putFloat(out, detailLevel2);
  putWord(out, stickAxesOn);
  putWord(out, throttleAxisOn);
  putWord(out, rudderAxisOn);
  // The file's order, with simOption20 in ninth place; it must match the sequence of reads in
  // load.
  for (std::uint32_t w : {simOption10, simOption11, simOption12, simOption13, simOption14, simOption15, simOption16,
                          simOption9, simOption20, simOption7, simOption8, simOption6, simOption17})
    putWord(out, w);
  for (const KeyAssignment& k : keyTable) encodeKeyEntry(out, k);
  return out;
}

bool CGameSettings::save(const std::string& path) const { return kov::platform::writeFileBytes(path, prefsBytes()); }

void CGameSettings::applyPreferences() const {
  SimPreferences& p = SimPreferences::instance();
  const auto set = [&](int word, std::uint32_t value) { p.setWord(word, static_cast<std::int32_t>(value)); };
  set(18, graphicsToggle1);
  set(10, simOption10);
  set(11, simOption11);
  set(12, simOption12);
  set(13, simOption13);
  set(14, simOption14);
  set(15, simOption15);
  set(16, simOption16);
  set(7, simOption7);
  set(8, simOption8);
  set(9, simOption9);
  set(6, simOption6);
  set(17, simOption17);
  set(20, simOption20);
}

// Starts at 1, adds or subtracts 0.2 for simOption20, then subtracts a penalty for each listed
// option that is on. simOption20 at 2 with simOption12 on gives 1.0 + 0.2 - 0.1 = 1.1, so the
// factor can exceed 1. simOption11 and simOption15 do not affect it.
void CGameSettings::updateScoreFactor(bool forceFull) {
  if (forceFull) {
    scoreFactor = 1.0f;
    return;
  }
  double factor = 1.0;
  if (simOption20 == 2) factor += 0.2;
  if (simOption20 == 0) factor -= 0.2;
  const std::pair<std::uint32_t, double> penalties[] = {
      {simOption10, 0.05}, {simOption12, 0.1}, {simOption13, 0.05}, {simOption14, 0.05}, {simOption16, 0.1},
      {simOption9, 0.05},  {simOption7, 1.0},  {simOption8, 0.5},   {simOption6, 0.5},   {simOption17, 0.25}};
  for (const auto& [word, penalty] : penalties)
    if (word != 0) factor -= penalty;
  // Penalties can add up to more than the start value: simOption8, simOption6 and simOption17
  // together take 1.25, and the result is held at 0.
  scoreFactor = factor < 0.0 ? 0.0f : static_cast<float>(factor);
}

bool CGameSettings::isUnlockPilot() const {
  return equalsNoCase(text(pilotName), unlockName) && equalsNoCase(text(callsign), unlockCallsign);
}

// Until 407 has been flown, the choice is the mission after the highest one flown, or 401 when
// none has been. With 401 and 402 flown, the downward loop stops at 403. After that it draws at
// random among missions not yet passed, leaving out the current one.
int CGameSettings::pickScrambleMission(const MissionHistoryView& history) const {
  if (!history.flown(407)) {
    for (int n = 407; n >= 402; --n)
      if (history.flown(n - 1)) return n;
    return 401;
  }
  std::vector<int> candidates;
  for (int id = 401; id <= 407; ++id)
    if (id != missionId && !history.passed(id)) candidates.push_back(id);
  if (!candidates.empty()) return candidates[static_cast<std::size_t>(kov::platform::randomNext()) % candidates.size()];
  // Reached when no mission but possibly the current one is still unpassed; the draw then ignores
  // results and just avoids an immediate repeat.
  std::vector<int> others;
  for (int id = 401; id <= 407; ++id)
    if (id != missionId) others.push_back(id);
  // With the current mission outside 401..407 there are seven; the draw still takes one of
  // the first six as the rule reads.
  return others[static_cast<std::size_t>(kov::platform::randomNext() % 6)];
}

// Works by exclusion: the listed ids open a series and give false, and any other number gives
// true, even one that belongs to no series. 111 gives false, 112 true. A new series needs its
// first id added here.
bool CGameSettings::hasPredecessor(int id) {
  for (int first : {111, 121, 131, 211, 221, 231, 311, 321, 331, 401, 511})
    if (id == first) return false;
  return true;
}
