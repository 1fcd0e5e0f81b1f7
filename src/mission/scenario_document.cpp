/*
 * Reads a mission file into parts of records and hands them out one by one as plain structures.
 * The first file becomes the document; later files add just their entities to it. A getFirst
 * method rewinds a stored position and its getNext method moves it on, so two walks over the same
 * kind of record disturb each other. Entities must be walked before scripts, event items and
 * formations, because getNextEntity fills the _entityMap through which those resolve record ids.
 * When a game-settings block is present, it filters and replaces parts of what the file says.
 */
#include "mission/scenario_document.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "kernel/math_types.h"
#include "kernel/settings.h"
#include "platform/file_io.h"

namespace {

using Pos = std::size_t;

// The length test comes first, so std::equal cannot run past the end of b. The casts to unsigned
// char are needed because tolower is undefined for negative char values.
bool equalNoCase(const std::string& a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool beginsNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

// A float from a file as the simulation may use it: a value that is not finite reads as 0.
float finiteOr0(float value) { return std::isfinite(value) ? value : 0.0f; }
// Takes the 32 bits as a float, without converting the number: the word 0x3F800000 reads as 1.0.
float wordFloat(std::uint32_t word) { return finiteOr0(std::bit_cast<float>(word)); }

// A float truncated toward zero; 0 when it is not finite or no int holds it.
std::int32_t truncated(float value) {
  // The upper limit is 2 to the 31st, the first float an int cannot hold, hence >=; the lower
  // limit itself still fits, hence <. A cast outside this range would be undefined. 3.9 becomes 3
  // and -3.9 becomes -3.
  if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f) return 0;
  return static_cast<std::int32_t>(value);
}

// A text read as a decimal number; 0 for a text that is no number.
float numberOf(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtof stops at the first character that does not belong to a number, so "12abc" reads as 12.
  // It also accepts texts such as "inf" and "nan", which finiteOr0 turns into 0.
  const float value = std::strtof(begin, &end);
  return end == begin ? 0.0f : finiteOr0(value);
}

// The SAM and AAA filter of a game-settings block by the site's last name character.
bool siteAccepted(int level, const std::string& name) {
  // Level 1 keeps names ending in 1, level 2 drops names ending in 2, and a level other than 0, 1
  // or 2 keeps them all. An empty name counts as ending in a zero character: refused at level 1,
  // kept at level 2.
  const char last = name.empty() ? '\0' : name.back();
  if (level == 0) return false;
  if (level == 1) return last == '1';
  if (level == 2) return last != '2';
  return true;
}

// Choice 0 allows the five kinds of the short list and choice 2 the nine of the long one, which
// includes those five. Kind 570 therefore passes with choice 2 but not with 0. Other choices let
// every kind through.
bool weaponChosen(int choice, std::int32_t kind) {
  static constexpr std::int32_t kShort[] = {565, 630, 540, 550, 620};
  static constexpr std::int32_t kLong[] = {565, 570, 580, 600, 540, 550, 610, 630, 620};
  if (choice == 0) return std::find(std::begin(kShort), std::end(kShort), kind) != std::end(kShort);
  if (choice == 2) return std::find(std::begin(kLong), std::end(kLong), kind) != std::end(kLong);
  return true;
}

// One aircraft type: the settings entry to look up, and the object name to use when the entry is
// missing.
struct AircraftKey {
  const char* key;
  const char* name;
};
// The position in this table is the aircraft type number, 0 to 15, so entries must not be
// reordered. Type 2 reads the entry "f4E" and falls back to the object name "f4his".
constexpr AircraftKey kAircraftKeys[] = {
    {"F15", "F15"},       {"F16", "F16"},       {"f4E", "f4his"},     {"f4x", "f4x"},
    {"Lynx", "Lynx"},     {"KESTRL", "KESTRL"}, {"mirage", "mirage"}, {"Mig23", "Mig23"},
    {"MIG29", "mig29"},   {"A4N", "A-4"},       {"mig17", "mig17"},   {"mig21", "mig21"},
    {"mig25", "mig25"},   {"su22", "su22"},     {"Su24", "Su24"},     {"tu22", "tu22"}};

// One role: the settings entry and the default brain name, first for the leader and then for the
// wingman.
struct RoleKeys {
  const char* leadKey;
  const char* leadName;
  const char* wingKey;
  const char* wingName;
};
// Indexed by the role number of a player slot, 0 to 4, so the order matters here too.
constexpr RoleKeys kRoleKeys[] = {
    {"AGRRESORSLead", "AA primary first", "AGRRESORSWing", "AA no primary wing"},
    {"DEFENDERSLead", "interceptor1", "DEFENDERSWing", "interceptor1"},
    {"BOMBERSLead", "AG LEAD", "BOMBERSWing", "agwing"},
    {"KAMIKAZIELead", "AGLevel", "KAMIKAZIEWing", "AGLevel"},
    {"ACESLead", "AA leader", "ACESWing", "AA wing"}};

// Indexed by home airfield 0 to 2, in the same order as the tables in loadHomeAirfieldFiles and
// placeAtHomeAirfield.
constexpr const char* kCallAirfields[] = {"Alder", "Birch", "Cedar"};

// The fallback stands in for a missing entry; an entry that is not finite gives 0 instead.
float settingsFloat(const char* section, const std::string& key, float fallback) {
  return finiteOr0(getProfileFloat(section, key, fallback));
}

// The id the entity part's records can still be given: one above the largest in use.
std::int32_t nextFreeId(const CDMEDataPart& entities) {
  // Returns the largest id itself, or 0 when no record has a positive one; the caller adds the
  // one. Ids 3, 7 and 5 give 7, and the first generated record then gets 8.
  std::int32_t largest = 0;
  for (Pos i = 0; i < entities.size(); ++i)
    if (const CDMEDataItem* r = entities.recordAt(i)) largest = std::max(largest, r->getId());
  return largest;
}

bool idTaken(const CDMEDataPart& entities, std::int32_t id) { return entities.findById(id) != nullptr; }

std::string entityLimitCause(std::size_t count) {
  return std::to_string(count) + " entity records, more than the " + std::to_string(RecordEntityId::kMaxSeqNm) +
         " an entity id can number";
}

// The index serves both as the station number and as the place in the armament, so a station keeps
// its number whichever armament fills it.
void fillStation(ArmamentStation& s, const CArmament& armament, std::size_t i) {
  s.station = static_cast<std::int32_t>(i);
  s.weaponId = armament.weaponId(i);
  s.count = armament.quantity(i);
}

}  // namespace

// The masks keep the type to 6 bits and the number to 10, so neither can spill into the other's
// place in the key. Type 4 with number 3 gives the key 0x10030000. A number of 1024 would wrap to
// 0, which is why loading limits the number of entity records.
RecordEntityId RecordEntityId::make(std::uint32_t objTyp, std::uint32_t seqNm) {
  RecordEntityId id;
  id.ObjTyp = objTyp & 63u;
  id.SeqNm = seqNm & 1023u;
  id.key = (id.ObjTyp << 26) | (id.SeqNm << 16);
  return id;
}

DocumentSettings DocumentSettings::fromSettingsFile(std::filesystem::path missionsFolder) {
  DocumentSettings s;
  s.missionsFolder = std::move(missionsFolder);
  s.loadScripts = getProfileInt("Scenario", "LoadScripts", 1);
  // A count outside the range falls back to the default rather than to the nearest limit: -5
  // parachutes become 4. readFirst casts these counts to an unsigned type, where a negative one
  // would turn huge.
  const auto count = [](int value, int fallback) {
    return value >= 0 && value <= static_cast<int>(RecordEntityId::kMaxSeqNm) ? value : fallback;
  };
  s.parachuteCount = count(getProfileInt("SpecialEject", "ParachuterCount", 4), 4);
  s.craterCount = count(getProfileInt("SpecialEject", "Craters", 50), 50);
  return s;
}

ScenarioDocument::ScenarioDocument(DocumentSettings settings) : _settings(std::move(settings)) {}

ScenarioDocument::~ScenarioDocument() = default;

// ---- loading ----

