/*
 * Checks the custom mission record: its byte image on disk, the repair of values read from a file,
 * the conditions for flying it, the random fill and the control code lookup. The file tests decode
 * raw bytes with their own helpers, so a layout slip made alike in writing and reading still
 * shows. The image holds the name at 0, the description at 256, eight 16-byte entries from 1280
 * and eleven settings words from 1408, which gives 1408 + 44 = 1452 bytes.
 */
#include "menu/custom_mission.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/random.h"
#include "test_folder.h"

namespace {

// Reads a little-endian word: FB FF FF FF gives -5. The caller must know that four bytes exist at
// this offset, as nothing is checked here.
std::int32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Entry 7 is filled as well, so that the far end of the entry table gets checked.
CCustomMission sampleRecord() {
  CCustomMission r;
  r.setName("Dusk raid");
  r.setDescription("Two flights of F-16s against a bunker.");
  r.entries[0] = {2, 1, 2, 1};
  r.entries[1] = {1, 9, 1, 1};
  r.entries[2] = {2, 8, 0, 1};
  r.entries[7] = {1, 15, 4, 2};
  r.airfield = 1;
  r.timeOfDay = 2;
  r.startAltitude = 3;
  r.target = 1;
  r.samLevel = 4;
  r.aaaLevel = 2;
  r.weapons = 1;
  r.victory = 1;
  r.revivals = 4;
  r.revivalDelay = 2;
  r.storesAtRevival = 1;
  return r;
}

TEST(CustomMissionTest, SavedRecordHasTheFileLayoutAndLoadsBack) {
  TestFolder folder;
  const CCustomMission saved = sampleRecord();
  ASSERT_TRUE(writeCustomMissionFile(folder / "Dusk raid", saved));
  const std::vector<std::uint8_t> bytes = fileBytes(folder / "Dusk raid");
  // This must stop the test, since the comparisons below read without bounds checks.
  ASSERT_EQ(bytes.size(), 1452u);
  EXPECT_EQ(std::memcmp(bytes.data(), "Dusk raid\0", 10), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 256, "Two flights", 11), 0);
  // Entries of 16 bytes from 1280: count, type, role, airfield.
  const std::int32_t entryWords[][4] = {{2, 1, 2, 1}, {1, 9, 1, 1}, {2, 8, 0, 1}};
  for (std::size_t e = 0; e < 3; ++e)
    for (std::size_t w = 0; w < 4; ++w) EXPECT_EQ(wordAt(bytes, 1280 + 16 * e + 4 * w), entryWords[e][w]) << e << w;
  EXPECT_EQ(wordAt(bytes, 1280 + 16 * 7 + 4), 15);
  // In file order: airfield, time of day, start altitude, target, SAM level, AAA level, weapons,
  // victory, revivals, revival delay, stores at revival.
  const std::int32_t settings[] = {1, 2, 3, 1, 4, 2, 1, 1, 4, 2, 1};
  for (std::size_t i = 0; i < std::size(settings); ++i) EXPECT_EQ(wordAt(bytes, 1408 + 4 * i), settings[i]) << i;

  CCustomMission loaded;
  EXPECT_EQ(readCustomMissionFile(folder / "Dusk raid", loaded), MissionFileRead::kComplete);
  EXPECT_EQ(loaded.toBytes(), saved.toBytes());
  EXPECT_EQ(readCustomMissionFile(folder / "missing", loaded), MissionFileRead::kNotOpened);
}

// 1000 bytes end inside the description, which runs from 256 to 1279, so the entries and settings
// are not reached.
TEST(CustomMissionTest, ShortFileKeepsWhatWasRead) {
  TestFolder folder;
  std::vector<std::uint8_t> bytes(1000, 0);
  std::memcpy(bytes.data(), "Cut short", 9);
  std::memcpy(bytes.data() + 256, "kept", 4);
  {
    // The block closes the stream, so the bytes are written out before the record is read.
    std::ofstream out(folder / "cut", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), 1000);
  }
  CCustomMission record;
  record.entries[0].count = 2;  // beyond the file: stays
  record.timeOfDay = 3;
  EXPECT_EQ(readCustomMissionFile(folder / "cut", record), MissionFileRead::kShortFile);
  EXPECT_EQ(record.nameText(), "Cut short");
  EXPECT_EQ(record.descriptionText(), "kept");
  EXPECT_EQ(record.entries[0].count, 2);
  EXPECT_EQ(record.timeOfDay, 3);
}

// Values out of range are pulled to the nearest limit and the record is still accepted: count -5
// becomes 0, type 1000 becomes 15. Each string gives its last byte to the terminator, hence 256 -
// 1 = 255 and 1024 - 1 = 1023.
TEST(CustomMissionTest, HostileRecordEndsItsStringsAndClampsItsValues) {
  std::vector<std::uint8_t> bytes(CCustomMission::kSize, 'A');  // no terminator anywhere
  const auto putWord = [&](std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
  };
  putWord(1280, -5);         // count
  putWord(1284, 1000);       // type
  putWord(1288, 4);          // role 4 is written by All Out War: kept
  putWord(1292, 3);          // airfield
  putWord(1420, 5);          // target 5 of All Out War: kept
  putWord(1424, 4);          // SAM level 4 of the randomiser: kept
  putWord(1432, 0x7FFFFFFF); // weapons
  putWord(1440, -1);         // revivals
  CCustomMission r;
  EXPECT_TRUE(r.fromBytes(bytes));
  EXPECT_EQ(r.nameText().size(), 255u);
  EXPECT_EQ(r.descriptionText().size(), 1023u);
  EXPECT_EQ(r.entries[0].count, 0);
  EXPECT_EQ(r.entries[0].type, 15);
  EXPECT_EQ(r.entries[0].role, 4);
  EXPECT_EQ(r.entries[0].airfield, 2);
  EXPECT_EQ(r.target, 5);
  EXPECT_EQ(r.samLevel, 4);
  EXPECT_EQ(r.weapons, 2);
  EXPECT_EQ(r.revivals, 0);
  EXPECT_EQ(r.timeOfDay, 3);  // 'AAAA' is far beyond "Night"
}

