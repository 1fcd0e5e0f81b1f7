/*
 * Rewrites a weapon INI as one with numbered sections: key lists are read, named by position and
 * joined into text. A weapon's number is its place in the source, so reordering the source
 * renumbers the weapons. The debug section takes no number and goes last, wherever it stood.
 */
#include "weaponwriters/weapon_writers.h"

#include <cstdio>

#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace weaponwriters {

namespace {

constexpr const char* kDebugSection = "DEBUGDATA";

Keys sectionKeys(const std::string& section, const std::string& file) {
  Keys keys;
  for (const std::string& key : kov::platform::profileSectionKeys(section, file))
    keys.emplace_back(key, kov::platform::profileString(section, key, "", file));
  return keys;
}

}  // namespace

std::string iniText(const std::vector<Section>& sections) {
  std::string text;
  for (const Section& section : sections) {
    text += "[" + section.name + "]\r\n";
    for (const auto& [key, value] : section.keys) text += key + "=" + value + "\r\n";
    text += "\r\n";
  }
  return text;
}

std::vector<Section> numberedSections(const std::vector<Keys>& weapons,
                                      const std::vector<std::pair<int, std::string>>& debugParams) {
  std::vector<Section> sections;
  char name[32];
  for (std::size_t i = 0; i < weapons.size(); ++i) {
    // Three digits are a minimum: index 7 gives WEAPON007, index 1000 gives WEAPON1000.
    std::snprintf(name, sizeof name, "WEAPON%03zu", i);
    sections.push_back({name, weapons[i]});
  }
  Section debug{kDebugSection, {}};
  for (const auto& [index, value] : debugParams) {
    std::snprintf(name, sizeof name, "_debugParam%03d", index);
    debug.keys.emplace_back(name, value);
  }
  if (!debug.keys.empty()) sections.push_back(std::move(debug));
  return sections;
}

bool writeWeaponsData(const std::string& sourceIni, const std::filesystem::path& folder) {
  std::vector<Keys> weapons;
  Keys debug;
  for (const std::string& section : kov::platform::profileSectionNames(sourceIni)) {
    // The match ignores case, and a later debug section replaces an earlier one. Any other section
    // counts as a weapon, even without a "type" key.
    if (kov::platform::equalsNoCase(section, kDebugSection)) {
      debug = sectionKeys(section, sourceIni);
    } else {
      weapons.push_back(sectionKeys(section, sourceIni));
    }
  }
  // Leaving here, before the folder is touched, keeps an existing Weapons.ibx as it was.
  if (weapons.empty()) return false;
  // No parameters are passed, since the debug keys are added below under their own names.
  std::vector<Section> sections = numberedSections(weapons, {});
  if (!debug.empty()) sections.push_back({kDebugSection, debug});
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return kov::platform::writeFileBytes(folder / "Weapons.ibx", iniText(sections));
}

}  // namespace weaponwriters
