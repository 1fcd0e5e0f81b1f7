// The evasions against a threat aircraft (the loop's argument, the packed key of its
// entity, looked up on every tick; a threat that is gone ends the loop):
// - Break90DegreesCL turns onto a heading at right angles to the threat's course, levels
//   the wings, pulls up at 7 g to 45 degrees nose up, climbs 1066.8 m holding that
//   attitude, turns back onto its first heading and levels the wings;
// - TailClearCL chases the threat while it is in front of the aircraft and otherwise flies
//   to an escape point ahead and to the side, never below a floor.
// The phase is the loop's sync value; the authoritative copy sends it (and the tail
// clear's escape point) on change, the remote copies fly what they receive.
#pragma once

#include "autopilot/control_loop.h"
#include "autopilot/dog_chase.h"
#include "autopilot/fly_to_point.h"
#include "autopilot/keep_orientation.h"
#include "autopilot/level_wings.h"

class Break90DegreesCL final : public ControlLoop {
 public:
  enum Phase : std::int32_t { kToBreak = 15, kLevel = 16, kPull = 17, kClimb = 18, kTurnBack = 20, kDone = 21 };
  static constexpr float kTolerance = 0.1745f;
  static constexpr float kPullEndPitch = 0.7854f;
  static constexpr float kClimbHeight = 1066.8f;
  static constexpr float kStraightDistance = 1854000.0f;
  static constexpr float kBreakDistance = 185400.0f;

  void init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
            LoopCondition* condition) override;
  void execute(SimTime now) override;
  const char* name() const override { return "Break90DegreesCL"; }

  // The pull-up: wings level, the stick that holds 7 g, the throttle fully open; no
  // ground watch, the pull is flown as commanded.
  static constexpr float kPullLoad = 7.0f;
  void pull(SimTime now, const SixDegFreedom& pose);

  Fly2TargetXyzSt _toBreakLoop;
  LevelWingsPitch0Accel _levelLoop;
  KeepOrientation _holdLoop;
  Fly2TargetXyzSt _toStraightLoop;
  // Where the climb began: it ends kClimbHeight above it.
  Vector3 _climbBase;
  Vector3 _straightPoint;
  Vector3 _breakPoint;
};

class TailClearCL final : public ControlLoop {
 public:
  static constexpr std::int32_t kChasePhase = 25;
  static constexpr std::int32_t kEscapePhase = 31;
  static constexpr float kFloorMargin = 1219.2f;
  static constexpr float kSlowEscape = 103.0f;
  static constexpr float kFastEscape = 309.0f;
  static constexpr float kSpeedSwitchMargin = 182.88f;
  static constexpr float kAhead = 200.0f;
  static constexpr float kSide = 600.0f;

  void init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
            LoopCondition* condition) override;
  void execute(SimTime now) override;
  const char* name() const override { return "TailClearCL"; }

  // The escape point for the own position and velocity, the threat's offset D and the
  // floor (an absolute height): ahead along the flight path and out of the plane of the
  // path and the threat, on the side away from the threat.
  static Vector3 escapePoint(const Vector3& own, const Vector3& velocity, const Vector3& toThreat, float floor);
  // The speed to escape at: slow while the aircraft is no more than the margin below the
  // floor, fast when it must climb back.
  static float escapeSpeed(float height, float floor);

  Dogchase _chaseLoop;
  Fly2TargetXyzSt _escapeLoop;
  // The lowest height of the escape: the start height, or the terrain there plus the
  // margin when that is higher (absolute, m).
  float _floorAltitude = 0.0f;
};
