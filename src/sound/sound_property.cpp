/*
 * Turns the names and columns of the sound property file into numeric keys and records, keeps the
 * records in hash buckets and loads their samples. A line goes from load through addLine to
 * SoundProperty::parse, which builds the key from a category name and an index name through
 * makeSoundId, and the finished record goes to add. Lines that do not parse are dropped silently.
 * loadSoundSamples comes after that, as it walks the filled table and writes the sample handles
 * back into its records.
 */
#include "sound/sound_property.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "kernel/settings.h"
#include "kernel/text_table.h"
#include "sound/sound_unit.h"

namespace {

struct Named {
  std::string_view name;
  int value;
};

// An exact, case-sensitive match. An unknown name gives 0, so a caller cannot tell it from an
// entry whose value is 0, such as SYS_NAV or WINGMAN_NEGATIVE.
int lookUp(std::initializer_list<Named> table, std::string_view name) {
  for (const Named& n : table)
    if (n.name == name) return n.value;
  return 0;
}

// The values lie above 0 and below 4096: 0 stays free to mean no weapon, and a larger number would
// lose bits in the 12-bit index field of a key.
const std::initializer_list<Named> kWeaponKinds = {
    {"OST_BOMB", 500},         {"OST_CLUSTERBOMB", 510},      {"OST_CHAFF", 540},
    {"OST_FLARE", 550},        {"OST_ROCKET", 560},           {"OST_GUNBULLET", 565},
    {"OST_HEATMISSILE", 570},  {"OST_LIMITEDHEATMISSILE", 580}, {"OST_HARM", 590},
    {"OST_RADARMISSILE", 600}, {"OST_SEMIRADARMISSILE", 610}, {"OST_HEATSAM", 620},
    {"OST_RADARSAM", 630},     {"OST_MAVRICK", 635},          {"OST_TVMISSILE", 640},
    {"OST_LASERBOMB", 650},    {"OST_SHELL", 660}};

}  // namespace

// The position of a name is its category number, and makeSoundId switches on these numbers, so no
// entry may be inserted or removed in the middle. The empty string holds place 34 so that
// SFX_BUTTON stays 35.
const std::vector<std::string_view>& soundCategoryNames() {
  static const std::vector<std::string_view> names = {
      "SND_SILENCE", "SND_WARNING", "SND_AIRCRAFT_DAMAGED", "SND_AIRCRAFT_CRASHING", "SND_ENTITY_CRASHED",
      "SFX_TAKE_OFF", "SFX_LANDING", "SFX_START_ENGINE", "SFX_DRY_THRUST", "SFX_AFTERBURNER_THRUST",
      "SFX_WEAPON_EXPLODED", "SFX_WEAPON_HIT_TARGET", "SFX_EXPLOSION", "SFX_SPLASH", "SFX_OBJECT_SPECIFIC",
      "SFX_AIRCRAFT_FIRED_WEAPON", "SFX_AIRCRAFT_DAMAGED", "SFX_AIRCRAFT_EXPLODED", "SFX_AIRCRAFT_CRASHED",
      "SFX_G_EFFECT", "SFX_ENTITY_FIRED_WEAPON", "SFX_ENTITY_DAMAGED", "SFX_ENTITY_EXPLODED",
      "SFX_ENTITY_CRASHED", "SFX_WARNING", "SFX_FLAPS", "SFX_WHEELS", "SFX_SPEED_BREAKES",
      "SFX_SPEED_BREAKES_LOOP", "SFX_RADAR_LOCK", "SFX_LANDING_GEAR", "SFX_LANDING_HOOK", "SFX_DOOR_OPEN",
      "SFX_DOOR_CLOSE", "", "SFX_BUTTON", "SFX_WIND", "SFX_IR_SEEK", "SFX_IR_LOCK", "SFX_FIRE_EXTINGUISHER",
      "SFX_TOUCHDOWN", "SFX_SCREECH", "VOC_NARRATION", "VOC_WARNING", "VOC_BBETTY", "VOC_AIRCRAFT_DAMAGED",
      "VOC_AIRCRAFT_CRASHING", "VOC_SYSTEM_DAMAGED", "VOC_SYSTEM_DESTROYED", "VOC_NICE_HIT", "VOC_BAD_MISS",
      "VOC_TARGET_SAY_FRIENDLY_HIT", "VOC_WINGMAN_SAY_FRIENDLY_HIT", "VOC_TOWER_SAY_FRIENDLY_HIT",
      "VOC_BACKSEAT", "VOC_WINGMAN"};
  return names;
}

