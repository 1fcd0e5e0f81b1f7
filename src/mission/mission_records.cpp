/*
 * Reads mission records out of a MissionArchive into C++ objects and answers lookups on them. A
 * table of class descriptors ties each stored class name to its base and factory, and
 * findArchiveClass searches it by name. A part reads its elements as nested objects; each record
 * then runs CDMEDataItem::serialize, which reads the framing and passes control to the kind's
 * readBody and readLists. Errors travel through the shared archive state, not through return
 * values alone, so code tests archive.ok() before relying on what it read. Read order is the file
 * layout: moving a read or a skip shifts everything after it.
 */
#include "mission/mission_records.h"

#include <bit>
#include <cmath>

namespace mf = missionformat;
namespace cn = missionformat::classname;

namespace {

template <class T>
std::unique_ptr<ArchiveObject> make() {
  return std::make_unique<T>();
}

// The descriptor is a template argument because all part kinds share the C++ type CDMEDataPart.
// Each instantiation is a plain function with its own descriptor built in, which fits the same
// factory slot as make.
template <const ArchiveClass& Cls>
std::unique_ptr<ArchiveObject> makePart() {
  return std::make_unique<CDMEDataPart>(Cls);
}

// Reads an object that must be of the class (or derive from it) into its C++ type.
template <class T>
std::unique_ptr<T> readObjectAs(MissionArchive& archive, const ArchiveClass& cls) {
  std::unique_ptr<ArchiveObject> object = archive.readObject(&cls);
  // Null is returned both for a null element and after a failed read, so callers tell the two
  // apart with archive.ok().
  if (!object) return nullptr;
  // Tests the C++ type, so a subclass passes: a CObList is accepted where a CObArray is wanted.
  if (dynamic_cast<T*>(object.get()) == nullptr) {
    archive.fail(std::string("class ") + object->archiveClass().name + " where " + cls.name + " was expected");
    return nullptr;
  }
  // The cast above has proved the type, so ownership can move over. Until release, the local
  // pointer still destroys a rejected object.
  return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

constexpr std::size_t kFloatFieldSize = mf::kFieldHeader + 4;

}  // namespace

namespace archiveclasses {
// The root has no factory, so it serves only as a base for the others and is left out of the table
// in findArchiveClass.
const ArchiveClass kObject{"CObject", nullptr, nullptr};
const ArchiveClass kObArray{cn::kObArray, &kObject, make<CObArray>};
const ArchiveClass kObList{cn::kObList, &kObject, make<CObList>};
const ArchiveClass kArmament{cn::kArmament, &kObject, make<CArmament>};
const ArchiveClass kDataPart{cn::kDataPart, &archiveclasses::kObArray, makePart<kDataPart>};
const ArchiveClass kPresentPart{cn::kPresentPart, &kDataPart, makePart<archiveclasses::kPresentPart>};
const ArchiveClass kWeaponsPart{cn::kWeaponsPart, &kDataPart, makePart<archiveclasses::kWeaponsPart>};
const ArchiveClass kActionPart{cn::kActionPart, &kDataPart, makePart<archiveclasses::kActionPart>};
const ArchiveClass kAudioPart{cn::kAudioPart, &kDataPart, makePart<archiveclasses::kAudioPart>};
const ArchiveClass kBrainPart{cn::kBrainPart, &kDataPart, makePart<archiveclasses::kBrainPart>};
const ArchiveClass kObjectsPart{cn::kObjectsPart, &kDataPart, makePart<archiveclasses::kObjectsPart>};
const ArchiveClass kMiscPart{cn::kMiscPart, &kDataPart, makePart<archiveclasses::kMiscPart>};
const ArchiveClass kTimeVarsPart{cn::kTimeVarsPart, &kDataPart, makePart<archiveclasses::kTimeVarsPart>};
const ArchiveClass kPathsPart{cn::kPathsPart, &kDataPart, makePart<archiveclasses::kPathsPart>};
const ArchiveClass kEntitiesPart{cn::kEntitiesPart, &kDataPart, makePart<archiveclasses::kEntitiesPart>};
const ArchiveClass kFormationPart{cn::kFormationPart, &kDataPart, makePart<archiveclasses::kFormationPart>};
const ArchiveClass kDebriefPart{cn::kDebriefPart, &kDataPart, makePart<archiveclasses::kDebriefPart>};
const ArchiveClass kEventPart{cn::kEventPart, &kDataPart, makePart<archiveclasses::kEventPart>};
const ArchiveClass kDataItem{"CDMEDataItem", &kObject, make<CDMEDataItem>};
const ArchiveClass kPresentItem{cn::kPresentItem, &kDataItem, make<CDMEPresentItem>};
const ArchiveClass kWeaponsItem{cn::kWeaponsItem, &kDataItem, make<CDMEWeaponsItem>};
const ArchiveClass kActionItem{cn::kActionItem, &kDataItem, make<CDMEActionItem>};
const ArchiveClass kAudioItem{cn::kAudioItem, &kDataItem, make<CDMEAudioItem>};
const ArchiveClass kBrainRule{cn::kBrainRule, &kDataItem, make<CDMEBrainRule>};
const ArchiveClass kBrainItem{cn::kBrainItem, &kDataItem, make<CDMEBrainItem>};
const ArchiveClass kObjectsItem{cn::kObjectsItem, &kDataItem, make<CDMEObjectsItem>};
// Declared on the object base, though read like every record.
const ArchiveClass kWeaponLoadItem{cn::kWeaponLoadItem, &kObject, make<CDMEWeaponLoadItem>};
const ArchiveClass kMiscItem{cn::kMiscItem, &kDataItem, make<CDMEMiscItem>};
const ArchiveClass kTimeVarsItem{cn::kTimeVarsItem, &kDataItem, make<CDMETimeVarsItem>};
const ArchiveClass kPathsItem{cn::kPathsItem, &kDataItem, make<CDMEPathsItem>};
const ArchiveClass kScriptObj{cn::kScriptObj, &kDataItem, make<CDMEScriptObj>};
const ArchiveClass kEntitiesItem{cn::kEntitiesItem, &kDataItem, make<CDMEEntitiesItem>};
const ArchiveClass kFormationItem{cn::kFormationItem, &kDataItem, make<CDMEFormationItem>};
const ArchiveClass kDebriefItem{cn::kDebriefItem, &kDataItem, make<CDMEDebriefItem>};
const ArchiveClass kEventItem{cn::kEventItem, &kDataItem, make<CDMEEventItem>};
}  // namespace archiveclasses

// Exact, case-sensitive search; an unknown name gives null. A new class needs both a descriptor
// above and an entry in kAll, or its name will not be found here.
const ArchiveClass* findArchiveClass(std::string_view name) {
  using namespace archiveclasses;
  static const ArchiveClass* const kAll[] = {
      &kObArray,       &kObList,      &kArmament,     &kDataPart,      &kPresentPart,    &kWeaponsPart, &kActionPart,
      &kAudioPart,     &kBrainPart,   &kObjectsPart,  &kMiscPart,      &kTimeVarsPart,   &kPathsPart,   &kEntitiesPart,
      &kFormationPart, &kDebriefPart, &kEventPart,    &kDataItem,      &kPresentItem,    &kWeaponsItem, &kActionItem,
      &kAudioItem,     &kBrainRule,   &kBrainItem,    &kObjectsItem,   &kWeaponLoadItem, &kMiscItem,    &kTimeVarsItem,
      &kPathsItem,     &kScriptObj,   &kEntitiesItem, &kFormationItem, &kDebriefItem,    &kEventItem};
  for (const ArchiveClass* cls : kAll)
    if (name == cls->name) return cls;
  return nullptr;
}

// ---- collections ----

const ArchiveClass& CObArray::archiveClass() const { return archiveclasses::kObArray; }
const ArchiveClass& CObList::archiveClass() const { return archiveclasses::kObList; }

void CObArray::serialize(MissionArchive& archive) {
  const std::size_t count = archive.readCount(2);  // every element takes at least its tag
  _elements.reserve(count);
  // Null elements are pushed too, so slot numbers stay equal to the positions in the file.
  for (std::size_t i = 0; i < count && archive.ok(); ++i) _elements.push_back(archive.readObject());
}

// Keeps only the address of the descriptor, which must therefore outlive the part, as the
// namespace-level constants do.
CDMEDataPart::CDMEDataPart(const ArchiveClass& cls) : _class(&cls) {}

CDMEDataItem* CDMEDataPart::recordAt(std::size_t i) const { return archiveCast<CDMEDataItem>(at(i)); }

CDMEDataItem* CDMEDataPart::findById(std::int32_t id) const {
  for (std::size_t i = 0; i < size(); ++i)
    if (CDMEDataItem* record = recordAt(i); record != nullptr && record->getId() == id) return record;
  return nullptr;
}

// Counterpart of markAllUnreferenced: once every record is marked, each lookup through here clears
// the mark of the record it finds, and those never asked for stay marked. Ids below 1 are turned
// away before the search, so a record with id 0 can be reached through findById but not here.
CDMEDataItem* CDMEDataPart::useById(std::int32_t id) const {
  if (id < 1) return nullptr;
  CDMEDataItem* record = findById(id);
  if (record != nullptr) record->setUnreferenced(0);
  return record;
}

// A null result can also mean that the last slot was empty; check size() first if the difference
// matters. An empty slot is removed like any other.
std::unique_ptr<ArchiveObject> CDMEDataPart::takeLast() {
  if (_elements.empty()) return nullptr;
  std::unique_ptr<ArchiveObject> last = std::move(_elements.back());
  _elements.pop_back();
  return last;
}

// Can be const because only the pointed-to records change, not the part's own array.
void CDMEDataPart::markAllUnreferenced() const {
  for (std::size_t i = 0; i < size(); ++i)
    if (CDMEDataItem* record = recordAt(i)) record->setUnreferenced(1);
}

// Kinds without a name return null from getName and never match. A named kind that lacks its name
// field reports an empty string, so a search for empty text finds such a record.
std::int32_t CDMEDataPart::findIdByName(const std::string& name) const {
  for (std::size_t i = 0; i < size(); ++i)
    if (const CDMEDataItem* record = recordAt(i))
      if (const std::string* own = record->getName(); own != nullptr && *own == name) return record->getId();
  return -1;
}

// ---- tagged fields ----

bool RecordReader::refuse(const std::string& what) {
  // Puts the record kind in front of the cause. The constant false result lets callers fail and
  // return in one statement.
  _archive.fail(std::string(_kind) + ": " + what);
  return false;
}

// Reads id, type byte and value, in that order, and charges each to the byte count. Only the value
// member for the descriptor's type is written, and the group is left as the caller set it.
bool RecordReader::readField(const mf::FieldDescriptor& descriptor, FieldValue& out) {
  if (!_archive.ok()) return false;
  // The count is tested only before a field starts. A field may use it up, and the next one is
  // then refused.
  if (_remaining <= 0) return refuse("field " + std::to_string(descriptor.id) + " beyond the record's byte count");
  const std::uint32_t id = _archive.readU32();
  const auto type = static_cast<char>(_archive.readU8());
  _remaining -= static_cast<std::int64_t>(mf::kFieldHeader);
  if (!_archive.ok()) return false;
  // Int and Flag are interchangeable in the file, since both carry a 32-bit integer; Text and
  // Float must match exactly.
  const bool integer = descriptor.type == mf::FieldType::Int || descriptor.type == mf::FieldType::Flag;
  const bool typeMatches =
      integer ? (type == static_cast<char>(mf::FieldType::Int) || type == static_cast<char>(mf::FieldType::Flag))
              : type == static_cast<char>(descriptor.type);
  // The type is tested before the id, so when both differ the message is the one about the type.
  if (!typeMatches)
    return refuse("field " + std::to_string(id) + " of type " + std::to_string(static_cast<int>(type)) +
                  " where a field " + std::to_string(descriptor.id) + " of type '" + static_cast<char>(descriptor.type) +
                  "' was expected");
  if (id != descriptor.id)
    return refuse("field " + std::to_string(id) + " where " + std::to_string(descriptor.id) + " was expected");
  out.field = id;
  // Records the expected type, not the one in the file: a Flag descriptor met by an Int byte is
  // stored as Flag.
  out.type = descriptor.type;
  if (descriptor.type == mf::FieldType::Text) {
    out.text = _archive.readText();
    // The length prefix varies with the text's length, so its size is worked out from the text
    // just read.
    _remaining -= static_cast<std::int64_t>(mf::textPrefixSize(out.text.size()) + out.text.size());
  } else if (descriptor.type == mf::FieldType::Float) {
    out.floatValue = _archive.readF32();
    _remaining -= 4;
    // NaN and infinity are refused here, so float fields read this way are finite. The ok() test
    // keeps a failed read from being reported again as a bad number.
    if (_archive.ok() && !std::isfinite(out.floatValue))
      return refuse("field " + std::to_string(id) + " holds a number that is not finite");
  } else {
    out.intValue = _archive.readI32();
    _remaining -= 4;
  }
  return _archive.ok();
}

// Leaves the byte count alone, because these bare ids stand outside it, unlike the ids inside
// tagged fields.
bool RecordReader::expectId(std::uint32_t id) {
  const std::uint32_t found = _archive.readU32();
  if (!_archive.ok()) return false;
  if (found != id) return refuse("id " + std::to_string(found) + " where " + std::to_string(id) + " was expected");
  return true;
}

// ---- records ----

const ArchiveClass& CDMEDataItem::archiveClass() const { return archiveclasses::kDataItem; }
const std::string* CDMEDataItem::getName() const { return nullptr; }

void CDMEDataItem::serialize(MissionArchive& archive) {
  // The virtual archiveClass() supplies the concrete kind's name for error messages. The leading
  // signed integer is the record's byte count, and it must be consumed before any field.
  RecordReader reader(archive, archiveClass().name, archive.readI32());
  FieldValue value;
  if (!reader.readField({mf::kUnreferencedField, mf::FieldType::Int}, value)) return;
  // Must be stored before readBody runs, because CDMEEventItem::readBody tests the flag while it
  // reads.
  _unreferenced = value.intValue;
  if (!reader.readField({mf::kIdField, mf::FieldType::Int}, value)) return;
  _id = value.intValue;
  archive.skip(mf::kReservedBlock);
  readBody(reader);
  // readBody returns nothing, so the archive state alone tells whether the stream stands at the
  // start of the lists.
  if (archive.ok()) readLists(archive);
}

void CDMEDataItem::readBody(RecordReader& reader) {
  if (readFields(reader, plainFields())) reader.archive().skip(mf::kReservedBlock);
}

// Stops at the first field that fails; those before it stay stored. The group is only a key for
// storage, as the file does not repeat it inside the field.
bool CDMEDataItem::readFields(RecordReader& reader, std::span<const mf::FieldDescriptor> descriptors, int group) {
  for (const mf::FieldDescriptor& descriptor : descriptors) {
    // A fresh value for each field, since store moves it away and readField fills just one of the
    // value members.
    FieldValue value;
    value.group = group;
    if (!reader.readField(descriptor, value)) return false;
    store(std::move(value));
  }
  return true;
}

// Appends without looking for an earlier entry of the same field and group.
void CDMEDataItem::store(FieldValue value) { _fields.push_back(std::move(value)); }

// Overwrites the first match in place, type included, so the field order is kept; without a match
// the value is appended.
void CDMEDataItem::replace(FieldValue value) {
  for (FieldValue& own : _fields)
    if (own.field == value.field && own.group == value.group) {
      own = std::move(value);
      return;
    }
  store(std::move(value));
}

void CDMEDataItem::setInt(std::uint32_t field, std::int32_t value, int group) {
  FieldValue v;
  v.field = field;
  v.group = group;
  v.type = mf::FieldType::Int;
  v.intValue = value;
  replace(std::move(v));
}

void CDMEDataItem::setText(std::uint32_t field, std::string value, int group) {
  FieldValue v;
  v.field = field;
  v.group = group;
  v.type = mf::FieldType::Text;
  v.text = std::move(value);
  replace(std::move(v));
}

void CDMEDataItem::setFloat(std::uint32_t field, float value, int group) {
  FieldValue v;
  v.field = field;
  v.group = group;
  v.type = mf::FieldType::Float;
  v.floatValue = value;
  store(std::move(v));
}

// The first match wins. The pointer refers into _fields, so storing another field can invalidate
// it.
const FieldValue* CDMEDataItem::find(std::uint32_t field, int group) const {
  for (const FieldValue& v : _fields)
    if (v.field == field && v.group == group) return &v;
  return nullptr;
}

// The stored type is not checked: asking for a text or float field here gives 0, the untouched
// intValue. Use hasField to tell a missing field from a stored 0.
std::int32_t CDMEDataItem::intField(std::uint32_t field, int group) const {
  const FieldValue* v = find(field, group);
  return v != nullptr ? v->intValue : 0;
}

float CDMEDataItem::floatField(std::uint32_t field, int group) const {
  const FieldValue* v = find(field, group);
  return v != nullptr ? v->floatValue : 0.0f;
}

const std::string& CDMEDataItem::textField(std::uint32_t field, int group) const {
  // Static, so that a reference handed out for a missing field stays valid after the return.
  static const std::string kEmpty;
  const FieldValue* v = find(field, group);
  return v != nullptr ? v->text : kEmpty;
}

void CDMEPresentItem::readBody(RecordReader& reader) {
  MissionArchive& archive = reader.archive();
  if (!readFields(reader, plainFields())) return;
  // Field 1620 stands inline, outside the count and unchecked; a different id drops the value.
  const std::uint32_t id = archive.readU32();
  // Steps over the type byte, which is not checked for this field.
  archive.skip(1);
  const std::uint32_t value = archive.readU32();
  if (!archive.ok()) return;
  // On a different id the nine bytes (4 + 1 + 4) have still been consumed, so the position holds
  // and only the value is lost.
  if (id == mf::kPresentInlineField) {
    FieldValue v;
    v.field = id;
    v.intValue = static_cast<std::int32_t>(value);
    store(std::move(v));
  }
  // The inline field occupies the start of what would otherwise be a full reserved block, so only
  // the remainder is left to skip.
  std::size_t tail = mf::kReservedBlock - mf::kPresentInlineSize;
  if (archive.version() >= mf::Gate::kPresentScale) {
    // The record's byte count does not cover this later field. Without the raise, readField could
    // find the count used up and refuse it.
    reader.raise(mf::kPresentScaleRaise);
    static constexpr mf::FieldDescriptor kScale[] = {{mf::kPresentScaleField, mf::FieldType::Float}};
    if (!readFields(reader, kScale)) return;
    // The scale field also takes its room from the reserved block, so the block's total length is
    // the same in either version.
    tail -= kFloatFieldSize;
  } else {
    // Stores the default under the same field id, so readers of the scale need not know the file
    // version.
    setFloat(mf::kPresentScaleField, mf::kPresentScaleDefault);
  }
  archive.skip(tail);
}

void CDMEBrainRule::readLists(MissionArchive& archive) {
  // The argument is the smallest size of one element in bytes: four for each word of a condition.
  const std::size_t conditions = archive.readCount(mf::kConditionWords * 4);
  _conditions.resize(conditions);
  for (Condition& c : _conditions)
    for (std::uint32_t& w : c) w = archive.readU32();
  const std::size_t actions = archive.readCount(mf::kActionWords * 4);
  _actions.resize(actions);
  for (Action& a : _actions)
    for (std::uint32_t& w : a) w = archive.readU32();
}

// Each rule list is announced by a bare id. A list may legally be null, so the steps between them
// test the archive and not the pointer.
void CDMEBrainItem::readBody(RecordReader& reader) {
  MissionArchive& archive = reader.archive();
  if (!readFields(reader, plainFields()) || !reader.expectId(mf::kBrainFirstListId)) return;
  _lists[0] = readObjectAs<CObList>(archive, archiveclasses::kObList);
  if (!archive.ok() || !reader.expectId(mf::kBrainSecondListId)) return;
  _lists[1] = readObjectAs<CObList>(archive, archiveclasses::kObList);
  archive.skip(mf::kReservedBlock);
}

// When field 520 is missing, intField gives 0 and the second list is used.
const CDMEBrainRule* CDMEBrainItem::getRuleAt(std::size_t index) const {
  const CObList* list = getRuleList();
  return list != nullptr ? archiveCast<CDMEBrainRule>(list->at(index)) : nullptr;
}

void CArmament::serialize(MissionArchive& archive) {
  // Asks for the whole table at once, so a short archive leaves all stations empty instead of some
  // filled.
  if (!archive.need(mf::kArmamentStations * mf::kArmamentEntrySize)) return;
  for (std::size_t k = 0; k < mf::kArmamentStations; ++k) {
    _ids[k] = archive.readU32();
    _quantities[k] = archive.readU8();
    // Five bytes are used up by the id (4) and the quantity (1); the rest of the entry is padding
    // to step over.
    archive.skip(mf::kArmamentEntrySize - 5);
  }
}

std::vector<CArmament::Entry> CArmament::entries(std::size_t from, std::size_t to) const {
  std::vector<Entry> entries;
  // The range is half-open and station numbers stay absolute: the special entries are numbered 9,
  // 10 and 11, not from 0. Empty stations are included.
  for (std::size_t k = from; k < to; ++k) entries.push_back({static_cast<std::uint32_t>(k), _ids[k], _quantities[k]});
  return entries;
}

std::vector<CArmament::Entry> CArmament::getPylonEntries() const { return entries(0, mf::kArmamentPylons); }

std::vector<CArmament::Entry> CArmament::getSpecialEntries() const {
  return entries(mf::kArmamentPylons, mf::kArmamentStations);
}

// Looks at ids only: a station with weapon id 5 and quantity 0 still counts.
int CArmament::hasWeapons() const {
  for (std::uint32_t id : _ids)
    if (id != 0 && id != 0xFFFFFFFFu) return 1;
  return 0;
}

const CArmament& CArmament::empty() {
  // One shared instance, whose arrays are zero-initialised, so references to it stay valid for
  // callers that keep them.
  static const CArmament kEmpty;
  return kEmpty;
}

void CDMEWeaponLoadItem::readBody(RecordReader& reader) {
  MissionArchive& archive = reader.archive();
  // The raw words follow their own bare id and are read straight from the archive, outside the
  // byte count.
  if (!readFields(reader, plainFields()) || !reader.expectId(mf::kWeaponLoadRawId)) return;
  for (std::uint32_t& w : _raw) w = archive.readU32();
  archive.skip(mf::kReservedBlock);
}

void CDMEObjectsItem::readBody(RecordReader& reader) {
  MissionArchive& archive = reader.archive();
  if (!readFields(reader, plainFields())) return;
  archive.skip(mf::kReservedBlock);
  // From this version on, each nested object has an id in front and a reserved block closes the
  // record. In older files the two objects follow each other directly, so looking for ids there
  // would misread object data.
  const bool framed = archive.version() >= mf::Gate::kObjectListIds;
  if (framed && !reader.expectId(mf::kObjectsArmamentId)) return;
  _armament = readObjectAs<CArmament>(archive, archiveclasses::kArmament);
  if (!archive.ok() || (framed && !reader.expectId(mf::kObjectsLoadsId))) return;
  _loads = readObjectAs<CObArray>(archive, archiveclasses::kObArray);
  if (framed) archive.skip(mf::kReservedBlock);
}

// Null elements keep their place, so an index here equals the slot in the array. The pointers are
// borrowed from this record and last only as long as its array.
std::vector<const CDMEWeaponLoadItem*> CDMEObjectsItem::weaponLoads() const {
  std::vector<const CDMEWeaponLoadItem*> loads;
  if (_loads)
    for (const auto& element : _loads->elements()) loads.push_back(archiveCast<CDMEWeaponLoadItem>(element.get()));
  return loads;
}

void CDMEPathsItem::readLists(MissionArchive& archive) {
  _points.resize(archive.readCount(mf::kPointWords * 4));
  for (Point& p : _points) {
    for (std::uint32_t& w : p) w = archive.readU32();
    // Words 1 to 3 hold floats kept as raw bits, so they are reinterpreted for the test:
    // 0x7F800000 is infinity and fails the archive. The other words are not checked.
    for (std::size_t w = 1; w <= 3 && archive.ok(); ++w)
      if (!std::isfinite(std::bit_cast<float>(p[w]))) archive.fail("path point that is not finite");
  }
}

// The step value lies between two skipped stretches and has no id or type in front, so its
// position rests entirely on the first skip.
void CDMEScriptObj::readBody(RecordReader& reader) {
  MissionArchive& archive = reader.archive();
  if (!readFields(reader, plainFields())) return;
  archive.skip(mf::kScriptIgnored);
  _stepValue = archive.readU32();
  archive.skip(mf::kScriptTail);
}

void CDMEEntitiesItem::readBody(RecordReader& reader) {
  MissionArchive& archive = reader.archive();
  if (!readFields(reader, plainFields())) return;
  for (int g = 0; g < mf::kEntityGroups; ++g) {
    // The group number becomes part of the key, so the same field ids can repeat for every group
    // without hiding each other.
    if (!readFields(reader, mf::kEntityGroupFields, g)) return;
    archive.skip(mf::kReservedBlock);
  }
  // Both script lists must be read before the trailing block, whose layout depends on whether they
  // have elements.
  for (auto& script : _scripts) script = readObjectAs<CObArray>(archive, archiveclasses::kObArray);
  _armament = readObjectAs<CArmament>(archive, archiveclasses::kArmament);
  // The trailing block: a lead, a slot per script list for its field 2230, then the rest.
  archive.skip(mf::kEntityTailLead);
  for (int s = 0; s < 2 && archive.ok(); ++s) {
    // A slot holds a tagged field only for a list with elements. In a file of this version with
    // three elements in list 0 and none in list 1, slot 0 is read as a field and slot 1 is
    // skipped.
    if (archive.version() >= mf::Gate::kScriptCounts && getScriptCount(s) > 0) {
      reader.raise(mf::kScriptCountRaise);
      static constexpr mf::FieldDescriptor kCount[] = {{mf::kScriptCountField, mf::FieldType::Int}};
      // The list number serves as the group, which is how scriptCountField finds the value again.
      if (!readFields(reader, kCount, s)) return;
    } else {
      archive.skip(mf::kEntityTailSlot);
    }
  }
  // What remains of the trailing block counted from the offset of the reference. Newer files use
  // its first four bytes for the entity id; older ones skip them with the rest.
  std::size_t rest = mf::kReservedBlock - mf::kEntityTailReferenceAt;
  if (archive.version() >= mf::Gate::kEntityReference) {
    _referencedEntity = archive.readU32();
    rest -= 4;
  }
  archive.skip(rest);
}

const CObArray* CDMEEntitiesItem::getScriptList(int which) const {
  // The range test comes before the cast, so a negative number gives null instead of a huge index.
  return which == 0 || which == 1 ? _scripts[static_cast<std::size_t>(which)].get() : nullptr;
}

// Counts slots, null elements included.
std::size_t CDMEEntitiesItem::getScriptCount(int which) const {
  const CObArray* list = getScriptList(which);
  return list != nullptr ? list->size() : 0;
}

void CDMEFormationItem::readBody(RecordReader& reader) {
  MissionArchive& archive = reader.archive();
  if (!readFields(reader, plainFields())) return;
  archive.skip(mf::kReservedBlock);
  for (int g = 0; g < mf::kFormationGroups; ++g) {
    if (!readFields(reader, mf::kFormationGroupFields, g)) return;
    archive.skip(mf::kReservedBlock);
  }
}

void CDMEFormationItem::readLists(MissionArchive& archive) {
  _waypoints.resize(archive.readCount(mf::kWaypointWords * 4));
  for (Waypoint& w : _waypoints) {
    w.number = archive.readU32();
    w.x = archive.readF32();
    w.y = archive.readF32();
    w.z = archive.readF32();
    w.time = archive.readF32();
    w.action = archive.readU32();
    // One test after all four floats; the number and action are integers and need none. Testing
    // ok() first keeps an earlier failure from being reported as a bad waypoint.
    if (archive.ok() && !(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z) && std::isfinite(w.time)))
      archive.fail("waypoint that is not finite");
  }
  // Older files end the record after the waypoints, so reading a name count there would consume
  // the bytes that follow it.
  if (archive.version() < mf::Gate::kWaypointNames) return;
  const std::size_t names = archive.readCount(5);  // a number and at least a length byte
  for (std::size_t i = 0; i < names && archive.ok(); ++i) {
    const std::uint32_t number = archive.readU32();
    std::string name = archive.readText();
    // Keyed by the number in the file, not by position, and not compared with the waypoints read
    // above. The ok() test keeps a half-read name out of the map.
    if (archive.ok()) _names.setAt(number, std::move(name));
  }
}