MissionLoadResult ScenarioDocument::refuse(std::string file, std::string cause) {
  // Stores the failure and returns it as well. readFirst and mergeFile call this before they
  // change any record, so a refused file leaves the loaded document as it was.
  _loadResult = MissionLoadResult{false, std::move(file), std::move(cause)};
  return _loadResult;
}

void ScenarioDocument::loadMission(int mode, const std::string& path) {
  DbInterface::loadMission(mode, path);
  _homeFileRefusals.clear();
  // Kept aside because the base files loaded below write their own outcome into _loadResult.
  const MissionLoadResult first = readFirst(path);
  if (!first.ok || _block == nullptr) return;
  loadHomeAirfieldFiles(path);
  _loadResult = first;  // the mission itself loaded; a missing base file is reported apart
}

// The first file becomes the document and every later one is merged into it.
MissionLoadResult ScenarioDocument::loadFile(const std::string& path) {
  return _parts ? mergeFile(path) : readFirst(path);
}

MissionLoadResult ScenarioDocument::readFirst(const std::string& path) {
  MissionReadResult read = readMission(_settings.missionsFolder, path, PartClasses::Exact);
  if (!read.ok()) return refuse(read.file, read.cause);
  const std::string file = (_settings.missionsFolder / path).string();
  const CDMEDataPart* entities = read.parts->part(MissionPart::Entities);
  // Parachutes and craters are counted in advance because they become entity records too, and an
  // entity's number comes from its position in the part.
  const std::size_t total = (entities ? entities->size() : 0) + static_cast<std::size_t>(_settings.parachuteCount) +
                            static_cast<std::size_t>(_settings.craterCount);
  if (total > RecordEntityId::kMaxSeqNm) return refuse(file, entityLimitCause(total));

  _parts = std::move(read.parts);
  _entityMap = {};
  // These point at formation records of the replaced parts, so they must be forgotten together
  // with them. Clearing the flag makes the next player 7 or 8 search again.
  _flight8First = _flight8Second = nullptr;
  _flight8Searched = false;
  // Must come before afterRead, which gives ids to the entity records present at that moment and
  // marks what they refer to.
  createSpecialRecords(*_parts);
  afterRead();
  _loadResult = MissionLoadResult{true, file, {}};
  return _loadResult;
}

MissionLoadResult ScenarioDocument::mergeFile(const std::string& path) {
  const std::optional<std::filesystem::path> resolved = missionFolderPath(_settings.missionsFolder, path);
  if (!resolved) return refuse(path, "a mission file name outside the missions folder");
  const auto bytes = kov::platform::readFileBytes(*resolved);
  if (!bytes) return refuse(resolved->string(), "cannot be opened");
  // A temporary holder: its entity records move into the document, and whatever else the file
  // contains is dropped when this method ends.
  MissionParts merged;
  std::string cause;
  if (!readMissionBytes(*bytes, merged, cause, PartClasses::AnyArray)) return refuse(resolved->string(), cause);

  CDMEDataPart* incoming = merged.part(MissionPart::Entities);
  CDMEDataPart* own = part(MissionPart::Entities);
  // The document's own count already includes its parachutes and craters.
  const std::size_t total = (own ? own->size() : 0) + (incoming ? incoming->size() : 0);
  if (total > RecordEntityId::kMaxSeqNm) return refuse(resolved->string(), entityLimitCause(total));

  if (incoming != nullptr && incoming->size() > 0) {
    if (own == nullptr) {
      _parts->setPart(static_cast<std::size_t>(MissionPart::Entities),
                      std::make_unique<CDMEDataPart>(archiveclasses::kEntitiesPart));
      own = part(MissionPart::Entities);
    }
    // The records arrive last first; each loses what points into its own file.
    while (std::unique_ptr<ArchiveObject> object = incoming->takeLast()) {
      auto* entity = archiveCast<CDMEEntitiesItem>(object.get());
      // A record of another class is dropped here, since the loop still owns it.
      if (entity == nullptr) continue;
      // Clears the values that getNextEntity would otherwise read into groupValues and
      // group5Field840.
      for (int g = 0; g < 6; ++g) entity->setInt(830, 0, g);
      entity->setInt(840, 0, 4);
      entity->dropScriptsAndReference();
      // Keeps the record's id when it is free, else takes the next free one above it: with 12 and
      // 13 taken, a second 12 becomes 14. Records merged earlier in this loop count as taken,
      // because they are already in the part.
      std::int32_t id = entity->getId();
      while (idTaken(*own, id)) ++id;
      entity->setId(id);
      // Appending keeps the positions of the existing records, and with them the numbers in their
      // entity ids.
      own->append(std::move(object));
    }
  }
  // Rebuilds the ids and reference marks so that they cover the added records. With a settings
  // block it also empties the formation members again, so the entity walk that fills them belongs
  // after the last merge.
  afterRead();
  _loadResult = MissionLoadResult{true, resolved->string(), {}};
  return _loadResult;
}

void ScenarioDocument::createSpecialRecords(MissionParts& parts) {
  // A mission without an entity part gets an empty one, so that the generated records have a place
  // to go.
  if (parts.part(MissionPart::Entities) == nullptr)
    parts.setPart(static_cast<std::size_t>(MissionPart::Entities),
                  std::make_unique<CDMEDataPart>(archiveclasses::kEntitiesPart));
  CDMEDataPart& entities = *parts.part(MissionPart::Entities);
  const CDMEDataPart* objects = parts.part(MissionPart::Objects);
  // Generated ids start above every id of the mission's own entities, so none collides.
  std::int32_t nextId = nextFreeId(entities) + 1;
  // Appends one generated record and returns its id. The counter runs on through both kinds: if
  // the largest id in the file is 20, four parachutes take 21 to 24 and the craters start at 25.
  const auto make = [&](const std::string& stem, int i, std::int32_t objectId, int kind, const char* text) {
    auto record = std::make_unique<CDMEEntitiesItem>();
    record->setId(nextId++);
    record->setText(700, stem + std::to_string(i));
    record->setInt(710, objectId);
    record->setInt(720, kind);
    record->setText(790, text);
    const std::int32_t id = record->getId();
    entities.append(std::move(record));
    return id;
  };
  _parachuteIds.clear();
  _craterIds.clear();
  // Without an object part, or when it has no such object, the records are still made, with -1 as
  // their object id.
  const std::int32_t parachute = objects ? objects->findIdByName("Parachute") : -1;
  for (int i = 0; i < _settings.parachuteCount; ++i)
    _parachuteIds.push_back(make("Parachute", i, parachute, 1, "Parachuting pilot"));
  // When the mission has no object named "Crater", the first "Tent10" is turned into one, with
  // type 31. The lookup after this block then finds it. This has to happen before the crater
  // records are made, because they store the object id.
  if (objects != nullptr && objects->findIdByName("Crater") == -1) {
    for (Pos i = 0; i < objects->size(); ++i) {
      CDMEDataItem* object = objects->recordAt(i);
      const std::string* name = object ? object->getName() : nullptr;
      if (name != nullptr && equalNoCase(*name, "Tent10")) {
        object->setText(1300, "Crater");
        object->setInt(1450, 31);
        break;
      }
    }
  }
  const std::int32_t crater = objects ? objects->findIdByName("Crater") : -1;
  for (int i = 0; i < _settings.craterCount; ++i)
    _craterIds.push_back(make("Crater", i, crater, 2, "Hole in the ground"));
}

void ScenarioDocument::afterRead() {
  _entityIds.clear();
  if (const CDMEDataPart* entities = part(MissionPart::Entities)) {
    // Starts with an empty id for each position. Missing and unreferenced records keep it, so
    // _entityIds stays in step with the positions of the part.
    _entityIds.resize(entities->size());
    for (Pos i = 0; i < entities->size(); ++i)
      if (const CDMEDataItem* r = entities->recordAt(i); r != nullptr && r->unreferenced() == 0)
        _entityIds[i] = makeRecordEntityId(*r, r->intField(710), i);
  }
  _entityPos = 0;
  markReferences();
  // With a settings block the members and targets of the file are wiped, and
  // assignPlayerToFormation enters the players again while the entities are walked. A formation
  // whose leader entry is still 0 afterwards is not handed out.
  if (_block != nullptr)
    if (const CDMEDataPart* formations = part(MissionPart::Formation))
      for (Pos i = 0; i < formations->size(); ++i)
        if (CDMEDataItem* f = formations->recordAt(i))
          for (int g = 0; g < missionformat::kFormationGroups; ++g) {
            f->setInt(1050, 0, g);
            f->setInt(1060, 0, g);
          }
}

