/*
 * Turns a debriefing's list of destroyed and lost objects into a pilot's scored, saved mission
 * history. Each object is classified into one of 37 types, counted in an attempt, scored by the
 * type's points and the score factor, and stored under its mission. Only raw attempts go to disk;
 * summaries and the best attempt are recomputed on reading, so changing the tables or the scoring
 * also changes the points of old flights. The shared CPilotRecords object keeps one pilot's
 * history, and its totals follow the history only after computeTotals has run.
 */
#include "menu/pilot_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "mission/debriefing_unit.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace {

// The category is an index into kCategories, and the points are the value of one object before the
// score factor is applied.
struct TargetType {
  const char* name;
  int category;
  int points;
};

// The position in this table is the type number. targetTypeOfObject returns these positions and
// the history file stores its counters in this order, so moving or inserting a row would reassign
// the counters of saved flights. Model 250, for example, gives type 16: "Tank", category 5, 100
// points.
constexpr std::array<TargetType, kTargetTypes> kTypes{{
    {"F-15", 1, 1000},     {"F-16", 1, 800},      {"F-4E", 0, 700},     {"Kestrel", 0, 600},  {"Lynx", 1, 1200},
    {"MiG21", 0, 500},     {"MiG23", 0, 600},     {"MiG25", 0, 600},    {"MiG29", 1, 700},    {"Mirage", 0, 600},
    {"F-4X", 0, 800},      {"MiG17", 0, 400},     {"Bomber", 2, 400},   {"Cargo", 3, 2000},   {"Transport", 3, 2000},
    {"Helo", 4, 200},      {"Tank", 5, 100},      {"Truck", 6, 50},     {"Armored", 7, 100},  {"Soft", 6, 50},
    {"SA-2", 8, 300},      {"SA-3", 8, 350},      {"SA-5", 8, 800},     {"SA-6", 8, 400},     {"SA8", 8, 400},
    {"IR-SAM", 8, 400},    {"Hawk", 8, 800},      {"AAA", 8, 100},      {"Gundish", 8, 100},  {"Boat", 9, 200},
    {"Ship", 9, 500},      {"Building", 10, 200}, {"Strategic", 10, 3000}, {"Bridge", 10, 600}, {"Road", 10, 100},
    {"Runway", 10, 2000},  {"Airport", 10, 2000},
}};

// The order carries meaning: groupOfCategory splits it by range, with 0 to 4 air, 5 to 9 ground
// and 10 structure.
constexpr std::array<const char*, kTargetCategories> kCategories{
    "Fighter", "Adv.Fighter", "Bomber", "Support", "Helo", "Tank", "Soft", "Armored", "Anti-Aircraft", "Naval",
    "Structure"};

// One debriefing reports at most this many objects of a kind, so no counter of a flight can
// be larger; a file that says otherwise is damaged there.
constexpr std::uint32_t kMaxCounter = static_cast<std::uint32_t>(DebriefResults::kItems);
// The largest score factor the gameplay options give.
constexpr float kMaxScoreFactor = 1.2f + 1e-4f;

// Clamps before the cast, because converting an out-of-range double to an integer is undefined in
// C++. NaN becomes 0, and fractions are cut, so 120.7 gives 120 and -120.7 gives -120.
std::int32_t saturate(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);  // toward zero
}

