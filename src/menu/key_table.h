// The key-assignment table: for each of its 117 entries a key with its modifier, an
// optional joystick button, and the game events of a press and of a release. The program's
// default table is copied into the game settings; joystick key maps change its buttons.
#pragma once

#include <array>
#include <cstdint>

struct KeyAssignment {
  std::int32_t pressCode = 0;  // 0: none
  std::int32_t pressData[2] = {0, 0};
  std::int32_t releaseCode = 0;  // 0: none
  std::int32_t releaseData[2] = {0, 0};
  std::uint16_t scanCode = 0;
  std::uint8_t modifier = 0;  // KeyModifier mask
  std::uint8_t unused = 0;
  std::int32_t joystickButton = -1;  // -1: none (the low 16 bits are compared)
  std::int32_t keyPageFlag = 1;      // shown on the front end's key page
};

// The modifier masks; only one modifier counts at a time.
struct KeyModifier {
  static constexpr std::uint8_t kNone = 0;
  static constexpr std::uint8_t kCtrl = 17;
  static constexpr std::uint8_t kShift = 34;
  static constexpr std::uint8_t kAlt = 68;
  static constexpr std::uint8_t kWindows = 136;
};

inline constexpr std::size_t kKeyTableSize = 117;
using KeyTable = std::array<KeyAssignment, kKeyTableSize>;

// The mask of a modifier key's scan code, 0 for any other key.
std::uint8_t modifierOfScanCode(int scanCode);

// The program's default table (joystick key maps write its button words).
KeyTable& defaultKeyTable();
// The table as the program ships it, before any key map.
KeyTable builtInKeyTable();
