// The byte layout of the two archive files a mission is made of: the mission file and the
// object database file it names. Both are streams of serialised objects (class tags,
// object tags, back references) whose records carry a byte count and tagged fields. This
// header is shared by the reader (mission_archive.h, mission_records.h) and by our writer
// (tools/missionwriters), so it holds only constants and tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace missionformat {

inline constexpr std::uint32_t kMissionMagic = 0x68B3F;
inline constexpr std::uint32_t kDatabaseMagic = 0x4D769;
// Bytes between the mission file's version and its object database name.
inline constexpr std::size_t kMissionHeaderReserved = 508;
// The reserved block every record carries after its id, and most groups after their fields.
inline constexpr std::size_t kReservedBlock = 512;

// Object tags.
inline constexpr std::uint16_t kNullTag = 0x0000;
inline constexpr std::uint16_t kNewClassTag = 0xFFFF;
inline constexpr std::uint16_t kClassTag = 0x8000;           // + the class index
inline constexpr std::uint16_t kBigObjectTag = 0x7FFF;       // a u32 index follows
inline constexpr std::uint32_t kBigClassFlag = 0x80000000u;  // in the u32 after kBigObjectTag
inline constexpr std::uint16_t kClassSchema = 11;
inline constexpr std::size_t kMaxClassNameLength = 63;

// Text length prefixes.
inline constexpr std::uint8_t kTextLongPrefix = 0xFF;
inline constexpr std::uint16_t kTextWideMark = 0xFFFE;
inline constexpr std::uint16_t kTextU32Mark = 0xFFFF;
// Element counts of 0xFFFF and above are written as 0xFFFF and a u32.
inline constexpr std::uint16_t kCountU32Mark = 0xFFFF;

// Bytes the length prefix of a text of n characters takes.
constexpr std::size_t textPrefixSize(std::size_t n) {
  if (n < kTextLongPrefix) return 1;
  if (n < kTextWideMark) return 3;
  return 7;
}

// The field type letters.
enum class FieldType : char { Text = 'S', Int = 'I', Flag = 'B', Float = 'F' };
inline constexpr std::size_t kFieldHeader = 5;  // u32 id and the type letter

struct FieldDescriptor {
  std::uint32_t id;
  FieldType type;
};

// Fields every record starts with, after its byte count.
inline constexpr std::uint32_t kUnreferencedField = 20;
inline constexpr std::uint32_t kIdField = 30;

// Class names as stored.
namespace classname {
inline constexpr const char* kObArray = "CObArray";
inline constexpr const char* kObList = "CObList";
inline constexpr const char* kArmament = "CArmament";
inline constexpr const char* kDataPart = "CDMEDataPart";
inline constexpr const char* kPresentPart = "CDMEPresentPart";
inline constexpr const char* kWeaponsPart = "CDMEWeaponsPart";
inline constexpr const char* kActionPart = "CDMEActionPart";
inline constexpr const char* kAudioPart = "CDMEAudioPart";
inline constexpr const char* kBrainPart = "CDMEBrainPart";
inline constexpr const char* kObjectsPart = "CDMEObjectsPart";
inline constexpr const char* kMiscPart = "CDMEMiscPart";
inline constexpr const char* kTimeVarsPart = "CDMETimeVarsPart";
inline constexpr const char* kPathsPart = "CDMEPathsPart";
inline constexpr const char* kEntitiesPart = "CDMEEntitiesPart";
inline constexpr const char* kFormationPart = "CDMEFormationPart";
inline constexpr const char* kDebriefPart = "CDMEDebriefPart";
inline constexpr const char* kEventPart = "CDMEEventPart";
inline constexpr const char* kPresentItem = "CDMEPresentItem";
inline constexpr const char* kWeaponsItem = "CDMEWeaponsItem";
inline constexpr const char* kActionItem = "CDMEActionItem";
inline constexpr const char* kAudioItem = "CDMEAudioItem";
inline constexpr const char* kBrainRule = "CDMEBrainRule";
inline constexpr const char* kBrainItem = "CDMEBrainItem";
inline constexpr const char* kObjectsItem = "CDMEObjectsItem";
inline constexpr const char* kWeaponLoadItem = "CDMEWeaponLoadItem";
inline constexpr const char* kMiscItem = "CDMEMiscItem";
inline constexpr const char* kTimeVarsItem = "CDMETimeVarsItem";
inline constexpr const char* kPathsItem = "CDMEPathsItem";
inline constexpr const char* kScriptObj = "CDMEScriptObj";
inline constexpr const char* kEntitiesItem = "CDMEEntitiesItem";
inline constexpr const char* kFormationItem = "CDMEFormationItem";
inline constexpr const char* kDebriefItem = "CDMEDebriefItem";
inline constexpr const char* kEventItem = "CDMEEventItem";
}  // namespace classname