int soundCategoryFromName(std::string_view name) {
  // Without this test an empty name would match the empty placeholder and come back as category
  // 34.
  if (name.empty()) return 0;
  const auto& names = soundCategoryNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return 0;
}

int bettyIndexFromName(std::string_view name) {
  return lookUp({{"BTY_ALT", 1}, {"BTY_MISS", 2}, {"BTY_FUEL", 3}, {"BTY_FIRE", 4}, {"BTY_ENGINE", 5},
                 {"BTY_CAUTION", 6}, {"BTY_SPIN", 7}, {"BTY_BINGO", 8}, {"BTY_OVER_G", 9}, {"BTY_PULL_UP", 10}},
                name);
}

int damageIndexFromName(std::string_view name) {
  return lookUp({{"DAMAGED_ELECTRICITY", 1}, {"DAMAGED_MISSILE_HIT", 2}, {"DAMAGED_GUN_BULLETS", 3},
                 {"DAMAGED_INSIDE", 4}},
                name);
}

int wingmanIndexFromName(std::string_view name) {
  return lookUp({{"WINGMAN_NEGATIVE", 0}, {"WINGMAN_PROTECTME", 1}, {"WINGMAN_BUGOUT", 2},
                 {"WINGMAN_ENGAGEDESIGNATETARGET", 3}, {"WINGMAN_ENGAGEANYTARGETIMNOT", 4},
                 {"WINGMAN_TACTICALFORMATION", 5}, {"WINGMAN_CLOSEFORMATION", 6}, {"WINGMAN_EJECT_EJECT", 7}},
                name);
}

int backseatIndexFromName(std::string_view name) {
  return lookUp({{"BACKSEAT_HEAVY_BREATH", 1}, {"BACKSEAT_OH_YOU_KILLING_ME", 2}, {"BACKSEAT_WE_GOT_HIT", 3},
                 {"BACKSEAT_SWITCH_TO_MISSILE", 4}, {"BACKSEAT_BRAKE_MISSILE_AT_US", 5}, {"BACKSEAT_WERE_HIT", 6},
                 {"BACKSEAT_EJECT", 7}, {"BACKSEAT_I_HAVE_CONTROL", 8}, {"BACKSEAT_BURNER_CATCHING", 9},
                 {"BACKSEAT_GEAR_UP", 10}, {"BACKSEAT_VERY_LOW", 11}, {"BACKSEAT_WE_BURN", 12},
                 {"BACKSEAT_GEAR_DOWN", 13}},
                name);
}

int systemIndexFromName(std::string_view name) {
  return lookUp({{"SYS_NAV", 0}, {"SYS_CCIP", 1}, {"SYS_STRAF", 2}, {"SYS_AAGUN", 3}, {"SYS_MISL", 4},
                 {"SYS_LSRDS", 5}, {"SYS_EO", 6}},
                name);
}

int warningIndexFromName(std::string_view name) {
  return lookUp({{"WRN_MASTER", 1}, {"WRN_NEW_GUY", 2}, {"WRN_MISSILE_LAUNCH", 3}, {"WRN_FUEL_LOW", 4},
                 {"WRN_FUEL_LEAK", 5}, {"WRN_ENGINE_FIRE_ALERT", 6}, {"WRN_AFTERBURNER_MALFUNCTION", 7},
                 {"WRN_ENGINE_CUT_OUT_STARTABLE", 8}, {"WRN_ENGINE_CUT_OUT_PERMANENT", 9},
                 {"WRN_HYDRAULIC_PROBLEM", 10}, {"WRN_BK_STEER_SYS_ON", 11}, {"WRN_AIR_BREAK_OPEN", 12},
                 {"WRN_WHEELS_LOCKED", 13}, {"WRN_RADAR_JAMMER_ON", 14}, {"WRN_LANDING_HOOK_OUT", 15},
                 {"WRN_FLAPS_OUT", 16}, {"WRN_AOA", 17}, {"WRN_MASTER_CAUTION", 18}},
                name);
}

int weaponKindFromName(std::string_view name) { return lookUp(kWeaponKinds, name); }

