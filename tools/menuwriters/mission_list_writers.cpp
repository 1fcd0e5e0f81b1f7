#include "menuwriters/mission_list_writers.h"

namespace menuwriters {

std::string missionListText(const std::vector<MissionListRecord>& records) {
  std::string out = std::to_string(records.size()) + "\r\n";
  const auto rect = [](const kov::platform::Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
  };
  for (const MissionListRecord& r : records) {
    out += std::to_string(r.missionId) + " " + std::to_string(r.prerequisite) + " " + std::to_string(r.launch) + " " +
           std::to_string(r.maxPlayers) + " " + std::to_string(r.clientLock) + " " + r.button + " " +
           std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height) + " " + rect(r.titleRect) + " " + r.titleName + " " + rect(r.descriptionRect) +
           " " + r.descriptionName + "\r\n";
  }
  return out;
}

}  // namespace menuwriters
