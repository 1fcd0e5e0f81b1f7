// The mission list file "Dat\<screen>.trx" of the selection screens: an entry count, then
// twenty blank-separated tokens per entry (numbers as decimal integers, names as words).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface.h"

struct MissionListRecord {
  int missionId = -1;  // -1: a pick leaves the mission id as it is
  int prerequisite = 0;
  int launch = 0;
  int maxPlayers = 0;
  int clientLock = 0;
  std::string button;
  int left = 0, top = 0, width = 0, height = 0;
  kov::platform::Rect titleRect{};
  std::string titleName;
  kov::platform::Rect descriptionRect{};
  std::string descriptionName;
};

struct MissionListLimits {
  static constexpr int kMaxEntries = 256;
  static constexpr std::size_t kMaxButtonName = 259;
  static constexpr std::size_t kMaxTextName = 30;
  // Coordinates beyond this are no place of a 640 x 480 menu.
  static constexpr int kMaxCoordinate = 4096;
  static constexpr std::size_t kMaxTextLine = 4094;
};

// The records of a list file's text; nullopt when it is malformed (a token missing, not a
// number, out of range or too long, a text name that is not a plain file name). A count
// that is not positive gives no records.
std::optional<std::vector<MissionListRecord>> parseMissionList(std::string_view text);
