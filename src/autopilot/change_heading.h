// The level turns onto the bearing of a target point. ChangeHeading2Pt is the coarse turn of
// the waypoint flight: it banks toward the bearing and finishes within 3.6 degrees.
// ChangeHeading2PtAcu is the precise turn of the landing pattern: it holds a speed, banks up
// to a limit, takes small errors out with the rudder, and finishes once the heading is within
// its tolerance with the wings level. Given a reference pose it turns onto the line from the
// reference to the target rather than onto the direct bearing.
#pragma once

#include <cstdint>

#include "autopilot/control_loop.h"

class ChangeHeading2Pt final : public ControlLoop {
 public:
  void execute(SimTime now) override;
  void onFirstExecute(SimTime now) override;
  const char* name() const override { return "ChangeHeading2Pt"; }
  // The bank asked for a heading error and yaw rate (radians, rad/s).
  static float bankFor(float error, float yawRate, float gain, float damping, bool transport);

  Angle _heading;
  std::int32_t _freezeHeading = 0;
};

// The distance of a point from the line through two points, and the foot of the
// perpendicular on it. A line with equal ends has every point at its distance from them.
struct LineDistance {
  float distance = 0.0f;
  float footX = 0.0f;
  float footY = 0.0f;
};
LineDistance distanceFromLine(float x, float y, float x1, float y1, float x2, float y2);

class ChangeHeading2PtAcu final : public ControlLoop {
 public:
  // The bank refinement's bound of passes per tick.
  static constexpr int kMaxRefinePasses = 100;

  void execute(SimTime now) override;
  void onFirstExecute(SimTime now) override;
  const char* name() const override { return "ChangeHeading2PtAcu"; }
  void setReference(const SixDegFreedom& pose) {
    _reference = pose;
    _referenceGiven = 1;
  }
  // The passes the last refinement made (0 when none ran).
  int lastRefinePasses() const { return _lastPasses; }

  Angle _heading;
  Angle _tolerance = kPiF / 1800.0f;
  Angle _maxBank = 4.0f * kPiF / 9.0f;
  Angle _maxBankTransport = 2.0f * kPiF / 9.0f;
  float _speed = 0.0f;
  std::int32_t _speedGiven = 0;
  std::int32_t _aligned = 0;
  std::int32_t _refineBank = 0;
  std::int32_t _freezeHeading = 0;
  SixDegFreedom _reference;
  std::int32_t _referenceGiven = 0;

 private:
  // The bank that puts the turn circle on the line from the reference to the target.
  float refineBank(SimTime now, float bank, float limit, float speed, const SixDegFreedom& pose);
  int _lastPasses = 0;
};

// The bearing of a horizontal offset: 0 along +y, pi/2 along +x, 0 for no offset.
float bearingOf(float dx, float dy);