// The parts of each file, in file order.
inline constexpr const char* kDatabaseParts[] = {classname::kPresentPart, classname::kWeaponsPart,
                                                 classname::kActionPart,  classname::kAudioPart,
                                                 classname::kBrainPart,   classname::kObjectsPart};
inline constexpr const char* kMissionParts[] = {
    classname::kMiscPart,      classname::kTimeVarsPart, classname::kPathsPart, classname::kEntitiesPart,
    classname::kFormationPart, classname::kDebriefPart,  classname::kEventPart};

// Version gates: the first format version that has the feature.
struct Gate {
  static constexpr std::int32_t kObjectListIds = 3;    // bare ids and a reserved block around an object's lists
  static constexpr std::int32_t kScriptCounts = 4;     // entity field 2230 per non-empty script list
  static constexpr std::int32_t kPresentScale = 5;     // representation field 1630
  static constexpr std::int32_t kEventNumbers = 6;     // event field 990 per group
  static constexpr std::int32_t kEntityReference = 8;  // an entity id in the entity's trailing block
  static constexpr std::int32_t kWaypointNames = 9;    // the formation's waypoint name table
};

// The plain tagged fields of each record kind, in file order, after fields 20 and 30 and
// the first reserved block. What follows them is given beside each table.
using F = FieldType;

// Representation: then field 1620 inline (u32 id, u8 type, u32 value, outside the count),
// field 1630 (Float, version 5 on, the count raised by 20 first), and the rest of 512 bytes.
inline constexpr FieldDescriptor kPresentFields[] = {{1600, F::Text}, {1610, F::Text}};
inline constexpr std::uint32_t kPresentInlineField = 1620;
inline constexpr std::uint32_t kPresentScaleField = 1630;
inline constexpr float kPresentScaleDefault = 10.0f;
inline constexpr std::int64_t kPresentScaleRaise = 20;
inline constexpr std::size_t kPresentInlineSize = 9;

// Weapon, action, audio, misc, time value, debriefing text: then one reserved block.
inline constexpr FieldDescriptor kWeaponsFields[] = {{1800, F::Text}, {1810, F::Text},  {1820, F::Text}, {1830, F::Text},
                                               {1840, F::Int},  {1850, F::Int},   {1860, F::Int},  {1870, F::Int},
                                               {1880, F::Int},  {1890, F::Float}, {1900, F::Int},  {1910, F::Text},
                                               {1920, F::Int},  {1930, F::Int}};
inline constexpr FieldDescriptor kActionFields[] = {{100, F::Text}, {110, F::Text}, {120, F::Text}, {130, F::Int},
                                              {140, F::Int},  {150, F::Int},  {160, F::Int},  {170, F::Text},
                                              {180, F::Int},  {190, F::Int},  {200, F::Int}};
inline constexpr FieldDescriptor kAudioFields[] = {{300, F::Text}, {310, F::Text}, {320, F::Text}};
inline constexpr FieldDescriptor kMiscFields[] = {
    {1100, F::Text}, {1110, F::Text}, {1120, F::Float}, {1130, F::Int},  {1140, F::Int},  {1150, F::Text},
    {1160, F::Text}, {1170, F::Text}, {1180, F::Text},  {1190, F::Text}, {1200, F::Text}, {1210, F::Int},
    {1220, F::Int},  {1230, F::Int},  {1240, F::Text},  {1250, F::Int},  {1260, F::Int}};
