// The player and AI flight models: the fixed-wing model (motion type 30) and the simpler
// player models given to the controlled aircraft. Until the flight dynamics exist they
// hold the pose and velocity they were started with.
#pragma once

#include <cstdint>
#include <memory>

#include "motion/mmotion.h"
#include "motion/model_motion.h"

// The kinematics the flight models share until they fly: the start pose and velocity.
class FlightModelStandIn : public ModelMotion {
 public:
  FlightModelStandIn(int motionType, int entityKind, MMotion* owner) : ModelMotion(motionType, entityKind, owner) {}
  void startModelMotion(const SimTime& t) override { _startTime = t; }
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void stopModelMotion(const SimTime& t) override;
  SixDegFreedom location(const SimTime&) override { return _pose; }
  Vector3 linVelocity(const SimTime&) override { return _velocity; }
  float absVelocity(const SimTime&) override { return _velocity.length(); }
  Orientation angVelocity(const SimTime&) override { return zeroOrientation(); }
  Vector3 linAcceleration(const SimTime&) override { return zeroVector(); }
  Orientation angAcceleration(const SimTime&) override { return zeroOrientation(); }
  int inMotion(const SimTime&) override { return 0; }

 protected:
  SimTime _startTime = 0.0;
  SixDegFreedom _pose;
  Vector3 _velocity;
};

class AircraftMotion : public FlightModelStandIn {
 public:
  AircraftMotion(int entityKind, MMotion* owner);
  // Loads the aircraft's parameter record.
  void selectAircraftType(int aircraftTypeCode);
  int aircraftType() const { return _aircraftType; }
  // Starts reading the input device into motion inputs for the player's aircraft.
  void readPlayerControls(const SimTime& t);
  bool readsPlayerControls() const { return _playerControls; }
  // Afterburner of the first and second engine, 0..100.
  float engineValue1(const SimTime&) const { return _engine1; }
  float engineValue2(const SimTime&) const { return _engine2; }
  void setEngineValues(float first, float second) {
    _engine1 = first;
    _engine2 = second;
  }
  std::int32_t debugFlag() const { return _debug; }
  void setDebugFlag(std::int32_t flag) { _debug = flag; }
  float* vibrationLevels(float* first, float* second) override;
  float absVelocity(const SimTime& t) override;

 private:
  int _aircraftType = 0;
  bool _playerControls = false;
  float _engine1 = 0.0f;
  float _engine2 = 0.0f;
  std::int32_t _debug = 0;
  float _vibration[2] = {0.0f, 0.0f};
};

class RealFlightMotion : public FlightModelStandIn {
 public:
  RealFlightMotion(int entityKind, MMotion* owner) : FlightModelStandIn(MT_REAL_FLIGHT, entityKind, owner) {}
  void setFlightLimits() { _limitsSet = true; }
  bool flightLimitsSet() const { return _limitsSet; }

 private:
  bool _limitsSet = false;
};

class ControlledMotion : public FlightModelStandIn {
 public:
  ControlledMotion(int entityKind, MMotion* owner) : FlightModelStandIn(MT_CONTROLLED, entityKind, owner) {}
  void setFlightLimits() { _limitsSet = true; }
  bool flightLimitsSet() const { return _limitsSet; }

 private:
  bool _limitsSet = false;
};

// The flight models by motion type (aircraft, real flight, controlled), installed into
// the motion factory by the world layer.
class FlightMotionModels final : public MotionModelFactory {
 public:
  std::unique_ptr<ModelMotion> createMotionModel(int code, int entityKind, MMotion* owner) override;
};