// Lowest byte first, whatever the machine's own order. Signed values arrive converted to unsigned,
// so a result of -1 is stored as four FF bytes and comes back as -1.
void putWord(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads little-endian words; every read past the end fails.
class WordReader {
 public:
  // Keeps a reference, not a copy, so the byte vector has to outlive the reader.
  explicit WordReader(const std::vector<std::uint8_t>& bytes) : _bytes(bytes) {}
  bool word(std::uint32_t* out) {
    // The position never passes the end, so the unsigned subtraction cannot wrap. A failed read
    // leaves both the position and the output as they were.
    if (_bytes.size() - _pos < 4) return false;
    const std::uint8_t* p = _bytes.data() + _pos;
    *out = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    _pos += 4;
    return true;
  }
  std::size_t remaining() const { return _bytes.size() - _pos; }

 private:
  const std::vector<std::uint8_t>& _bytes;
  std::size_t _pos = 0;
};

// Reads the layout historyBytes writes: four header words, then the kills, then the losses. On
// false the attempt may be partly filled, so the caller must discard it.
bool readAttempt(WordReader& in, MissionAttempt* a) {
  std::uint32_t result = 0, factor = 0, bonus = 0, n = 0;
  if (!in.word(&result) || !in.word(&factor) || !in.word(&bonus) || !in.word(&n)) return false;
  a->result = static_cast<std::int32_t>(result);
  if (a->result < -1 || a->result > 1) return false;
  std::memcpy(&a->scoreFactor, &factor, 4);
  // The factor is rebuilt from raw bits, which could also spell NaN, infinity or a negative
  // number; such a value would spoil each score computed from it.
  if (!std::isfinite(a->scoreFactor) || a->scoreFactor < 0.0f || a->scoreFactor > kMaxScoreFactor) return false;
  a->bonus = static_cast<std::int32_t>(bonus);
  a->counterCount = n;
  // The stored count may exceed 37, but no more than 37 words follow for each table. A count of 10
  // means 10 kills and then 10 losses, with the other counters staying 0.
  const int counters = a->counters();
  for (auto* table : {&a->kills, &a->losses})
    for (int t = 0; t < counters; ++t) {
      std::uint32_t& c = (*table)[static_cast<std::size_t>(t)];
      if (!in.word(&c) || c > kMaxCounter) return false;
    }
  return true;
}

}  // namespace

// ---- the tables ------------------------------------------------------------------------

int targetTypeIndex(int type) { return type >= 0 && type < kTargetTypes ? type : kTargetTypes; }

// The model code decides first, and the class is consulted only when the model is not listed. An
// unlisted model of class 9 becomes type 25. When neither is known the result is kTargetTypes,
// which callers must test for before using it as an index.
int targetTypeOfObject(std::uint32_t model, std::uint32_t objectClass) {
  switch (model) {
    case 110: return 0;
    case 100: return 1;
    case 120: return 2;
    case 130: return 3;
    case 140: return 4;
    case 150: return 5;
    case 160: return 6;
    case 170: return 7;
    case 180: return 8;
    case 190: return 9;
    case 200: return 10;
    case 210: return 11;
    case 220: return 12;
    case 225: case 230: case 240: return 14;
    case 250: return 16;
    case 260: return 17;
    case 270: return 18;
    case 280: return 19;
    case 290: return 20;
    case 300: return 21;
    case 310: return 22;
    case 320: return 23;
    case 330: return 24;
    case 340: return 26;
    case 350: return 27;
    case 360: return 28;
    case 370: return 29;
    case 380: case 390: return 30;
    case 400: return 31;
    case 410: return 32;
    case 420: return 33;
    case 430: return 34;
    case 440: return 36;
    case 450: return 35;
    default: break;
  }
  switch (objectClass) {
    case 2: return 15;
    case 6: return 17;
    case 9: return 25;
    case 11: case 12: case 13: case 29: case 30: return 31;
    default: return kTargetTypes;
  }
}

const char* targetTypeName(int type) {
  static char buffer[32];
  const int t = targetTypeIndex(type);
  std::snprintf(buffer, sizeof buffer, "%s", t < kTargetTypes ? kTypes[static_cast<std::size_t>(t)].name : "");
  return buffer;
}

// An unknown type gives kTargetCategories, which groupOfCategory in turn maps to kGroupNone, so
// the lookups can be chained without a check between them.
int categoryOfTargetType(int type) {
  const int t = targetTypeIndex(type);
  return t < kTargetTypes ? kTypes[static_cast<std::size_t>(t)].category : kTargetCategories;
}

const char* categoryName(int category) {
  static char buffer[32];
  const bool known = category >= 0 && category < kTargetCategories;
  std::snprintf(buffer, sizeof buffer, "%s", known ? kCategories[static_cast<std::size_t>(category)] : "");
  return buffer;
}

int groupOfCategory(int category) {
  if (category < 0 || category >= kTargetCategories) return kGroupNone;
  if (category <= 4) return kGroupAir;
  return category <= 9 ? kGroupGround : kGroupStructure;
}

int groupOfTargetType(int type) { return groupOfCategory(categoryOfTargetType(type)); }

int targetTypePoints(int type) {
  const int t = targetTypeIndex(type);
  return t < kTargetTypes ? kTypes[static_cast<std::size_t>(t)].points : 0;
}

