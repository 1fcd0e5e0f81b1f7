/*
 * Loads the weapon records and debug values from an ini-style text file and answers lookups by
 * type and sub-id. The first use of instance() runs load(), which finds the path and hands it to
 * loadFile(); that empties the table and reads section after section through a SectionReader.
 * Lookups go through find(), and paramsOrNeutral() adds the fallback record and the notice. Each
 * load destroys the old records, so references handed out earlier end there.
 */
#include "motion/weapon_motion_table.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kernel/settings.h"
#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/paths.h"

namespace {

// Both the longest value text read and the size of the conversion buffer, which adds one byte for
// the terminator.
constexpr std::size_t kTextLimit = 255;
constexpr std::int64_t kSubIdFactor = 1000;

// The cast is needed because std::isdigit is undefined for negative values, which a plain char can
// hold.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The length of the longest leading decimal number of text (blanks, sign, digits, a
// fraction, an exponent); 0 when there is none.
std::size_t decimalPrefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  // A sign or a point alone is no number; ".5" and "5." both are, since digits count on either
  // side of the point.
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is looked at through j and taken only when a digit follows: "2e" has length 1,
    // "1.5e+3x" has length 6.
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Reads the keys of one section. It holds the file path by reference, so the string passed in must
// outlive the reader.
class SectionReader {
 public:
  SectionReader(std::string section, const std::string& file) : _section(std::move(section)), _file(file) {}

  int integer(const char* key, int fallback) const { return kov::platform::profileInt(_section, key, fallback, _file); }
  float number(const char* key) const {
    return weaponsTextToFloat(kov::platform::profileString(_section, key, "0.0", _file, kTextLimit));
  }

 private:
  std::string _section;
  const std::string& _file;
};

std::string sectionName(int n) {
  char name[24];
  std::snprintf(name, sizeof name, "WEAPON%03d", n);
  return name;
}

// The 24 keys in the order the file lists them.
void readRecord(const SectionReader& in, WeaponMotionParams& r) {
  // These fallbacks equal the member defaults of WeaponMotionParams, so a key left out of the file
  // gives the same value as the neutral record.
  r._chaseType = in.integer("_chaseType", 1);
  r._endType = in.integer("_endType", 1);
  r._maxNumInAir = in.integer("_maxNumInAir", 1);
  r._highAngleTurn = in.integer("_highAngleTurn", 0);
  r._absAcceleration = in.number("_absAcceleration");
  r._absAccelerationBeta = in.number("_absAccelerationBeta");
  r._absDeceleration = in.number("_absDeceleration");
  r._timeAcceleration = in.number("_timeAcceleration");
  r._timeConstVel = in.number("_timeConstVel");
  r._timeConstOrientation = in.number("_timeConstOrientation");
  r._timeDecceleration = in.number("_timeDecceleration");
  r._rollRate = in.number("_rollRate");
  r._spiralAccel = in.number("_spiralAccel");
  r._spiralAccelBeta = in.number("_spiralAccelBeta");
  r._limitVel = in.number("_limitVel");
  r._limitDist = in.number("_limitDist");
  r._velocityJump = in.number("_velocityJump");
  r._reactionTime = in.number("_reactionTime");
  r._fireEndVecX = in.number("_fireEndVecX");
  r._fireEndVecY = in.number("_fireEndVecY");
  r._fireEndVecZ = in.number("_fireEndVecZ");
  r._fireReleaseInterval = in.number("_fireReleaseInterval");
  r._absReleaseAcceleration = in.number("_absReleaseAcceleration");
  r._timeRelease = in.number("_timeRelease");
}

}  // namespace

float weaponsTextToFloat(std::string_view text) {
  if (text.size() > kTextLimit) text = text.substr(0, kTextLimit);
  const std::size_t length = decimalPrefix(text);
  if (length == 0) return 0.0f;
  char buffer[kTextLimit + 1];
  // The view need not end in a zero byte, so the number is copied and terminated before strtod
  // sees it. Copying just the decimal prefix also keeps strtod from reading forms such as "inf" or
  // "0x10".
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  const double value = std::strtod(buffer, nullptr);
  // Tested before the cast, because converting a double outside the float range is undefined;
  // "1e39" therefore gives 0.
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return 0.0f;
  return static_cast<float>(value);
}

