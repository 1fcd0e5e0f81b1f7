#include "autopilot/simple_commands.h"

void LevelFlightCL::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                               LoopCondition* condition) {
  ControlLoop::initTarget(now, plant, target, parent, condition);
  _levelWings.initTarget(now, plant, target, this, nullptr);
  _levelWings._pitchTolerance = kPitchTolerance;
  appendSubLoop(&_levelWings);
  _keepOrientation.initTarget(now, plant, target, this, nullptr);
  appendSubLoop(&_keepOrientation);
}

void FlyStraightCL::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                               LoopCondition* condition) {
  ControlLoop::initTarget(now, plant, target, parent, condition);
  _levelWings.initTarget(now, plant, target, this, nullptr);
  appendSubLoop(&_levelWings);
}