// The aircraft with an OST_ name share index 28 and differ only in the variant: OST_F16 gives
// category 14, index 28, variant 100, which packs to 0x0E01C064. Names not listed here are tried
// as weapon kinds, with variant 0.
SoundId objectSoundIdFromName(std::string_view name) {
  struct Object {
    std::string_view name;
    std::uint32_t index, variant;
  };
  static const Object objects[] = {
      {"OBJ_RADID", 1, 0},        {"OBJ_HELICOPTER", 2, 0},     {"OBJ_AIRCRAFT", 3, 0},
      {"OBJ_ARMEDVEHICLE", 5, 0}, {"OBJ_VEHICLE", 6, 0},        {"OBJ_BOAT", 15, 0},
      {"OBJ_ARMED_BOAT", 16, 0},  {"OBJ_EXPLOSION", 19, 0},     {"OBJ_CTRLDAIRCRAFT", 28, 0},
      {"OST_F16", 28, 100},       {"OST_F15", 28, 110},         {"OST_F4", 28, 120},
      {"OST_KESTREL", 28, 130},   {"OST_LYNX", 28, 140},        {"OST_MIG21", 28, 150},
      {"OST_MIG23", 28, 160},     {"OST_MIG25", 28, 170},       {"OST_MIG29", 28, 180},
      {"OST_MIRAGE", 28, 190},    {"OST_PHANX", 28, 200},       {"OST_TANK", 250, 0},
      {"OST_SA2", 290, 0},        {"OST_SA3", 300, 0},          {"OST_SA5", 310, 0},
      {"OST_SA6", 320, 0},        {"OST_SA10", 330, 0},         {"OST_HOCK", 340, 0}};
  for (const Object& o : objects)
    if (o.name == name) return SoundId(14, o.index, o.variant);
  // The weapon kinds that have an object-specific sound.
  if (name != "OST_CHAFF" && name != "OST_FLARE" && name != "OST_GUNBULLET")
    if (const int kind = weaponKindFromName(name)) return SoundId(14, static_cast<std::uint32_t>(kind), 0);
  return SoundId();
}

// Each case reads the index name through the vocabulary of its category; categories without one
// ignore the name and use index 0. Category 10 with OST_BOMB gives index 500, which is 0x1F4, and
// so the key 0x0A1F4000. An unknown index name is not refused but gives index 0.
SoundId makeSoundId(int category, std::string_view indexName) {
  // SoundId keeps only 8 bits of the category, so 266 would otherwise pass as category 10.
  if (category < 0 || category > 255) return SoundId();
  const auto c = static_cast<std::uint32_t>(category);
  int index = 0;
  switch (category) {
    case 14: return objectSoundIdFromName(indexName);
    case 10: case 15: case 20: index = weaponKindFromName(indexName); break;
    case 16: index = damageIndexFromName(indexName); break;
    case 24: case 43: index = warningIndexFromName(indexName); break;
    case 44: index = bettyIndexFromName(indexName); break;
    case 47: case 48: index = systemIndexFromName(indexName); break;
    case 54: index = backseatIndexFromName(indexName); break;
    case 55: index = wingmanIndexFromName(indexName); break;
    default: break;
  }
  return SoundId(c, static_cast<std::uint32_t>(index), 0);
}

namespace {

char letter(std::string_view word) {
  // toupper is undefined for the negative values a plain char can hold, hence the cast. An empty
  // word gives a zero character, which matches no case label.
  return word.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(word.front())));
}

bool wholeNumber(std::string_view word, int& out) {
  const std::string text(word);
  return parseIntToken(text.c_str(), &out) != nullptr;
}

// Numbers beyond a float read as 0; text without a number is refused.
bool finiteNumber(std::string_view word, float& out) {
  const std::string text(word);
  return parseFloatToken(text.c_str(), &out) != nullptr && std::isfinite(out);
}

}  // namespace

