// Flying along points. Fly2WayPt flies to one point and arrives there at a given time: it
// levels out at speed, turns toward the point, changes altitude, holds the attitude to the
// point and levels out, setting the throttle itself from the distance and the time left.
// WayPtSet flies the whole route of the aircraft's formation, one Fly2WayPt leg per point
// from the brain's current waypoint on, keeping the index current and having the radio
// report each point passed.
#pragma once

#include <cstdint>

#include "autopilot/change_alt.h"
#include "autopilot/change_heading.h"
#include "autopilot/control_loop.h"
#include "autopilot/keep_attitude.h"
#include "autopilot/level_wings.h"
#include "autopilot/loop_conditions.h"

class CEntity;

class Fly2WayPt final : public ControlLoop {
 public:
  // 700 kt.
  static constexpr float kDefaultMaxSpeed = 360.3056f;
  static constexpr float kDefaultCapture = 1852.0f;

  void execute(SimTime now) override;
  void initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                  LoopCondition* condition) override;
  void onFirstExecute(SimTime now) override;
  const char* name() const override { return "Fly2WayPt"; }
  void setArrivalTime(SimTime time) { _arrivalTime = time; }

  // The speed flown for a distance (m) and a time left (s).
  static float legSpeed(float distance, SimTime timeLeft, bool transport);
  // The capture radius for an aircraft's MaxG when it starts near the point.
  static float captureRadiusFor(float maxG);

  ChangeAlt _changeAlt;
  ChangeHeading2Pt _changeHeading;
  KeepAttitude2Pt _keepAttitude;
  LevelWingsPitch0Accel _levelAccel;
  LevelWingsPitch0 _levelWings;
  PassedPointCondition _passed;
  PassedOrAltitudeCondition _passedOrAltitude;

  SimTime _arrivalTime = 0.0;
  std::int32_t _limitSpeed = 0;
  float _maxSpeed = kDefaultMaxSpeed;
  // The speed the last tick asked for, for the tests and the frames.
  float _commandedSpeed = 0.0f;
};

class WayPtSet final : public ControlLoop {
 public:
  // A leg after the first is reported this long after it starts.
  static constexpr SimTime kReportDelay = 3.0;

  void execute(SimTime now) override;
  void initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                  LoopCondition* condition) override;
  void advance(SimTime now) override;
  const char* name() const override { return "WayPtSet"; }
  std::int32_t nextIndex() const { return _nextIndex; }

  Fly2WayPt _leg;

 private:
  CEntity* _entity = nullptr;
  std::int32_t _nextIndex = 0;
};