// Starts from the entities and marks what they need: their object types, the weapons of their own
// armament and those of their object type's armament. This matters to the walks, because take()
// returns just the records whose unreferenced() is 0.
void ScenarioDocument::markReferences() const {
  _parts->markEntityReferences();
  // Every armament entry of the entities' object types and of the entities themselves is a
  // store the flight may show, so each one's weapon and representation are used.
  const auto useAll = [this](const CArmament& armament) {
    for (Pos s = 0; s < missionformat::kArmamentStations; ++s)
      _parts->useWeapon(static_cast<std::int32_t>(armament.weaponId(s)));
  };
  if (const CDMEDataPart* entities = part(MissionPart::Entities))
    for (Pos i = 0; i < entities->size(); ++i) {
      const auto* entity = archiveCast<CDMEEntitiesItem>(entities->at(i));
      if (entity == nullptr) continue;
      _parts->useObject(entity->intField(710));
      if (const CArmament* own = entity->getArmament()) useAll(*own);
      if (const auto* object = archiveCast<CDMEObjectsItem>(findRecordById(entity->intField(710), MissionPart::Objects)))
        useAll(object->armament());
    }
  _parts->useMiscAudio();
  _parts->useEventAudio();
}

void ScenarioDocument::loadHomeAirfieldFiles(const std::string& path) {
  static constexpr const char* kBase[] = {"BMisALDR", "BMisBRCH", "BMisCEDR"};
  static constexpr const char* kStem[] = {"alder", "birch", "cedar"};
  const std::size_t cut = path.find_last_of("/\\");
  // Keeps the separator, so file names can be added directly: "a/b.mis" gives "a/". A path without
  // a folder gives an empty text.
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  std::array<bool, 3> done{};
  for (const GameSettingsBlock::Slot& slot : _block->slots) {
    const int airfield = slot.homeAirfield;
    // Two slots may share an airfield. Loading its files twice would merge the same entities again
    // under new ids, so each airfield is handled once.
    if (airfield < 0 || airfield > 2 || done[static_cast<Pos>(airfield)]) continue;
    done[static_cast<Pos>(airfield)] = true;
    // A base file that fails is noted, and loading goes on with the next one.
    const auto load = [this](const std::string& file) {
      if (MissionLoadResult r = loadFile(file); !r.ok) _homeFileRefusals.push_back(std::move(r));
    };
    // For airfield 1 at level 2 with 3D hardware this loads "BMisBRCH.MIS" and then "birch3.mis";
    // without it the first is "BMisBRCH_LOW.MIS". From level 5 up, just the base file is loaded.
    load(folder + kBase[airfield] + (_settings.hardware3D ? ".MIS" : "_LOW.MIS"));
    if (_block->level < 5) load(folder + kStem[airfield] + std::to_string(_block->level + 1) + ".mis");
  }
}

// ---- shared helpers ----

int ScenarioDocument::count(MissionPart which) const {
  // Tells a missing part (-1) from an empty one (0).
  const CDMEDataPart* p = part(which);
  return p != nullptr ? static_cast<int>(p->size()) : -1;
}

// Null can mean the end of the part or a skipped record, so a walk should run for the count of the
// matching getNoOf method rather than stop at the first 0. With five records of which the third is
// unreferenced, the calls succeed twice, fail once and succeed twice more.
CDMEDataItem* ScenarioDocument::take(MissionPart which, std::size_t& position) const {
  const CDMEDataPart* p = part(which);
  if (p == nullptr || position >= p->size()) return nullptr;
  CDMEDataItem* record = p->recordAt(position++);
  // An unreferenced record is skipped alone: the position moves past it, so the records
  // after it are still returned.
  if (record == nullptr || record->unreferenced() != 0) return nullptr;
  return record;
}

CDMEDataItem* ScenarioDocument::findRecordById(std::int32_t id, MissionPart which) const {
  const CDMEDataPart* p = part(which);
  return p != nullptr ? p->findById(id) : nullptr;
}

// Null until getNextEntity has passed the entity with that record id.
const RecordEntityId* ScenarioDocument::mapped(std::int32_t recordId) const {
  return _entityMap.find(static_cast<std::uint32_t>(recordId));
}

RecordEntityId ScenarioDocument::makeRecordEntityId(const CDMEDataItem& /*entity*/, std::int32_t objectId,
                                                    std::size_t position) const {
  const CDMEDataItem* object = findRecordById(objectId, MissionPart::Objects);
  if (object == nullptr) return {};
  // Later tests win over earlier ones: the object's own type, then the names "Parachute" and
  // "Crater", then field 1460 being 240. A "Crater" object becomes type 31 even when its own type
  // says otherwise.
  std::int32_t type = object->intField(1450);
  const std::string* name = object->getName();
  if (name != nullptr && equalNoCase(*name, "Parachute"))
    type = 4;
  else if (name != nullptr && equalNoCase(*name, "Crater"))
    type = 31;
  if (object->intField(1460) == 240) type = 28;
  if (type < 0 || type > 63) type = 0;  // no kind an id can carry
  // The number is the position plus one, so the first entity gets 1, and 0 stays free for the
  // empty id.
  return RecordEntityId::make(static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(position + 1));
}

std::int32_t ScenarioDocument::findEntityRecordIdForEntityId(const RecordEntityId& id) const {
  // forEach cannot be stopped early, so the test for 0 keeps the first match. If several records
  // share an id, the map's order decides: record 5 (bucket 0) comes before record 20 (bucket 1). A
  // result of 0 means no match.
  std::int32_t found = 0;
  _entityMap.forEach([&](std::uint32_t key, const RecordEntityId& value) {
    if (found == 0 && value == id) found = static_cast<std::int32_t>(key);
  });
  return found;
}

// Goes back from an entity id to its file record through the map, so it finds just those entities
// that getNextEntity has already passed.
const CDMEEntitiesItem* ScenarioDocument::entityRecordFor(const RecordEntityId& id) const {
  const std::int32_t recordId = findEntityRecordIdForEntityId(id);
  if (recordId == 0) return nullptr;
  return archiveCast<CDMEEntitiesItem>(findRecordById(recordId, MissionPart::Entities));
}

std::int32_t ScenarioDocument::getTimeVariableValue(std::int32_t position) const {
  const CDMEDataPart* p = part(MissionPart::TimeVars);
  if (p == nullptr || position < 0 || static_cast<Pos>(position) >= p->size()) return 0;
  const CDMEDataItem* r = p->recordAt(static_cast<Pos>(position));
  return r != nullptr ? truncated(r->floatField(1710)) : 0;
}

int ScenarioDocument::getPlayerNumber(const std::string& name) {
  // Leaders are "Player" and a digit, wingmen one character more: the digit after
  // "Player" numbers both.
  if (!beginsNoCase(name, "Player") || name.size() < 7) return 0;
  // One character is read, so "Player3" and "Player3W" both give 3. A name without a digit there
  // gives 0, which callers take as no player number.
  const char digit = name[6];
  return std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : 0;
}

std::int32_t ScenarioDocument::findObjectIdForAircraftType(int type) const {
  if (type < 0 || type >= static_cast<int>(std::size(kAircraftKeys))) return 0;
  const AircraftKey& k = kAircraftKeys[type];
  // The settings file may name another model for this type. The first object with that name is
  // used, whatever its upper or lower case, and 0 is returned when there is none.
  const std::string model = getProfileStdString("MissionCreator", k.key, k.name);
  const CDMEDataPart* objects = part(MissionPart::Objects);
  if (objects == nullptr) return 0;
  for (Pos i = 0; i < objects->size(); ++i)
    if (const CDMEDataItem* r = objects->recordAt(i); r != nullptr && equalNoCase(r->textField(1300), model))
      return r->getId();
  return 0;
}

