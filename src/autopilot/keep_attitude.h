// The straight leg toward a point: bank toward its bearing (at most 45 degrees) and pitch
// to its elevation under the ground watch. On long quiet legs with the terrain ahead clear
// the tree is ticked less often. The AtSpeed variant also holds a wanted speed. Neither
// stops by itself.
#pragma once

#include "autopilot/control_loop.h"

class KeepAttitude2Pt : public ControlLoop {
 public:
  void execute(SimTime now) override;
  const char* name() const override { return "KeepAttitude2Pt"; }
  // Picks the tree's tick period for a leg: 3.0 s or 1.5 s on a long leg with the stick
  // nearly centred and the terrain clear ahead, 0.5 s otherwise.
  void stretchPeriod(const SimTime* now, float distance, float pitch, float roll, const Vector3* position,
                     const Vector3* velocity);
  // The period stretchPeriod picks, with the terrain ahead clear or not.
  static double legPeriod(float distance, float pitch, float roll, bool clearAhead);
  // 1: the flight path (not the nose) points at the target's elevation, the nose held the
  // angle of attack above it, as the slow legs of the landing pattern need.
  std::int32_t _holdFlightPath = 0;
};

class KeepAttitude2PtAtSpeed final : public KeepAttitude2Pt {
 public:
  void execute(SimTime now) override;
  const char* name() const override { return "KeepAttitude2PtAtSpeed"; }
  float _wantedSpeed = 180.0f;
};
