// The plain flight commands built of other loops: level flight (wings and pitch levelled,
// then the orientation held), straight flight (wings levelled at speed), holding over the
// point where the command began, and going home.
#pragma once

#include "autopilot/control_loop.h"
#include "autopilot/keep_attitude.h"
#include "autopilot/keep_orientation.h"
#include "autopilot/landing.h"
#include "autopilot/level_wings.h"
#include "autopilot/loop_conditions.h"
#include "autopilot/waypoint_navigation.h"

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

// Back to the point where the command began, at 180 m/s and never lower than 300 m above
// the terrain under it; it holds there until the next command.
class HoldPositionCL final : public ControlLoop {
 public:
  static constexpr float kHoldSpeed = 180.0f;
  static constexpr float kLowestHold = 300.0f;
  void initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                  LoopCondition* condition) override;
  const char* name() const override { return "HoldPositionCL"; }

  KeepAttitude2PtAtSpeed _keepAttitude;
};

// The flight home: a leg to the home point (the formation route's last point) that ends
// within 100 m of it, at the speed the distance and a minute give, capped near the point.
// An aircraft with no route point goes to the line-up point of the nearest tower, and with
// no tower holds where it is. At home it lands on the runway of the tower nearest to the
// home point (and under the go-home command taxis into a hangar and parks); with no tower
// it holds over the home point.
class GoHomeCL final : public ControlLoop {
 public:
  // 350 kt, and 250 kt for the transport.
  static constexpr float kHomeSpeed = 180.1528f;
  static constexpr float kTransportHomeSpeed = 128.6806f;
  static constexpr float kHomeRadius = 100.0f;
  static constexpr SimTime kHomeArrival = 60.0;

  void initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                  LoopCondition* condition) override;
  const char* name() const override { return "GoHomeCL"; }
  const Vector3& homePoint() const { return _home; }

  Fly2WayPt _leg;
  WithinRadiusCondition _atHome;
  // A leg that passes the home point wide of the radius ends as well: a fast aircraft could
  // circle the point for ever without coming within 100 m of it.
  PassedPointCondition _passedHome;
  EitherCondition _homeReached;
  KeepAttitude2PtAtSpeed _holdAtHome;
  LandingCL _landing;

 private:
  Vector3 _home;
};

// The point 300 m above the terrain, or the given height when it is higher.
Vector3 holdPointAbove(const Vector3& position);