void CDMEEventItem::readBody(RecordReader& reader) {
  MissionArchive& archive = reader.archive();
  if (!readFields(reader, plainFields())) return;
  archive.skip(mf::kReservedBlock);
  for (int g = 0; g < mf::kEventGroups; ++g) {
    if (!readFields(reader, mf::kEventGroupFields, g)) return;
    if (archive.version() >= mf::Gate::kEventNumbers) {
      // The event number is a later addition outside the stored byte count, so the count is raised
      // once per group before it is read.
      reader.raise(mf::kEventNumberRaise);
      static constexpr mf::FieldDescriptor kNumber[] = {{mf::kEventNumberField, mf::FieldType::Int}};
      if (!readFields(reader, kNumber, g)) return;
      // Only records whose unreferenced flag was 0 in the file pass their numbers on. Marks
      // changed after loading have no effect on this.
      if (unreferenced() == 0) archive.noteEventNumber(intField(mf::kEventNumberField, g));
      // A shorter skip than in the older layout, because the number field precedes it.
      archive.skip(mf::kEventNumberTail);
    } else {
      archive.skip(mf::kReservedBlock);
    }
  }
}

void CDMEEventItem::readLists(MissionArchive& archive) {
  // Entries are kept as raw words in file order; this code does not interpret or check them.
  _items.resize(archive.readCount(mf::kEventItemWords * 4));
  for (Entry& e : _items)
    for (std::uint32_t& w : e) w = archive.readU32();
}
