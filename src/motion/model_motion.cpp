/*
 * Supplies the neutral answers a motion model falls back on for operations its class does not
 * override: zero pose and velocities, not in motion, no time limit. Many of these defaults also
 * send a line naming the operation and the motion type to the trace, so a missing override shows
 * up there while the program runs on. The defaults keep no state of their own and change none. Two
 * lookups stand beside them, from object type to entity kind and from input type to diagnostic
 * text.
 */
#include "motion/model_motion.h"

#include <string>

#include "motion/mmotion.h"
#include "platform/trace.h"

// Codes without a case do not fail: 28 gives EK_AIRCRAFT, while 4 falls through to EK_OTHER.
int entityKindForObjectType(int objectType) {
  switch (objectType) {
    case 5: case 6: case 8: case 9: case 10: case 11:
      return EK_GROUND;
    case 3: case 28:
      return EK_AIRCRAFT;
    case 1: case 2:
      return EK_HELICOPTER;
    case 15: case 16:
      return EK_BOAT;
    case 22: case 23: case 24: case 25: case 26:
      return EK_WEAPON;
    case 7:
      return EK_HUMAN;
    default:
      return EK_OTHER;
  }
}

// The texts are string literals, so callers may keep the pointer and must not free it.
// MI_UNKNOWN_13 and MI_AUTOPILOT have no case and get the default text.
const char* motionInputText(std::int32_t type) {
  switch (type) {
    case MI_NONE: return "No input";
    case MI_JOYSTICK: return "Motion Input - Joystick input ";
    case MI_THROTTLE: return "Motion Input - Throttle input ";
    case MI_THROTTLE_UP: return "Motion Input - Increase the Throttle ";
    case MI_THROTTLE_DOWN: return "Motion Input - Decrease the Throttle ";
    case MI_PEDALS: return "Motion Input - Peddals (Rudder) ";
    case MI_FLAPS: return "Motion Input - Flaps ";
    case MI_GEAR: return "Motion Input - Landing gear ";
    case MI_SPEED_BRAKES: return "Motion Input - Speed brakes ";
    case MI_HOOK: return "Motion Input - Landing hook ";
    case MI_WEAPON_RELEASE: return "Motion Input - Weapon release ";
    case MI_START_HOVER: return "Motion Input - Start Hover (helicopters) ";
    case MI_DAMAGE: return "Motion Input - Damage the aircraft ";
    case MI_PREFERENCES: return "Motion Input - Handle user preference change ";
    default: return "Motion Input - UnKnown Motion Input !!!!";
  }
}

// Tests the trace switch first, so the string is not built on each query while tracing is off. It
// prints the stored _motionType, so an override of motionType() does not alter the line.
void ModelMotion::traceDefault(const char* operation) const {
  if (!kov::platform::traceEnabled()) return;
  std::string text = "ModelMotion::";
  text += operation;
  text += " of motion type ";
  text += std::to_string(_motionType);
  kov::platform::traceMessage(text);
}

// The three start overloads do not forward to one another: a class that overrides one still gets
// this do-nothing version when started through another.
void ModelMotion::startModelMotion(const SimTime&) { traceDefault("startModelMotion"); }
void ModelMotion::startModelMotion(const SimTime&, const SixDegFreedom&, const Vector3&) {
  traceDefault("startModelMotion");
}
void ModelMotion::startModelMotion(const SimTime&, const Vector3&, const Orientation&, const Vector3&) {
  traceDefault("startModelMotion");
}
void ModelMotion::startClonerModelMotion() { traceDefault("startClonerModelMotion"); }
void ModelMotion::initNonStateMemebers() { traceDefault("initNonStateMemebers"); }
void ModelMotion::freezeMotion(const SimTime&) { traceDefault("freezeMotion"); }
void ModelMotion::resumeMotion(const SimTime&) { traceDefault("resumeMotion"); }
void ModelMotion::stopModelMotion(const SimTime&) { traceDefault("stopModelMotion"); }

