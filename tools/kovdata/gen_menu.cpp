// The front end's files of the demo world under the menu data root: the menu state files,
// the skinned kit's pictures, the progress bar's pictures and the key-label font; the
// briefing map's pictures and every demo mission's briefing with its link table; and the
// player's preferences prefs.dat, next to brix.ini.
#include "kovdata/generator.h"
#include "armwriters/arm_writers.h"
#include "menuwriters/briefing_writers.h"
#include "menuwriters/menu_writers.h"

namespace {

bool writeFrontEndFiles(const kovdata::WorldContext& world) {
  if (!menuwriters::writeMenuFiles(world.out / "Menu")) return false;
  if (!armwriters::writeArmFiles(world.out / "Menu", (world.content / "sources" / "aircraft.ini").string())) return false;
  if (!menuwriters::writeDemoBriefings(world.out / "Briefing", world.out / "Resource")) return false;
  // prefs.dat is the player's: written only when missing (or forced).
  const std::filesystem::path prefs = world.out / "prefs.dat";
  if (std::filesystem::exists(prefs) && !world.force) return true;
  const std::vector<std::uint8_t> bytes = menuwriters::prefsWordsBytes(menuwriters::demoPrefsWords());
  return kovdata::writeFile(prefs, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

KOVDATA_GENERATOR("menu", 12, writeFrontEndFiles);
