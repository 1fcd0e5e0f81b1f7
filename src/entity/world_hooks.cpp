#include "entity/world_hooks.h"

namespace {
EntityWorldHooks defaultHooks;
EntityWorldHooks* installed = nullptr;
}  // namespace

EntityWorldHooks& entityWorldHooks() { return installed ? *installed : defaultHooks; }

void setEntityWorldHooks(EntityWorldHooks* hooks) { installed = hooks; }
