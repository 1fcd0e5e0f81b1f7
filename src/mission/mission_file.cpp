/*
 * Turns a mission file, and the object database file it names, into one MissionParts, and marks
 * which records that mission uses. readMission resolves the mission's path, parses its bytes, then
 * does the same for the database under the version just read, so the mission has to come first.
 * Both parsers collect their parts in a local array and store them only once the archive reports
 * no fault. The use methods run on the filled parts and follow record ids from one part into
 * another.
 */
#include "mission/mission_file.h"

#include <system_error>
#include <vector>

#include "platform/file_io.h"
#include "platform/paths.h"

namespace mf = missionformat;

namespace {

// The cause of a file whose magic is not the format's.
constexpr const char* kWrongFormat = "Wrong file format.";

// Slot i holds the class for part kDatabasePartCount + i, so the order has to match MissionPart:
// slot 3 is Entities, 6 + 3 = 9.
const ArchiveClass* const kMissionClasses[kMissionPartCount - kDatabasePartCount] = {
    &archiveclasses::kMiscPart,     &archiveclasses::kTimeVarsPart,  &archiveclasses::kPathsPart,
    &archiveclasses::kEntitiesPart, &archiveclasses::kFormationPart, &archiveclasses::kDebriefPart,
    &archiveclasses::kEventPart};

// Reads one part as an array of the required class; a null part stays empty. The object
// database's parts, and those of a further mission file, need only be arrays.
std::unique_ptr<CDMEDataPart> readPart(MissionArchive& archive, const ArchiveClass& required) {
  std::unique_ptr<ArchiveObject> object = archive.readObject(&required);
  // The slot then holds null rather than an empty part, which is why users of part() check the
  // pointer first.
  if (!object) return nullptr;
  if (dynamic_cast<CDMEDataPart*>(object.get()) != nullptr)
    return std::unique_ptr<CDMEDataPart>(static_cast<CDMEDataPart*>(object.release()));
  // A plain array where a part was allowed: keep its elements under the generic part class.
  auto* array = dynamic_cast<CObArray*>(object.get());
  // The elements move under a fresh part, so callers handle one type whichever array class the
  // file stored.
  auto part = std::make_unique<CDMEDataPart>(archiveclasses::kDataPart);
  if (array != nullptr) part->adopt(*array);
  return part;
}

// Reads are not checked one by one. Both parsers ask here once, after the last read and before
// they touch their output.
bool finish(const MissionArchive& archive, std::string& cause) {
  if (archive.ok()) return true;
  cause = archive.error();
  return false;
}

}  // namespace

CDMEDataItem* MissionParts::use(MissionPart which, std::int32_t id) const {
  const CDMEDataPart* p = part(which);
  return p != nullptr ? p->useById(id) : nullptr;
}

CDMEDataItem* MissionParts::useWeapon(std::int32_t id) const {
  CDMEDataItem* weapon = use(MissionPart::Weapons, id);
  // An id without a weapon record marks no representation either.
  if (weapon != nullptr) use(MissionPart::Present, weapon->intField(1840));
  return weapon;
}

CDMEDataItem* MissionParts::useObject(std::int32_t id) const {
  CDMEDataItem* record = use(MissionPart::Objects, id);
  if (record == nullptr) return nullptr;
  for (std::uint32_t field : {1340u, 1350u, 1360u}) use(MissionPart::Present, record->intField(field));
  use(MissionPart::Brain, record->intField(1470));
  // Loads and armament exist only in this record class; for another class the marking ends with
  // the brain.
  if (const auto* object = archiveCast<CDMEObjectsItem>(record)) {
    for (const CDMEWeaponLoadItem* load : object->weaponLoads())
      if (load != nullptr) useWeapon(load->intField(2320));
    for (const CArmament::Entry& entry : object->armament().getSpecialEntries())
      useWeapon(static_cast<std::int32_t>(entry.weaponId));
  }
  return record;
}

void MissionParts::useMiscAudio() const {
  const CDMEDataPart* misc = part(MissionPart::Misc);
  const CDMEDataItem* first = misc != nullptr ? misc->recordAt(0) : nullptr;
  if (first == nullptr) return;
  for (std::uint32_t field : {1210u, 1220u, 1230u}) use(MissionPart::Audio, first->intField(field));
}

void MissionParts::useEventAudio() const {
  const CDMEDataPart* events = part(MissionPart::Event);
  if (events == nullptr) return;
  for (std::size_t i = 0; i < events->size(); ++i)
    if (const CDMEDataItem* event = events->recordAt(i)) use(MissionPart::Audio, event->intField(940));
}

// Goes through use, not useObject, so the representations, brain and weapons of those object types
// are not marked by this call.
void MissionParts::markEntityReferences() const {
  const CDMEDataPart* entities = part(MissionPart::Entities);
  if (entities == nullptr) return;
  for (std::size_t i = 0; i < entities->size(); ++i)
    if (const CDMEDataItem* entity = entities->recordAt(i)) use(MissionPart::Objects, entity->intField(710));
}

