// The radio voices of the simulation: the flight controller, the airbase towers and the
// friendly-fire warning, with the phrases they speak.
#pragma once

#include "sound/airbase_towers.h"
#include "sound/flight_controller.h"
#include "sound/radio_phrase.h"
#include "sound/radio_world.h"
