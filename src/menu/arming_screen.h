// The arming screen's rules: the hard-point layout file of an aircraft type (its weights and
// where its stations lie on the plan view), the aircraft types that can be armed, and the
// weight and balance check made before the screen is left.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "menu/mission_weapons.h"

// "Bmp\Arm\Jets\<type>.trx": base weight, weight limit (pounds), the number of stations,
// then per station its number 1 to 9 and its x, y on the picture.
struct HardPointLayout {
  struct Station {
    bool present = false;
    int x = 0, y = 0;
  };
  float baseWeight = 0.0f;
  float weightLimit = 0.0f;
  std::array<Station, CMissionWeapons::kStations> stations{};

  // Reads the text; a station number outside 1 to 9, or a line cut short, places nothing.
  // Weights that are not finite or negative read as 0.
  static HardPointLayout parse(std::string_view text);
  static HardPointLayout readFile(const std::string& path);
};

// The file name of an armable aircraft model (100 "F-16" ... 200 "Phantom"); empty for a
// model that cannot be armed.
std::string armingFileOfModel(int model);

// The weight and balance of one flight's stations: 0 passes, else the message box (50 too
// heavy, 51 right side heavier, 52 left side heavier).
struct LoadoutWeights {
  float total = 0.0f, left = 0.0f, right = 0.0f;
};
LoadoutWeights loadoutWeights(const CMissionWeapons& weapons, int flight, float baseWeight);
int weightAndBalanceBox(const LoadoutWeights& w, float weightLimit);
