// The arming screen's and the mission creator's files under the menu data root:
// Bmp\Arm\Jets\<type>.trx and .bmp for every armable aircraft, Bmp\Arm\Weapons\<name>.BMP,
// and the pictures of both screens (Bmp\Arm, Bmp\MC).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace armwriters {

struct StationPlace {
  int number = 1;  // 1 to 9
  int x = 0, y = 0;
};

struct HardPointLayoutText {
  float baseWeight = 0.0f;
  float weightLimit = 0.0f;
  std::vector<StationPlace> stations;
};

// The layout file's text: base weight, weight limit, the station count, one station a line.
std::string hardPointText(const HardPointLayoutText& layout);

// The nine armable aircraft's file names and their layouts (weights in pounds). The weights
// come from the aircraft's section of the aircraft database source (aircraftIni): the base
// weight is EmptyWeight, the limit MaxWeight; a missing or
// unusable value keeps the aircraft's own figure.
struct ArmableAircraft {
  const char* file;
  const char* databaseSection;
  HardPointLayoutText layout;
};
std::vector<ArmableAircraft> armableAircraft(const std::string& aircraftIni);

// Writes every file; false on the first failure.
bool writeArmFiles(const std::filesystem::path& menuRoot, const std::string& aircraftIni);

}  // namespace armwriters
