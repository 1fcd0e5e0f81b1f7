// The plain flight commands built of other loops: level flight (wings and pitch levelled,
// then the orientation held) and straight flight (wings levelled at speed).
#pragma once

#include "autopilot/control_loop.h"
#include "autopilot/keep_orientation.h"
#include "autopilot/level_wings.h"

class LevelFlightCL final : public ControlLoop {
 public:
  static constexpr float kPitchTolerance = 0.0035f;
  void initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                  LoopCondition* condition) override;
  const char* name() const override { return "LevelFlightCL"; }

  LevelWingsPitch0 _levelWings;
  KeepOrientation _keepOrientation;
};

class FlyStraightCL final : public ControlLoop {
 public:
  void initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                  LoopCondition* condition) override;
  const char* name() const override { return "FlyStraightCL"; }

  LevelWingsPitch0Accel _levelWings;
};
