// The objects of the two mission files: the object collections (CObArray, CObList), the
// parts (one record kind each), the records with their tagged fields, nested objects and
// embedded lists, and the armament. A record keeps each field under its field id (and its
// group, for the fields that repeat in groups), so every reader asks for mission data by
// the field's number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "mission/mission_archive.h"
#include "mission/mission_format.h"
#include "mission/number_keyed_map.h"

// The framework's object array and list: a count, then that many objects of any class (a
// null element leaves an empty slot).
class CObArray : public ArchiveObject {
 public:
  const ArchiveClass& archiveClass() const override;
  void serialize(MissionArchive& archive) override;

  std::size_t size() const { return _elements.size(); }
  ArchiveObject* at(std::size_t i) const { return i < _elements.size() ? _elements[i].get() : nullptr; }
  const std::vector<std::unique_ptr<ArchiveObject>>& elements() const { return _elements; }
  // Takes over the elements of another array.
  void adopt(CObArray& from) { _elements = std::move(from._elements); }

 protected:
  std::vector<std::unique_ptr<ArchiveObject>> _elements;
};

class CObList final : public CObArray {
 public:
  const ArchiveClass& archiveClass() const override;
};

class CDMEDataItem;

// A part: the array of one record kind's records, which it owns. The thirteen part classes
// differ only in their class.
class CDMEDataPart : public CObArray {
 public:
  explicit CDMEDataPart(const ArchiveClass& cls);
  const ArchiveClass& archiveClass() const override { return *_class; }

  // The record at a slot; null for an empty slot or an object that is no record.
  CDMEDataItem* recordAt(std::size_t i) const;
  // The first record with that id, else null.
  CDMEDataItem* findById(std::int32_t id) const;
  // As findById, and clears the record's unreferenced flag; null for an id below 1.
  CDMEDataItem* useById(std::int32_t id) const;
  // Sets the unreferenced flag of every record.
  void markAllUnreferenced() const;
  // Appends a record (the loader's generated and merged records).
  void append(std::unique_ptr<ArchiveObject> object) { _elements.push_back(std::move(object)); }
  // Removes and returns the last element; null when the part is empty.
  std::unique_ptr<ArchiveObject> takeLast();
  // The id of the first record whose name is the text (case-sensitive), else -1.
  std::int32_t findIdByName(const std::string& name) const;

 private:
  const ArchiveClass* _class;
};

// One field value as read.
struct FieldValue {
  std::uint32_t field = 0;
  int group = 0;
  missionformat::FieldType type = missionformat::FieldType::Int;
  std::int32_t intValue = 0;
  float floatValue = 0.0f;
  std::string text;
};

// The tagged-field reader of one record: the remaining byte count and the record kind's
// name for the causes it reports.
class RecordReader {
 public:
  RecordReader(MissionArchive& archive, const char* kind, std::int64_t byteCount)
      : _archive(archive), _kind(kind), _remaining(byteCount) {}

  MissionArchive& archive() { return _archive; }
  // Reads one tagged field of the expected id and type; false (the archive failed) when
  // the count is used up or the id or type differs.
  bool readField(const missionformat::FieldDescriptor& descriptor, FieldValue& out);
  // A field read outside the byte count: the count is raised first.
  void raise(std::int64_t n) { _remaining += n; }
  // A bare u32 that must hold the expected id.
  bool expectId(std::uint32_t id);

 private:
  bool refuse(const std::string& what);

  MissionArchive& _archive;
  const char* _kind;
  std::int64_t _remaining;
};

// The base of every record: the id (field 30), the unreferenced flag (field 20) and the
// kind's fields.
class CDMEDataItem : public ArchiveObject {
 public:
  const ArchiveClass& archiveClass() const override;
  // Reads the record's framing and fields, then its embedded lists.
  void serialize(MissionArchive& archive) final;