// Works like the aircraft lookup, with separate entries for leader and wingman. Role 2 as leader
// reads "BOMBERSLead", falls back to "AG LEAD" and returns the id of the first brain with that
// name, or 0.
std::int32_t ScenarioDocument::findBrainIdForRole(int role, bool leader) const {
  if (role < 0 || role >= static_cast<int>(std::size(kRoleKeys))) return 0;
  const RoleKeys& k = kRoleKeys[role];
  const std::string brain =
      leader ? getProfileStdString("MissionCreator", k.leadKey, k.leadName)
             : getProfileStdString("MissionCreator", k.wingKey, k.wingName);
  const CDMEDataPart* brains = part(MissionPart::Brain);
  if (brains == nullptr) return 0;
  for (Pos i = 0; i < brains->size(); ++i)
    if (const CDMEDataItem* r = brains->recordAt(i); r != nullptr && equalNoCase(r->textField(500), brain))
      return r->getId();
  return 0;
}

void ScenarioDocument::offsetBesideLeader(float& x, float& y, float yawDegrees, bool back) {
  float heading = yawDegrees + (back ? 180.0f : 90.0f);
  // One subtraction is enough for yaws below 540: yaw 270 with back set gives 450 and then 90.
  if (heading >= 360.0f) heading -= 360.0f;
  SixDegFreedom pose;
  pose.linVec = Vector3{x, y, 0.0f};
  pose.angVec = Orientation(0.0f, 0.0f, heading * 3.14159265f / 180.0f);
  // Takes the point 50 units along the y axis of a pose standing at the leader and turned to the
  // new heading. Just x and y are handed back, so the height is not touched.
  const Vector3 moved = transformPoint(Vector3{0.0f, 50.0f, 0.0f}, poseTransform(pose));
  x = moved.x;
  y = moved.y;
}

void ScenarioDocument::placeAtHomeAirfield(const std::string& name, float& x, float& y, float& z, float& yaw,
                                           int homeAirfield) const {
  struct Reference {
    const char* stem;
    float x, y, z, yaw;
  };
  static constexpr Reference kReferences[] = {{"Alder", 312984.0f, 500459.0f, 59.0f, 90.0f},
                                              {"Birch", 356404.0f, 602402.0f, 28.0f, 270.0f},
                                              {"Cedar", 317439.0f, 411135.0f, 579.0f, 230.0f}};
  // A number other than 0 or 1 uses the third airfield, so the index stays inside the table.
  const Reference& r = kReferences[homeAirfield == 0 || homeAirfield == 1 ? homeAirfield : 2];
  const std::string stem = r.stem;
  // The settings file can replace each value, under keys such as "AlderX" in section "BlueTeam";
  // the table holds the defaults.
  const float refX = settingsFloat("BlueTeam", stem + "X", r.x);
  const float refY = settingsFloat("BlueTeam", stem + "Y", r.y);
  const float refZ = settingsFloat("BlueTeam", stem + "Z", r.z);
  yaw = settingsFloat("BlueTeam", stem + "Yaw", r.yaw);
  const int n = getPlayerNumber(name);
  const bool leader = name.size() == 7;
  const int step = _block != nullptr ? _block->altitudeStep : 0;
  // Start at the airfield itself, for players 1 and 2 without an altitude step. Player 1's leader
  // stands on the reference point, a wingman 50 units beside it, and player 2's pair 50 units
  // further back.
  if (step == 0 && n <= 2) {
    x = refX;
    y = refY;
    if (!leader) offsetBesideLeader(x, y, yaw, false);
    if (n > 1) offsetBesideLeader(x, y, yaw, true);
  } else {
    // Start spread out: leaders stand 1000 units further in x than their wingmen, and each player
    // number adds 1000 in y.
    x = leader ? refX + 1000.0f : refX;
    y = refY + 1000.0f * static_cast<float>(n);
  }
  z = refZ;
  // Players from 3 up start away from the field at height 4000. With the defaults of airfield 0,
  // player 3's leader gets x = 312984 + 1000 + 25000 = 338984, y = 503459 and yaw 90 + 180 = 270.
  // At airfield 2 the yaw stays as it is.
  if (n > 2) {
    z = 4000.0f;
    if (homeAirfield == 1) {
      x -= 20000.0f;
      yaw += 180.0f;
    } else {
      x += 25000.0f;
      if (homeAirfield == 0) yaw += 180.0f;
    }
  }
}

void ScenarioDocument::assignPlayerToFormation(std::int32_t recordId, int playerNumber, bool leader) {
  const CDMEDataPart* formations = part(MissionPart::Formation);
  if (formations == nullptr) return;
  CDMEDataItem* formation = nullptr;
  // Players 1 to 6 take the first formation that carries their number.
  if (playerNumber < 7) {
    for (Pos i = 0; i < formations->size() && formation == nullptr; ++i)
      if (CDMEDataItem* f = formations->recordAt(i); f != nullptr && f->intField(1010) == playerNumber) formation = f;
  } else {
    // Players 7 and 8 share flight number 8 in the file: the first such formation goes to player
    // 7, a further one to player 8. The search runs once per loaded document, and getNextFormation
    // compares against the same two pointers to tell the formations apart.
    if (!_flight8Searched) {
      _flight8Searched = true;
      for (Pos i = 0; i < formations->size(); ++i)
        if (CDMEDataItem* f = formations->recordAt(i); f != nullptr && f->intField(1010) == 8)
          (_flight8First == nullptr ? _flight8First : _flight8Second) = f;
    }
    formation = playerNumber == 7 ? _flight8First : _flight8Second;
  }
  // Group 0 of field 1050 holds the leader's record id and group 1 the wingman's; getNextFormation
  // reads them back.
  if (formation != nullptr) formation->setInt(1050, recordId, leader ? 0 : 1);
}

// ---- representations, weapons, loads, actions, audio ----

int ScenarioDocument::getNoOfGraphicRep() { return count(MissionPart::Present); }
int ScenarioDocument::getFirstGraphicRep(GraphicRepInfo& out) {
  _repPos = 0;
  return getNextGraphicRep(out);
}
int ScenarioDocument::getNextGraphicRep(GraphicRepInfo& out) {
  const CDMEDataItem* r = take(MissionPart::Present, _repPos);
  if (r == nullptr) return 0;
  // Representation numbers are handed out one higher than the record ids. The weapon and object
  // walks add the same one to their references, so the numbers match and a stored -1 becomes 0.
  out.number = r->getId() + 1;
  out.text = r->textField(1610);
  out.value = finiteOr0(r->floatField(1630));
  return 1;
}

int ScenarioDocument::getNoOfWeapons() { return count(MissionPart::Weapons); }
int ScenarioDocument::getFirstWeapon(WeaponInfo& out) {
  _weaponPos = 0;
  return getNextWeapon(out);
}
int ScenarioDocument::getNextWeapon(WeaponInfo& out) {
  const CDMEDataItem* r = take(MissionPart::Weapons, _weaponPos);
  if (r == nullptr) return 0;
  out.id = r->getId();
  out.name = r->textField(1800);
  out.kind = r->intField(1920);
  out.value1860 = static_cast<float>(r->intField(1860));
  out.value1870 = static_cast<float>(r->intField(1870));
  out.value1880 = static_cast<float>(r->intField(1880));
  out.field1850 = r->intField(1850);
  out.field1890 = finiteOr0(r->floatField(1890));
  out.representation = r->intField(1840) + 1;
  // A weapon the settings exclude returns 0 although out is already filled, so the caller must go
  // by the result. The position has moved on, and the next call continues after it.
  if (_block != nullptr && !weaponChosen(_block->weaponChoice, out.kind)) return 0;
  return 1;
}

