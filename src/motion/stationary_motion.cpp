/*
 * Holds an entity at a stored pose: location ignores its time argument and returns the stored
 * fields, velocities and accelerations are zero, and the duration queries answer kSimTimeNever.
 * The full starts and the two setters replace the pose, while freeze, resume and stop merely move
 * the time stamp, so the pose survives them.
 */
#include "motion/stationary_motion.h"

#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

// Starting without a pose keeps the stored location and orientation, which is why resumeMotion can
// use it to carry on from where the entity stood.
void StationaryMotion::startModelMotion(const SimTime& t) { _state.time = t; }

void StationaryMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3&) {
  _state.orientation = pose.angVec;
  _state.location = pose.linVec;
  _state.time = t;
}

void StationaryMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                        const Vector3&) {
  _state.location = location;
  _state.orientation = orientation;
  _state.time = t;
}

// A standing motion freezes by stopping and resumes by starting again from its own state.
void StationaryMotion::freezeMotion(const SimTime& t) { stopModelMotion(t); }
void StationaryMotion::resumeMotion(const SimTime& t) { startModelMotion(t); }
void StationaryMotion::stopModelMotion(const SimTime& t) { _state.time = t; }

SixDegFreedom StationaryMotion::location(const SimTime&) { return SixDegFreedom{_state.location, _state.orientation}; }
Vector3 StationaryMotion::linVelocity(const SimTime&) { return zeroVector(); }
float StationaryMotion::absVelocity(const SimTime&) { return 0.0f; }
Orientation StationaryMotion::angVelocity(const SimTime&) { return zeroOrientation(); }
Vector3 StationaryMotion::linAcceleration(const SimTime&) { return zeroVector(); }
Orientation StationaryMotion::angAcceleration(const SimTime&) { return zeroOrientation(); }
int StationaryMotion::inMotion(const SimTime&) { return 0; }
SimTime StationaryMotion::lastTimeToUse() { return kSimTimeNever; }
SimTime StationaryMotion::timeLeftToUse(const SimTime&) { return kSimTimeNever; }
SimTime StationaryMotion::timeToPass(const SimTime&, float) { return kSimTimeNever; }
void StationaryMotion::stateChanged() {}

void StationaryMotion::setLocation(const SimTime& t, const Vector3& location) {
  _state.location = location;
  _state.time = t;
  // Called after both fields are written, so an override sees the new location and time together.
  stateChanged();
}

void StationaryMotion::setOrientation(const SimTime& t, const Orientation& orientation) {
  _state.orientation = orientation;
  _state.time = t;
  stateChanged();
}

void StationaryMotion::ignoreTimedValue(const SimTime&, const void*) {}

float StationaryMotion::heightAboveGround(const SimTime& t) {
  // Goes through the virtual location, so a subclass that computes its own pose is measured there;
  // the result is negative for a pose below the terrain.
  const Vector3 at = location(t).linVec;
  BrixAPI* terrain = motionTerrain();
  return at.z - (terrain ? terrain->GetHeight(at.x, at.y) : 0.0f);
}
