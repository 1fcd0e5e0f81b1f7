#include "menu/game_settings.h"

#include <fstream>

#include "kernel/settings.h"

CGameSettings& gameSettings() {
  static CGameSettings settings;
  return settings;
}

void CGameSettings::setPlayerName(std::string_view name) {
  _playerName.assign(name.substr(0, kPlayerNameLength));
}

bool CGameSettings::loadPreferences(const std::string& path) {
  // The preferences pages write this file; until they exist its presence is all we check,
  // and the keys are the defaults (with the buttons of a joystick key map).
  keyTable = defaultKeyTable();
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

void CGameSettings::applyPreferences() const {
  SimPreferences& preferences = SimPreferences::instance();
  for (int word = 6; word <= 20; ++word)
    if (word != 19) preferences.setWord(word, options[static_cast<std::size_t>(word)]);
}
