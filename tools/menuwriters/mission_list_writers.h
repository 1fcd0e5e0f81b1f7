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

}  // namespace menuwriters