  std::int32_t getId() const { return _id; }
  std::int32_t unreferenced() const { return _unreferenced; }
  void setUnreferenced(std::int32_t flag) { _unreferenced = flag; }
  void setId(std::int32_t id) { _id = id; }
  // Sets a field's value, replacing the one the record has.
  void setInt(std::uint32_t field, std::int32_t value, int group = 0);
  void setText(std::uint32_t field, std::string value, int group = 0);
  // The record's name, its first text field; null for the kinds without one.
  virtual const std::string* getName() const;

  // The value of a field (of the given group); 0, 0.0 or empty when the record lacks it.
  bool hasField(std::uint32_t field, int group = 0) const { return find(field, group) != nullptr; }
  std::int32_t intField(std::uint32_t field, int group = 0) const;
  float floatField(std::uint32_t field, int group = 0) const;
  const std::string& textField(std::uint32_t field, int group = 0) const;
  const std::vector<FieldValue>& fields() const { return _fields; }

 protected:
  // The kind's plain tagged fields, in file order.
  virtual std::span<const missionformat::FieldDescriptor> plainFields() const { return {}; }
  // What follows the first reserved block: by default the plain fields and a reserved block.
  virtual void readBody(RecordReader& reader);
  // The embedded lists after the record's fields.
  virtual void readLists(MissionArchive& /*archive*/) {}

  bool readFields(RecordReader& reader, std::span<const missionformat::FieldDescriptor> descriptors, int group = 0);
  void store(FieldValue value);
  // Stores the value in place of the one the record has for its field and group.
  void replace(FieldValue value);
  void setFloat(std::uint32_t field, float value, int group = 0);
  const FieldValue* find(std::uint32_t field, int group) const;

 private:
  std::int32_t _id = 0;
  std::int32_t _unreferenced = 0;
  std::vector<FieldValue> _fields;
};

// A record kind whose fields are one table followed by a reserved block.
template <const ArchiveClass& Cls, auto& Fields, bool Named>
class PlainItem : public CDMEDataItem {
 public:
  const ArchiveClass& archiveClass() const override { return Cls; }
  const std::string* getName() const override { return Named ? &textField(Fields[0].id) : nullptr; }

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return Fields; }
};

// The classes of the archive, by the names they are stored under.
namespace archiveclasses {
extern const ArchiveClass kObject;
extern const ArchiveClass kObArray;
extern const ArchiveClass kObList;
extern const ArchiveClass kArmament;
extern const ArchiveClass kDataPart;
extern const ArchiveClass kPresentPart, kWeaponsPart, kActionPart, kAudioPart, kBrainPart, kObjectsPart;
extern const ArchiveClass kMiscPart, kTimeVarsPart, kPathsPart, kEntitiesPart, kFormationPart, kDebriefPart, kEventPart;
extern const ArchiveClass kDataItem;
extern const ArchiveClass kPresentItem, kWeaponsItem, kActionItem, kAudioItem, kBrainRule, kBrainItem, kObjectsItem,
    kWeaponLoadItem;
extern const ArchiveClass kMiscItem, kTimeVarsItem, kPathsItem, kScriptObj, kEntitiesItem, kFormationItem, kDebriefItem,
    kEventItem;
}  // namespace archiveclasses

// Armament of an object type or an entity: twelve stations of {weapon record id, quantity}.
class CArmament final : public ArchiveObject {
 public:
  struct Entry {
    std::uint32_t station;
    std::uint32_t weaponId;
    std::uint32_t quantity;
  };
  const ArchiveClass& archiveClass() const override { return archiveclasses::kArmament; }
  void serialize(MissionArchive& archive) override;

  std::uint32_t weaponId(std::size_t station) const { return _ids.at(station); }
  std::uint8_t quantity(std::size_t station) const { return _quantities.at(station); }
  // Stations 0 to 8 and 9 to 11.
  std::vector<Entry> getPylonEntries() const;
  std::vector<Entry> getSpecialEntries() const;
  // 1 when any station holds a weapon id other than 0 and 0xFFFFFFFF.
  int hasWeapons() const;
  // The armament that stands for a missing one: twelve empty stations.
  static const CArmament& empty();

 private:
  std::vector<Entry> entries(std::size_t from, std::size_t to) const;

