/*
 * Turns missions and object databases held in memory into the bytes of their files and saves the
 * pair to a folder. One ArchiveWriter per file appends to a single buffer and numbers classes and
 * objects as their tags go out, so the writing order decides every index that a later tag or back
 * reference uses. Control runs from a file's parts through list, elements and object to
 * recordBody, which comes back to list for the lists nested in a record. The version switches some
 * fields on or off, and writeMission gives both files the same one.
 */
#include "missionwriters/mission_writer.h"

#include <bit>
#include <string_view>

#include "platform/file_io.h"

namespace missionwriters {

namespace mf = missionformat;
namespace cn = missionformat::classname;

namespace {

// Holds the numbering state beside the bytes, so one instance must write one whole file from front
// to back.
class ArchiveWriter {
 public:
  ArchiveWriter(std::int32_t version, WriteOptions options) : _version(version), _options(options) {}

  std::vector<std::uint8_t>& bytes() { return _bytes; }

  void u8(std::uint8_t v) { _bytes.push_back(v); }
  // Low byte first, whatever the host's byte order; u32 builds on this, so 0x01020304 goes out as
  // 04 03 02 01.
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void zeros(std::size_t n) { _bytes.insert(_bytes.end(), n, 0); }
  void text(const std::string& s) {
    // A length equal to kTextLongPrefix already needs the long form, since as a single byte it
    // would look like the prefix itself.
    if (s.size() < mf::kTextLongPrefix) {
      u8(static_cast<std::uint8_t>(s.size()));
    } else if (s.size() < mf::kTextWideMark) {
      u8(mf::kTextLongPrefix);
      u16(static_cast<std::uint16_t>(s.size()));
    } else {
      u8(mf::kTextLongPrefix);
      u16(mf::kTextU32Mark);
      u32(static_cast<std::uint32_t>(s.size()));
    }
    _bytes.insert(_bytes.end(), s.begin(), s.end());
  }
  void count(std::size_t n) {
    // Counts from kCountU32Mark up take the mark and then 32 bits, so a 16-bit count can never be
    // mistaken for the mark.
    if (n < mf::kCountU32Mark) {
      u16(static_cast<std::uint16_t>(n));
    } else {
      u16(mf::kCountU32Mark);
      u32(static_cast<std::uint32_t>(n));
    }
  }

  // The tag of an object of the class: the class itself the first time, then its index.
  void classTag(const std::string& name) {
    const auto found = _classes.find(name);
    if (found == _classes.end()) {
      u16(mf::kNewClassTag);
      u16(mf::kClassSchema);
      u16(static_cast<std::uint16_t>(name.size()));
      _bytes.insert(_bytes.end(), name.begin(), name.end());
      // A class takes an index from the same sequence as the objects. With classes A and B,
      // writing A, A, B gives class A 1, its objects 2 and 3, class B 4 and its object 5.
      _classes.emplace(name, _next++);
    } else if (found->second < _options.longTagsFrom) {
      // Indices below longTagsFrom fit in the 16-bit form; the others follow a marker as 32 bits
      // with the class flag set.
      u16(static_cast<std::uint16_t>(mf::kClassTag | found->second));
    } else {
      u16(mf::kBigObjectTag);
      u32(mf::kBigClassFlag | found->second);
    }
    ++_next;  // the object's own index
  }
  // The index must be the one the numbering in classTag gave the earlier object; nothing here
  // checks it. A reference takes no index of its own.
  void objectReference(std::uint32_t index) {
    if (index < _options.longTagsFrom) {
      u16(static_cast<std::uint16_t>(index));
    } else {
      u16(mf::kBigObjectTag);
      u32(index);
    }
  }

  void object(const Object& o);
  void list(const ObjectList& l) {
    // An absent list is just a null tag and takes no index, while a present but empty one gets a
    // class tag, an index and a zero count.
    if (!l.present) {
      u16(mf::kNullTag);
      return;
    }
    classTag(l.className);
    elements(l);
  }
  void elements(const ObjectList& l) {
    count(l.elements.size());
    for (const Object& e : l.elements) object(e);
  }

