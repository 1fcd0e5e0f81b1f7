// The leaves that steer toward a point with the point-steering law: Fly2PtXYZ leaves the
// throttle alone; Fly2TargetXyzSt holds a speed or a throttle of its own, steers in a
// chosen roll mode and can be given a new point to fly at once. Neither stops by itself.
#pragma once

#include "autopilot/control_loop.h"

class Fly2PtXYZ : public ControlLoop {
 public:
  void execute(SimTime now) override;
  const char* name() const override { return "Fly2PtXYZ"; }

 protected:
  // The tick up to the steering; false when the loop finished instead.
  bool steer(SimTime now, std::int32_t rollMode, SixDegFreedom& pose, Orientation& rates, float& speed, float& pitch,
             float& roll);
};

class Fly2TargetXyzSt final : public Fly2PtXYZ {
 public:
  void execute(SimTime now) override;
  const char* name() const override { return "Fly2TargetXyzSt"; }
  virtual void flyToPoint(SimTime now, const Vector3* point);

  float _wantedSpeed = 0.0f;
  float _fixedThrottle = 0.0f;
  std::int32_t _rollMode = 1;
};
