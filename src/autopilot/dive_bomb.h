// The attacks on a ground target (the loop's argument, the packed key of its entity,
// looked up on every tick; a target that is gone ends the loop):
// - DiveBombCL approaches a point short of and high above the target, dives onto a point
//   just short of it, aims at it and releases when the predicted impact lies close with
//   the wings nearly level, climbs out and comes round for the next pass (levelling the
//   wings between passes);
// - LevelBombCL flies over the target at a safe height and releases once when the
//   predicted impact lies within twice its height above the target, then levels the wings.
// The authoritative copy decides the phase and sends it when it changes; remote copies
// fly the phase they receive and never release.
#pragma once

#include "autopilot/control_loop.h"
#include "autopilot/fly_to_point.h"
#include "autopilot/level_wings.h"

class DiveBombCL final : public ControlLoop {
 public:
  enum Phase : std::int32_t {
    kIdle = 0,
    kApproachWanted = 4,
    kApproach = 5,
    kDiveWanted = 6,
    kDive = 7,
    kAimWanted = 8,
    kAim = 9,
    kReleased = 11,
    kClimbOutWanted = 12,
    kClimbOut = 13,
    kFar = 14,
  };
  static constexpr float kWindowNear = 300.0f;
  static constexpr float kWindowFar = 3657.6f;
  static constexpr float kWindowHeight = 3048.0f;
  static constexpr float kApproachDistance = 4572.0f;
  static constexpr float kCloseDistance = 1524.0f;
  static constexpr float kFarDistance = 10972.8f;
  static constexpr float kApproachShort = 1524.0f;
  static constexpr float kApproachAbove = 4572.0f;
  static constexpr float kApproachSpeed = 360.5f;
  static constexpr float kDiveShort = 800.0f;
  static constexpr float kDiveSpeed = 206.0f;
  static constexpr float kClimbOutDistance = 13716.0f;
  static constexpr float kClimbOutAbove = 9144.0f;
  static constexpr float kReleaseMiss = 400.0f;
  static constexpr float kWideReleaseMiss = 600.0f;
  static constexpr float kAimMiss = 1000.0f;
  static constexpr float kReleaseRollDegrees = 15.0f;
  static constexpr double kAttackPeriod = 0.125;

  void init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
            LoopCondition* condition) override;
  void execute(SimTime now) override;
  const char* name() const override { return "DiveBombCL"; }

  // The phase decided from the present one, the horizontal range d, the height above the
  // target h, the predicted miss (only asked inside the attack window) and the bank;
  // release is set when a store is to be released now. Returns the phase, or -1 when the
  // decision sets none.
  std::int32_t decide(float range, float height, float miss, bool missKnown, float rollDegrees, int aircraftType,
                      bool& release) const;
  static float releaseMiss(int aircraftType);

  Fly2TargetXyzSt _approachLoop;
  Fly2TargetXyzSt _diveLoop;
  LevelWingsPitch0Accel _levelLoop;
  // The phase last sent to the remote copies (-1 none yet).
  std::int32_t _sentPhase = -1;
  int _releases = 0;
};

class LevelBombCL final : public ControlLoop {
 public:
  static constexpr std::int32_t kRunIn = 0;
  static constexpr std::int32_t kReleaseOrdered = 10;
  static constexpr std::int32_t kReleased = 11;
  static constexpr float kLowestAbove = 609.6f;
  static constexpr float kApproachSpeed = 257.5f;

  void init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
            LoopCondition* condition) override;
  void execute(SimTime now) override;
  const char* name() const override { return "LevelBombCL"; }

  Fly2TargetXyzSt _approachLoop;
  LevelWingsPitch0Accel _levelLoop;
  int _releases = 0;
};
