// The landing: the traffic pattern round the nearest tower's runway (LandingCL), the final
// approach down a 6-degree glide path (FinalApproachCL), the touchdown and roll-out to the
// stop with the landed report (StopPlaneCL), and under the go-home command the taxi into a
// free hangar and parking.
#pragma once

#include <cstdint>

#include "autopilot/airfield_loops.h"
#include "autopilot/change_alt.h"
#include "autopilot/change_heading.h"
#include "autopilot/keep_attitude.h"
#include "autopilot/level_wings.h"
#include "autopilot/loop_conditions.h"

// Within a radius, or else at the altitude.
class RadiusOrAltitudeCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  WithinRadiusCondition radius;
  AltitudeReachedCondition altitude;
};

class FinalApproachCL final : public ControlLoop {
 public:
  static constexpr float kGlideSlope = 6.0f;
  static constexpr float kFlareSlope = 4.0f;
  static constexpr float kFlareStart = -1000.0f;
  static constexpr float kSpeedMargin = 10.294445f;
  static constexpr float kLowestSpeed = 72.061111f;
  static constexpr float kThrottleCap = 0.5f;
  void execute(SimTime now) override;
  void onFirstExecute(SimTime now) override;
  const char* name() const override { return "FinalApproachCL"; }

  // The glide-path frame's coordinates of a position: across the runway line, along the
  // path (negative before the touchdown point) and above the path.
  static Vector3 approachFrame(float runwayHeading, const Vector3& offset);
  // The flight-path angle it wants (radians) above or below the path, and its bank.
  static float pathAngle(float lz, float ly, float pitchRate, bool transport);
  static float bankFor(float headingError, float across, float yawRate, float gain, float damping);
  // The approach speed for the envelope's slowest speed.
  static float approachSpeed(float slowest);

 private:
  AirbaseTowerLayout* _tower = nullptr;
};

class StopPlaneCL final : public ControlLoop {
 public:
  static constexpr float kLevelNose = 0.20000000298023224f * kPiF / 180.0f;
  static constexpr float kOnRunway = 5.0f;
  static constexpr SimTime kReportDelay = 3.0;
  void execute(SimTime now) override;
  void onFirstExecute(SimTime now) override;
  const char* name() const override { return "StopPlaneCL"; }
  bool stopped() const { return _stopped != 0; }

 private:
  void stopSequence(SimTime now);
  AirbaseTowerLayout* _tower = nullptr;
  std::int32_t _reportPending = 0;
  std::int32_t _stopped = 0;
};

class LandingCL final : public ControlLoop {
 public:
  static constexpr int kTransportType = 225;
  void initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                  LoopCondition* condition) override;
  void advance(SimTime now) override;
  const char* name() const override { return "LandingCL"; }

  // The pattern points for a runway point and heading (whole degrees), from a home point.
  static void layPattern(const Vector3& home, const Vector3& runway, std::int32_t headingDegrees, bool transport,
                         SixDegFreedom points[4]);
  const SixDegFreedom& patternPoint(int i) const { return _patternPoints[i]; }
  const SixDegFreedom& runwayPose() const { return _runwayPose; }
  std::int32_t step() const { return _step; }
  int stageCount() const { return _lastSub + 1; }

  AltitudeWithinCondition _altitudeConds[4];
  RadiusOrAltitudeCondition _transportAltCond;
  WithinRadiusCondition _radiusConds[5];
  SpeedAtMostCondition _stopCond;
  // The turns end when they pass their point.
  PassedPointCondition _turnPassed[5];
  ChangeHeading2PtAcu _turns[5];
  LevelWingsPitch0Accel _levelOffs[5];
  KeepAttitude2PtAtSpeed _legs[4];
  FinalApproachCL _finalApproach;
  StopPlaneCL _stopPlane;
  TaxiCL _taxi;
  ParkInHangarCL _park;
  ChangeAlt _altChanges[4];

 private:
  SixDegFreedom _home;
  SixDegFreedom _patternPoints[4];
  SixDegFreedom _runwayPose;
  std::int32_t _step = -1;
  std::int32_t _downwindStep = 7;
  std::int32_t _finalStep = 13;
};
