#include "entity/world_hooks.h"

#include "entity/effect_world_hooks.h"

namespace {
// Until the program installs its own set, explosions and smoke trails still reach the
// world managers; the rest does nothing.
EffectWorldHooks defaultHooks;
EntityWorldHooks* installed = nullptr;
}  // namespace

EntityWorldHooks& entityWorldHooks() { return installed ? *installed : defaultHooks; }

void setEntityWorldHooks(EntityWorldHooks* hooks) { installed = hooks; }
