// The pilots' files and rules: the roster file and its rules, the mission histories with
// their scoring and totals, the target-type tables and the ranks, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "menu/pilot_records.h"
#include "menu/pilot_roster.h"
#include "mission/debriefing_unit.h"
#include "platform/file_io.h"
#include "test_folder.h"

namespace {

namespace pf = kov::platform;

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::string word(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

PilotRecord pilot(const char* name, const char* callsign, std::uint32_t id, std::uint32_t photo = 0) {
  PilotRecord p;
  p.setName(name);
  p.setCallsign(callsign);
  p.id = id;
  p.photo = photo;
  return p;
}

void writeRoster(const std::filesystem::path& folder, const RosterFile& file) {
  ASSERT_TRUE(pf::writeFileBytes(folder / "dat.dat", rosterBytes(file), pf::MakeFolders::Yes));
}

class PilotRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    records.setFolder(folder.path());
    results = std::make_unique<DebriefResults>();
  }
  // One flight: kills and losses as {model code, class code} pairs.
  void fly(int mission, bool passed, int bonus, std::vector<DebriefResults::Item> kills = {},
           std::vector<DebriefResults::Item> losses = {}, float factor = 1.0f) {
    *results = DebriefResults{};
    results->result = passed ? 1 : 0;
    results->bonus = bonus;
    std::copy(kills.begin(), kills.end(), results->kills.begin());
    std::copy(losses.begin(), losses.end(), results->losses.begin());
    records.recordMission(kPilot, mission, *results, factor);
  }

  static constexpr std::uint32_t kPilot = 14;
  TestFolder folder{"kov-pilots"};
  CPilotRecords records;
  std::unique_ptr<DebriefResults> results;
};

TEST(TargetTables, TypesCategoriesGroupsPointsAndRanks) {
  struct Case {
    int type;
    const char* name;
    int category, group, points;
  };
  for (const Case& c : {Case{0, "F-15", 1, 0, 1000}, Case{13, "Cargo", 3, 0, 2000}, Case{16, "Tank", 5, 1, 100},
                        Case{29, "Boat", 9, 1, 200}, Case{32, "Strategic", 10, 2, 3000}, Case{36, "Airport", 10, 2, 2000},
                        Case{37, "", 11, 3, 0}, Case{-1, "", 11, 3, 0}}) {
    EXPECT_STREQ(targetTypeName(c.type), c.name) << c.type;
    EXPECT_EQ(categoryOfTargetType(c.type), c.category) << c.type;
    EXPECT_EQ(groupOfTargetType(c.type), c.group) << c.type;
    EXPECT_EQ(targetTypePoints(c.type), c.points) << c.type;
  }
  EXPECT_STREQ(categoryName(8), "Anti-Aircraft");
  EXPECT_STREQ(categoryName(11), "");
  // The model code decides first, the class code only for an unknown model.
  const std::pair<std::pair<std::uint32_t, std::uint32_t>, int> objects[] = {
      {{110, 0}, 0}, {{225, 0}, 14}, {{440, 0}, 36}, {{450, 0}, 35}, {{250, 2}, 16}, {{1, 2}, 15},
      {{1, 9}, 25},  {{1, 30}, 31}, {{1, 31}, 37}, {{1, 1}, 37},   {{0, 0}, 37}};
  for (const auto& [object, type] : objects)
    EXPECT_EQ(targetTypeOfObject(object.first, object.second), type) << object.first << " " << object.second;
  for (const auto& [points, rank] : std::vector<std::pair<std::int64_t, const char*>>{
           {-10, "Second Lieutenant"}, {4999, "Second Lieutenant"}, {5000, "Lieutenant"}, {29999, "Captain"},
           {44999, "Major"}, {74999, "Lt. Colonel"}, {99999, "Colonel"}, {100000, "General"}})
    EXPECT_STREQ(rankOfPoints(points), rank) << points;
}

