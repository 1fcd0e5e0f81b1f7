#include "flight/aircraft_motion.h"

#include <algorithm>
#include <memory>

#include "kernel/settings.h"

std::unique_ptr<ModelMotion> FlightMotionModels::createMotionModel(int code, int entityKind, MMotion* owner) {
  switch (code) {
    case MT_AIRCRAFT:
      return std::make_unique<AircraftMotion>(entityKind, owner);
    case MT_REAL_FLIGHT:
      return std::make_unique<RealFlightMotion>(entityKind, owner);
    case MT_CONTROLLED:
      return std::make_unique<ControlledMotion>(entityKind, owner);
    default:
      return nullptr;
  }
}

void FlightModelStandIn::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  _startTime = t;
  _pose = pose;
  _velocity = velocity;
}

void FlightModelStandIn::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                          const Vector3& velocity) {
  startModelMotion(t, SixDegFreedom{location, orientation}, velocity);
}

void FlightModelStandIn::stopModelMotion(const SimTime& t) {
  _startTime = t;
  _velocity = zeroVector();
}

AircraftMotion::AircraftMotion(int entityKind, MMotion* owner) : FlightModelStandIn(MT_AIRCRAFT, entityKind, owner) {
  _debug = getProfileInt("FlightModel", "Debug", 0);
}

void AircraftMotion::selectAircraftType(int aircraftTypeCode) { _aircraftType = aircraftTypeCode; }

void AircraftMotion::readPlayerControls(const SimTime&) { _playerControls = true; }

float* AircraftMotion::vibrationLevels(float* first, float* second) {
  if (first) *first = _vibration[0];
  if (second) *second = _vibration[1];
  return first;
}

float AircraftMotion::absVelocity(const SimTime& t) { return std::min(1200.0f, FlightModelStandIn::absVelocity(t)); }
