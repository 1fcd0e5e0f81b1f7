// A wingman holding its station on its leader: close formation (command 1) and tactical
// formation (command 3) run the same loop with different offsets. Each tick the loop
// either recovers from low speed (wings level, accelerating) or aims at a point far ahead
// of the leader on its station's side and sets the speed from where the wingman is
// relative to the station just behind the leader. The leader is the command's argument,
// the packed key of its entity, looked up on every tick; the loop never ends by itself.
#pragma once

#include <cstdint>

#include "autopilot/control_loop.h"
#include "autopilot/level_wings.h"

class FormationCL : public ControlLoop {
 public:
  // The station side words: the leader's left, and the right (any other word is the right).
  static constexpr std::int32_t kLeftSide = 29;
  static constexpr std::int32_t kRightSide = 30;
  static constexpr std::int32_t kCloseType = 27;
  static constexpr std::int32_t kTacticalType = 28;

  void execute(SimTime now) override;
  void init(SimTime now, AircraftMotion* plant, std::int32_t leaderKey, ControlLoop* parent,
            LoopCondition* condition) override;
  void keepStation(SimTime now, const Vector3& aim, const Vector3& station);
  // The speed that closes on the station: faster behind it, slower ahead of it.
  static float stationSpeed(const Vector3& position, const Vector3& leaderVelocity, const Vector3& station);
  // The lead distance ahead of the leader for a height difference (m).
  static float leadDistance(float heightDifference);
  // The leader's horizontal forward and left axes.
  static void leaderAxes(const SixDegFreedom& leader, Vector3& forward, Vector3& left);

  std::int32_t side() const { return _syncValue; }
  bool recovering() const { return _recovering != 0; }
  // Where the last station-keeping tick put the station and the aim point.
  const Vector3& lastStation() const { return _station; }
  const Vector3& lastAim() const { return _aim; }

  float _lateralOffset = 100.0f;
  float _longitudinalOffset = -20.0f;
  std::int32_t _formationType = kCloseType;
  std::int32_t _recovering = 0;
  LevelWingsAccel _recovery;

 protected:
  FormationCL(float lateralOffset, std::int32_t formationType)
      : _lateralOffset(lateralOffset), _formationType(formationType), _initialLateral(lateralOffset) {}

 private:
  void chooseSide(const Vector3& position, const Vector3& left, const Vector3& right);
  float _initialLateral;
  Vector3 _station;
  Vector3 _aim;
};

class CloseFormationCL final : public FormationCL {
 public:
  CloseFormationCL() : FormationCL(100.0f, kCloseType) {}
  const char* name() const override { return "CloseFormationCL"; }
};

class TacticalFormationCL final : public FormationCL {
 public:
  // Below this leader height the tactical station closes in to 150 m.
  static constexpr float kLowLeader = 1524.0f;
  static constexpr float kLowLateral = 150.0f;
  TacticalFormationCL() : FormationCL(200.0f, kTacticalType) {}
  const char* name() const override { return "TacticalFormationCL"; }
};
