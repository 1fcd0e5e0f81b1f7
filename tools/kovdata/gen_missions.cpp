// The mission list of the demo world, Resource/missions/MISSIONLIST.ibx (and its copy for the
// software renderer, MISSIONLIST.low): one section per mission number naming the mission's
// files, and the mission files with their object database.
//
// Also the stored forms of the aircraft data files that every mission load rewrites the
// working files from (MotionData/bdgen.dat and one "<name>gen.skp" per data file).
#include <optional>
#include <string>
#include <vector>

#include "kovdata/generator.h"
#include "mission/aircraft_store.h"
#include "missionwriters/demo_missions.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace {

std::string missionList() {
  std::string list = "; The missions of the demo world, one section per mission number.\r\n";
  for (int number : missionwriters::demoMissionNumbers()) {
    const auto demo = missionwriters::demoMission(number);
    list.append("[").append(std::to_string(number)).append("]\r\n");
    list += "MISSION0=" + missionwriters::demoMissionFile(number) + "\r\n";
    list += "NAME=" + (demo ? demo->mission.parts[missionwriters::Part::kMisc].elements.front().texts.at({1100, 0})
                            : std::string()) +
            "\r\n";
  }
  return list;
}

bool writeMissionList(const kovdata::WorldContext& world) {
  const std::filesystem::path folder = world.out / "Resource" / "missions";
  const std::string list = missionList();
  if (!kovdata::writeFile(folder / "MISSIONLIST.ibx", list) || !kovdata::writeFile(folder / "MISSIONLIST.low", list))
    return false;
  for (int number : missionwriters::demoMissionNumbers()) {
    const auto demo = missionwriters::demoMission(number);
    if (!demo || !missionwriters::writeMission(folder, missionwriters::demoMissionFile(number), demo->mission,
                                               demo->database))
      return false;
  }
  return true;
}

KOVDATA_GENERATOR("missions", 10, writeMissionList);

// The stored forms: the database's from the BD.IBX the flight writer made, each data file's
// from a line naming it (the flight model reads its figures from the database).
bool writeAircraftStore(const kovdata::WorldContext& world) {
  const std::filesystem::path folder = world.out / "MotionData";
  for (std::string_view working : aircraftstore::kWorkingFiles) {
    std::vector<std::uint8_t> bytes;
    if (working == "bd.ibx") {
      const std::filesystem::path database = kov::platform::findNoCase(folder, "BD.IBX");
      const std::optional<std::vector<std::uint8_t>> read =
          database.empty() ? std::nullopt : kov::platform::readFileBytes(database);
      if (!read) return false;
      bytes = *read;
    } else {
      const std::string text = "; aircraft data " + std::string(working) + " of the demo world\r\n";
      bytes.assign(text.begin(), text.end());
    }
    aircraftstore::transform(bytes.data(), bytes.size());
    if (!kov::platform::writeFileBytes(folder / aircraftstore::storedName(working), bytes,
                                       kov::platform::MakeFolders::Yes))
      return false;
  }
  return true;
}

KOVDATA_GENERATOR("aircraftstore", 21, writeAircraftStore);

}  // namespace
