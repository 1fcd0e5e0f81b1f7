// The front end's files of the demo world under the menu data root: the menu state files,
// the skinned kit's pictures, the progress bar's pictures and the key-label font.
#include "kovdata/generator.h"
#include "menuwriters/menu_writers.h"

namespace {

bool writeFrontEndFiles(const kovdata::WorldContext& world) { return menuwriters::writeMenuFiles(world.out / "Menu"); }

}  // namespace

KOVDATA_GENERATOR("menu", 11, writeFrontEndFiles);
