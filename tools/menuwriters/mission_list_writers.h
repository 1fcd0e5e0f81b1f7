// Writers of the mission selection screens' files: the list file "Dat\<screen>.trx" of a
// list's records, and the demo world's lists, mission texts and list pictures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "menu/mission_list_format.h"

namespace menuwriters {

// The list file's text: the count, then each entry's twenty tokens on a line of its own.
std::string missionListText(const std::vector<MissionListRecord>& records);

// The demo world's lists: the states with their own list screen (data name, screen name)
// and every list file, mission text and list picture they read.
bool isDemoListState(const std::string& dataName);
std::vector<std::string> demoListButtons(const std::string& dataName);
bool writeMissionListFiles(const std::filesystem::path& menuRoot);

}  // namespace menuwriters