  std::array<std::uint32_t, missionformat::kArmamentStations> _ids{};
  std::array<std::uint8_t, missionformat::kArmamentStations> _quantities{};
};

using CDMEWeaponsItem = PlainItem<archiveclasses::kWeaponsItem, missionformat::kWeaponsFields, true>;
using CDMEActionItem = PlainItem<archiveclasses::kActionItem, missionformat::kActionFields, true>;
using CDMEAudioItem = PlainItem<archiveclasses::kAudioItem, missionformat::kAudioFields, true>;
using CDMEMiscItem = PlainItem<archiveclasses::kMiscItem, missionformat::kMiscFields, false>;
using CDMETimeVarsItem = PlainItem<archiveclasses::kTimeVarsItem, missionformat::kTimeVarsFields, true>;
using CDMEDebriefItem = PlainItem<archiveclasses::kDebriefItem, missionformat::kDebriefFields, true>;

class CDMEPresentItem final : public CDMEDataItem {
 public:
  const ArchiveClass& archiveClass() const override { return archiveclasses::kPresentItem; }
  const std::string* getName() const override { return nullptr; }

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return missionformat::kPresentFields; }
  void readBody(RecordReader& reader) override;
};

class CDMEBrainRule final : public CDMEDataItem {
 public:
  using Condition = std::array<std::uint32_t, missionformat::kConditionWords>;
  using Action = std::array<std::uint32_t, missionformat::kActionWords>;
  const ArchiveClass& archiveClass() const override { return archiveclasses::kBrainRule; }
  const std::string* getName() const override { return nullptr; }

  std::size_t getConditionCount() const { return _conditions.size(); }
  std::size_t getActionCount() const { return _actions.size(); }
  const std::vector<Condition>& conditions() const { return _conditions; }
  const std::vector<Action>& actions() const { return _actions; }
  // A condition's constant: its word 3 as a signed number, so negative thresholds stay negative.
  static float conditionConstant(const Condition& c) { return static_cast<float>(static_cast<std::int32_t>(c[3])); }

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return missionformat::kBrainRuleFields; }
  void readLists(MissionArchive& archive) override;

 private:
  std::vector<Condition> _conditions;
  std::vector<Action> _actions;
};

class CDMEBrainItem final : public CDMEDataItem {
 public:
  const ArchiveClass& archiveClass() const override { return archiveclasses::kBrainItem; }
  const std::string* getName() const override { return &textField(500); }
  // The first (field 530) or second (field 540) rule list; null when absent.
  const CObList* ruleList(int which) const { return _lists.at(static_cast<std::size_t>(which)).get(); }
  // The list field 520 selects: non-zero the first, zero the second.
  const CObList* getRuleList() const { return ruleList(intField(520) != 0 ? 0 : 1); }
  // The rule at a 0-based position of the selected list; null past its end or for an
  // element that is no rule.
  const CDMEBrainRule* getRuleAt(std::size_t index) const;

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return missionformat::kBrainFields; }
  void readBody(RecordReader& reader) override;

 private:
  std::array<std::unique_ptr<CObList>, 2> _lists;
};

class CDMEWeaponLoadItem final : public CDMEDataItem {
 public:
  const ArchiveClass& archiveClass() const override { return archiveclasses::kWeaponLoadItem; }
  const std::string* getName() const override { return nullptr; }
  const std::array<std::uint32_t, missionformat::kWeaponLoadWords>& rawWords() const { return _raw; }

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return missionformat::kWeaponLoadFields; }
  void readBody(RecordReader& reader) override;

 private:
  std::array<std::uint32_t, missionformat::kWeaponLoadWords> _raw{};
};

class CDMEObjectsItem final : public CDMEDataItem {
 public:
  const ArchiveClass& archiveClass() const override { return archiveclasses::kObjectsItem; }
  const std::string* getName() const override { return &textField(1300); }
  // The type's armament; twelve empty stations when the file has none.
  const CArmament& armament() const { return _armament ? *_armament : CArmament::empty(); }
  bool hasArmament() const { return _armament != nullptr; }
  // The weapon loads; none when the file has no array. Elements may be null.
  std::vector<const CDMEWeaponLoadItem*> weaponLoads() const;

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return missionformat::kObjectsFields; }
  void readBody(RecordReader& reader) override;

 private:
  std::unique_ptr<CArmament> _armament;
  std::unique_ptr<CObArray> _loads;
};

