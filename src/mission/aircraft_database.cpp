/*
 * Restores the working aircraft data files from their stored forms in two passes: the first reads
 * and decodes every stored file into memory, the second writes the results out. The overload
 * without arguments resolves the configured folder and hands over to the one that does the work.
 */
#include "mission/aircraft_database.h"

#include <optional>
#include <vector>

#include "kernel/settings.h"
#include "mission/aircraft_store.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace {

// The entry of folder named name in any letter case, else folder / name.
std::filesystem::path entryOf(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path found = kov::platform::findNoCase(folder, name);
  // The fallback gives a file that does not exist yet its plain listed name.
  return found.empty() ? folder / std::string(name) : found;
}

}  // namespace

AircraftDataResult prepareAircraftDatabase(const std::filesystem::path& folder) {
  std::vector<std::vector<std::uint8_t>> contents;
  contents.reserve(aircraftstore::kWorkingFiles.size());
  for (std::string_view working : aircraftstore::kWorkingFiles) {
    const std::filesystem::path stored = entryOf(folder, aircraftstore::storedName(working));
    std::optional<std::vector<std::uint8_t>> bytes = kov::platform::readFileBytes(stored);
    if (!bytes) return {false, stored.string(), "cannot be opened"};
    aircraftstore::transform(bytes->data(), bytes->size());
    contents.push_back(std::move(*bytes));
  }
  // contents[i] belongs to kWorkingFiles[i], because the first pass pushed one entry per name in
  // that order. A failed write stops the loop, and files written before it stay replaced.
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const std::filesystem::path working = entryOf(folder, aircraftstore::kWorkingFiles[i]);
    std::string reason;
    if (!kov::platform::writeFileBytes(working, contents[i], kov::platform::MakeFolders::No, &reason))
      return {false, working.string(), reason.empty() ? "cannot be written" : reason};
  }
  return {true, {}, {}};
}

AircraftDataResult prepareAircraftDatabase() {
  const std::string folder = getProfileStdString("Path", "AircraftDb_Path", "");
  if (folder.empty()) {
    kov::platform::traceMessage("No kov.ibx\n");
    return {false, {}, "no [Path] AircraftDb_Path setting"};
  }
  return prepareAircraftDatabase(kov::platform::PathService::instance().resolve(folder));
}