int ScenarioDocument::getNoOfWeaponLoads(int objectId) {
  const auto* object = archiveCast<CDMEObjectsItem>(findRecordById(objectId, MissionPart::Objects));
  return object != nullptr ? static_cast<int>(object->weaponLoads().size()) : 0;
}
// One position serves the loads of every object type, so a walk over one object must be finished
// before the next one is started.
int ScenarioDocument::getFirstWeaponLoad(int objectId, WeaponLoadInfo& out) {
  _loadPos = 0;
  return getNextWeaponLoad(objectId, out);
}
int ScenarioDocument::getNextWeaponLoad(int objectId, WeaponLoadInfo& out) {
  const auto* object = archiveCast<CDMEObjectsItem>(findRecordById(objectId, MissionPart::Objects));
  if (object == nullptr) {
    ++_loadPos;
    return 0;
  }
  const std::vector<const CDMEWeaponLoadItem*> loads = object->weaponLoads();
  if (_loadPos >= loads.size()) return 0;
  const CDMEWeaponLoadItem* load = loads[_loadPos++];
  if (load == nullptr) return 0;
  out.words = load->rawWords();
  out.field2310 = load->intField(2310);
  out.field2320 = load->intField(2320);
  return 1;
}

int ScenarioDocument::getNoOfActions() { return count(MissionPart::Action); }
int ScenarioDocument::getFirstAction(ActionInfo& out) {
  _actionPos = 0;
  return getNextAction(out);
}
int ScenarioDocument::getNextAction(ActionInfo& out) {
  const CDMEDataItem* r = take(MissionPart::Action, _actionPos);
  if (r == nullptr) return 0;
  out.id = r->getId();
  out.field190 = r->intField(190);
  out.field200 = r->intField(200);
  out.field130 = r->intField(130);
  out.field150 = r->intField(150);
  out.field140 = r->intField(140);
  return 1;
}

int ScenarioDocument::getNoOfAudios() { return count(MissionPart::Audio); }
int ScenarioDocument::getFirstAudio(AudioInfo& out) {
  _audioPos = 0;
  return getNextAudio(out);
}
int ScenarioDocument::getNextAudio(AudioInfo& out) {
  const CDMEDataItem* r = take(MissionPart::Audio, _audioPos);
  if (r == nullptr) return 0;
  out.id = r->getId();
  out.text310 = r->textField(310);
  out.text320 = r->textField(320);
  return 1;
}

// ---- brains ----

namespace {
// Null when the id names no brain record; the rule methods below rely on this test.
const CDMEBrainItem* brainOf(const ScenarioDocument& doc, int brainId) {
  return archiveCast<CDMEBrainItem>(doc.findRecordById(brainId, MissionPart::Brain));
}
// Ordinals start at 1 and list positions at 0. An ordinal below 1 has to be refused, since
// subtracting one would wrap to a huge position.
const CDMEBrainRule* ruleOf(const ScenarioDocument& doc, int brainId, int ordinal) {
  const CDMEBrainItem* brain = brainOf(doc, brainId);
  if (brain == nullptr || ordinal < 1) return nullptr;
  return brain->getRuleAt(static_cast<Pos>(ordinal - 1));
}
}  // namespace

int ScenarioDocument::getNoOfBrains() { return count(MissionPart::Brain); }
int ScenarioDocument::getFirstBrain(BrainInfo& out) {
  _brainPos = 0;
  return getNextBrain(out);
}
int ScenarioDocument::getNextBrain(BrainInfo& out) {
  const CDMEDataItem* r = take(MissionPart::Brain, _brainPos);
  if (r == nullptr) return 0;
  out.id = r->getId();
  const auto* brain = archiveCast<CDMEBrainItem>(r);
  const CObList* list = brain ? brain->getRuleList() : nullptr;
  // A brain without a rule list is still handed out, with a count of 0.
  out.ruleCount = list ? static_cast<int>(list->size()) : 0;
  return 1;
}

int ScenarioDocument::getFirstBrainRule(int brainId, BrainRuleInfo& out) {
  // An unknown brain returns before the position is reset, so a walk already under way is not
  // disturbed.
  if (brainOf(*this, brainId) == nullptr) return 0;
  _rulePos = 0;
  _ruleOrdinal = 0;
  return getNextBrainRule(brainId, out);  // a brain without rules has no first rule
}
int ScenarioDocument::getNextBrainRule(int brainId, BrainRuleInfo& out) {
  const CDMEBrainItem* brain = brainOf(*this, brainId);
  const CObList* list = brain ? brain->getRuleList() : nullptr;
  if (list == nullptr || _rulePos >= list->size()) return 0;
  const auto* rule = archiveCast<CDMEBrainRule>(list->at(_rulePos++));
  // Counts entries of another class too, which keeps the ordinal equal to the list position plus
  // one. That is the number the condition and action walks expect back.
  ++_ruleOrdinal;
  if (rule == nullptr) return 0;
  out.ordinal = _ruleOrdinal;
  out.conditionCount = static_cast<int>(rule->getConditionCount());
  out.actionCount = static_cast<int>(rule->getActionCount());
  out.field430 = rule->intField(430);
  return 1;
}

int ScenarioDocument::getFirstRuleCondition(int brainId, int ruleOrdinal, RuleConditionInfo& out) {
  _conditionPos = 0;
  return getNextRuleCondition(brainId, ruleOrdinal, out);
}
int ScenarioDocument::getNextRuleCondition(int brainId, int ruleOrdinal, RuleConditionInfo& out) {
  const CDMEBrainRule* rule = ruleOf(*this, brainId, ruleOrdinal);
  // One position is shared by the conditions of all rules, so a rule's conditions should be read
  // to the end before those of another rule are begun.
  if (rule == nullptr || _conditionPos >= rule->conditions().size()) return 0;
  const CDMEBrainRule::Condition& c = rule->conditions()[_conditionPos++];
  out.word1 = c[1];
  out.word2 = c[2];
  out.value = CDMEBrainRule::conditionConstant(c);
  out.zero = 0;
  return 1;
}

int ScenarioDocument::getFirstRuleAction(int brainId, int ruleOrdinal, RuleActionInfo& out) {
  _actionEntryPos = 0;
  return getNextRuleAction(brainId, ruleOrdinal, out);
}
int ScenarioDocument::getNextRuleAction(int brainId, int ruleOrdinal, RuleActionInfo& out) {
  const CDMEBrainRule* rule = ruleOf(*this, brainId, ruleOrdinal);
  if (rule == nullptr || _actionEntryPos >= rule->actions().size()) return 0;
  const CDMEBrainRule::Action& a = rule->actions()[_actionEntryPos++];
  // Hands out the third, fourth and fifth word of the action; the first two are not passed on.
  out.words = {a[2], a[3], a[4]};
  return 1;
}

// ---- objects, paths, misc ----

int ScenarioDocument::getNoOfObjects() { return count(MissionPart::Objects); }
int ScenarioDocument::getFirstObject(ObjectInfo& out) {
  _objectPos = 0;
  return getNextObject(out);
}
int ScenarioDocument::getNextObject(ObjectInfo& out) {
  const CDMEDataItem* r = take(MissionPart::Objects, _objectPos);
  if (r == nullptr) return 0;
  out.id = r->getId();
  out.objectType = r->intField(1450);
  out.model = r->intField(1460);
  const std::string& name = r->textField(1300);
  // These replacements use the same type numbers as makeRecordEntityId, so an object's type agrees
  // with the one inside its entities' ids. Model 240 is handed out as type 28 with model 225.
  if (equalNoCase(name, "Parachute")) {
    out.objectType = 4;
    out.model = 500;
  } else if (equalNoCase(name, "Crater")) {
    out.objectType = 31;
  } else if (out.model == 240) {
    out.objectType = 28;
    out.model = 225;
  }
  out.objectName.clear();
  out.representations = {r->intField(1340) + 1, r->intField(1350) + 1, r->intField(1360) + 1};
  out.field1440 = r->intField(1440);
  out.field1410 = r->intField(1410);
  out.field1370 = r->intField(1370);
  out.field1390 = static_cast<float>(r->intField(1390));
  out.field1420 = r->intField(1420);
  out.field1430 = r->intField(1430);
  out.field1380 = static_cast<float>(r->intField(1380));
  out.field1400 = r->intField(1400);
  return 1;
}

