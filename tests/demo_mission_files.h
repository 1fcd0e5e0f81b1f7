// The demo missions' files where the default settings look for them under a world root:
// the mission list (and its copy for the software renderer) in Resource/missions, the
// mission files and their database in the missions folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "missionwriters/demo_missions.h"
#include "platform/file_io.h"

// `missions` is the mission files' folder under the root: the default settings' unless the
// root's KOV.ibx names another.
inline bool writeDemoMissionFiles(const std::filesystem::path& root, const std::vector<int>& numbers,
                                  const std::filesystem::path& missions = "missions") {
  std::string list;
  for (int number : numbers) {
    const auto demo = missionwriters::demoMission(number);
    if (!demo || !missionwriters::writeMission(root / missions, missionwriters::demoMissionFile(number),
                                               demo->mission, demo->database))
      return false;
    list.append("[").append(std::to_string(number)).append("]\nMISSION0=").append(missionwriters::demoMissionFile(number)).append("\n");
  }
  for (const char* name : {"MISSIONLIST.ibx", "MISSIONLIST.low"})
    if (!kov::platform::writeFileBytes(root / "Resource" / "missions" / name, list, kov::platform::MakeFolders::Yes))
      return false;
  return true;
}