// A name may contain dots but not be "." or ".."; a slash, backslash, colon or line break rules it
// out.
TEST(CustomMissionTest, SaveNamesMustBePlainFileNames) {
  for (const char* good : {"Dusk raid", "mission.1", "a..b"}) EXPECT_TRUE(isPlainFileName(good)) << good;
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "a\nb"}) EXPECT_FALSE(isPlainFileName(bad)) << bad;
}

TEST(CustomMissionTest, FlyChecks) {
  CCustomMission r;
  r.entries[1] = {1, 9, 0, 0};  // flight 1 empty, flight 2 only an A-4 N
  EXPECT_FALSE(r.hasEnoughAircraftAlone());
  r.entries[1].type = 8;
  EXPECT_TRUE(r.hasEnoughAircraftAlone());

  r.victory = CCustomMission::kByTarget;
  r.target = CCustomMission::kNoTarget;
  EXPECT_FALSE(r.hasTargetWhenNeeded());
  EXPECT_TRUE(r.hasBothSidesWhenNeeded());  // "By Target" needs no enemy flight
  r.target = 3;
  EXPECT_TRUE(r.hasTargetWhenNeeded());

  r.victory = CCustomMission::kByKills;
  EXPECT_FALSE(r.hasBothSidesWhenNeeded());  // flights 3 and 4 empty
  r.entries[3].count = 1;
  EXPECT_TRUE(r.hasBothSidesWhenNeeded());

  // Blue has 2 from entry 0 and 1 from entry 1, so 3. Red's pair of type 12 adds nothing, which
  // leaves the one aircraft of entry 3.
  r.entries[0] = {2, 0, 0, 0};
  r.entries[2] = {2, 12, 0, 0};  // a MiG-21 is no seat
  EXPECT_EQ(r.blueSeats(), 3);
  EXPECT_EQ(r.redSeats(), 1);
}

TEST(CustomMissionTest, RandomMissionsStayInTheirRangesAndNeverNeedAMissingTarget) {
  // The fixed seed gives the same 300 missions on each run, so a failure can be repeated.
  kov::platform::LinearCongruentialRandom random(12345);
  kov::platform::setRandomSource(&random);
  CCustomMission r;
  r.revivals = 3;
  r.entries[5] = {2, 13, 1, 2};
  for (int i = 0; i < 300; ++i) {
    r.randomize(false);
    ASSERT_EQ(r.nameText(), "Random");
    ASSERT_TRUE(r.hasTargetWhenNeeded());
    ASSERT_TRUE(r.hasEnoughAircraftAlone());
    for (int f = 0; f < 4; ++f) {
      const auto& e = r.entries[static_cast<std::size_t>(f)];
      ASSERT_TRUE(e.count >= 1 && e.count <= 2 && e.type >= 0 && e.type <= 8 && e.role >= 0 && e.role <= 4);
      ASSERT_EQ(e.airfield, r.airfield);
    }
    ASSERT_EQ(r.weapons, CCustomMission::kMultipurpose);
  }
  EXPECT_EQ(r.revivals, 3);            // alone the revival rules keep their values
  EXPECT_EQ(r.entries[5].type, 13);    // entries 5 to 8 are not touched
  kov::platform::setRandomSource(nullptr);
}

// The lookup returns the field's address, or null for the gaps between the groups: 110 is entry
// 3's type, 111 and 112 name nothing.
TEST(CustomMissionTest, ControlCodesNameTheirFields) {
  CCustomMission r;
  EXPECT_EQ(r.fieldOfCode(102), &r.entries[1].count);
  EXPECT_EQ(r.fieldOfCode(110), &r.entries[3].type);
  EXPECT_EQ(r.fieldOfCode(113), &r.entries[0].role);
  EXPECT_EQ(r.fieldOfCode(119), &r.airfield);
  EXPECT_EQ(r.fieldOfCode(129), &r.storesAtRevival);
  for (int unassigned : {100, 105, 106, 111, 112, 117, 118, 130}) EXPECT_EQ(r.fieldOfCode(unassigned), nullptr) << unassigned;
  // Entry 0 has types 0 to 8 to choose from, entry 1 the full 0 to 15.
  EXPECT_EQ(CCustomMission::choicesOfCode(107), 9);
  EXPECT_EQ(CCustomMission::choicesOfCode(108), 16);
  EXPECT_EQ(CCustomMission::choicesOfCode(115), 2);
  EXPECT_EQ(CCustomMission::choicesOfCode(122), 5);
}

}  // namespace
