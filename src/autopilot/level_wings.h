// The wing-levelling leaves: wings level at pitch 0 (no throttle), wings level at a pitch
// target and a speed (the nose lowered when slow), and wings level nose down until a speed
// is reached (the formation loops' stall recovery). Each finishes on the tick it is there.
#pragma once

#include "autopilot/control_loop.h"

class LevelWingsPitch0 final : public ControlLoop {
 public:
  void execute(SimTime now) override;
  const char* name() const override { return "LevelWingsPitch0"; }
  float _pitchTolerance = kPiF * 0.01f;
};

class LevelWingsPitch0Accel final : public ControlLoop {
 public:
  void execute(SimTime now) override;
  const char* name() const override { return "LevelWingsPitch0Accel"; }
  float _pitchTarget = 0.0f;
  float _speed = 180.0f;
};

class LevelWingsAccel final : public ControlLoop {
 public:
  void execute(SimTime now) override;
  const char* name() const override { return "LevelWingsAccel"; }
  float _speed = 180.0f;
};

// Faster than asked, or within the tolerance of it (twice as wide for the transport).
bool atSpeed(float speed, float wanted, int aircraftType);