// A missing path part counts as 0 here, where the other counts give -1.
int ScenarioDocument::getNoOfPaths() { return part(MissionPart::Paths) ? count(MissionPart::Paths) : 0; }
int ScenarioDocument::getFirstPath(PathInfo& out) {
  _pathPos = 0;
  return getNextPath(out);
}
int ScenarioDocument::getNextPath(PathInfo& out) {
  const auto* r = archiveCast<CDMEPathsItem>(take(MissionPart::Paths, _pathPos));
  if (r == nullptr) return 0;
  out.id = r->getId();
  out.pointCount = static_cast<int>(r->getPointCount());
  return 1;
}
int ScenarioDocument::getFirstPathPoint(int pathId, PathPointInfo& out) {
  const CDMEDataItem* path = findRecordById(pathId, MissionPart::Paths);
  // The points of an unreferenced path are refused here, just as getNextPath skips the path
  // itself.
  if (path == nullptr || path->unreferenced() != 0) return 0;
  _pointPos = 0;
  return getNextPathPoint(pathId, out);
}
int ScenarioDocument::getNextPathPoint(int pathId, PathPointInfo& out) {
  const auto* path = archiveCast<CDMEPathsItem>(findRecordById(pathId, MissionPart::Paths));
  if (path == nullptr || _pointPos >= path->getPointCount()) return 0;
  const CDMEPathsItem::Point& p = path->points()[_pointPos++];
  // Point words 1 to 3 hold the bit patterns of floats, not whole numbers, so a plain cast would
  // give wrong coordinates.
  out.x = wordFloat(p[1]);
  out.y = wordFloat(p[2]);
  out.z = wordFloat(p[3]);
  return 1;
}

int ScenarioDocument::getMisc(MiscInfo& out) {
  const CDMEDataPart* misc = part(MissionPart::Misc);
  // Just the first record of the part is used.
  const CDMEDataItem* r = misc ? misc->recordAt(0) : nullptr;
  if (r == nullptr) return 0;
  if (_block == nullptr) {
    out.missionName = r->textField(1100);
    out.timeOfDay = finiteOr0(r->floatField(1120));
  } else {
    static constexpr float kTimes[] = {43200.0f, 21600.0f, 68400.0f, 79200.0f};
    out.missionName = _block->missionName;
    // The choice indexes the table: 1 gives 21600. With a choice outside 0 to 3, the caller's
    // value stays in out.
    if (_block->timeOfDay >= 0 && _block->timeOfDay < 4) out.timeOfDay = kTimes[_block->timeOfDay];
  }
  out.id = r->getId();
  out.field1140 = r->intField(1140);
  out.field1130 = r->intField(1130);
  out.field1220 = r->intField(1220);
  out.text1170 = r->textField(1170);
  out.field1210 = r->intField(1210);
  out.text1150 = r->textField(1150);
  out.field1230 = r->intField(1230);
  out.text1190 = r->textField(1190);
  return 1;
}

// ---- entities ----

int ScenarioDocument::getNoOfEntities() { return count(MissionPart::Entities); }

int ScenarioDocument::getFirstEntity(EntityInfo& out, int playerAircraftType) {
  _entityPos = 0;
  if (_block == nullptr) {
    // Walk every entity once so that references to later entities resolve.
    const int n = std::max(0, count(MissionPart::Entities));
    // Runs by count and ignores the results, since a 0 may just be a skipped record. The real walk
    // afterwards sets the same map keys again, which keeps their place in the map's order.
    for (int i = 0; i < n; ++i) getNextEntity(out, playerAircraftType);
    _entityPos = 0;
  }
  return getNextEntity(out, playerAircraftType);
}

// Applies the settings block to one entity; false makes getNextEntity drop it. Apart from the
// field 810 change and the site filters, it concerns just the entities whose names begin with
// "Player".
bool ScenarioDocument::playerSlotRules(EntityInfo& out, const CDMEDataItem& record) {
  const std::string& name = out.name;
  if (beginsNoCase(name, "Sam") && !siteAccepted(_block->samLevel, name)) return false;
  if (beginsNoCase(name, "Aaa") && !siteAccepted(_block->aaaLevel, name)) return false;
  if (_block->aiPlayers == 0) out.field810 = 2;
  if (!beginsNoCase(name, "Player")) return true;
  // Turns the player number into a slot index from 0 to 7. A name without a digit gives -1 and
  // "Player9" gives 8, and both are refused.
  const int n = getPlayerNumber(name) - 1;
  if (n < 0 || n > 7) return false;
  const GameSettingsBlock::Slot& slot = _block->slots[static_cast<Pos>(n)];
  const bool leader = name.size() == 7;
  // State 0 drops leader and wingman alike, state 1 just the wingman, whose name has 8 characters.
  if (slot.state == 0 || (slot.state == 1 && name.size() == 8)) return false;
  out.objectId = findObjectIdForAircraftType(slot.aircraftType);
  // Refills the formation members that afterRead wiped. The original record id is stored, so the
  // formation can later be resolved through the entity map.
  assignPlayerToFormation(record.getId(), n + 1, leader);
  out.brainId = findBrainIdForRole(slot.role, name.size() != 8);
  // In a free-for-all the players keep the positions from the mission file.
  if (!_block->freeForAll) placeAtHomeAirfield(name, out.x, out.y, out.z, out.yaw, slot.homeAirfield);
  static constexpr float kRaise[] = {0.0f, 1666.0f, 3333.0f, 5000.0f};
  // Players 1 to 4 are raised by the chosen step, so step 2 adds 3333. Players 5 to 8 get a fixed
  // 3333, whatever the step.
  if (n < 4) {
    if (_block->altitudeStep >= 0 && _block->altitudeStep < 4) out.z += kRaise[_block->altitudeStep];
  } else {
    out.z += 3333.0f;
  }
  // Comes after the general value of 2 above and replaces it for players 3 and 4 of a game that is
  // not networked.
  if (!_block->networked && _block->aiPlayers == 0 && (n == 2 || n == 3)) out.field810 = 1;
  return true;
}

void ScenarioDocument::fillArmament(EntityInfo& out, const CDMEEntitiesItem& record, int playerAircraftType) const {
  const auto* object = archiveCast<CDMEObjectsItem>(findRecordById(out.objectId, MissionPart::Objects));
  // An entity whose object id names no object type carries nothing.
  const CArmament& objectArmament = object ? object->armament() : CArmament::empty();
  // The stations above the pylons come from the object type in every case; the choice of source
  // below concerns just the pylons.
  for (Pos i = missionformat::kArmamentPylons; i < missionformat::kArmamentStations; ++i)
    fillStation(out.stations[i], objectArmament, i);

  const CArmament* pylons = nullptr;
  const CArmament* own = record.getArmament();
  const bool teamGame = _block != nullptr && _block->teamGame;
  // The entity's own armament counts when neither a chosen aircraft type (99 means none) nor a
  // settings block is in play, and it has weapons.
  if (playerAircraftType == 99 && !teamGame && _block == nullptr && own != nullptr && own->hasWeapons() != 0) {
    pylons = own;
  } else if (beginsNoCase(out.name, "Player")) {
    const CDMEDataPart* entities = part(MissionPart::Entities);
    // Otherwise a player's pylons come from the first numbered player record in the file with the
    // same object type. The search matters when the aircraft type was replaced, because the
    // entity's own armament may belong to another aircraft.
    for (Pos i = 0; entities != nullptr && i < entities->size(); ++i) {
      const auto* other = archiveCast<CDMEEntitiesItem>(entities->at(i));
      if (other == nullptr || getPlayerNumber(other->textField(700)) < 1 || other->intField(710) != out.objectId)
        continue;
      pylons = other->getArmament();  // none when that entity carries no armament of its own
      break;
    }
  }
  // The object type's armament is the last resort, and is empty when the object is unknown.
  if (pylons == nullptr) pylons = &objectArmament;
  for (Pos i = 0; i < missionformat::kArmamentPylons; ++i) fillStation(out.stations[i], *pylons, i);
  // Tells whether the chosen pylon source has weapons; the stations above the pylons play no part
  // unless they come from the same armament.
  out.armed = pylons->hasWeapons();
}