// A null input is accepted and traced as MI_NONE.
void ModelMotion::handleMotionInput(const MotionInput* input) {
  if (kov::platform::traceEnabled()) kov::platform::traceMessage(motionInputText(input ? input->type : MI_NONE));
}
// Network states, AI commands and remote states are dropped without a trace line.
void ModelMotion::handleNetState(const NetMessageBase&) {}
void ModelMotion::handleAiCommand(std::int32_t, std::int32_t, const float*) {}
void ModelMotion::applyRemoteState(const Vector3*, const Vector3*, const void*, std::int32_t, std::int32_t,
                                   std::int32_t) {}

SixDegFreedom ModelMotion::location(const SimTime&) {
  traceDefault("location");
  return zeroSixDegFreedom();
}
Vector3 ModelMotion::linVelocity(const SimTime&) {
  traceDefault("linVelocity");
  return zeroVector();
}
// Not derived from linVelocity: a class that overrides only that one still reports speed 0 here.
float ModelMotion::absVelocity(const SimTime&) {
  traceDefault("absVelocity");
  return 0.0f;
}
Orientation ModelMotion::angVelocity(const SimTime&) {
  traceDefault("angVelocity");
  return zeroOrientation();
}
Vector3 ModelMotion::linAcceleration(const SimTime&) {
  traceDefault("linAcceleration");
  return zeroVector();
}
Orientation ModelMotion::angAcceleration(const SimTime&) {
  traceDefault("angAcceleration");
  return zeroOrientation();
}
int ModelMotion::inMotion(const SimTime&) {
  traceDefault("inMotion");
  return 0;
}
// Both halves come from this object's own location, so an override of location serves all three.
Vector3 ModelMotion::linLocation(const SimTime& t) { return location(t).linVec; }
Orientation ModelMotion::angLocation(const SimTime& t) { return location(t).angVec; }
int ModelMotion::isInHover(const SimTime&) {
  traceDefault("isInHover");
  return 0;
}
int ModelMotion::calcAircraftMotionMode(const SimTime&) {
  traceDefault("calcAircraftMotionMode");
  return 1;
}
// Either pointer may be null. The result is the first pointer itself, so it is null when first is
// null.
float* ModelMotion::vibrationLevels(float* first, float* second) {
  if (first) *first = 0.0f;
  if (second) *second = 0.0f;
  return first;
}
// Leaves the outputs untouched, so the caller must fill them with the unanimated state beforehand.
void ModelMotion::animateSubpart(const SimTime&, std::int32_t, std::int32_t*, Vector3*, Orientation*) {}
float ModelMotion::parameter(std::int32_t, const SimTime&) { return 0.0f; }

int ModelMotion::motionType() const { return _motionType; }
int ModelMotion::entityKind() const { return _entityKind; }

// The same vector for any launcher and target; the pointers are not read, so null is fine.
Vector3 ModelMotion::fireEnvelope(const SixDegFreedom*, const Vector3*, CEntity*) { return {2000.0f, 500.0f, 50.0f}; }
int ModelMotion::goodFireConditions(const SimTime&) {
  traceDefault("goodFireConditions");
  return 1;
}
SimTime ModelMotion::lastTimeToUse() {
  traceDefault("lastTimeToUse");
  return kSimTimeNever;
}
SimTime ModelMotion::timeLeftToUse(const SimTime&) {
  traceDefault("timeLeftToUse");
  return kSimTimeNever;
}
// The distance is ignored, so even a distance of 0 answers never.
SimTime ModelMotion::timeToPass(const SimTime&, float) {
  traceDefault("timeToPass");
  return kSimTimeNever;
}

// Does not call notifyChanged; an override that wants the owner told has to do so itself.
void ModelMotion::stateChanged() {}

// The owner is a borrowed pointer and may be null, hence the test.
void ModelMotion::notifyChanged() {
  if (_owner) _owner->notifyMotionChanged();
}
