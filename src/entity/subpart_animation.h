// The sub-part component of every entity that is not a controlled aircraft: the angles
// of its turrets and aimed parts (sub-parts 24, 26, 27 and 28, written by the turret
// aiming), one part that turns a small step every 2 s (25) and the rotors, propellers and
// radar dishes that spin, fast (29 to 32) or slow (33 to 38).
#pragma once

#include "entity/subpart_motion.h"

class SubpartAnimMotion : public SubpartMotion {
 public:
  explicit SubpartAnimMotion(CEntity* owner);

  // Writes the rotation of the sub-part into the orientation's roll angle and, for
  // sub-part 28 only, the shown flag (the display flag); the offset never. Ids outside
  // 24 to 38 get no answer. Questions for 25 and 29 to 38 advance their turning.
  void animateSubpart(const SimTime& t, int32_t id, int32_t* shown, Vector3* offset,
                      Orientation* orientation) override;

  // The aimed angles in degrees.
  float angleA() const { return _angleA; }
  float angleB() const { return _angleB; }
  float angleC() const { return _angleC; }
  void setAngleA(float degrees) { _angleA = degrees; }
  void setAngleB(float degrees) { _angleB = degrees; }
  void setAngleC(float degrees) { _angleC = degrees; }

 private:
  float _angleA = 0.0f;
  float _angleB = 0.0f;
  float _angleC = 0.0f;
  float _stepAngle = 0.0f;
  float _stepTime = 0.0f;
  // The shared spin angle, kept within [0, 360) so that it never stalls in float; the
  // full turns it has made (counted up to 2) keep the fast spinners' reset where it was.
  float _spinAngle = 0.0f;
  int _spinTurns = 0;
};
