// Gives the kinematic channels of a state record the rates, accelerations, bounds and gains
// of an aircraft type. Values, times and targets of the channels stay as they were.
#pragma once

#include "flight/aircraft_parameters.h"
#include "flight/aircraft_state.h"

void applyAircraftParameters(const AircraftParameters& record, AircraftState& state);