// Each limit belongs to the higher rank: 4999 points is still "Second Lieutenant", 5000 is
// "Lieutenant". Negative totals also land in the lowest rank.
const char* rankOfPoints(std::int64_t p) {
  if (p < 5000) return "Second Lieutenant";
  if (p < 15000) return "Lieutenant";
  if (p < 30000) return "Captain";
  if (p < 45000) return "Major";
  if (p < 75000) return "Lt. Colonel";
  if (p < 100000) return "Colonel";
  return "General";
}

// ---- scoring ---------------------------------------------------------------------------

AttemptSummary scoreAttempt(const MissionAttempt& a) {
  const double f = a.scoreFactor;
  std::int32_t kills[3] = {0, 0, 0};
  std::int64_t losses[3] = {0, 0, 0};
  for (int t = 0; t < a.counters(); ++t) {
    const int g = groupOfTargetType(t);
    if (g == kGroupNone) continue;
    const double p = targetTypePoints(t);
    // The running sum is cut to a whole number after each type, not once at the end. With factor
    // 0.75, one Truck gives 37.5, kept as 37; one Soft then makes 74.5, kept as 74, where a single
    // final cut would give 75.
    kills[g] = saturate(static_cast<double>(a.kills[static_cast<std::size_t>(t)]) * p * f + kills[g]);
    // Losses count at full points, unscaled by the factor, except that a factor of 0 drops them
    // altogether.
    if (f > 0.0) losses[g] += static_cast<std::int64_t>(a.losses[static_cast<std::size_t>(t)]) * targetTypePoints(t);
  }
  AttemptSummary s;
  s.airKills = kills[0];
  s.groundKills = kills[1];
  s.structureKills = kills[2];
  // Added as doubles, since the sum of three clamped 32-bit values could overflow an integer
  // before saturate sees it.
  s.totalKills = saturate(static_cast<double>(kills[0]) + kills[1] + kills[2]);
  s.airLosses = saturate(static_cast<double>(losses[0]));
  s.groundLosses = saturate(static_cast<double>(losses[1]));
  s.structureLosses = saturate(static_cast<double>(losses[2]));
  s.totalLosses = saturate(static_cast<double>(s.airLosses) + s.groundLosses + s.structureLosses);
  double net = static_cast<double>(s.totalKills) - s.totalLosses;
  // Only a positive bonus is scaled. With factor 0.5, kills of 400 and losses of 100, a bonus of
  // 200 gives a net of 400, while a bonus of -200 gives 100.
  if (a.bonus > 0) net = a.bonus * f + net;
  else net = a.bonus + net;
  s.net = saturate(net);
  return s;
}

// The reference is valid only until the next attempt is added, as the vector may move. The
// summaries lag behind until computeSummaries is called.
MissionAttempt& PilotMissionRecord::addAttempt(float scoreFactor) {
  MissionAttempt a;
  a.scoreFactor = scoreFactor;
  attempts.push_back(a);
  return attempts.back();
}

void PilotMissionRecord::computeSummaries() {
  summaries.clear();
  best = 0;
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    summaries.push_back(scoreAttempt(attempts[i]));
    // Using >= lets the later attempt win a tie: nets of 300, 500 and 500 make best 2. The first
    // attempt is compared with itself.
    if (summaries[i].net >= summaries[best].net) best = static_cast<std::uint32_t>(i);
  }
}

int PilotMissionRecord::passedAttempts() const {
  return static_cast<int>(std::count_if(attempts.begin(), attempts.end(), [](const MissionAttempt& a) { return a.result > 0; }));
}

int PilotMissionRecord::failedAttempts() const {
  // Attempts with result -1 are counted neither here nor in passedAttempts, so the two need not
  // add up to the number flown.
  return static_cast<int>(std::count_if(attempts.begin(), attempts.end(), [](const MissionAttempt& a) { return a.result == 0; }));
}

// ---- the history file ------------------------------------------------------------------

std::string historyBytes(const PilotHistory& history) {
  // The file is a mission count, then for each mission its id, its attempt count and the attempts.
  // An attempt with 37 counters takes 16 + 2 * 37 * 4 = 312 bytes. Any change here needs the same
  // change in readAttempt and parseHistory.
  std::string out;
  putWord(out, static_cast<std::uint32_t>(history.size()));
  for (const PilotMissionRecord& r : history) {
    putWord(out, r.missionId);
    putWord(out, static_cast<std::uint32_t>(r.attempts.size()));
    for (const MissionAttempt& a : r.attempts) {
      std::uint32_t factor = 0;
      std::memcpy(&factor, &a.scoreFactor, 4);
      putWord(out, static_cast<std::uint32_t>(a.result));
      putWord(out, factor);
      putWord(out, static_cast<std::uint32_t>(a.bonus));
      putWord(out, a.counterCount);
      for (int t = 0; t < a.counters(); ++t) putWord(out, a.kills[static_cast<std::size_t>(t)]);
      for (int t = 0; t < a.counters(); ++t) putWord(out, a.losses[static_cast<std::size_t>(t)]);
    }
  }
  return out;
}