bool readMissionBytes(std::span<const std::uint8_t> bytes, MissionParts& parts, std::string& cause,
                      PartClasses classes) {
  MissionArchive archive(bytes);
  const std::uint32_t magic = archive.readU32();
  // A file too short to hold the magic skips this branch and gets the archive's own error from
  // finish.
  if (archive.ok() && magic != mf::kMissionMagic) {
    cause = kWrongFormat;
    return false;
  }
  const std::int32_t version = archive.readI32();
  // Has to precede the parts, since record layouts depend on the version, for example event field
  // 990 from version 6 on.
  archive.setVersion(version);
  archive.skip(mf::kMissionHeaderReserved);
  std::string databaseName = archive.readText();
  std::array<std::unique_ptr<CDMEDataPart>, kMissionPartCount - kDatabasePartCount> read;
  for (std::size_t i = 0; i < read.size() && archive.ok(); ++i)
    read[i] = readPart(archive, classes == PartClasses::Exact ? *kMissionClasses[i] : archiveclasses::kObArray);
  if (!finish(archive, cause)) return false;
  parts.version = version;
  parts.databaseName = std::move(databaseName);
  // Taken after the parts, because the event records have to be read before their largest number
  // is known.
  parts.eventNumberLimit = archive.eventNumberLimit();
  for (std::size_t i = 0; i < read.size(); ++i) parts.setPart(kDatabasePartCount + i, std::move(read[i]));
  return true;
}

bool readObjectDatabaseBytes(std::span<const std::uint8_t> bytes, MissionParts& parts, std::string& cause) {
  // The database stores no version of its own, so parts.version must already be set from the
  // mission file.
  MissionArchive archive(bytes, parts.version);
  const std::uint32_t magic = archive.readU32();
  if (archive.ok() && magic != mf::kDatabaseMagic) {
    cause = kWrongFormat;
    return false;
  }
  std::array<std::unique_ptr<CDMEDataPart>, kDatabasePartCount> read;
  for (std::size_t i = 0; i < read.size() && archive.ok(); ++i) read[i] = readPart(archive, archiveclasses::kObArray);
  if (!finish(archive, cause)) return false;
  for (std::size_t i = 0; i < read.size(); ++i) parts.setPart(i, std::move(read[i]));
  // Clears the slate after loading, so that later use calls decide which representations count as
  // referenced. The part may be null.
  if (const CDMEDataPart* present = parts.part(MissionPart::Present)) present->markAllUnreferenced();
  parts.databaseRead = true;
  return true;
}

std::optional<std::filesystem::path> missionFolderPath(const std::filesystem::path& missionsFolder,
                                                       const std::string& name) {
  std::vector<std::string> steps;
  std::string step;
  // Runs one past the end, where a made-up '/' closes the last step. "a\b/./c" gives a, b, c.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    const char c = i < name.size() ? name[i] : '/';
    if (c == '/' || c == '\\') {
      if (step == "..") return std::nullopt;
      if (!step.empty() && step != ".") steps.push_back(step);
      step.clear();
    } else if (c == ':' || c == '\0') {
      return std::nullopt;  // a drive letter or a device: not a name inside the folder
    } else {
      step += c;
    }
  }
  // A leading slash leaves only an empty step, which the loop drops, so absolute names need this
  // test. Checking steps first keeps front() off an empty name.
  if (steps.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  std::filesystem::path path = missionsFolder;
  for (const std::string& s : steps) {
    std::error_code ec;
    std::filesystem::path exact = path / s;
    // Each step is looked up in the folder found so far, so a corrected folder name carries into
    // the next step. Without a match the written spelling stays, and opening the file fails later
    // under that name.
    if (!std::filesystem::exists(exact, ec)) {
      std::filesystem::path other = kov::platform::findNoCase(path, s);
      if (!other.empty()) exact = other;
    }
    path = exact;
  }
  return path;
}

MissionReadResult readMission(const std::filesystem::path& missionsFolder, const std::string& missionName,
                              PartClasses classes) {
  MissionReadResult result;
  // The explicit move is needed: result is captured by reference and holds a unique_ptr, so it
  // cannot be copied out. Its parts are still null here, which makes ok() false.
  const auto refuse = [&result](std::string file, std::string cause) {
    result.file = std::move(file);
    result.cause = std::move(cause);
    return std::move(result);
  };
  const std::optional<std::filesystem::path> missionPath = missionFolderPath(missionsFolder, missionName);
  if (!missionPath) return refuse(missionName, "a mission file name outside the missions folder");
  const auto missionBytes = kov::platform::readFileBytes(*missionPath);
  if (!missionBytes) return refuse(missionPath->string(), "cannot be opened");
  auto parts = std::make_unique<MissionParts>();
  std::string cause;
  if (!readMissionBytes(*missionBytes, *parts, cause, classes)) return refuse(missionPath->string(), cause);
  // The database name is resolved from the missions folder, not from the mission file's own
  // subfolder.
  const std::optional<std::filesystem::path> databasePath = missionFolderPath(missionsFolder, parts->databaseName);
  if (!databasePath)
    return refuse(missionPath->string(),
                  "object database name \"" + parts->databaseName + "\" outside the missions folder");
  parts->databasePath = *databasePath;
  // Failing to open the database is no fault and leaves databaseRead false, but a database that
  // opens and does not parse refuses the whole mission.
  if (const auto databaseBytes = kov::platform::readFileBytes(*databasePath)) {
    if (!readObjectDatabaseBytes(*databaseBytes, *parts, cause)) return refuse(databasePath->string(), cause);
  }
  result.parts = std::move(parts);
  return result;
}