class CDMEPathsItem final : public CDMEDataItem {
 public:
  using Point = std::array<std::uint32_t, missionformat::kPointWords>;
  const ArchiveClass& archiveClass() const override { return archiveclasses::kPathsItem; }
  const std::string* getName() const override { return nullptr; }
  std::size_t getPointCount() const { return _points.size(); }
  const std::vector<Point>& points() const { return _points; }

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return missionformat::kPathsFields; }
  void readLists(MissionArchive& archive) override;

 private:
  std::vector<Point> _points;
};

class CDMEScriptObj final : public CDMEDataItem {
 public:
  const ArchiveClass& archiveClass() const override { return archiveclasses::kScriptObj; }
  const std::string* getName() const override { return &textField(2100); }
  // The step value that follows the tagged fields.
  std::uint32_t stepValue() const { return _stepValue; }

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return missionformat::kScriptFields; }
  void readBody(RecordReader& reader) override;

 private:
  std::uint32_t _stepValue = 0;
};

class CDMEEntitiesItem final : public CDMEDataItem {
 public:
  const ArchiveClass& archiveClass() const override { return archiveclasses::kEntitiesItem; }
  const std::string* getName() const override { return &textField(700); }
  // The entity's own armament, null when the file has none.
  const CArmament* getArmament() const { return _armament.get(); }
  // List 0 the motion script, 1 the trigger script; null when absent or for other numbers.
  const CObArray* getScriptList(int which) const;
  std::size_t getScriptCount(int which) const;
  // Field 2230 of a script list: 0 when not read.
  std::int32_t scriptCountField(int which) const { return intField(missionformat::kScriptCountField, which); }
  // The id of the entity record this one refers to (0 when none, and below version 8).
  std::uint32_t referencedEntity() const { return _referencedEntity; }
  // Forgets both scripts and the reference (an entity merged from a further mission file).
  void dropScriptsAndReference() {
    _scripts = {};
    _referencedEntity = 0;
  }

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return missionformat::kEntitiesFields; }
  void readBody(RecordReader& reader) override;

 private:
  std::array<std::unique_ptr<CObArray>, 2> _scripts;
  std::unique_ptr<CArmament> _armament;
  std::uint32_t _referencedEntity = 0;
};

class CDMEFormationItem final : public CDMEDataItem {
 public:
  struct Waypoint {
    std::uint32_t number;
    float x, y, z;
    float time;
    std::uint32_t action;
  };
  const ArchiveClass& archiveClass() const override { return archiveclasses::kFormationItem; }
  const std::string* getName() const override { return &textField(1000); }
  std::size_t getWaypointCount() const { return _waypoints.size(); }
  const std::vector<Waypoint>& waypoints() const { return _waypoints; }
  // The waypoint names by number (version 9 on), in the map's own iteration order.
  const NumberKeyedMap<std::string>& waypointNames() const { return _names; }

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return missionformat::kFormationFields; }
  void readBody(RecordReader& reader) override;
  void readLists(MissionArchive& archive) override;

 private:
  std::vector<Waypoint> _waypoints;
  NumberKeyedMap<std::string> _names;
};

class CDMEEventItem final : public CDMEDataItem {
 public:
  using Entry = std::array<std::uint32_t, missionformat::kEventItemWords>;
  const ArchiveClass& archiveClass() const override { return archiveclasses::kEventItem; }
  const std::string* getName() const override { return &textField(900); }
  std::size_t getListCount() const { return _items.size(); }
  const std::vector<Entry>& items() const { return _items; }

 protected:
  std::span<const missionformat::FieldDescriptor> plainFields() const override { return missionformat::kEventFields; }
  void readBody(RecordReader& reader) override;
  void readLists(MissionArchive& archive) override;

 private:
  std::vector<Entry> _items;
};
