// The mission list of the demo world, Resource/missions/MISSIONLIST.ibx (and its copy for the
// software renderer, MISSIONLIST.low): one section per mission number naming the mission's
// files. The demo world has one mission, number 1, whose entities the simulation builds itself.
#include "kovdata/generator.h"

namespace {

constexpr const char* kMissionList =
    "; The missions of the demo world, one section per mission number.\r\n"
    "[1]\r\n"
    "MISSION0=Demo\r\n"
    "NAME=Demo flight over the three airfields\r\n";

bool writeMissionList(const kovdata::WorldContext& world) {
  const std::filesystem::path folder = world.out / "Resource" / "missions";
  return kovdata::writeFile(folder / "MISSIONLIST.ibx", kMissionList) &&
         kovdata::writeFile(folder / "MISSIONLIST.low", kMissionList);
}

}  // namespace

KOVDATA_GENERATOR("missions", 10, writeMissionList);
