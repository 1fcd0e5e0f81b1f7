// CGameSettings, the program-wide game settings: the mission id, the player name, the
// sound and input settings and the other fields the shell and the simulation read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "menu/key_table.h"

class CGameSettings {
 public:
  // The player-name field holds at most this many characters.
  static constexpr std::size_t kPlayerNameLength = 28;

  std::int32_t missionId = 0;
  std::array<std::int32_t, 4> categoryVolume{0, 100, 100, 100};  // index 1..3
  bool muted = false;
  int stickAxis = 1;
  int throttleAxis = 1;
  int rudderAxis = 0;
  int revivalLimit = 4;
  int revivalDelay = 1;
  // The key assignments the input reads; the program's defaults until preferences say
  // otherwise.
  KeyTable keyTable = defaultKeyTable();
  // The option words the simulation reads (SimPreferences words 6 to 18 and 20, the last the
  // difficulty); word 18 draws the smoke and contrail trails and is on by default.
  std::array<std::int32_t, 21> options{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};

  // The view settings the flight window hands the terrain views: the hardware 3D word and
  // the daylight-effect word, the terrain and the two object detail settings (0 to 1), and
  // the Scene's object-detail word (1 draws the weapon pylons).
  std::array<std::int32_t, 2> viewWords{1, 1};
  std::array<float, 3> detail{1.0f, 1.0f, 1.0f};
  std::int32_t objectDetail = 1;

  // Copies the option words into the simulation's preferences.
  void applyPreferences() const;

  const std::string& playerName() const { return _playerName; }
  // Copies the name into the field, cut to its size.
  void setPlayerName(std::string_view name);

  static bool isNetMission(int missionId) { return missionId >= 511 && missionId <= 519; }
  bool isNetMission() const { return isNetMission(missionId); }

  // Reads the player preferences file; false when there is none (the defaults stay).
  bool loadPreferences(const std::string& path);

 private:
  std::string _playerName;
};

CGameSettings& gameSettings();