int ScenarioDocument::getNextEntity(EntityInfo& out, int playerAircraftType) {
  // Saved before take() moves the position on, because _entityIds is indexed by the record's own
  // position.
  const Pos position = _entityPos;
  const auto* record = archiveCast<CDMEEntitiesItem>(take(MissionPart::Entities, _entityPos));
  if (record == nullptr) return 0;
  out.entityId = position < _entityIds.size() ? _entityIds[position] : RecordEntityId{};
  // Entered before the rules below can drop the entity, so references to a dropped entity still
  // resolve to its id.
  _entityMap.setAt(static_cast<std::uint32_t>(record->getId()), out.entityId);
  out.name = record->textField(700);
  out.objectId = record->intField(710);
  out.field720 = record->intField(720);
  out.brainId = record->intField(730);
  out.field810 = record->intField(810);
  out.x = static_cast<float>(record->intField(740));
  out.y = static_cast<float>(record->intField(750));
  out.z = static_cast<float>(record->intField(760));
  out.yaw = static_cast<float>(record->intField(770));

  if (_block != nullptr && !playerSlotRules(out, *record)) return 0;
  // With a chosen aircraft type, players numbered 2 and up are left out, and the remaining player
  // entity gets the chosen type in place of the file's.
  if (playerAircraftType != 99 && beginsNoCase(out.name, "Player")) {
    if (getPlayerNumber(out.name) > 1) return 0;
    out.objectId = findObjectIdForAircraftType(playerAircraftType);
  }
  // The lowest bit is handed out reversed: a field value of 4 gives 1 and a value of 5 gives 0.
  out.field800Flag = (record->intField(800) & 1) == 0 ? 1 : 0;
  out.field860 = record->intField(860);
  fillArmament(out, *record, playerAircraftType);

  if (_settings.loadScripts != 0) {
    // Maps positions of groupValues to groups of field 830. Positions 2 and 3 have no group and
    // keep the value passed in, and positions 4 and 5 read groups 3 and 2, in swapped order.
    static constexpr int kGroupOf[] = {0, 1, -1, -1, 3, 2, 4, 5};
    for (Pos i = 0; i < out.groupValues.size(); ++i)
      if (kGroupOf[i] >= 0) out.groupValues[i] = record->intField(830, kGroupOf[i]);
    out.group5Field840 = static_cast<float>(record->intField(840, 4));
    // Resolved through the positions of the part and not through the entity map, so a reference to
    // an entity further on works during the first pass as well.
    if (const std::uint32_t ref = record->referencedEntity(); ref != 0) {
      const CDMEDataPart* entities = part(MissionPart::Entities);
      for (Pos i = 0; i < entities->size(); ++i)
        if (const CDMEDataItem* r = entities->recordAt(i);
            r != nullptr && r->unreferenced() == 0 && r->getId() == static_cast<std::int32_t>(ref)) {
          out.referencedEntity = i < _entityIds.size() ? _entityIds[i] : RecordEntityId{};
          break;
        }
    }
    // List 0 holds the motion steps and list 1 the trigger steps, the same numbers that
    // nextScriptStep takes as which.
    out.motionStepCount = static_cast<int>(record->getScriptCount(0));
    out.triggerStepCount = static_cast<int>(record->getScriptCount(1));
  } else {
    // With scripts switched off the fields are emptied, so a reused out does not carry the counts
    // of the entity before.
    out.groupValues = {};
    out.group5Field840 = 0.0f;
    out.motionStepCount = 0;
    out.triggerStepCount = 0;
  }
  out.zero = 0;
  out.one1 = 1;
  out.one2 = 1;
  return 1;
}

// ---- script steps ----

int ScenarioDocument::nextScriptStep(const RecordEntityId& entity, int which, std::size_t& position,
                                     ScriptStepInfo& out) const {
  // Goes through the entity map, so an entity that has not been walked yet has no steps here.
  const CDMEEntitiesItem* record = entityRecordFor(entity);
  const CObArray* list = record ? record->getScriptList(which) : nullptr;
  if (list == nullptr || position >= list->size()) return 0;
  // The position moves past an entry of another class too, so the next call goes on behind it.
  const auto* step = archiveCast<CDMEScriptObj>(list->at(position++));
  if (step == nullptr) return 0;
  const std::int32_t type = step->intField(2110);
  // The same text field can hold a number or words. It is read as a number up front, and trigger
  // type 8 takes the text itself.
  const float number = numberOf(step->textField(2120));
  const auto map = [this](std::int32_t recordId) {
    const RecordEntityId* id = mapped(recordId);
    return id ? *id : RecordEntityId{};
  };
  const auto mapOr = [this](std::int32_t recordId, const RecordEntityId& fallback) {
    const RecordEntityId* id = mapped(recordId);
    return id ? *id : fallback;
  };
  out.stepValue = step->stepValue();
  out.type = type;
  out.field2200 = step->intField(2200);
  const float f2130 = finiteOr0(step->floatField(2130));
  const float f2140 = finiteOr0(step->floatField(2140));
  if (which == 0) {
    out.startTime = step->intField(2170);
    // Adds the time variable at that position, without its fraction: a start time of 60 with a
    // variable of 15.7 gives 75. Position 0 stands for no variable.
    if (const std::int32_t at = step->intField(2180); at > 0) out.startTime += getTimeVariableValue(at);
    // The step's own id is looked up as an entity record id, and serves as the target or as the
    // fallback target.
    const RecordEntityId base = map(step->getId());
    // The type decides which words get filled. The others keep what the caller had in out, so a
    // reused structure should be reset between steps.
    switch (type) {
      case 2: case 3: case 4: case 6:
        out.word15 = number;
        out.word16 = f2130;
        break;
      case 5: case 9: case 15:
        out.word15 = number;
        break;
      case 10: case 14:
        out.word15 = number;
        out.word16 = f2130;
        out.word17 = f2140;
        break;
      case 11:
        // Field 2220 names the target entity; if that record is not in the map, the base entity is
        // used.
        out.target = mapOr(step->intField(2220), base);
        break;
      case 12: case 13:
        out.target = base;
        break;
      case 16:
        out.word5 = step->intField(2220);
        out.word6 = truncated(f2130);
        out.word15 = f2140;
        out.word16 = finiteOr0(step->floatField(2150));
        out.word17 = finiteOr0(step->floatField(2160));
        break;
      default:
        break;
    }
  } else {
    out.startTime = step->intField(2170);
    out.triggerType = type;
    // For triggers the number in the text is an entity record id: "12" means the entity of record
    // 12. An unknown one gives an empty id.
    const RecordEntityId base = map(truncated(number));
    switch (type) {
      case 1:
        out.word15 = number;
        out.word16 = f2130;
        out.word17 = f2140;
        break;
      case 2:
        out.target = mapOr(step->intField(2220), base);
        // The value is a float in the file but handed out as a whole number, and 0 when it does
        // not fit an int.
        out.word25 = truncated(f2130);
        break;
      case 3: case 4:
        out.target = base;
        break;
      case 6:
        out.word5 = truncated(number);
        break;
      case 7:
        out.word5 = step->intField(2220);
        break;
      case 8:
        out.text = step->textField(2120);
        break;
      case 9:
        out.target = base;
        out.word5 = truncated(f2130);
        break;
      default:
        break;
    }
  }
  return 1;
}

// Motion and trigger steps have separate positions, so the two lists can be read side by side. The
// positions do not belong to an entity, though, so each entity has to begin with its getFirst
// call.
int ScenarioDocument::getFirstMotionScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) {
  _motionPos = 0;
  return getNextMotionScriptStep(entity, out);
}
int ScenarioDocument::getNextMotionScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) {
  return nextScriptStep(entity, 0, _motionPos, out);
}
int ScenarioDocument::getFirstTriggerScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) {
  _triggerPos = 0;
  return getNextTriggerScriptStep(entity, out);
}
int ScenarioDocument::getNextTriggerScriptStep(const RecordEntityId& entity, ScriptStepInfo& out) {
  return nextScriptStep(entity, 1, _triggerPos, out);
}

// ---- events ----