inline constexpr FieldDescriptor kTimeVarsFields[] = {{1700, F::Text}, {1710, F::Float}};
inline constexpr FieldDescriptor kDebriefFields[] = {{600, F::Text}, {610, F::Int}, {620, F::Text}};

// Brain rule: a reserved block, then the condition list (count, entries of four u32) and
// the action list (count, entries of five u32).
inline constexpr FieldDescriptor kBrainRuleFields[] = {{400, F::Text}, {410, F::Int}, {420, F::Text}, {430, F::Int}};
inline constexpr std::size_t kConditionWords = 4;
inline constexpr std::size_t kActionWords = 5;

// Brain: bare u32 530, a rule list object (CObList), bare u32 540, a second rule list, a
// reserved block.
inline constexpr FieldDescriptor kBrainFields[] = {{500, F::Text}, {510, F::Text}, {520, F::Int}};
inline constexpr std::uint32_t kBrainFirstListId = 530;
inline constexpr std::uint32_t kBrainSecondListId = 540;

// Object type: a reserved block; from version 3 bare u32 1480, the armament object, bare
// u32 1490, the weapon-load array object, a reserved block; before version 3 only the two
// objects.
inline constexpr FieldDescriptor kObjectsFields[] = {
    {1300, F::Text}, {1310, F::Text}, {1320, F::Text}, {1330, F::Text}, {1340, F::Int}, {1350, F::Int},
    {1360, F::Int},  {1370, F::Int},  {1380, F::Int},  {1390, F::Int},  {1400, F::Int}, {1410, F::Int},
    {1420, F::Int},  {1430, F::Int},  {1440, F::Int},  {1450, F::Int},  {1460, F::Int}, {1470, F::Int},
    {1480, F::Int},  {1485, F::Int},  {1490, F::Int},  {1495, F::Int}};
inline constexpr std::uint32_t kObjectsArmamentId = 1480;
inline constexpr std::uint32_t kObjectsLoadsId = 1490;

// Armament: twelve entries of {u32 weapon id, u8 quantity, 3 unused bytes}.
inline constexpr std::size_t kArmamentStations = 12;
inline constexpr std::size_t kArmamentEntrySize = 8;
inline constexpr std::size_t kArmamentPylons = 9;  // entries 0 to 8; 9 to 11 are the special stations

// Weapon load: bare u32 2300, nine raw u32 words, a reserved block.
inline constexpr FieldDescriptor kWeaponLoadFields[] = {{2310, F::Int}, {2320, F::Int}};
inline constexpr std::uint32_t kWeaponLoadRawId = 2300;
inline constexpr std::size_t kWeaponLoadWords = 9;

// Path: a reserved block, then the point list (count, entries of six u32; words 1 to 3 are
// the point's x, y, z as floats).
inline constexpr FieldDescriptor kPathsFields[] = {{1500, F::Text}, {1510, F::Text}};
inline constexpr std::size_t kPointWords = 6;

// Script step: 4 ignored bytes, the u32 step value, 504 reserved bytes.
inline constexpr FieldDescriptor kScriptFields[] = {{2100, F::Text},  {2110, F::Int},   {2120, F::Text},  {2130, F::Float},
                                              {2140, F::Float}, {2150, F::Float}, {2160, F::Float}, {2170, F::Int},
                                              {2180, F::Int},   {2190, F::Text},  {2200, F::Int},   {2210, F::Text},
                                              {2220, F::Int}};
inline constexpr std::size_t kScriptIgnored = 4;
inline constexpr std::size_t kScriptTail = 504;

// Entity: seven groups of kEntityGroupFields and a reserved block each, the motion script
// and the trigger script (CObArray objects of script steps), the armament object, and a
// 512-byte trailing block: 9 ignored bytes, two 9-byte slots for field 2230 (motion, then
// trigger script; read from version 4 when that script has a step, the count raised by 9
// first), from version 8 a u32 entity record id, then the rest.
inline constexpr FieldDescriptor kEntitiesFields[] = {
    {700, F::Text}, {710, F::Int}, {720, F::Int},  {730, F::Int}, {740, F::Int}, {750, F::Int}, {760, F::Int},
    {770, F::Int},  {780, F::Int}, {790, F::Text}, {800, F::Int}, {810, F::Int}, {860, F::Int}};