// Works on words by position: 0 and 1 name the key, 3 to 6 are judged by their first letter in
// either case, 7 to 12 are numbers. Word 2 must be present but is not read. An unknown letter
// falls back to a default, whereas a bad number drops the whole line.
std::optional<SoundProperty> SoundProperty::parse(std::string_view line) {
  std::string_view rest;
  const std::vector<std::string_view> w = splitTextTableWords(line, 13, &rest);
  // Every column must be there: thirteen words and the file name after them.
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  if (w.size() < 13 || rest.empty() || rest.size() >= kNameField) return std::nullopt;
  SoundProperty p;
  p.key = makeSoundId(soundCategoryFromName(w[0]), w[1]);
  switch (letter(w[3])) {
    case 'E': p.volumeClass = 1; break;
    case 'F': p.volumeClass = 2; break;
    case 'S': case 'V': p.volumeClass = 3; break;
    default: p.volumeClass = 0; break;
  }
  p.preload = letter(w[4]) == 'Y' ? 1 : 0;
  switch (letter(w[5])) {
    case 'C': p.playbackMode = 0; break;
    case 'T': p.playbackMode = 2; break;
    default: p.playbackMode = 1; break;
  }
  p.is3D = letter(w[6]) == 'Y' ? 1 : 0;
  int group = 0, variants = 0;
  if (!wholeNumber(w[7], group) || !wholeNumber(w[8], variants)) return std::nullopt;
  p.group = group;
  // The limit is the size of the handles array, which loadSoundSamples indexes by this count: 7
  // becomes 5, and -1 becomes 0, meaning a single file without a number suffix.
  p.variantCount = std::clamp(variants, 0, kMaxVariants);
  float inside = 0, outside = 0, minimum = 0, maximum = 0;
  if (!finiteNumber(w[9], inside) || !finiteNumber(w[10], outside) || !finiteNumber(w[11], minimum) ||
      !finiteNumber(w[12], maximum))
    return std::nullopt;
  // A negative distance rejects the line, while a volume outside 0 to 1 is pulled to the nearer
  // end, so 1.5 becomes 1.0.
  if (minimum < 0.0f || maximum < 0.0f) return std::nullopt;
  p.insideVolume = std::clamp(inside, 0.0f, 1.0f);
  p.outsideVolume = std::clamp(outside, 0.0f, 1.0f);
  p.minimumDistance = minimum;
  p.maximumDistance = maximum;
  p.fileName = std::string(rest);
  return p;
}

// Only the key's own bucket has to be searched for a duplicate: 0x0A1F4000 shifted right by 4,
// modulo 17, is bucket 14 each time. Appending can move the bucket's records in memory, so
// pointers from findMutable into it do not outlive the call.
bool SoundPropertyTable::add(const SoundProperty& property) {
  auto& bucket = _buckets[bucketOf(property.key)];
  for (const SoundProperty& p : bucket)
    if (p.key == property.key) return false;
  bucket.push_back(property);
  return true;
}

void SoundPropertyTable::addLine(std::string_view line, bool cut) {
  if (cut || isTextTableComment(line)) return;  // a cut line has lost columns or its name's end
  if (auto property = SoundProperty::parse(line)) add(*property);
}

// Records are added to those already held and an existing key keeps its old record, so rereading a
// changed file needs clear() first.
bool SoundPropertyTable::load(const std::string& path) {
  return readTextTableLines(path, kMaxLineLength, kMaxLines, [this](const TextTableLine& line) {
    addLine(line.text, line.cut);
    return true;
  });
}

std::optional<SoundProperty> SoundPropertyTable::find(SoundId key) const {
  for (const SoundProperty& p : _buckets[bucketOf(key)])
    if (p.key == key) return p;
  return std::nullopt;
}

// The pointer leads into the bucket's vector and goes stale when add() extends that bucket or
// clear() empties it. The record's key must not be changed through it, or the record would sit in
// the wrong bucket.
SoundProperty* SoundPropertyTable::findMutable(SoundId key) {
  for (SoundProperty& p : _buckets[bucketOf(key)])
    if (p.key == key) return &p;
  return nullptr;
}

std::size_t SoundPropertyTable::size() const {
  std::size_t n = 0;
  for (const auto& bucket : _buckets) n += bucket.size();
  return n;
}

void SoundPropertyTable::clear() {
  for (auto& bucket : _buckets) bucket.clear();
}

void loadSoundSamples(SoundPropertyTable& table, SoundUnit& unit, const std::string& soundFilesPath,
                      std::map<std::int32_t, int>& groupChannels) {
  table.forEach([&](SoundProperty& p) {
    if (p.preload == 1) {
      if (p.variantCount == 0) {
        p.handles[0] = unit.loadSample(soundFilesPath + p.fileName + ".wav", p.is3D, 1);
      } else {
        // File numbers start at 1 and handles at 0: a record named horn with three variants loads
        // horn01.wav, horn02.wav and horn03.wav into handles 0 to 2.
        for (int i = 1; i <= p.variantCount; ++i) {
          char suffix[16];
          std::snprintf(suffix, sizeof suffix, "%02d", i);
          p.handles[static_cast<std::size_t>(i - 1)] =
              unit.loadSample(soundFilesPath + p.fileName + suffix + ".wav", p.is3D, 1);
        }
      }
    }
    // Done for records without preload too. A failed reservation is stored as -1, so later records
    // of the group find an entry and do not try again.
    if (p.group != 0 && groupChannels.find(p.group) == groupChannels.end()) {
      int index = 0;
      groupChannels[p.group] = unit.openStreamChannel(index, 0) ? index : -1;
    }
  });
}
