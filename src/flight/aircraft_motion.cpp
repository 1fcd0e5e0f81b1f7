#include "flight/aircraft_motion.h"

#include <algorithm>

#include "kernel/settings.h"

AircraftMotion::AircraftMotion() : ModelMotion(30) {
  _debug = getProfileInt("FlightModel", "Debug", 0);
}

void AircraftMotion::selectAircraftType(int aircraftTypeCode) { _aircraftType = aircraftTypeCode; }

void AircraftMotion::readPlayerControls(const SimTime&) { _playerControls = true; }

float AircraftMotion::absoluteSpeed(const SimTime& t) { return std::min(1200.0f, ModelMotion::absoluteSpeed(t)); }

std::unique_ptr<ModelMotion> FlightMotionModels::createMotionModel(int motionType) {
  switch (motionType) {
    case kMotionAircraft:
      return std::make_unique<AircraftMotion>();
    case kMotionRealFlight:
      return std::make_unique<RealFlightMotion>();
    case kMotionControlled:
      return std::make_unique<ControlledMotion>();
    default:
      return nullptr;
  }
}