PilotHistory parseHistory(const std::vector<std::uint8_t>& bytes) {
  PilotHistory history;
  WordReader in(bytes);
  std::uint32_t count = 0;
  if (!in.word(&count)) return history;
  // A record is at least its id and its attempt count, an attempt at least its four words:
  // no count can be larger than the rest of the file holds.
  history.reserve(std::min<std::size_t>(count, in.remaining() / 8));
  for (std::uint32_t i = 0; i < count; ++i) {
    PilotMissionRecord r;
    std::uint32_t attempts = 0;
    if (!in.word(&r.missionId) || !in.word(&attempts)) break;
    // Tested before the resize, so that a damaged count cannot ask for a huge allocation. With 100
    // bytes left, at most 6 attempts are accepted.
    if (attempts > in.remaining() / 16) break;
    r.attempts.resize(attempts);
    bool complete = true;
    for (MissionAttempt& a : r.attempts)
      if (!readAttempt(in, &a)) {
        complete = false;
        break;
      }
    // One bad attempt drops its whole mission record, and reading stops there because the start of
    // the next record can no longer be found.
    if (!complete) break;
    // Summaries are not in the file, and computeTotals skips a record that lacks them.
    r.computeSummaries();
    history.push_back(std::move(r));
  }
  return history;
}

PilotHistory readHistoryFile(const std::filesystem::path& path) {
  const auto bytes = kov::platform::readFileBytes(path);
  return bytes ? parseHistory(*bytes) : PilotHistory{};
}

bool writeHistoryFile(const std::filesystem::path& path, const PilotHistory& history) {
  return kov::platform::writeFileBytes(path, historyBytes(history), kov::platform::MakeFolders::Yes);
}

// ---- CPilotRecords ---------------------------------------------------------------------

CPilotRecords& pilotRecords() {
  static CPilotRecords records;
  return records;
}

std::filesystem::path CPilotRecords::folder() const {
  return _folder.empty() ? std::filesystem::path(kov::platform::resolvePath("Pilots")) : _folder;
}

std::filesystem::path CPilotRecords::historyPath(std::uint32_t pilotId) const {
  return folder() / (std::to_string(pilotId) + ".mis");
}

// Reading alone replaces the history but leaves the totals of the previous one, so both steps
// belong together. The results of the newest flight are not touched.
void CPilotRecords::loadPilot(std::uint32_t pilotId) {
  readHistory(pilotId);
  computeTotals();
}

void CPilotRecords::readHistory(std::uint32_t pilotId) { _history = readHistoryFile(historyPath(pilotId)); }

bool CPilotRecords::writeHistory(std::uint32_t pilotId) const { return writeHistoryFile(historyPath(pilotId), _history); }

void CPilotRecords::clear() {
  _history.clear();
  computeTotals();
}

bool CPilotRecords::isUnsavedMission(int id) { return id == 531 || id == 541 || id == 666 || CGameSettings::isNetMission(id); }

void CPilotRecords::recordMission(std::uint32_t pilotId, int missionId) {
  recordMission(pilotId, missionId, DebriefingUnit::instance().getResults(), gameSettings().scoreFactor);
}