TEST(AttemptScoring, FactorsBonusesAndGroups) {
  MissionAttempt a;
  a.kills[16] = 3;   // tanks: 3 x 100 ground
  a.kills[0] = 1;    // an F-15: 1000 air
  a.kills[31] = 2;   // buildings: 400 structure
  a.losses[17] = 2;  // trucks: 100 ground lost
  struct Case {
    float factor;
    int bonus;
    AttemptSummary expected;
  };
  for (const Case& c : {
           Case{1.0f, 500, {1000, 300, 400, 1700, 0, 100, 0, 100, 2100}},
           Case{0.5f, 500, {500, 150, 200, 850, 0, 100, 0, 100, 1000}},
           // Factor 0: no kill points, no losses charged; a positive bonus adds 0, a negative
           // one counts in full.
           Case{0.0f, 500, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
           Case{0.0f, -300, {0, 0, 0, 0, 0, 0, 0, 0, -300}},
       }) {
    a.scoreFactor = c.factor;
    a.bonus = c.bonus;
    EXPECT_EQ(scoreAttempt(a), c.expected) << c.factor << " " << c.bonus;
  }
  // Counters past the attempt's own count are not scored.
  a.scoreFactor = 1.0f;
  a.bonus = 0;
  a.counterCount = 16;
  EXPECT_EQ(scoreAttempt(a).totalKills, 1000);
}

TEST_F(PilotRecordsTest, FlightsMakeRecordsAttemptsTotalsAndTallies) {
  fly(311, true, 200, {{250, 0}, {250, 0}, {0, 0}}, {{260, 0}});
  ASSERT_EQ(records.history().size(), 1u);
  fly(312, false, 100);
  // A new mission goes to the head; a second flight adds an attempt to its record.
  fly(311, false, 0, {{250, 0}});
  ASSERT_EQ(records.history().size(), 2u);
  EXPECT_EQ(records.history()[0].missionId, 312u);
  EXPECT_EQ(records.flownCount(311), 2);
  EXPECT_EQ(records.passedCount(311), 1);
  EXPECT_EQ(records.passedCount(312), 0);
  EXPECT_EQ(records.flownCount(999), 0);
  // The newest attempt for the debriefing: one tank, nothing lost.
  EXPECT_EQ(records.lastSummary.groundKills, 100);
  EXPECT_EQ(records.lastKills[16].count, 1);
  EXPECT_EQ(records.lastKills[16].group, 1);
  EXPECT_EQ(records.lastLosses[17].count, 0);
  // Totals take each mission's best attempt: 311's first (200 - 50 + 200) and 312's failure
  // (bonus 100 at factor 1: a failed flight's bonus comes negative from the debriefing).
  EXPECT_EQ(records.missionsPassed, 1);
  EXPECT_EQ(records.totals.points, 350 + 100);
  EXPECT_EQ(records.killsByCategory[5].count, 2);
  EXPECT_EQ(records.lossesByCategory[6].count, 1);
  // Saved and read back the same.
  CPilotRecords again;
  again.setFolder(folder.path());
  again.loadPilot(kPilot);
  EXPECT_EQ(historyBytes(again.history()), historyBytes(records.history()));
  EXPECT_EQ(again.totals.points, records.totals.points);
}

TEST_F(PilotRecordsTest, EqualNetPointsMakeTheLaterAttemptBest) {
  fly(401, true, 100, {{250, 0}});
  fly(401, true, 100, {{250, 0}});
  fly(401, false, -50);
  EXPECT_EQ(records.find(401)->best, 1u);
}

TEST_F(PilotRecordsTest, SeriesMissionFlownBeforeItsPredecessorIsNotCounted) {
  fly(212, true, 1000);
  const PilotMissionRecord* r = records.find(212);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->attempts[0].result, -1);
  EXPECT_EQ(r->passedAttempts() + r->failedAttempts(), 0);
  EXPECT_EQ(records.missionsPassed, 0);
  // Its points count all the same.
  EXPECT_EQ(records.totals.points, 1000);
  // With the predecessor passed the flight counts; the first of a series has none.
  fly(211, true, 0);
  fly(212, true, 0);
  EXPECT_EQ(records.find(212)->attempts[1].result, 1);
  EXPECT_EQ(records.find(211)->attempts[0].result, 1);
}

