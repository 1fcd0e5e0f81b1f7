// Damaged and hostile mission files: each is refused as a whole, with the file and the
// cause, and nothing of it is kept.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "mission_fixtures.h"
#include "platform/file_io.h"
#include "test_folder.h"

namespace {

using namespace missiontest;
namespace mf = missionformat;
namespace cn = missionformat::classname;

// A small mission with a record of every kind, scripts, lists and armaments.
struct SmallMission {
  mw::MissionFile mission = mw::emptyMission(9, "small.odb");
  mw::ObjectDatabase database = mw::emptyDatabase();
  SmallMission() {
    database.parts[mw::Part::kPresent].elements = {filled(cn::kPresentItem, 1)};
    database.parts[mw::Part::kWeapons].elements = {filled(cn::kWeaponsItem, 1)};
    database.parts[mw::Part::kAction].elements = {filled(cn::kActionItem, 1)};
    database.parts[mw::Part::kAudio].elements = {filled(cn::kAudioItem, 1)};
    mw::Object brain = filled(cn::kBrainItem, 1);
    mw::Object rule = filled(cn::kBrainRule, 1);
    rule.rows = {{1, 2, 3, 4}};
    rule.rows2 = {{1, 2, 3, 4, 5}};
    // The flag says whether the list is written at all. The second list is present but empty,
    // which is a different case from an absent one.
    brain.lists = {mw::ObjectList{cn::kObList, true, {rule}}, mw::ObjectList{cn::kObList, true, {}}};
    database.parts[mw::Part::kBrain].elements = {brain};
    mw::Object object = filled(cn::kObjectsItem, 1);
    object.armament = mw::Armament{};
    object.lists = {mw::ObjectList{cn::kObArray, true, {filled(cn::kWeaponLoadItem, 1)}}};
    database.parts[mw::Part::kObjects].elements = {object};

    mission.parts[mw::Part::kMisc].elements = {filled(cn::kMiscItem, 1)};
    mission.parts[mw::Part::kTimeVars].elements = {filled(cn::kTimeVarsItem, 1)};
    mw::Object path = filled(cn::kPathsItem, 1);
    path.rows = {{0, 0, 0, 0, 0, 0}};
    mission.parts[mw::Part::kPaths].elements = {path};
    mw::Object entity = filled(cn::kEntitiesItem, 1);
    entity.lists = {mw::ObjectList{cn::kObArray, true, {filled(cn::kScriptObj, 1)}},
                    mw::ObjectList{cn::kObArray, true, {}}};
    mission.parts[mw::Part::kEntities].elements = {entity};
    mw::Object formation = filled(cn::kFormationItem, 1);
    formation.rows = {{1, 0, 0, 0, 0, 0}};
    formation.waypointNames = {{1, "IP"}};
    mission.parts[mw::Part::kFormation].elements = {formation};
    mission.parts[mw::Part::kDebrief].elements = {filled(cn::kDebriefItem, 1)};
    mw::Object event = filled(cn::kEventItem, 1);
    // With 2 as the event number, the mission reads back with an eventNumberLimit of 3, one above
    // it.
    event.ints[{990, 0}] = 2;
    event.rows = {{1, 2, 3}};
    mission.parts[mw::Part::kEvent].elements = {event};
  }
};

// Reads into fresh parts and returns the cause of the refusal. A file that is accepted gives
// "read", which matches no expected cause, so the calling test fails and shows that word.
std::string missionCause(const std::vector<std::uint8_t>& bytes) {
  MissionParts parts;
  std::string cause;
  if (readMissionBytes(bytes, parts, cause)) return "read";
  EXPECT_EQ(parts.part(MissionPart::Misc), nullptr);  // nothing partial kept
  return cause;
}

// The database reader takes the version from the parts, where a mission read before it would have
// left it. No mission is read here, so the version is set by hand and must be the one the bytes
// were written with.
std::string databaseCause(const std::vector<std::uint8_t>& bytes, std::int32_t version = 9) {
  MissionParts parts;
  parts.version = version;
  std::string cause;
  if (readObjectDatabaseBytes(bytes, parts, cause)) return "read";
  EXPECT_EQ(parts.part(MissionPart::Present), nullptr);
  EXPECT_FALSE(parts.databaseRead);
  return cause;
}

// Overwrites two bytes with the low byte first, as the files store their numbers. at() throws on
// an offset past the end, so a wrong offset fails the test instead of corrupting memory.
void putU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v) {
  bytes.at(at) = static_cast<std::uint8_t>(v);
  bytes.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// Looks for a part of the message, so a test needs to give only the telling words. As a macro it
// reports the failure at the caller's line. The first argument is evaluated again for the message
// when the check fails, so it must be an expression that can be repeated.
#define EXPECT_CAUSE(cause, text) EXPECT_NE((cause).find(text), std::string::npos) << (cause)

// The base for the damage tests: had the intact mission been refused, their refusals would prove
// nothing about the damage.
TEST(MissionHostile, TheSmallMissionReads) {
  const SmallMission small;
  const ReadBack back = roundTrip(small.mission, small.database);
  ASSERT_TRUE(back.ok) << back.cause;
  EXPECT_EQ(back.parts->eventNumberLimit, 3);
}

// The lengths a truncation is tried at: around every part's start (its class tag stands
// six bytes before its name) and the end, and a stride through every record and list.
std::vector<std::size_t> cutsOf(const std::vector<std::uint8_t>& bytes, std::span<const char* const> partClasses) {
  std::vector<std::size_t> cuts;
  // Built from iterators, the string keeps the zero bytes, so find searches the whole file.
  const std::string text(bytes.begin(), bytes.end());
  std::vector<std::size_t> boundaries{bytes.size()};
  // The six bytes are the tag, the schema and the name's length, two bytes each. Each name must
  // occur in the bytes, since the result of find is used unchecked.
  for (const char* name : partClasses) boundaries.push_back(text.find(name) - 6);
  // A boundary at 100 gives cuts at 100, 99, 98 and 97. The test d <= b keeps the unsigned
  // subtraction from wrapping below zero.
  for (std::size_t b : boundaries)
    for (std::size_t d = 0; d <= 3 && d <= b; ++d) cuts.push_back(b - d);
  // Lengths 0, 7, 14 and so on. One that repeats a cut from above is merely tried twice.
  for (std::size_t length = 0; length < bytes.size(); length += 7) cuts.push_back(length);
  return cuts;
}

// A cut file can fail in two ways: a read runs past the end, or a count is found too large for the
// bytes that are left before its elements are read. Which one comes first depends on where the cut
// falls, so either is accepted.
bool truncationCause(const std::string& cause) {
  return cause.find("end of file") != std::string::npos || cause.find("larger than the file") != std::string::npos;
}

TEST(MissionHostile, EveryTruncationIsRefused) {
  const SmallMission small;
  const auto mission = mw::writeMissionFile(small.mission);
  const auto database = mw::writeObjectDatabase(small.database, 9);
  for (std::size_t length : cutsOf(mission, mf::kMissionParts)) {
    // cutsOf also returns the full length, which is no truncation and would read well.
    if (length == mission.size()) continue;
    const std::string cause = missionCause({mission.begin(), mission.begin() + static_cast<long>(length)});
    // An assertion and not an expectation, so that one broken check stops at its first length
    // instead of reporting hundreds.
    ASSERT_TRUE(truncationCause(cause)) << length << ": " << cause;
  }
  for (std::size_t length : cutsOf(database, mf::kDatabaseParts)) {
    if (length == database.size()) continue;
    const std::string cause = databaseCause({database.begin(), database.begin() + static_cast<long>(length)});
    ASSERT_TRUE(truncationCause(cause)) << length << ": " << cause;
  }
}

TEST(MissionHostile, HeaderAndClassFaultsAreRefused) {
  const SmallMission small;
  auto mission = mw::writeMissionFile(small.mission);
  auto database = mw::writeObjectDatabase(small.database, 9);
  auto badMagic = mission;
  // Flipping a bit changes the byte whatever its value was.
  badMagic[0] ^= 1;
  EXPECT_CAUSE(missionCause(badMagic), "Wrong file format.");
  auto badDatabaseMagic = database;
  badDatabaseMagic[3] = 1;
  EXPECT_CAUSE(databaseCause(badDatabaseMagic), "Wrong file format.");
  // An intact database is still no mission: the two kinds of file are told apart by their first
  // bytes.
  EXPECT_CAUSE(missionCause(database), "Wrong file format.");

  // The first part's class: 0xFFFF, its schema, its name's length.
  const std::size_t classAt = 8 + mf::kMissionHeaderReserved + 1 + small.mission.databaseName.size();
  auto badSchema = mission;
  // From classAt the tag is at 0, the schema at 2, the name's length at 4 and the name at 6. Each
  // copy below has one of these spoiled and the rest intact, so the reader gets as far as the
  // check under test.
  putU16(badSchema, classAt + 2, 12);
  EXPECT_CAUSE(missionCause(badSchema), "class schema 12");
  auto longName = mission;
  putU16(longName, classAt + 4, 64);
  EXPECT_CAUSE(missionCause(longName), "class name of 64 characters");
  auto unknown = mission;
  // Replaces the first letter only, so the length still fits and the whole name is read before it
  // is looked up.
  unknown.at(classAt + 6) = 'X';
  EXPECT_CAUSE(missionCause(unknown), "unknown class \"XDMEMiscPart\"");
  auto classAsObject = mission;
  // The high bit marks a reference to a class met earlier and the low bits hold its index, so
  // 0x8005 asks for index 5. This is the first tag in the file, so no index can be known yet.
  putU16(classAsObject, classAt, 0x8005);  // no class registered yet
  EXPECT_CAUSE(missionCause(classAsObject), "class index 5 not registered");
}

TEST(MissionHostile, CountsLargerThanTheFileAreRefusedBeforeAllocating) {
  const SmallMission small;
  const auto mission = mw::writeMissionFile(small.mission);
  // The count follows the first part's class: the header, one length byte and the database name,
  // then six bytes of tag, schema and name length, then the class name. The single length byte
  // holds only while the database name is short.
  const std::size_t countAt =
      8 + mf::kMissionHeaderReserved + 1 + small.mission.databaseName.size() + 6 + std::string(cn::kMiscPart).size();
  auto bigCount = mission;
  // A 16-bit count of 0xFFFF means that the real count follows in 32 bits. The four inserted
  // bytes, low byte first, are 0x7FFFFFFF, which is the 2147483647 in the cause.
  putU16(bigCount, countAt, 0xFFFF);
  bigCount.insert(bigCount.begin() + static_cast<long>(countAt + 2), {0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_CAUSE(missionCause(bigCount), "count 2147483647 larger than the file");

  // A text whose u32 length runs past the end.
  mw::MissionFile named = mw::emptyMission(9, "x");
  auto bigText = mw::writeMissionFile(named);
  const std::size_t textAt = 8 + mf::kMissionHeaderReserved;
  bigText.at(textAt) = 0xFF;
  // A length byte of 0xFF sends the reader to a 16-bit length, and 0xFFFF there sends it on to a
  // 32-bit one. The six bytes fill both, for a text of 4294967295 characters.
  bigText.insert(bigText.begin() + static_cast<long>(textAt + 1), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_CAUSE(missionCause(bigText), "end of file");
  // The wide-character text form is no text of these files.
  auto wide = mw::writeMissionFile(named);
  wide.at(textAt) = 0xFF;
  // After the 0xFF, the bytes FE FF form the 16-bit value 0xFFFE, which announces wide characters
  // where a length would stand. The reader must refuse it at this mark and not take it as a length
  // of 65534.
  wide.insert(wide.begin() + static_cast<long>(textAt + 1), {0xFE, 0xFF, 0x01});
  EXPECT_CAUSE(missionCause(wide), "wide-character text");
}

TEST(MissionHostile, AnObjectOwnedTwiceIsRefused) {
  // Index 1 the representation part's class, 2 the part, 3 the record class, 4 the record.
  mw::ObjectDatabase database = mw::emptyDatabase();
  database.parts[mw::Part::kPresent].elements = {filled(cn::kPresentItem, 1)};
  mw::Object again;
  // Classes and objects share one numbering, in the order the file first shows them. An element
  // with a back reference is written as that number and not as a new record.
  again.backReference = 4;
  // The weapons part would now hold the record the representation part already owns, and two
  // owners would both release it.
  database.parts[mw::Part::kWeapons].elements = {again};
  EXPECT_CAUSE(databaseCause(mw::writeObjectDatabase(database, 9)), "object 4 owned twice");
  EXPECT_CAUSE(databaseCause(mw::writeObjectDatabase(database, 9, mw::WriteOptions{1})), "object 4 owned twice");
  // A part holding itself.
  database.parts[mw::Part::kWeapons].elements.clear();
  // Number 2 is the representation part itself, so its only element would be the part that holds
  // it. The weapons were emptied above to leave this as the only fault.
  again.backReference = 2;
  database.parts[mw::Part::kPresent].elements = {again};
  EXPECT_CAUSE(databaseCause(mw::writeObjectDatabase(database, 9)), "object 2 owned twice");
  // A reference to a class as if it were an object, and to nothing.
  again.backReference = 1;
  database.parts[mw::Part::kPresent].elements = {again};
  EXPECT_CAUSE(databaseCause(mw::writeObjectDatabase(database, 9)), "back reference 1 to no object");
  again.backReference = 300;
  database.parts[mw::Part::kPresent].elements = {again};
  EXPECT_CAUSE(databaseCause(mw::writeObjectDatabase(database, 9)), "back reference 300 to no object");
}

TEST(MissionHostile, FieldFaultsFailTheRead) {
  struct Case {
    // Names the case in the trace when a check fails.
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*spoil)(mw::Object&);
    const char* cause;
  };
  // A plain number field takes nine bytes: four of id, one of type letter and four of value. A
  // byte count of 18 therefore covers two fields and the third, 1800, is refused, while -1 has no
  // room even for the first, field 20.
  const Case cases[] = {
      {"byte count used up", [](mw::Object& o) { o.byteCount = 18; }, "field 1800 beyond the record's byte count"},
      {"negative byte count", [](mw::Object& o) { o.byteCount = -1; }, "field 20 beyond"},
      {"not finite",
       [](mw::Object& o) {
         // Infinity is stored in four ordinary bytes, so the layout stays right and only a check
         // of the value itself can refuse it.
         o.floats[{1890, 0}] = std::numeric_limits<float>::infinity();
       },
       "field 1890 holds a number that is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mw::ObjectDatabase database = mw::emptyDatabase();
    mw::Object weapon = filled(cn::kWeaponsItem, 1);
    c.spoil(weapon);
    database.parts[mw::Part::kWeapons].elements = {weapon};
    EXPECT_CAUSE(databaseCause(mw::writeObjectDatabase(database, 9)), c.cause);
  }
  // A wrong id and a wrong type letter, patched into the second field (30).
  mw::ObjectDatabase database = mw::emptyDatabase();
  database.parts[mw::Part::kAudio].elements = {filled(cn::kAudioItem, 1)};
  const auto bytes = mw::writeObjectDatabase(database, 9);
  const std::string text(bytes.begin(), bytes.end());
  // Skips the class name, the four bytes of the record's byte count and the nine bytes of the
  // first field.
  const std::size_t field30 = text.find(cn::kAudioItem) + std::string(cn::kAudioItem).size() + 4 + 9;
  auto wrongId = bytes;
  // Ids are stored low byte first, so changing this one byte turns 30 into 31.
  wrongId.at(field30) = 31;
  EXPECT_CAUSE(databaseCause(wrongId), "CDMEAudioItem: field 31 where 30 was expected");
  auto wrongType = bytes;
  // The type letter follows the four bytes of the id. The cause gives it as a number, and 'S' is
  // 83.
  wrongType.at(field30 + 4) = 'S';
  EXPECT_CAUSE(databaseCause(wrongType), "field 30 of type 83");
  // A bare id that is not the one expected.
  mw::Object brain = filled(cn::kBrainItem, 1);
  brain.ints[{520, 0}] = 0;
  database.parts[mw::Part::kBrain].elements = {brain};
  auto badBare = mw::writeObjectDatabase(database, 9);
  const std::string brainText(badBare.begin(), badBare.end());
  // Both texts have the length of "f500g0s0", eight characters, so each takes 5 + 1 + 8 = 14
  // bytes. From the end of the class name the offset is 4 + 18 + 512 + 28 + 9 = 571.
  const std::size_t bare = brainText.find(cn::kBrainItem) + std::string(cn::kBrainItem).size() + 4 + 18 + 512 +
                           2 * (5 + 1 + textOf(500, 0, 0).size()) + 9;
  // Guards the computed offset: if the record's layout changes, the test stops here instead of
  // spoiling some other byte.
  ASSERT_EQ(badBare.at(bare), 530 & 0xFF);
  // 530 is 0x0212, so clearing its low byte leaves 0x0200, the 512 in the cause.
  badBare.at(bare) = 0;
  EXPECT_CAUSE(databaseCause(badBare), "id 512 where 530 was expected");
}

TEST(MissionHostile, ClassesOutsideTheirPlaceAreRefused) {
  // A first mission file keeps each part in its own class; a further one takes any array.
  mw::MissionFile mission = mw::emptyMission(9, "m.odb");
  // The part stays empty and only the class name it is written under changes.
  mission.parts[mw::Part::kMisc].className = cn::kEventPart;
  const auto bytes = mw::writeMissionFile(mission);
  EXPECT_CAUSE(missionCause(bytes), "class CDMEEventPart where CDMEMiscPart was expected");
  MissionParts parts;
  std::string cause;
  // The very bytes refused above are accepted once the caller allows any array class.
  EXPECT_TRUE(readMissionBytes(bytes, parts, cause, PartClasses::AnyArray)) << cause;
  mission.parts[mw::Part::kMisc].className = cn::kObArray;
  EXPECT_TRUE(readMissionBytes(mw::writeMissionFile(mission), parts, cause, PartClasses::AnyArray)) << cause;

  // A rule list must be a list, an armament an armament.
  mw::ObjectDatabase database = mw::emptyDatabase();
  mw::Object brain = filled(cn::kBrainItem, 1);
  brain.lists = {mw::ObjectList{cn::kObArray, true, {}}};
  database.parts[mw::Part::kBrain].elements = {brain};
  EXPECT_CAUSE(databaseCause(mw::writeObjectDatabase(database, 9)), "class CObArray where CObList was expected");

  // Arrays nested in arrays without end.
  mw::Object nested;
  nested.className = cn::kObArray;
  // Each turn puts the array built so far into a new one, which ends 40 levels above the
  // innermost, deeper than the reader will follow.
  for (int i = 0; i < 40; ++i) {
    mw::Object outer;
    outer.className = cn::kObArray;
    outer.lists = {mw::ObjectList{cn::kObArray, true, {nested}}};
    nested = outer;
  }
  database = mw::emptyDatabase();
  database.parts[mw::Part::kAudio].elements = {nested};
  EXPECT_CAUSE(databaseCause(mw::writeObjectDatabase(database, 9)), "objects nested too deeply");
}

TEST(MissionHostile, EventNumbersAboveTheCapAreRefused) {
  mw::MissionFile mission = mw::emptyMission(9, "m.odb");
  mw::Object event = mw::record(cn::kEventItem, 1);
  // 1024 is the smallest number refused. It is given under index 2, with the earlier ones left
  // unset, so checking index 0 alone would miss it.
  event.ints[{990, 2}] = 1024;
  mission.parts[mw::Part::kEvent].elements = {event};
  EXPECT_CAUSE(missionCause(mw::writeMissionFile(mission)), "event number 1024 above 1023");
}

TEST(MissionFiles, ReadFromTheMissionsFolderWithTheDatabaseItNames) {
  TestFolder folder("kov-mission");
  SmallMission small;
  small.mission.databaseName = "db\\Small.ODB";
  // The database written here is empty and the one written below holds records, so the audio count
  // later shows which of the two was read.
  ASSERT_TRUE(mw::writeMission(folder.path(), "one.mis", small.mission, mw::emptyDatabase()));
  // The name's case need not match, and either slash separates.
  std::filesystem::rename(folder / "db\\Small.ODB", folder / "tmp");
  std::filesystem::create_directories(folder / "DB");
  ASSERT_TRUE(kov::platform::writeFileBytes(folder / "DB" / "small.odb", mw::writeObjectDatabase(small.database, 9)));
  MissionReadResult result = readMission(folder.path(), "one.mis");
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_TRUE(result.parts->databaseRead);
  // The path reported is the one found on disk, not the spelling in the mission.
  EXPECT_EQ(result.parts->databasePath, folder / "DB" / "small.odb");
  EXPECT_EQ(result.parts->part(MissionPart::Audio)->size(), 1u);

  // A missing database leaves its parts empty.
  std::filesystem::remove(folder / "DB" / "small.odb");
  // A missing database is not an error: the mission still reads, with databaseRead false and null
  // for the database's parts.
  result = readMission(folder.path(), "one.mis");
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_FALSE(result.parts->databaseRead);
  EXPECT_EQ(result.parts->part(MissionPart::Audio), nullptr);

  // A damaged database fails the read, naming the database.
  ASSERT_TRUE(kov::platform::writeFileBytes(folder / "DB" / "small.odb", std::string("\x69\xD7\x04\x00\xFF", 5)));
  // The string is built with an explicit length because it holds a zero byte, where it would
  // otherwise end. Its five bytes pass the format check and run out right after it.
  result = readMission(folder.path(), "one.mis");
  EXPECT_FALSE(result.ok());
  // The database is named here although the caller asked for one.mis, so the message points at the
  // damaged file.
  EXPECT_EQ(result.file, (folder / "DB" / "small.odb").string());
  EXPECT_CAUSE(result.message(), "end of file");

  result = readMission(folder.path(), "none.mis");
  EXPECT_FALSE(result.ok());
  EXPECT_CAUSE(result.message(), "none.mis: cannot be opened");
}

TEST(MissionFiles, NamesOutsideTheMissionsFolderAreRefused) {
  TestFolder folder("kov-mission");
  // Covers parent steps, absolute paths, a share and a drive letter, with both kinds of slash. The
  // name sub\..\x.odb would end up inside the folder and is refused all the same, so the steps are
  // not resolved first. The empty name and "." name no file.
  for (const char* name : {"../outside.odb", "/etc/passwd", "\\\\server\\share.odb", "C:\\missions\\x.odb",
                           "sub/../../x.odb", "sub\\..\\x.odb", "", "."}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(missionFolderPath(folder.path(), name).has_value());
    // The same name now comes from inside a mission. Unlike a missing database, a name that is
    // refused fails the whole read.
    ASSERT_TRUE(kov::platform::writeFileBytes(folder / "m.mis", mw::writeMissionFile(mw::emptyMission(9, name))));
    const MissionReadResult result = readMission(folder.path(), "m.mis");
    EXPECT_FALSE(result.ok());
    EXPECT_CAUSE(result.cause, "outside the missions folder");
  }
  // The mission's own name is held to the same rule as the database's.
  EXPECT_FALSE(readMission(folder.path(), "../m.mis").ok());
  // Single dots and doubled slashes are dropped. The file need not exist, as nothing here creates
  // a/b.odb.
  EXPECT_EQ(missionFolderPath(folder.path(), "./a//b.odb"), folder / "a" / "b.odb");
}

}  // namespace
