// The 3D models of the weapon types: what a weapon flies as, and what hangs on a pylon
// while a station holds it.
#pragma once

#include <cstdint>

// The Scene id of the model weapon type typeCode flies as, loaded through the Scene on
// first use (and again after the Scene dropped its mission objects); 0 when the type has
// no model (guns, chaff, flares) or its file cannot be loaded, so the weapon keeps the
// default object.
int weaponModelId(std::int32_t typeCode);

// The Scene id of what a station of that type shows on its pylon: the rocket box for
// rockets, else the weapon's own model (0 when none).
int pylonModelId(std::int32_t typeCode);
