// The cockpit folder of the demo world: the cockpit list, three cockpits and the shared
// symbol sheets and cursors (brix.ini [RENDER] CockpitDir).
#include "cockpitwriters/cockpit_writers.h"
#include "kovdata/generator.h"

namespace {

bool writeCockpits(const kovdata::WorldContext& world) {
  return cockpitwriters::writeCockpitFolder((world.out / "Cockpits").string());
}

}  // namespace

KOVDATA_GENERATOR("cockpit", 20, writeCockpits);