WeaponMotionTable& WeaponMotionTable::instance() {
  static WeaponMotionTable table = [] {
    WeaponMotionTable t;
    t.load();
    return t;
  }();
  return table;
}

std::string WeaponMotionTable::weaponsFilePath(std::string_view folder) {
  std::string path(folder);
  if (path.empty() || path.back() != '\\') path += '\\';
  path += "Weapons.ibx";
  return path;
}

void WeaponMotionTable::load() {
  const std::string folder = getProfileStdString("Weapons", "weaponsPath", "WeaponsMotion");
  const std::string native = kov::platform::resolvePath(weaponsFilePath(folder));
  std::error_code error;
  // The error-code overload does not throw on a failed file query. A missing file is only
  // reported; loadFile() still runs and leaves the table without old records.
  if (!std::filesystem::is_regular_file(native, error))
    kov::platform::reportFileProblem(native, "no weapon motion file: weapons fly with neutral values");
  loadFile(native);
}

void WeaponMotionTable::clear() {
  _records.clear();
  _debug.fill(0.0f);
  // Forgetting the reported keys lets a type that is still missing be reported again after a
  // reload.
  _reported.clear();
}

void WeaponMotionTable::loadFile(const std::string& nativePath) {
  ++_loads;
  clear();
  for (int n = 0;; ++n) {
    const SectionReader section(sectionName(n), nativePath);
    const int type = section.integer("type", 0);
    // The first section without a non-zero type ends the list, so section numbers must have no
    // gap: with 000, 001 and 003 present, 003 is not read.
    if (type == 0) break;
    if (_records.count(type) != 0) continue;  // the first section of a type wins
    auto record = std::make_unique<WeaponMotionParams>();
    readRecord(section, *record);
    _records.emplace(type, std::move(record));
  }
  const SectionReader debug("DEBUGDATA", nativePath);
  for (int i = 0; i < kDebugParams; ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "_debugParam%03d", i);
    _debug[static_cast<std::size_t>(i)] = debug.number(key);
  }
}

const WeaponMotionParams* WeaponMotionTable::find(int id, int subId) const {
  // In this mode the requested id is ignored, and without the debug record the answer is null, not
  // the normal lookup.
  if (_debug[2] == 1.0f) {
    auto it = _records.find(kDebugRecordKey);
    return it != _records.end() ? it->second.get() : nullptr;
  }
  // Computed in 64 bits so that a large sub-id cannot overflow; a key outside the 32-bit range
  // skips to the default record. Type 12 with sub-id 3 looks for 3012 first, then for 12.
  const std::int64_t variant = static_cast<std::int64_t>(id) + kSubIdFactor * subId;
  if (variant >= INT32_MIN && variant <= INT32_MAX) {
    auto it = _records.find(static_cast<std::int32_t>(variant));
    if (it != _records.end()) return it->second.get();
  }
  auto it = _records.find(id);
  return it != _records.end() ? it->second.get() : nullptr;
}

const WeaponMotionParams& WeaponMotionTable::paramsOrNeutral(int id, int subId) {
  if (const WeaponMotionParams* record = find(id, subId)) return *record;
  const std::int64_t key = static_cast<std::int64_t>(id) + kSubIdFactor * subId;
  // insert() reports true only for a key not yet in the set, which limits the notice to the first
  // miss.
  if (_reported.insert(key).second) {
    char text[96];
    std::snprintf(text, sizeof text, "weapon type %d (sub-id %d) has no record in Weapons.ibx", id, subId);
    kov::platform::userNotice(text);
  }
  return _neutral;
}

float WeaponMotionTable::debugParam(int i) const {
  return i >= 0 && i < kDebugParams ? _debug[static_cast<std::size_t>(i)] : 0.0f;
}
