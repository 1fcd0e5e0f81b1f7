/*
 * Turns a sub-part id into a rotation angle in degrees, which answerAngle wraps and converts
 * before it goes into the roll. The spinning ids all share one angle that moves on with each
 * question, not with time, so the turning rate depends on how often the drawing asks.
 */
#include "entity/subpart_animation.h"

#include <cmath>

#include "kernel/math_types.h"
#include "kernel/sim_unit.h"

namespace {

constexpr float kStepInterval = 2.0f;
constexpr float kStepDegrees = 0.4f;
constexpr float kFastSpinDegrees = 10.0f;
constexpr float kSlowSpinDegrees = 1.0f;
constexpr float kPi = 3.14159265358979f;

// Degrees wrapped into (-180, 180] and turned into radians.
Angle answerAngle(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (!std::isfinite(d)) d = 0.0f;
  // For example 270 becomes -90, and -180 becomes 180.
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return Angle::makeRaw(d * kPi / 180.0f);
}

}  // namespace

// The flag starts at 1 so that sub-part 28 is shown from the beginning.
SubpartAnimMotion::SubpartAnimMotion(CEntity* owner) : SubpartMotion(owner) { setFlag(1); }

void SubpartAnimMotion::animateSubpart(const SimTime&, int32_t id, int32_t* shown, Vector3*,
                                       Orientation* orientation) {
  float degrees = 0.0f;
  if (id == 24) {
    degrees = _angleA;
  } else if (id == 25) {
    const float now = static_cast<float>(currentSimTime());
    // At most one step is made per question, however long the gap since the last one; missed steps
    // are not caught up.
    if (now - _stepTime >= kStepInterval) {
      _stepTime = now;
      _stepAngle = std::fmod(_stepAngle + kStepDegrees, 360.0f);
    }
    degrees = _stepAngle;
  } else if (id == 26) {
    degrees = _angleB;
  } else if (id == 27) {
    degrees = _angleC;
  } else if (id == 28) {
    degrees = _angleB;
    if (shown) *shown = flag();
  } else if (id >= 29 && id <= 32) {
    // The unwrapped angle goes back to 0 once it is above a full turn.
    _spinAngle += kFastSpinDegrees;
    if (_spinAngle >= 360.0f) {
      _spinAngle -= 360.0f;
      if (_spinTurns < 2) ++_spinTurns;
    }
    // Starting from 0, the 36th question reaches 360, stored as 0 with one turn; the 37th would
    // give 370 and resets both, so 0 is answered twice in a row.
    if (_spinTurns >= 2 || (_spinTurns == 1 && _spinAngle > 0.0f)) {
      _spinAngle = 0.0f;
      _spinTurns = 0;
    }
    degrees = _spinAngle;
  } else if (id >= 33 && id <= 38) {
    _spinAngle += kSlowSpinDegrees;
    if (_spinAngle >= 360.0f) {
      _spinAngle -= 360.0f;
      if (_spinTurns < 2) ++_spinTurns;
    }
    degrees = _spinAngle;
  } else {
    return;
  }
  if (orientation) orientation->roll = answerAngle(degrees);
}
