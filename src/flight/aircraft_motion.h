// The player and AI flight models: the fixed-wing model (motion type 30) and the simpler
// player models given to the controlled aircraft.
#pragma once

#include <cstdint>
#include <memory>

#include "motion/mmotion.h"
#include "motion/model_motion.h"

class AircraftMotion : public ModelMotion {
 public:
  AircraftMotion();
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
  void shake(float& first, float& second) override {
    first = _shake[0];
    second = _shake[1];
  }
  float absoluteSpeed(const SimTime& t) override;

 private:
  int _aircraftType = 0;
  bool _playerControls = false;
  float _engine1 = 0.0f;
  float _engine2 = 0.0f;
  std::int32_t _debug = 0;
  float _shake[2] = {0.0f, 0.0f};
};

class RealFlightMotion : public ModelMotion {
 public:
  RealFlightMotion() : ModelMotion(17) {}
  void setFlightLimits() { _limitsSet = true; }
  bool flightLimitsSet() const { return _limitsSet; }

 private:
  bool _limitsSet = false;
};

class ControlledMotion : public ModelMotion {
 public:
  ControlledMotion() : ModelMotion(16) {}
  void setFlightLimits() { _limitsSet = true; }
  bool flightLimitsSet() const { return _limitsSet; }

 private:
  bool _limitsSet = false;
};

// The flight models by motion type (aircraft, real flight, controlled), installed into
// the motion factory by the world layer.
class FlightMotionModels final : public MotionModelFactory {
 public:
  std::unique_ptr<ModelMotion> createMotionModel(int motionType) override;
};