void CPilotRecords::recordMission(std::uint32_t pilotId, int missionId, const DebriefResults& results,
                                  float scoreFactor) {
  // Starts from the file, not from memory, so flights held only in memory are dropped here.
  readHistory(pilotId);
  const auto id = static_cast<std::uint32_t>(missionId);
  auto it = std::find_if(_history.begin(), _history.end(), [&](const PilotMissionRecord& r) { return r.missionId == id; });
  if (it == _history.end()) {
    PilotMissionRecord fresh;
    fresh.missionId = id;
    // A new mission goes to the front, while one flown before keeps its place. The insertion
    // invalidates older iterators, hence the reassignment.
    it = _history.insert(_history.begin(), std::move(fresh));
  }
  PilotMissionRecord& record = *it;
  // A series mission flown before its predecessor was passed neither passes nor fails.
  const bool early = missionId >= 200 && missionId <= 299 && CGameSettings::hasPredecessor(missionId) &&
                     passedCount(missionId - 1) == 0;
  MissionAttempt& a = record.addAttempt(scoreFactor);
  // A mission 205 that has a predecessor, flown while 204 is unpassed, gets -1. It is still scored
  // and can become the mission's best attempt.
  a.result = early ? -1 : (results.result != 0 ? 1 : 0);
  a.bonus = results.bonus;
  a.counterCount = kTargetTypes;
  for (const auto& item : results.kills) {
    const int t = targetTypeOfObject(item.typeCode, item.objectClass);
    // Objects without a type are left out. The cap matches the limit in readAttempt, which would
    // otherwise reject the saved record on the next load.
    if (t < kTargetTypes && a.kills[static_cast<std::size_t>(t)] < kMaxCounter) ++a.kills[static_cast<std::size_t>(t)];
  }
  for (const auto& item : results.losses) {
    const int t = targetTypeOfObject(item.typeCode, item.objectClass);
    if (t < kTargetTypes && a.losses[static_cast<std::size_t>(t)] < kMaxCounter) ++a.losses[static_cast<std::size_t>(t)];
  }
  // Has to follow the counting and precede the use of summaries.back(), which would otherwise lack
  // the new attempt.
  record.computeSummaries();
  const MissionAttempt newest = record.attempts.back();
  lastSummary = record.summaries.back();
  computeTotals();
  for (int t = 0; t < kTargetTypes; ++t) {
    lastKills[static_cast<std::size_t>(t)] = {groupOfTargetType(t), newest.kills[static_cast<std::size_t>(t)]};
    lastLosses[static_cast<std::size_t>(t)] = {groupOfTargetType(t), newest.losses[static_cast<std::size_t>(t)]};
  }
  if (!isUnsavedMission(missionId)) writeHistory(pilotId);
}

// Rebuilds everything from zero, so it may be called repeatedly. It relies on up-to-date
// summaries.
void CPilotRecords::computeTotals() {
  missionsPassed = 0;
  totals = {};
  for (int c = 0; c < kTargetCategories; ++c) {
    killsByCategory[static_cast<std::size_t>(c)] = {groupOfCategory(c), 0};
    lossesByCategory[static_cast<std::size_t>(c)] = {groupOfCategory(c), 0};
  }
  for (const PilotMissionRecord& r : _history) {
    // A mission counts once, however many of its attempts were passed.
    if (r.passedAttempts() > 0) ++missionsPassed;
    if (isUnsavedMission(static_cast<int>(r.missionId)) || r.attempts.empty() || r.best >= r.summaries.size()) continue;
    // Only the best attempt contributes: after flights with nets of 300 and 500, the mission adds
    // 500 points and the kills and losses of that second flight alone. A negative best net lowers
    // the total.
    const AttemptSummary& s = r.summaries[r.best];
    totals.airKills += s.airKills;
    totals.groundKills += s.groundKills;
    totals.structureKills += s.structureKills;
    totals.airLosses += s.airLosses;
    totals.groundLosses += s.groundLosses;
    totals.structureLosses += s.structureLosses;
    totals.points += s.net;
    const MissionAttempt& a = r.attempts[r.best];
    for (int t = 0; t < a.counters(); ++t) {
      const int c = categoryOfTargetType(t);
      if (c >= kTargetCategories) continue;
      killsByCategory[static_cast<std::size_t>(c)].count += a.kills[static_cast<std::size_t>(t)];
      lossesByCategory[static_cast<std::size_t>(c)].count += a.losses[static_cast<std::size_t>(t)];
    }
  }
}

// Counts attempts of any result, including those marked -1.
int CPilotRecords::flownCount(int missionId) const {
  const PilotMissionRecord* r = find(missionId);
  return r ? static_cast<int>(r->attempts.size()) : 0;
}

int CPilotRecords::passedCount(int missionId) const {
  const PilotMissionRecord* r = find(missionId);
  return r ? r->passedAttempts() : 0;
}

// The pointer leads into the history itself and is no longer valid once the history is reloaded or
// a mission is inserted. Null means the mission has no record.
const PilotMissionRecord* CPilotRecords::find(int missionId) const {
  const auto id = static_cast<std::uint32_t>(missionId);
  for (const PilotMissionRecord& r : _history)
    if (r.missionId == id) return &r;
  return nullptr;
}
