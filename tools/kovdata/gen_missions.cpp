// The mission list of the demo world, Resource/missions/MISSIONLIST.ibx (and its copy for the
// software renderer, MISSIONLIST.low): one section per mission number naming the mission's
// files. The demo world has two missions whose entities the simulation builds itself: number 1
// starts on Alder's runway, number 2 on a long final to it.
#include "kovdata/generator.h"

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
  return kovdata::writeFile(folder / "MISSIONLIST.ibx", kMissionList) &&
         kovdata::writeFile(folder / "MISSIONLIST.low", kMissionList);
}

}  // namespace

KOVDATA_GENERATOR("missions", 10, writeMissionList);
