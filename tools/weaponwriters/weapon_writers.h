// Writer of the weapon motion table Weapons.ibx: numbered sections "WEAPON000",
// "WEAPON001", ... of key=value lines, one a weapon type, and the [DEBUGDATA] section of
// the 20 tuning values. Tests and fuzz seeds write fixtures with gaps, duplicates and
// missing keys by naming the sections themselves.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace weaponwriters {

using Keys = std::vector<std::pair<std::string, std::string>>;

struct Section {
  std::string name;
  Keys keys;
};

// The file text of the sections in order, each key written as it stands.
std::string iniText(const std::vector<Section>& sections);

// The sections WEAPON000, WEAPON001, ... of the weapons in order (each weapon's keys hold
// its "type"), then [DEBUGDATA] with _debugParam%03d for each (index, value) given.
std::vector<Section> numberedSections(const std::vector<Keys>& weapons,
                                      const std::vector<std::pair<int, std::string>>& debugParams);

// Writes <folder>/Weapons.ibx from a weapon source: an INI file whose sections (named as
// the author likes, in file order) hold each weapon's keys with its "type", except a
// section [DEBUGDATA], which is copied as it stands. False when the source has no weapon
// section or the file cannot be written.
bool writeWeaponsData(const std::string& sourceIni, const std::filesystem::path& folder);

}  // namespace weaponwriters
