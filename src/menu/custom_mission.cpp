/*
 * Keeps one mission as two text fields and small choice indices, and converts it to a 1452-byte
 * file image, to the fields behind the creator's boxes and to the settings block the mission
 * loader reads. Bytes from a file go through fromBytes, which ends in sanitize, so the indices are
 * bounded before other code uses them. The order of the eleven settings words is fixed once, in
 * settingsOf, and saving, loading, clamping and the control codes share it. TeamGameLoad puts a
 * block behind the global gameSettingsBlockPtr for its lifetime.
 */
#include "menu/custom_mission.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "menu/fixed_field.h"
#include "mission/scenario_manager.h"
#include "platform/paths.h"
#include "platform/random.h"

namespace {

using Pos = std::size_t;

// The fields leave no gaps: 256 + 1024 = 1280, then 8 entries of 16 bytes up to 1408, then 11
// words of 4 bytes up to 1452.
constexpr Pos kEntriesOffset = 1280;
constexpr Pos kSettingsOffset = 1408;

// Writes the low byte first whatever the host's byte order; -2 becomes FE FF FF FF.
void putInt(std::uint8_t* at, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t getInt(const std::uint8_t* at) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

// The settings words after the entries, in file order.
template <typename Record>
auto settingsOf(Record& r) {
  // Pointers into r, so they last no longer than the record. A word moved here must move in
  // kSettingsMax and kSettingChoices too, and the move changes the file form and the meaning of
  // codes 119 to 129.
  return std::array{&r.airfield, &r.timeOfDay, &r.startAltitude, &r.target,  &r.samLevel,       &r.aaaLevel,
                    &r.weapons,  &r.victory,   &r.revivals,      &r.revivalDelay, &r.storesAtRevival};
}

// The largest value the program writes into each settings word: the boxes' last choices,
// target 5 of All Out War and the randomiser's SAM and AAA level 4.
constexpr std::array<std::int32_t, 11> kSettingsMax = {2, 3, 3, 5, 4, 4, 2, 1, 4, 2, 1};
// An entry's count, type, role (All Out War and the randomiser write role 4) and airfield.
constexpr std::int32_t kCountMax = 2, kTypeMax = 15, kRoleMax = 4, kAirfieldMax = 2;

std::int32_t clampTo(std::int32_t value, std::int32_t high) { return std::clamp<std::int32_t>(value, 0, high); }

// low + the integer part of r (high - low + 1) / 32768, kept within low..high.
std::int32_t randomInRange(int low, int high) {
  // For 0..4 a draw of 32767 gives 163835 / 32768 = 4.
  const int r = kov::platform::randomNext();
  const int v = low + static_cast<int>(static_cast<long long>(r) * (high - low + 1) / 32768);
  return std::clamp(v, low, high);
}

}  // namespace

void CCustomMission::reset() {
  name.fill(0);
  description.fill(0);
  entries.fill(Entry{});
  for (std::int32_t* word : settingsOf(*this)) *word = 0;
}

void CCustomMission::randomize(bool networked) {
  setName("Random");
  description.fill(0);
  setAirfield(randomInRange(0, 2));
  // Four flights are drawn; entries 4 to 7 keep their count, type and role. Counts from 1 and
  // types below 9 let the result pass the aircraft and both-sides checks.
  for (int i = 0; i < 4; ++i) {
    Entry& e = entries[static_cast<Pos>(i)];
    e.airfield = airfield;
    e.count = randomInRange(1, 2);
    e.type = randomInRange(0, 8);
    e.role = randomInRange(0, 4);
  }
  timeOfDay = randomInRange(0, 3);
  startAltitude = randomInRange(0, 3);
  target = randomInRange(0, 4);
  samLevel = randomInRange(0, 4);
  aaaLevel = randomInRange(0, 4);
  weapons = kMultipurpose;
  victory = randomInRange(0, 1);
  // Victory by target without a target would fail hasTargetWhenNeeded, so this has to follow both
  // draws.
  if (target == kNoTarget) victory = kByKills;
  if (networked) {
    revivals = randomInRange(0, 4);
    revivalDelay = randomInRange(0, 2);
    storesAtRevival = randomInRange(0, 1);
  }
}

std::array<std::uint8_t, CCustomMission::kSize> CCustomMission::toBytes() const {
  std::array<std::uint8_t, kSize> out{};
  std::memcpy(out.data(), name.data(), kNameSize);
  std::memcpy(out.data() + kNameSize, description.data(), kDescriptionSize);
  for (Pos i = 0; i < entries.size(); ++i) {
    std::uint8_t* at = out.data() + kEntriesOffset + 16 * i;
    putInt(at, entries[i].count);
    putInt(at + 4, entries[i].type);
    putInt(at + 8, entries[i].role);
    putInt(at + 12, entries[i].airfield);
  }
  Pos offset = kSettingsOffset;
  for (const std::int32_t* word : settingsOf(*this)) {
    putInt(out.data() + offset, *word);
    offset += 4;
  }
  return out;
}

bool CCustomMission::fromBytes(std::span<const std::uint8_t> bytes) {
  // Starting from the record's own image makes a short input an overlay: with 1410 bytes, airfield
  // gets its two low bytes from the input and its two high bytes from the old value. Bytes past
  // kSize are ignored.
  std::array<std::uint8_t, kSize> image = toBytes();
  const Pos n = std::min(bytes.size(), kSize);
  std::copy_n(bytes.begin(), n, image.begin());
  std::memcpy(name.data(), image.data(), kNameSize);
  std::memcpy(description.data(), image.data() + kNameSize, kDescriptionSize);
  for (Pos i = 0; i < entries.size(); ++i) {
    const std::uint8_t* at = image.data() + kEntriesOffset + 16 * i;
    entries[i] = Entry{getInt(at), getInt(at + 4), getInt(at + 8), getInt(at + 12)};
  }
  Pos offset = kSettingsOffset;
  for (std::int32_t* word : settingsOf(*this)) {
    *word = getInt(image.data() + offset);
    offset += 4;
  }
  sanitize();
  return bytes.size() >= kSize;
}

void CCustomMission::sanitize() {
  // A text that fills its field loses its last character, leaving at most 255 or 1023. Below,
  // negative numbers become 0 and large ones the maximum, such as type 40 to 15.
  name.back() = 0;
  description.back() = 0;
  for (Entry& e : entries) {
    e.count = clampTo(e.count, kCountMax);
    e.type = clampTo(e.type, kTypeMax);
    e.role = clampTo(e.role, kRoleMax);
    e.airfield = clampTo(e.airfield, kAirfieldMax);
  }
  const auto words = settingsOf(*this);
  for (Pos i = 0; i < words.size(); ++i) *words[i] = clampTo(*words[i], kSettingsMax[i]);
}

std::string CCustomMission::nameText() const { return fixedFieldText(name); }
std::string CCustomMission::descriptionText() const { return fixedFieldText(description); }
void CCustomMission::setName(const std::string& text) { setFixedField(name, text); }
void CCustomMission::setDescription(const std::string& text) { setFixedField(description, text); }

void CCustomMission::setAirfield(std::int32_t value) {
  airfield = value;
  for (Entry& e : entries) e.airfield = value;
}

bool CCustomMission::hasEnoughAircraftAlone() const {
  for (int i = 0; i < 2; ++i) {
    const Entry& e = entries[static_cast<Pos>(i)];
    if (e.count > 0 && e.type < kFlyableTypes) return true;
  }
  return false;
}

bool CCustomMission::hasTargetWhenNeeded() const { return !(victory == kByTarget && target == kNoTarget); }

// Computer-flown types count here, unlike in blueSeats and redSeats: victory by kills needs
// aircraft on both sides, not players.
bool CCustomMission::hasBothSidesWhenNeeded() const {
  if (victory != kByKills) return true;
  return entries[0].count + entries[1].count > 0 && entries[2].count + entries[3].count > 0;
}

int CCustomMission::blueSeats() const {
  int seats = 0;
  for (int i = 0; i < 2; ++i)
    if (entries[static_cast<Pos>(i)].type < kFlyableTypes) seats += entries[static_cast<Pos>(i)].count;
  return seats;
}

int CCustomMission::redSeats() const {
  int seats = 0;
  for (int i = 2; i < 4; ++i)
    if (entries[static_cast<Pos>(i)].type < kFlyableTypes) seats += entries[static_cast<Pos>(i)].count;
  return seats;
}

GameSettingsBlock CCustomMission::gameSettingsBlock(bool networked) const {
  GameSettingsBlock block;
  block.missionName = nameText();
  // The block sets the loop's length, so it may not have more slots than the record's eight
  // entries. Victory and the revival rules are not passed on.
  for (Pos i = 0; i < block.slots.size(); ++i)
    block.slots[i] = GameSettingsBlock::Slot{entries[i].count, entries[i].type, entries[i].role, entries[i].airfield};
  block.timeOfDay = timeOfDay;
  block.altitudeStep = startAltitude;
  block.level = target;
  block.samLevel = samLevel;
  block.aaaLevel = aaaLevel;
  block.weaponChoice = weapons;
  block.teamGame = true;
  block.networked = networked;
  return block;
}

// Codes 101, 107 and 113 begin runs of four for flights 1 to 4, and 119 begins the settings, so
// 121 is startAltitude. Writes through the pointer are not clamped, and code 119 reaches airfield
// without the entries that setAirfield also updates.
std::int32_t* CCustomMission::fieldOfCode(int code) {
  if (code >= 101 && code <= 104) return &entries[static_cast<Pos>(code - 101)].count;
  if (code >= 107 && code <= 110) return &entries[static_cast<Pos>(code - 107)].type;
  if (code >= 113 && code <= 116) return &entries[static_cast<Pos>(code - 113)].role;
  if (code >= 119 && code <= 129) return settingsOf(*this)[static_cast<Pos>(code - 119)];
  return nullptr;
}

int CCustomMission::choicesOfCode(int code) {
  if (code >= 101 && code <= 104) return 3;
  if (code == 107) return kFlyableTypes;
  if (code >= 108 && code <= 110) return kTypes;
  if (code == 113 || code == 114) return 4;
  if (code == 115 || code == 116) return 2;
  // In settingsOf order. Target, SAM and AAA have fewer choices than sanitize lets through
  // (targets 0 to 4 against a maximum of 5), so an index the record accepts can lie past the box's
  // last choice.
  static constexpr int kSettingChoices[] = {3, 4, 4, 5, 4, 4, 3, 2, 5, 3, 2};
  if (code >= 119 && code <= 129) return kSettingChoices[code - 119];
  return 0;
}

CCustomMission& customMission() {
  static CCustomMission record;
  return record;
}

bool isPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32;
  });
}

std::filesystem::path customMissionFolder() { return kov::platform::PathService::instance().resolve("MCR"); }

bool writeCustomMissionFile(const std::filesystem::path& file, const CCustomMission& record) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const auto bytes = record.toBytes();
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The flush brings buffered write errors to light before the result is returned.
  return static_cast<bool>(out.flush());
}

MissionFileRead readCustomMissionFile(const std::filesystem::path& file, CCustomMission& record) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return MissionFileRead::kNotOpened;
  std::vector<std::uint8_t> bytes(CCustomMission::kSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Cutting the buffer to what was read is how fromBytes learns that the file was short.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
  return record.fromBytes(bytes) ? MissionFileRead::kComplete : MissionFileRead::kShortFile;
}

TeamGameLoad::TeamGameLoad(const CCustomMission& record, bool networked)
    : TeamGameLoad(record.gameSettingsBlock(networked)) {}

TeamGameLoad::TeamGameLoad(const GameSettingsBlock& block) : _block(block) { gameSettingsBlockPtr = &_block; }

TeamGameLoad::~TeamGameLoad() {
  // A later object may have put its own block there; that one is left in place.
  if (gameSettingsBlockPtr == &_block) gameSettingsBlockPtr = nullptr;
}
