#include "entity/world_hooks.h"

#include "entity/effect_world_hooks.h"
#include "kernel/uplink.h"

namespace {
// Until the program installs its own set, explosions and smoke trails still reach the
// world managers; the rest does nothing.
EffectWorldHooks defaultHooks;
}  // namespace

EntityWorldHooks& entityWorldHooks() {
  EntityWorldHooks* installed = UpLink<EntityWorldHooks>::get();
  return installed ? *installed : defaultHooks;
}
