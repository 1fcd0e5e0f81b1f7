// The loops an AI aircraft uses on an airfield: taxiing along the nearest tower's taxiways
// (out of its hangar to the runway, or from the runway into a free hangar), parking on the
// hangar point with the engine off, and the take-off run with the climb-out toward the
// first point of the flight's route. The two radio reports name the aircraft by its packed
// key: it may be gone by the time they run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "autopilot/airbase_towers.h"
#include "autopilot/control_loop.h"
#include "autopilot/keep_attitude.h"
#include "autopilot/loop_conditions.h"

class TaxiCL final : public ControlLoop {
 public:
  // The largest route: every taxiway point plus a hangar's turn point and the hangar point.
  static constexpr int kMaxRoute = AirbaseTowerLayout::kMaxPoints + 2;
  static constexpr float kTaxiSpeed = 15.441667f;
  static constexpr float kTaxiThrottleCap = 0.7f;
  static constexpr float kTurnStartAlong = 30.0f;
  static constexpr float kLineupReach = 100.0f;
  static constexpr float kPlaceBehind = 60.0f;
  static constexpr SimTime kWingmanDelay = 10.0;
  static constexpr SimTime kRetryDelay = 3.0;

  void execute(SimTime now) override;
  void onFirstExecute(SimTime now) override;
  const char* name() const override { return "TaxiCL"; }

  int routeLength() const { return _routeLength; }
  const SixDegFreedom& routePoint(int i) const { return _route[static_cast<std::size_t>(i)]; }
  // The hangar this taxi holds (-1 none).
  std::int32_t hangar() const { return _slot; }
  bool waiting() const { return _waiting != 0; }
  bool skipped() const { return _skipTaxi != 0; }

  std::int32_t _pointIndex = 0;
  std::int32_t _turning = 0;
  std::int32_t _taxiIn = 1;
  SimTime _startTime = 0.0;
  std::int32_t _waiting = 0;
  std::int32_t _skipTaxi = 0;

 private:
  void finishRoute(SimTime now);
  void appendPoint(const SixDegFreedom& point);

  std::array<SixDegFreedom, kMaxRoute> _route = {};
  std::int32_t _routeLength = 0;
  // 1 while a ground turn onto the current point's bearing runs.
  std::int32_t _steering = 0;
  AirbaseTowerLayout* _tower = nullptr;
  std::int32_t _slot = -1;
};

// Rolls onto the hangar point at 2 knots and stops there with the brakes set and the
// engine off, on the first tick it is farther from the point than on the tick before.
class ParkInHangarCL final : public ControlLoop {
 public:
  static constexpr float kCreepSpeed = 1.0294444f;
  void execute(SimTime now) override;
  void onFirstExecute(SimTime now) override;
  const char* name() const override { return "ParkInHangarCL"; }
  const SixDegFreedom& parkingPose() const { return _parkingPose; }
  bool parked() const { return _parked != 0; }
  // The taxi before it: when that found no free hangar the aircraft parks where it stands.
  void setTaxi(const TaxiCL* taxi) { _taxi = taxi; }

 private:
  const TaxiCL* _taxi = nullptr;
  AirbaseTowerLayout* _tower = nullptr;
  SixDegFreedom _parkingPose;
  float _lastDistance = 1000.0f;
  std::int32_t _hasPoint = 0;
  std::int32_t _parked = 0;
};

// The take-off run: full throttle with the flaps down, rotation in two speed bands, gear
// and flaps up when fast or airborne; airborne 100 m above the terrain. A wingman holds on
// its brakes until its leader is rolling.
class TakeoffCL final : public ControlLoop {
 public:
  static constexpr float kLeaderRolling = 25.73611f;
  static constexpr float kRotateSpeed = 87.50278f;
  static constexpr float kSecondBand = 97.79723f;
  static constexpr float kCleanUpSpeed = 108.0917f;
  static constexpr float kAirborneHeight = 100.0f;
  static constexpr SimTime kReportDelay = 3.0;
  void execute(SimTime now) override;
  void onFirstExecute(SimTime now) override;
  const char* name() const override { return "TakeoffCL"; }
  // Whether the aircraft holds for its leader now.
  bool holdsForLeader(SimTime now) const;
};

// Command 9: taxi and take-off when on the ground, then the climb-out toward route point 0
// (within 500 m of it ends the sequence). Without a route point the climb-out follows the
// runway heading.
class TakeOffSequenceCL final : public ControlLoop {
 public:
  static constexpr float kRouteClimbSpeed = 205.8889f;
  static constexpr float kOwnClimbSpeed = 180.1528f;
  static constexpr float kRouteRadius = 500.0f;
  // Without a route: a point this far ahead along the runway heading, this high above it.
  static constexpr float kClimbOutDistance = 18540.0f;
  static constexpr float kClimbOutHeight = 1500.0f;
  void initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                  LoopCondition* condition) override;
  const char* name() const override { return "TakeOffSequenceCL"; }

  KeepAttitude2PtAtSpeed _climbOut;
  WithinRadiusCondition _atRoutePoint;
  TakeoffCL _takeoff;
  TaxiCL _taxi;
};

class FlightControllerAirborneReport final : public SimEvent {
 public:
  explicit FlightControllerAirborneReport(std::uint32_t aircraftKey) : _key(aircraftKey) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<FlightControllerAirborneReport>(_key); }
  std::string describe() const override;
  std::uint32_t aircraftKey() const { return _key; }

 private:
  std::uint32_t _key;
};

class FlightControllerLandedReport final : public SimEvent {
 public:
  explicit FlightControllerLandedReport(std::uint32_t aircraftKey) : _key(aircraftKey) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<FlightControllerLandedReport>(_key); }
  std::string describe() const override;
  std::uint32_t aircraftKey() const { return _key; }

 private:
  std::uint32_t _key;
};

// The heading frame of a yaw: x across the heading, y along it.
Vector3 headingFrame(float yaw, const Vector3& world);