 private:
  // The body of a record with its byte count, which covers only the tagged fields it counts.
  class Record {
   public:
    // Remembers the count's place as an offset, because the buffer may move as it grows, and
    // writes a zero there for the destructor to fill in. The two Int fields that follow are
    // counted, 4 + 1 + 4 bytes each, so a computed count is at least 18.
    Record(ArchiveWriter& w, const Object& o) : _w(w), _o(o), _countAt(w._bytes.size()) {
      _w.u32(0);
      field({mf::kUnreferencedField, mf::FieldType::Int}, 0, o.unreferenced);
      field({mf::kIdField, mf::FieldType::Int}, 0, o.id);
      _w.zeros(mf::kReservedBlock);
    }
    ~Record() {
      // Runs when recordBody returns, after the embedded rows, and patches the four count bytes in
      // place. A byteCount set on the object wins over the computed sum.
      const auto count = static_cast<std::uint32_t>(_o.byteCount.value_or(static_cast<std::int32_t>(_counted)));
      for (int i = 0; i < 4; ++i)
        _w._bytes[_countAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
    }
    // A copy would have its own destructor and patch the same four bytes a second time, with its
    // own sum.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // One tagged field from the object's values; `counted` false for those outside the count.
    void field(const mf::FieldDescriptor& descriptor, int group, std::optional<std::int32_t> fixed = std::nullopt,
               bool counted = true) {
      const std::size_t start = _w._bytes.size();
      _w.u32(descriptor.id);
      _w.u8(static_cast<std::uint8_t>(descriptor.type));
      // Values are looked up by field id and group, so a repeated group can reuse the same ids. A
      // value the object lacks is written as zero or empty text, which keeps the field in place.
      const FieldKey key{descriptor.id, group};
      if (descriptor.type == mf::FieldType::Text) {
        const auto t = _o.texts.find(key);
        _w.text(t == _o.texts.end() ? std::string() : t->second);
      } else if (descriptor.type == mf::FieldType::Float) {
        const auto f = _o.floats.find(key);
        _w.u32(floatBits(f == _o.floats.end() ? 0.0f : f->second));
      } else {
        const auto i = _o.ints.find(key);
        // Only integer fields heed `fixed`; the constructor uses it for values kept as members of
        // the object and not in its maps.
        _w.u32(static_cast<std::uint32_t>(fixed ? *fixed : (i == _o.ints.end() ? 0 : i->second)));
      }
      if (counted) _counted += _w._bytes.size() - start;
    }
    void fields(std::span<const mf::FieldDescriptor> descriptors, int group = 0) {
      for (const mf::FieldDescriptor& s : descriptors) field(s, group);
    }
    void uncounted(std::uint32_t id, mf::FieldType type, int group) { field({id, type}, group, std::nullopt, false); }

   private:
    ArchiveWriter& _w;
    const Object& _o;
    std::size_t _countAt;
    std::size_t _counted = 0;
  };

  // Each entry comes out exactly `words` long: short ones are padded with zeros and extra words
  // are dropped. With words = 3, {7, 8} becomes 7, 8, 0.
  void rows(const std::vector<std::vector<std::uint32_t>>& entries, std::size_t words) {
    count(entries.size());
    for (const auto& entry : entries)
      for (std::size_t w = 0; w < words; ++w) u32(w < entry.size() ? entry[w] : 0);
  }
  void armament(const std::optional<Armament>& a) {
    if (!a) {
      u16(mf::kNullTag);
      return;
    }
    classTag(cn::kArmament);
    for (std::size_t k = 0; k < mf::kArmamentStations; ++k) {
      u32(a->ids[k]);
      u8(a->quantities[k]);
      // The id and the quantity take 4 + 1 bytes; the rest of the entry is zero.
      zeros(mf::kArmamentEntrySize - 5);
    }
  }
  // A list the object does not have reads as an absent one, so its slot still gets a null tag and
  // what follows stays in position.
  const ObjectList& listAt(const Object& o, std::size_t i) {
    static const ObjectList kNull{cn::kObArray, false, {}};
    return i < o.lists.size() ? o.lists[i] : kNull;
  }
  void recordBody(const Object& o);