TEST_F(PilotRecordsTest, NetworkTeamAndCustomFlightsStayInMemory) {
  for (int mission : {515, 531, 541, 666}) {
    fly(mission, true, 100, {{250, 0}});
    EXPECT_EQ(records.flownCount(mission), 1) << mission;
    EXPECT_FALSE(std::filesystem::exists(records.historyPath(kPilot))) << mission;
  }
  EXPECT_EQ(records.totals.points, 0);
  fly(401, true, 0);
  records.loadPilot(kPilot);
  EXPECT_EQ(records.history().size(), 1u);
  EXPECT_EQ(records.flownCount(541), 0);
}

TEST_F(PilotRecordsTest, DamagedHistoriesGiveTheRecordsBeforeTheDamage) {
  PilotHistory good(2);
  good[0].missionId = 401;
  good[0].addAttempt(1.0f).result = 1;
  good[1].missionId = 402;
  good[1].addAttempt(1.0f).kills[3] = 4;
  const std::string bytes = historyBytes(good);
  const std::size_t firstRecord = 4 + 8 + (4 + 74) * 4;
  const auto attempt = [](std::uint32_t result, float factor, std::uint32_t n) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &factor, 4);
    return word(result) + word(bits) + word(0) + word(n);
  };
  struct Case {
    const char* what;
    std::string file;
    std::size_t records;
  };
  const Case cases[] = {
      {"whole", bytes, 2},
      {"cut in the second record", bytes.substr(0, bytes.size() - 3), 1},
      {"cut in the first", bytes.substr(0, firstRecord - 1), 0},
      {"count larger than the records", word(1000000000) + bytes.substr(4), 2},
      {"huge attempt count", word(1) + word(401) + word(0xFFFFFFFF) + attempt(1, 1.0f, 0), 0},
      {"losses missing", word(1) + word(401) + word(1) + attempt(1, 1.0f, 2) + word(1) + word(1), 0},
      {"no counters", word(1) + word(401) + word(1) + attempt(0, 0.5f, 0), 1},
      {"result out of range", bytes.substr(0, firstRecord) + word(402) + word(1) + attempt(7, 1.0f, 0), 1},
      {"factor not finite", word(1) + word(401) + word(1) + attempt(1, std::nanf(""), 0), 0},
      {"counter beyond a flight", word(1) + word(401) + word(1) + attempt(1, 1.0f, 1) + word(5000) + word(0), 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    const PilotHistory h = parseHistory(bytesOf(c.file));
    EXPECT_EQ(h.size(), c.records) << c.what;
    for (const PilotMissionRecord& r : h) EXPECT_EQ(r.summaries.size(), r.attempts.size()) << c.what;
  }
  EXPECT_EQ(parseHistory(bytesOf(word(1) + word(401) + word(1) + attempt(1, 1.0f, 2) + word(1) + word(1) + word(0) +
                                 word(0)))[0]
                .attempts[0]
                .kills[1],
            1u);
  // A history that cannot be written leaves the old file.
  const std::filesystem::path path = folder / "blocked" / "14.mis";
  ASSERT_TRUE(pf::writeFileBytes(path, bytes, pf::MakeFolders::Yes));
  std::filesystem::permissions(folder / "blocked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (!pf::writeFileBytes(folder / "blocked" / "probe", std::string("x"))) {
    EXPECT_FALSE(writeHistoryFile(path, {}));
    EXPECT_EQ(pf::readFileBytes(path), bytesOf(bytes));
  }
  std::filesystem::permissions(folder / "blocked", std::filesystem::perms::owner_all);
}

// ---- the roster ------------------------------------------------------------------------

