// Holds the heading, the pitch and (under an AI command) the speed the aircraft had when
// the loop first ran; the bank follows the heading error within 30 degrees.
#pragma once

#include "autopilot/control_loop.h"

class KeepOrientation final : public ControlLoop {
 public:
  void execute(SimTime now) override;
  void onFirstExecute(SimTime now) override;
  const char* name() const override { return "KeepOrientation"; }
  // The bank it asks for a heading error (radians).
  static float wantedBank(float headingError);

  Orientation _heldOrientation;
  float _heldSpeed = 0.0f;
};
