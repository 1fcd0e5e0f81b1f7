// The horizontal path of the player flight models outside hover: a turn whose rate
// changes linearly over a short horizon from that of a start radius to that of an end
// radius, while the speed changes at a constant acceleration toward a target. update lays
// it out once as five segments (circular arcs or straight lines, the fifth going on for
// ever with the end radius), so a query only finds its segment and evaluates one circle or
// line. Headings point along (sin h, cos h); a positive radius turns toward larger headings.
#pragma once

#include <cstdint>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class MessageStream;

class TurnPath {
 public:
  static constexpr int kSegments = 5;
  static constexpr float kStraightRadius = 1500.0f;
  static constexpr float kNever = 1.0e8f;

  TurnPath();

  void update(const SimTime& t, const Vector3& position, float yaw, float startRadius, float endRadius,
              float startSpeed, float slowingTarget, float acceleratingTarget, float acceleration, float horizon);
  // update from the pose's position and yaw.
  void updateFromPose(const SimTime& t, const SixDegFreedom& pose, float startRadius, float endRadius,
                      float startSpeed, float slowingTarget, float acceleratingTarget, float acceleration,
                      float horizon) {
    update(t, pose.linVec, pose.angVec.yaw.value(), startRadius, endRadius, startSpeed, slowingTarget,
           acceleratingTarget, acceleration, horizon);
  }

  void locationAt(const SimTime& t, SixDegFreedom& pose) const;
  Vector3 positionAt(const SimTime& t) const;
  float yawAt(const SimTime& t) const;
  Vector3 velocityAt(const SimTime& t) const;
  float speedAt(const SimTime& t) const;
  float turnRateAt(const SimTime& t) const;
  float radiusAt(const SimTime& t) const;

  void write(MessageStream& out) const;
  // Reads the plan values and rebuilds the path from them; false, and nothing changed, for
  // a record cut short or a speed, acceleration or horizon out of range.
  bool read(MessageStream& in);

  float horizon() const { return _horizon; }
  float duration(int i) const { return _durations[i]; }
  float radius(int i) const { return _radii[i]; }
  bool straight(int i) const { return _straight[i] != 0; }
  bool allStraight() const { return _allStraight != 0; }
  float targetSpeed() const { return _targetSpeed; }
  float timeToTargetSpeed() const { return _timeToTargetSpeed; }
  bool constantSpeed() const { return _constantSpeed != 0; }
  // The first point of segment i (the end position for i = kSegments).
  Vector3 segmentStart(int i) const;

 private:
  struct Place {
    int segment;
    float local;
  };
  float distanceAt(float tau) const;
  float planHeadingUnwrapped(float tau) const;
  float planHeading(float tau) const;
  Place placeAt(float tau) const;
  float segmentDistance(const Place& p) const;
  float segmentHeadingAt(const Place& p) const;
  float elapsed(const SimTime& t) const { return static_cast<float>(t - _startTime); }

  float _centresX[kSegments];
  float _centresY[kSegments];
  float _radii[kSegments];
  float _durations[kSegments];
  float _startOffsets[kSegments];
  float _headings[kSegments];
  float _distances[kSegments];
  float _startsX[kSegments];
  float _startsY[kSegments];
  std::int32_t _straight[kSegments];

  SimTime _startTime = 0.0;
  float _startYaw = 0.0f;
  float _acceleration = 0.0f;
  float _startSpeed = 0.0f;
  float _targetSpeed = 0.0f;
  float _timeToTargetSpeed = 0.0f;
  float _horizon = 0.0f;
  std::int32_t _constantSpeed = 0;
  Vector3 _startPosition;
  Vector3 _endPosition;
  std::int32_t _endStraight = 0;
  std::int32_t _allStraight = 0;
  float _turnRateChange = 0.0f;
  float _startTurnRate = 0.0f;
  float _headingChange = 0.0f;
  std::int32_t _startStraight = 0;
};
