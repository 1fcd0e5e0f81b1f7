// Joystick key maps ("\Joy\*.JOY" under the menu data root): a text file whose first line
// is a part of the product names it serves; each further line k (0 for the second line) is
// the number 1..117 of the key-table entry that joystick button k triggers.
#pragma once

#include <string>
#include <string_view>

#include "menu/key_table.h"

// When the map's first line occurs in the product name (exact letter case), clears every
// entry's button and assigns the map's buttons; true when it matched.
bool applyJoystickKeyMap(std::string_view mapText, const std::string& productName, KeyTable* table);

// Looks through the folder's .JOY files in name order; the first that matches changes the
// table. False when none matched (or a file could not be read, which ends the search).
bool loadJoystickKeyMapFrom(const std::string& joyFolder, const std::string& productName, KeyTable* table);

// The largest map file read, in bytes: far more than 128 button lines need.
inline constexpr std::size_t kMaxJoystickKeyMapBytes = 64 * 1024;