int ScenarioDocument::getEventNumberLimit() { return _parts ? _parts->eventNumberLimit : 0; }
int ScenarioDocument::getNoOfEvents() { return count(MissionPart::Event); }
int ScenarioDocument::getFirstEvent(EventInfo& out) {
  _eventPos = 0;
  return getNextEvent(out);
}
int ScenarioDocument::getNextEvent(EventInfo& out) {
  const auto* r = archiveCast<CDMEEventItem>(take(MissionPart::Event, _eventPos));
  if (r == nullptr) return 0;
  out.id = r->getId();
  out.field910 = r->intField(910);
  out.field940 = r->intField(940);
  // An id of -1 means the event has no audio. When the audio record exists, its text takes the
  // place of the event's own.
  const CDMEDataItem* audio = out.field940 != -1 ? findRecordById(out.field940, MissionPart::Audio) : nullptr;
  // An audio id that names no audio record keeps the event's own text.
  out.text = audio != nullptr ? audio->textField(320) : r->textField(930);
  for (int g = 0; g < missionformat::kEventGroups; ++g) {
    EventInfo::Condition& c = out.conditions[static_cast<Pos>(g)];
    c.field990 = r->intField(990, g);
    c.field980 = r->intField(980, g);
    c.field970 = r->intField(970, g);
  }
  out.field920 = r->intField(920);
  out.itemCount = static_cast<int>(r->getListCount());
  return 1;
}
int ScenarioDocument::getFirstEventItem(int eventId, EventItemInfo& out) {
  // Tested before the rewind, so asking for an unknown event leaves the item position alone.
  if (findRecordById(eventId, MissionPart::Event) == nullptr) return 0;
  _itemPos = 0;
  return getNextEventItem(eventId, out);
}
int ScenarioDocument::getNextEventItem(int eventId, EventItemInfo& out) {
  const auto* event = archiveCast<CDMEEventItem>(findRecordById(eventId, MissionPart::Event));
  if (event == nullptr || _itemPos >= event->getListCount()) return 0;
  const CDMEEventItem::Entry& e = event->items()[_itemPos++];
  // An entity that is not in the map leaves out.entity as the caller passed it.
  if (const RecordEntityId* id = mapped(static_cast<std::int32_t>(e[0]))) out.entity = *id;
  out.word1 = e[1];
  out.word2 = e[2];
  return 1;
}

// ---- formations ----

int ScenarioDocument::getNoOfFormations() { return count(MissionPart::Formation); }
int ScenarioDocument::getFirstFormation(FormationInfo& out) {
  _formationPos = 0;
  return getNextFormation(out);
}
int ScenarioDocument::getNextFormation(FormationInfo& out) {
  const auto* r = archiveCast<CDMEFormationItem>(take(MissionPart::Formation, _formationPos));
  if (r == nullptr) return 0;
  out.id = r->getId();
  out.flightNumber = r->intField(1010);
  out.waypointCount = static_cast<int>(r->getWaypointCount());
  const auto resolve = [this](std::int32_t recordId, RecordEntityId& member) {
    if (const RecordEntityId* id = mapped(recordId)) member = *id;
  };
  // Group 1 of field 1050 holds the wingman's record id; a value below 1 means there is none.
  bool wingman = r->intField(1050, 1) >= 1;
  if (_block != nullptr) {
    // Matches the four waypoints that getNextFormationWaypoint provides in a team game, whatever
    // the file's own route.
    if (_block->teamGame) out.waypointCount = 4;
    // No player was entered as leader during the entity walk, so the formation is left out.
    // Walking the formations before the entities would drop them all.
    if (r->intField(1050, 0) == 0) return 0;
    int slot = out.flightNumber - 1;
    // Both formations of flight 8 would give slot 7, so they are told apart by record: the first
    // is slot 6 and the second slot 7. Flight 3 simply gives slot 2.
    if (r == _flight8First) slot = 6;
    if (r == _flight8Second) slot = 7;
    if (slot < 0 || slot > 7) return 0;
    const int state = _block->slots[static_cast<Pos>(slot)].state;
    if (state == 0) return 0;
    // A slot in state 1 has a leader alone, as in playerSlotRules.
    if (state == 1) wingman = false;
  }
  resolve(r->intField(1050, 0), out.leader);
  resolve(r->intField(1060, 0), out.leaderTarget);
  if (wingman) {
    resolve(r->intField(1050, 1), out.wingman);
    resolve(r->intField(1060, 1), out.wingmanTarget);
  } else {
    // Emptied on purpose, so that a reused out does not keep the wingman of the formation before.
    out.wingman = {};
    out.wingmanTarget = {};
  }
  return 1;
}

int ScenarioDocument::getFirstFormationWaypoint(int formationId, WaypointInfo& out) {
  if (findRecordById(formationId, MissionPart::Formation) == nullptr) return 0;
  _waypointPos = 0;
  // File routes and team game routes count separately, and both start again here.
  _teamWaypointCounter = 0;
  return getNextFormationWaypoint(formationId, out);
}
int ScenarioDocument::getNextFormationWaypoint(int formationId, WaypointInfo& out) {
  const auto* formation = archiveCast<CDMEFormationItem>(findRecordById(formationId, MissionPart::Formation));
  if (formation == nullptr) return 0;
  if (_block == nullptr || !_block->teamGame) {
    if (_waypointPos >= formation->getWaypointCount()) return 0;
    const CDMEFormationItem::Waypoint& w = formation->waypoints()[_waypointPos++];
    out.number = static_cast<std::int32_t>(w.number);
    out.x = finiteOr0(w.x);
    out.y = finiteOr0(w.y);
    out.z = finiteOr0(w.z);
    out.time = finiteOr0(w.time);
    out.action = static_cast<std::int32_t>(w.action);
    // Names are stored apart from the waypoints, under the waypoint's number; a waypoint without
    // one gets an empty name.
    const std::string* name = formation->waypointNames().find(w.number);
    out.name = name ? *name : std::string();
    return 1;
  }
  // A team game flies four waypoints of the settings file around the first slot's airfield.
  const int airfield = _block->slots[0].homeAirfield;
  if (airfield < 0 || airfield > 2) return 0;
  const int flight = formation->intField(1010);
  const char* section = flight < 3 ? "BlueTeam" : "RedTeam";
  // This branch does not end by itself: the caller has to stop after the four waypoints that the
  // formation reported.
  const int n = _teamWaypointCounter++;
  const std::string stem = kCallAirfields[airfield];
  // The keys join airfield, axis and number, such as "AlderX0" for the first waypoint. A missing
  // entry gives 0.
  out.x = settingsFloat(section, stem + "X" + std::to_string(n), 0.0f);
  out.y = settingsFloat(section, stem + "Y" + std::to_string(n), 0.0f);
  out.z = settingsFloat(section, stem + "Z" + std::to_string(n), 0.0f);
  struct Timing {
    float time;
    std::int32_t action;
  };
  static constexpr Timing kBlue[] = {{0.0f, 2}, {120.0f, 8}, {200.0f, 3}, {400.0f, 7}};
  static constexpr Timing kRed[] = {{40.0f, 3}, {120.0f, 8}, {900.0f, 3}, {1000.0f, 7}};
  if (n <= 3) {
    Timing t = flight < 3 ? kBlue[n] : kRed[n];
    // Flight 2 starts its route 40 later than flight 1, with the times 40, 120, 200 and 400; the
    // other three are shared.
    if (n == 0 && flight == 2) t.time = 40.0f;
    out.time = t.time;
    out.action = t.action;
  }
  out.name = getProfileStdString(section, "Name" + std::to_string(n), "Waypoint");
  out.number = n;
  return 1;
}

// ---- debriefing ----

int ScenarioDocument::getNoOfDebriefs() { return count(MissionPart::Debrief); }
int ScenarioDocument::getFirstDebrief(DebriefInfo& out) {
  _debriefPos = 0;
  return getNextDebrief(out);
}
// The record is fetched before anything is written, so a result of 0 leaves out unchanged.
int ScenarioDocument::getNextDebrief(DebriefInfo& out) {
  const CDMEDataItem* r = take(MissionPart::Debrief, _debriefPos);
  if (r == nullptr) return 0;
  out.id = r->getId();
  out.field610 = r->intField(610);
  out.text = r->textField(620);
  return 1;
}