TEST(PilotRoster, FileRoundTripDefaultsAndDamage) {
  TestFolder folder("kov-roster");
  // No file: the default pilot.
  {
    CPilotRoster roster(folder.path());
    ASSERT_EQ(roster.pilots().size(), 1u);
    EXPECT_EQ(roster.current()->id, 14u);
    EXPECT_EQ(roster.current()->nameText(), "Pilot");
    EXPECT_EQ(roster.current()->callsignText(), "Rookie");
  }
  // The index alone: an empty roster and no pilot to log in.
  writeRoster(folder.path(), RosterFile{});
  {
    CPilotRoster roster(folder.path());
    EXPECT_TRUE(roster.pilots().empty());
    EXPECT_EQ(roster.current(), nullptr);
    EXPECT_TRUE(roster.login());
  }
  RosterFile file;
  file.current = 1;
  file.pilots = {pilot("Ann", "Hawk", 14, 3), pilot("Bob", "Owl", 15, 15)};
  writeRoster(folder.path(), file);
  {
    CPilotRoster roster(folder.path());
    ASSERT_EQ(roster.pilots().size(), 2u);
    EXPECT_EQ(roster.current()->nameText(), "Bob");
    EXPECT_EQ(roster.pilots()[0].photo, 3u);
    // Written back unchanged when the roster closes.
    roster.onDestroy();
  }
  EXPECT_EQ(pf::readFileBytes(folder / "dat.dat"), bytesOf(rosterBytes(file)));
  // An index past the roster stands for the first pilot; names that fill their fields end
  // inside them; a cut entry is dropped.
  std::string bytes = rosterBytes(file);
  bytes.replace(0, 4, word(7));
  std::memset(bytes.data() + 4, 'N', 24);
  bytes += std::string(20, 'x');
  ASSERT_TRUE(pf::writeFileBytes(folder / "dat.dat", bytes));
  CPilotRoster roster(folder.path());
  ASSERT_EQ(roster.pilots().size(), 2u);
  EXPECT_EQ(roster.currentIndex(), 0);
  EXPECT_EQ(roster.current()->nameText(), std::string(10, 'N'));
  EXPECT_EQ(roster.current()->callsignText(), std::string(12, 'N'));
}

TEST(PilotRoster, IdsNamesCallsignsAndTheBlankPilot) {
  TestFolder folder("kov-roster");
  RosterFile file;
  file.pilots = {pilot("Ann", "Hawk", 14), pilot("Bob", "Owl", 15), pilot("Cy", "Fox", 17)};
  writeRoster(folder.path(), file);
  CPilotRoster roster(folder.path());
  EXPECT_EQ(roster.nextPilotId(), 16u);
  EXPECT_FALSE(roster.setPilotName(""));
  EXPECT_TRUE(roster.setPilotName("Annie"));
  EXPECT_EQ(roster.setCallsign(""), 26);
  EXPECT_EQ(roster.setCallsign("Owl"), 27);
  EXPECT_EQ(roster.setCallsign("Hawk"), 0);  // its own callsign again
  EXPECT_EQ(roster.setCallsign("owl"), 0);
  EXPECT_EQ(roster.current()->callsignText(), "owl");
  // A new pilot takes the free id and is blank; closing the roster drops it with its files.
  ASSERT_TRUE(roster.newPilot());
  EXPECT_EQ(roster.current()->id, 16u);
  EXPECT_TRUE(roster.isBlankPilot());
  ASSERT_TRUE(pf::writeFileBytes(folder / "16.mis", std::string("x")));
  roster.onDestroy();
  EXPECT_FALSE(std::filesystem::exists(folder / "16.mis"));
  const auto saved = pf::readFileBytes(folder / "dat.dat");
  ASSERT_TRUE(saved);
  const RosterFile back = parseRoster(*saved);
  EXPECT_EQ(back.pilots.size(), 3u);
  EXPECT_EQ(back.current, 2u);
  EXPECT_EQ(back.pilots[0].nameText(), "Annie");
}

}  // namespace