inline constexpr FieldDescriptor kEntityGroupFields[] = {{820, F::Text}, {830, F::Int}, {840, F::Int}, {850, F::Int}};
inline constexpr int kEntityGroups = 7;
inline constexpr std::uint32_t kScriptCountField = 2230;
inline constexpr std::int64_t kScriptCountRaise = 9;
inline constexpr std::size_t kEntityTailLead = 9;
inline constexpr std::size_t kEntityTailSlot = 9;
inline constexpr std::size_t kEntityTailReferenceAt = 27;

// Formation: a reserved block, two groups (leader, wingman) of kFormationGroupFields and a
// reserved block each, the waypoint list (count, entries of u32 number, x, y, z and time
// as floats, u32 action), from version 9 the name table (count, entries of u32 waypoint
// number and a text).
inline constexpr FieldDescriptor kFormationFields[] = {{1000, F::Text}, {1010, F::Int}, {1020, F::Int}, {1030, F::Int}};
inline constexpr FieldDescriptor kFormationGroupFields[] = {{1040, F::Text}, {1050, F::Int}, {1060, F::Int}};
inline constexpr int kFormationGroups = 2;
inline constexpr std::size_t kWaypointWords = 6;

// Event: a reserved block, three groups of kEventGroupFields followed from version 6 by
// field 990 (the count raised by 20 first) and 503 reserved bytes, before version 6 by 512
// reserved bytes; then the item list (count, entries of three u32).
inline constexpr FieldDescriptor kEventFields[] = {
    {900, F::Text}, {910, F::Int}, {920, F::Int}, {930, F::Text}, {940, F::Int}};
inline constexpr FieldDescriptor kEventGroupFields[] = {{950, F::Text}, {960, F::Text}, {970, F::Int}, {980, F::Int}};
inline constexpr int kEventGroups = 3;
inline constexpr std::uint32_t kEventNumberField = 990;
inline constexpr std::int64_t kEventNumberRaise = 20;
inline constexpr std::size_t kEventNumberTail = 503;
inline constexpr std::size_t kEventItemWords = 3;

// The tagged fields of a record kind: its plain fields, and the fields it repeats in groups.
struct RecordLayout {
  std::span<const FieldDescriptor> plain;
  std::span<const FieldDescriptor> group;
  int groups = 0;
};

// The layout of a record class by its stored name; empty for a class that is no record.
inline RecordLayout layoutOf(std::string_view className) {
  namespace c = classname;
  if (className == c::kPresentItem) return {kPresentFields, {}, 0};
  if (className == c::kWeaponsItem) return {kWeaponsFields, {}, 0};
  if (className == c::kActionItem) return {kActionFields, {}, 0};
  if (className == c::kAudioItem) return {kAudioFields, {}, 0};
  if (className == c::kBrainRule) return {kBrainRuleFields, {}, 0};
  if (className == c::kBrainItem) return {kBrainFields, {}, 0};
  if (className == c::kObjectsItem) return {kObjectsFields, {}, 0};
  if (className == c::kWeaponLoadItem) return {kWeaponLoadFields, {}, 0};
  if (className == c::kMiscItem) return {kMiscFields, {}, 0};
  if (className == c::kTimeVarsItem) return {kTimeVarsFields, {}, 0};
  if (className == c::kPathsItem) return {kPathsFields, {}, 0};
  if (className == c::kScriptObj) return {kScriptFields, {}, 0};
  if (className == c::kEntitiesItem) return {kEntitiesFields, kEntityGroupFields, kEntityGroups};
  if (className == c::kFormationItem) return {kFormationFields, kFormationGroupFields, kFormationGroups};
  if (className == c::kDebriefItem) return {kDebriefFields, {}, 0};
  if (className == c::kEventItem) return {kEventFields, kEventGroupFields, kEventGroups};
  return {};
}

}  // namespace missionformat