  std::int32_t _version;
  WriteOptions _options;
  std::vector<std::uint8_t> _bytes;
  std::map<std::string, std::uint32_t> _classes;
  std::uint32_t _next = 1;
};

void ArchiveWriter::object(const Object& o) {
  // The order of these tests matters: a back reference wins over anything else set on the object,
  // and an empty class name means a null object.
  if (o.backReference != 0) {
    objectReference(o.backReference);
    return;
  }
  if (o.className.empty()) {
    u16(mf::kNullTag);
    return;
  }
  if (o.className == cn::kArmament) {
    // An armament object without data is written as a default armament, not as null, so it still
    // takes its index.
    armament(o.armament ? o.armament : std::optional<Armament>(Armament{}));
    return;
  }
  const mf::RecordLayout layout = mf::layoutOf(o.className);
  if (layout.plain.empty()) {  // an array, a list or a part: its elements are the object's lists
    ObjectList l;
    l.className = o.className;
    // The nested lists are flattened into one, in order; their own class names and present flags
    // are not used.
    for (const ObjectList& nested : o.lists)
      for (const Object& e : nested.elements) l.elements.push_back(e);
    list(l);
    return;
  }
  classTag(o.className);
  recordBody(o);
}

void ArchiveWriter::recordBody(const Object& o) {
  const std::string& k = o.className;
  const mf::RecordLayout layout = mf::layoutOf(k);
  // Lives until the end of the function, so its count is patched last. Bytes written directly
  // through the writer, not through r, stay out of that count.
  Record r(*this, o);
  r.fields(layout.plain);
  if (k == cn::kPresentItem) {
    u32(o.inlineId);
    u8(static_cast<std::uint8_t>(mf::FieldType::Int));
    const auto v = o.ints.find({mf::kPresentInlineField, 0});
    u32(static_cast<std::uint32_t>(v == o.ints.end() ? 0 : v->second));
    // The tail shrinks by the size of the optional scale field, so the block has the same length
    // in either version.
    std::size_t tail = mf::kReservedBlock - mf::kPresentInlineSize;
    if (_version >= mf::Gate::kPresentScale) {
      r.uncounted(mf::kPresentScaleField, mf::FieldType::Float, 0);
      tail -= mf::kFieldHeader + 4;
    }
    zeros(tail);
  } else if (k == cn::kBrainItem) {
    u32(mf::kBrainFirstListId);
    list(listAt(o, 0));
    u32(mf::kBrainSecondListId);
    list(listAt(o, 1));
    zeros(mf::kReservedBlock);
  } else if (k == cn::kObjectsItem) {
    zeros(mf::kReservedBlock);
    // Older versions have neither the two ids nor the closing reserved block, only the armament
    // and the list.
    const bool framed = _version >= mf::Gate::kObjectListIds;
    if (framed) u32(mf::kObjectsArmamentId);
    armament(o.armament);
    if (framed) u32(mf::kObjectsLoadsId);
    list(listAt(o, 0));
    if (framed) zeros(mf::kReservedBlock);
  } else if (k == cn::kWeaponLoadItem) {
    u32(mf::kWeaponLoadRawId);
    for (std::size_t w = 0; w < mf::kWeaponLoadWords; ++w) u32(w < o.raw.size() ? o.raw[w] : 0);
    zeros(mf::kReservedBlock);
  } else if (k == cn::kScriptObj) {
    zeros(mf::kScriptIgnored);
    u32(o.stepValue);
    zeros(mf::kScriptTail);
  } else if (k == cn::kEntitiesItem) {
    for (int g = 0; g < layout.groups; ++g) {
      r.fields(layout.group, g);
      zeros(mf::kReservedBlock);
    }
    list(listAt(o, 0));
    list(listAt(o, 1));
    armament(o.armament);
    zeros(mf::kEntityTailLead);
    for (std::size_t s = 0; s < 2; ++s) {
      const ObjectList& script = listAt(o, s);
      // The count field goes out only for a list that has elements; otherwise zeros fill its slot.
      // Its value comes from the object's ints under group s, not from the list's size, so whoever
      // fills the object must set it.
      if (_version >= mf::Gate::kScriptCounts && script.present && !script.elements.empty())
        r.uncounted(mf::kScriptCountField, mf::FieldType::Int, static_cast<int>(s));
      else
        zeros(mf::kEntityTailSlot);
    }
    // What remains of the reserved block after the two slots; the reference, when the version has
    // it, uses four of those bytes.
    std::size_t rest = mf::kReservedBlock - mf::kEntityTailReferenceAt;
    if (_version >= mf::Gate::kEntityReference) {
      u32(o.referencedEntity);
      rest -= 4;
    }
    zeros(rest);
  } else if (k == cn::kFormationItem) {
    zeros(mf::kReservedBlock);
    for (int g = 0; g < layout.groups; ++g) {
      r.fields(layout.group, g);
      zeros(mf::kReservedBlock);
    }
  } else if (k == cn::kEventItem) {
    zeros(mf::kReservedBlock);
    for (int g = 0; g < layout.groups; ++g) {
      r.fields(layout.group, g);
      // The number takes the place of the start of the group's reserved block, and
      // kEventNumberTail fills in after it.
      if (_version >= mf::Gate::kEventNumbers) {
        r.uncounted(mf::kEventNumberField, mf::FieldType::Int, g);
        zeros(mf::kEventNumberTail);
      } else {
        zeros(mf::kReservedBlock);
      }
    }
  } else {
    zeros(mf::kReservedBlock);
  }
  // The embedded lists after the record's fields (no class tag precedes them).
  if (k == cn::kBrainRule) {
    // These rows take no index and are not part of the record's byte count.
    rows(o.rows, mf::kConditionWords);
    rows(o.rows2, mf::kActionWords);
  } else if (k == cn::kPathsItem) {
    rows(o.rows, mf::kPointWords);
  } else if (k == cn::kFormationItem) {
    rows(o.rows, mf::kWaypointWords);
    if (_version >= mf::Gate::kWaypointNames) {
      count(o.waypointNames.size());
      for (const auto& [number, name] : o.waypointNames) {
        u32(number);
        text(name);
      }
    }
  } else if (k == cn::kEventItem) {
    rows(o.rows, mf::kEventItemWords);
  }
}

// Marks each part as present, so an untouched part is written as an empty list and not as null.
std::vector<ObjectList> partsOf(std::span<const char* const> classes) {
  std::vector<ObjectList> parts;
  for (const char* name : classes) parts.push_back(ObjectList{name, true, {}});
  return parts;
}

}  // namespace

Object record(const char* className, std::int32_t id) {
  Object o;
  o.className = className;
  o.id = id;
  return o;
}

// Keeps the exact bit pattern, so floats can be stored in the 32-bit words of rows: 1.0f gives
// 0x3F800000.
std::uint32_t floatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

MissionFile emptyMission(std::int32_t version, std::string databaseName) {
  return MissionFile{version, std::move(databaseName), partsOf(mf::kMissionParts)};
}

ObjectDatabase emptyDatabase() { return ObjectDatabase{partsOf(mf::kDatabaseParts)}; }

std::vector<std::uint8_t> writeMissionFile(const MissionFile& mission, WriteOptions options) {
  ArchiveWriter w(mission.version, options);
  w.u32(mf::kMissionMagic);
  w.u32(static_cast<std::uint32_t>(mission.version));
  w.zeros(mf::kMissionHeaderReserved);
  w.text(mission.databaseName);
  for (const ObjectList& part : mission.parts) w.list(part);
  // bytes() returns a reference, so the move hands over the buffer without copying it; the writer
  // is not used again.
  return std::move(w.bytes());
}

// The version is not stored in this file but still selects the record layouts, so it has to match
// the mission the database belongs to.
std::vector<std::uint8_t> writeObjectDatabase(const ObjectDatabase& database, std::int32_t version,
                                              WriteOptions options) {
  ArchiveWriter w(version, options);
  w.u32(mf::kDatabaseMagic);
  for (const ObjectList& part : database.parts) w.list(part);
  return std::move(w.bytes());
}

bool writeMission(const std::filesystem::path& folder, const std::string& missionName, const MissionFile& mission,
                  const ObjectDatabase& database) {
  using kov::platform::MakeFolders;
  // The database is written only if the mission was, under the name the mission itself stores; if
  // the second write fails, the mission file stays behind.
  return kov::platform::writeFileBytes(folder / missionName, writeMissionFile(mission), MakeFolders::Yes) &&
         kov::platform::writeFileBytes(folder / mission.databaseName, writeObjectDatabase(database, mission.version),
                                       MakeFolders::Yes);
}

}  // namespace missionwriters
