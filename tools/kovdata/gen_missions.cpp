// The mission list of the demo world, Resource/missions/MISSIONLIST.ibx (and its copy for the
// software renderer, MISSIONLIST.low): one section per mission number naming the mission's
// files. The demo world has two missions whose entities the simulation builds itself: number 1
// starts on Alder's runway, number 2 on a long final to it.
#include "kovdata/generator.h"
#include "missionwriters/demo_missions.h"

namespace {

constexpr const char* kMissionList =
    "; The missions of the demo world, one section per mission number.\r\n"
    "[1]\r\n"
    "MISSION0=Demo\r\n"
    "NAME=Demo flight over the three airfields\r\n"
    "[2]\r\n"
    "MISSION0=Approach\r\n"
    "NAME=Landing practice: a long final to Alder\r\n";

bool writeMissionList(const kovdata::WorldContext& world) {
  const std::filesystem::path folder = world.out / "Resource" / "missions";
  if (!kovdata::writeFile(folder / "MISSIONLIST.ibx", kMissionList) ||
      !kovdata::writeFile(folder / "MISSIONLIST.low", kMissionList))
    return false;
  // The demo missions as mission files with their object database.
  for (int number : {1, 2}) {
    const auto demo = missionwriters::demoMission(number);
    if (!demo || !missionwriters::writeMission(folder, missionwriters::demoMissionFile(number), demo->mission,
                                               demo->database))
      return false;
  }
  return true;
}

}  // namespace

KOVDATA_GENERATOR("missions", 10, writeMissionList);
