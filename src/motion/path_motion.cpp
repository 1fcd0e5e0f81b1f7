/*
 * Moves an entity along a MotionPath by turning time into metres travelled, and metres into a
 * place on the path. setMotionParams comes first and fixes the path, the speed rule and usually
 * the end place. startModelMotion then finds the start place, settles the travel direction and has
 * calcStartMotionState work out speed and duration. After that location, linVelocity and
 * linAcceleration compute their answers afresh from _state through elapsed and placeReached, so
 * they can be asked for times in any order. Without a path that has legs the entity stands at its
 * start pose.
 */
#include "motion/path_motion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "motion/motion_geometry.h"
#include "motion/motion_path.h"
#include "platform/trace.h"

namespace {

// A moving entity stays this far short of its end place until its time is up.
constexpr float kEndMargin = 0.2f;

bool flyingKind(int kind) { return kind == EK_AIRCRAFT || kind == EK_HELICOPTER; }

}  // namespace

bool PathMotion::usablePath() const { return _path && _path->numLegs() > 0; }

void PathMotion::setMotionParams(const MotionPath* path, int direction, int velocityType, int endType,
                                 const Vector3& endPoint, const SimTime& duration) {
  _path = path;
  _state._directionType = direction;
  _state._velocityType = velocityType;
  _state.requestedDuration = duration;
  _state._endType = endType;
  // No end place is set without legs; startModelMotion makes the same test and lets the entity
  // stand.
  if (!usablePath()) return;
  if (endType == PathEndType::kPathEnd) {
    // A direction that is neither of these two leaves the end place open until startModelMotion
    // can choose it from the velocity.
    if (direction == PathDirection::kForward) {
      _state.endVertex = _path->numPoints() - 1;
      _state.endOffset = 0.0f;
    } else if (direction == PathDirection::kReverse) {
      _state.endVertex = 0;
      _state.endOffset = 0.0f;
    }
  } else if (endType == PathEndType::kNearestToPoint) {
    _path->closestPoint(endPoint, _state.endVertex, _state.endOffset);
  } else {
    dumpPathDebugData(0.0);
  }
}

void PathMotion::startModelMotion(const SimTime& t) { _state.startTime = t; }

void PathMotion::startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) {
  startModelMotion(t, pose.linVec, pose.angVec, velocity);
}

void PathMotion::startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                                  const Vector3& velocity) {
  _state.startTime = t;
  _state.initialVelocity = velocity;
  // Without a path to follow (none given, or one without legs) the entity stands where it is.
  _standPose = SixDegFreedom{location, orientation};
  if (!usablePath()) {
    // A zero duration makes endTime the start time.
    _state.duration = 0.0;
    return;
  }
  // The motion runs from the nearest place on the path, so an entity that stands beside the path
  // is put onto it.
  _path->closestPoint(location, _state.startVertex, _state.startOffset);
  if (_state._endType == PathEndType::kPathEnd) {
    switch (_state._directionType) {
      case PathDirection::kForward:
      case PathDirection::kReverse: _state.pathDirection = _state._directionType; break;
      case kPathDirectionFromVelocity:
        // A velocity against the path's direction at the start place selects reverse. Zero
        // velocity, or one square to the path, gives a product of 0 and so runs forward.
        if (_path->travelDirection(PathDirection::kForward, _state.startVertex).dot(velocity) < 0.0f) {
          _state.pathDirection = PathDirection::kReverse;
          _state.endVertex = 0;
        } else {
          _state.pathDirection = PathDirection::kForward;
          _state.endVertex = _path->numPoints() - 1;
        }
        _state.endOffset = 0.0f;
        break;
      default: return;
    }
  } else if (_state.startVertex < _state.endVertex) {
    // With an end place near a point, the order of the two places decides and the direction asked
    // for is not used. From vertex 5 to vertex 2 the entity runs in reverse; at equal vertices the
    // offsets decide, and equal offsets give forward.
    _state.pathDirection = PathDirection::kForward;
  } else if (_state.endVertex < _state.startVertex) {
    _state.pathDirection = PathDirection::kReverse;
  } else {
    _state.pathDirection = _state.endOffset < _state.startOffset ? PathDirection::kReverse : PathDirection::kForward;
  }
  calcStartMotionState(orientation, _state.pathDirection);
}

float PathMotion::pathDistance() const {
  // The sum runs from vertex to vertex, and the offsets correct it at both ends. With legs of 100
  // m, forward from (0, 30) to (2, 20) is 200 + 20 - 30 = 190; the same stretch in reverse is 200
  // - 30 + 20 = 190.
  const float legs = _path->legsLength(_state.startVertex, _state.endVertex);
  if (_state.pathDirection == PathDirection::kForward) return legs + _state.endOffset - _state.startOffset;
  return legs - _state.endOffset + _state.startOffset;
}

void PathMotion::calcStartMotionState(const Orientation& orientation, int pathDirection) {
  _state.startOrientation = _path->orientationAt(pathDirection, _state.startVertex, _state.startOffset, _entityKind);
  const float D = pathDistance();
  _state.distanceToGo = D;
  switch (_state._velocityType) {
    case PathVelocityType::kStartSpeed:
      if (D == 0.0f) {
        _state.velocity0 = 0.0f;
      } else {
        _state.velocity0 = _state.initialVelocity.length();
        // The test keeps a standing start from dividing by zero.
        if (_state.velocity0 != 0.0f) _state.duration = D / _state.velocity0;
      }
      break;
    case PathVelocityType::kInDuration:
      if (D == 0.0f) {
        _state.velocity0 = 0.0f;
        _state.duration = 0.0;
      } else {
        // No time (or a time that has passed) to arrive in: one second.
        if (_state.requestedDuration <= 0.0) _state.requestedDuration = 1.0;
        _state.duration = _state.requestedDuration;
        _state.velocity0 = static_cast<float>(D / _state.duration);
      }
      break;
    case PathVelocityType::kAccelerateInDuration:
      if (D == 0.0f) {
        _state.velocity0 = 0.0f;
        _state.accel = 0.0f;
        _state.duration = 0.0;
      } else if (_state.requestedDuration <= 0.0) {
        // No time to accelerate in: the constant speed that arrives in one second.
        _state.duration = 1.0;
        _state.accel = 0.0f;
        _state.velocity0 = D;
      } else {
        const double T = _state.requestedDuration;
        _state.velocity0 = _state.initialVelocity.length();
        _state.duration = T;
        // This solves D = v0 T + a T^2 / 2 for a. For D = 300, v0 = 10 and T = 10 it gives 4. With
        // v0 = 50 it would be -4, and instead of braking the entity runs at a constant 300 / 10 =
        // 30 m/s, whatever its start speed was.
        const double a = 2.0 * (D - _state.velocity0 * T) / T / T;
        if (a < 0.0) {
          _state.accel = 0.0f;
          _state.velocity0 = static_cast<float>(D / T);
        } else {
          _state.accel = static_cast<float>(a);
        }
      }
      break;
    default: break;
  }
  _state.initialDeltaYaw = wrapAngleDifference(_state.startOrientation.yaw.value(), orientation.yaw.value());
}

double PathMotion::elapsed(const SimTime& t) const {
  // A time before the start counts as the start and a time past the end as the end. The inner max
  // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
  return std::clamp(t - _state.startTime, 0.0, std::max(_state.duration, 0.0));
}

float PathMotion::distanceMade(double e) const {
  const float ef = static_cast<float>(e);
  float s = 0.0f;
  switch (_state._velocityType) {
    case PathVelocityType::kStartSpeed:
    case PathVelocityType::kInDuration: s = ef * _state.velocity0; break;
    case PathVelocityType::kAccelerateInDuration: s = ef * _state.velocity0 + ef * (ef * _state.accel) / 2.0f; break;
    default: break;
  }
  const float D = _state.distanceToGo;
  // For D = 100 a distance above 99.8 and up to 100.2 becomes 99.8, and the lower bound of 0
  // serves stretches shorter than the margin. A distance further past the end is traced and
  // returned unchanged; the walks in placeReached then stop at the path's last or first point.
  if (s > D - kEndMargin) {
    if (s <= D + kEndMargin) {
      s = std::max(D - kEndMargin, 0.0f);
    } else {
      dumpPathDebugData(_state.startTime + e);
    }
  }
  return s;
}

PathMotion::Place PathMotion::placeReached(double e) const {
  Place place;
  const int last = _path->numPoints() - 1;
  if (_state.pathDirection == PathDirection::kForward) {
    // The walk starts at the start vertex, so the start offset is added. With legs of 100 and 50,
    // a start at (0, 30) and 90 m made, s is 120: the sum passes it at 150, the walk steps back to
    // vertex 1 with sum 100, and the place is (1, 20). Landing exactly on a vertex gives that
    // vertex with offset 0.
    const float s = distanceMade(e) + _state.startOffset;
    // Sums grow leg by leg in path order, as the length of the legs passed; the walk ends
    // at the last point whatever the distance.
    int j = _state.startVertex;
    float sum = 0.0f;
    float before = 0.0f;
    while (sum < s && j < last) {
      before = sum;
      sum += _path->leg(j).length;
      ++j;
    }
    if (sum > s) {
      --j;
      sum = before;
    }
    place.vertex = j;
    place.offset = s - sum;
    place.direction = _path->travelDirection(PathDirection::kForward, j);
    return place;
  }
  float s = distanceMade(e);
  int k0 = _state.startVertex;
  if (_state.startOffset != 0.0f) {
    // From inside a leg the walk begins at the leg's far vertex, so the part of the leg beyond the
    // start is added to s. With legs of 100 and 50, a start at (1, 20) and 40 m made, s is 70 from
    // vertex 2; the walk stops at vertex 0 with sum 150, which gives the place (0, 80).
    s += _path->leg(_state.startVertex).length - _state.startOffset;
    k0 = _state.startVertex + 1;
  }
  // s runs back from vertex k0; the walk ends at the first point.
  int k = k0;
  float sum = 0.0f;
  while (sum <= s && k > 0) {
    --k;
    sum += _path->leg(k).length;
  }
  place.vertex = k;
  // If s is longer than the path back to its first point, the place is that point and not a
  // negative offset.
  place.offset = std::max(sum - s, 0.0f);
  // The place lies on leg k, which a reverse traveller enters at its upper vertex, so the
  // direction is asked for at k + 1.
  place.direction = _path->travelDirection(PathDirection::kReverse, k + 1);
  return place;
}

// True when the start place is already the path's last point in the direction of travel. There is
// nothing left to walk then, so location holds that place and velocity and acceleration are zero.
bool PathMotion::parkedAtStart() const {
  if (_state.pathDirection == PathDirection::kForward) {
    const int lastLeg = _path->numLegs() - 1;
    return _state.startVertex == lastLeg && _state.startOffset == _path->leg(lastLeg).length;
  }
  return _state.startVertex == 0 && _state.startOffset == 0.0f;
}

SixDegFreedom PathMotion::location(const SimTime& t) {
  if (!usablePath()) return _standPose;
  const double e = elapsed(t);
  const int dir = _state.pathDirection;
  Place place;
  if (dir == PathDirection::kForward) {
    // A finished motion takes the end place itself, which closes the gap distanceMade keeps while
    // the entity is still under way.
    if (finished(e)) {
      place = {_state.endVertex, _state.endOffset, _path->travelDirection(dir, _state.endVertex)};
    } else if (parkedAtStart()) {
      place = {_state.startVertex, _state.startOffset, _path->travelDirection(dir, _state.startVertex)};
    } else {
      place = placeReached(e);
    }
  } else if (dir == PathDirection::kReverse) {
    if (!finished(e)) {
      place = parkedAtStart() ? Place{0, 0.0f, _path->travelDirection(dir, 0)} : placeReached(e);
    } else if (_state.endOffset == 0.0f) {
      place = {_state.endVertex, 0.0f, _path->travelDirection(dir, _state.endVertex)};
    } else {
      place = {_state.endVertex, _state.endOffset, _path->travelDirection(dir, _state.endVertex + 1)};
    }
  } else {
    return zeroSixDegFreedom();
  }
  const Vector3 position = _path->pointAt(place.vertex, place.offset);
  Orientation orientation = _path->orientationAt(dir, place.vertex, place.offset, _entityKind);
  const double blend = flyingKind(_entityKind) ? kFlyerHeadingBlend : kGroundHeadingBlend;
  // The yaw difference noted at the start is added in full at e = 0, by half midway through the
  // blend and not at all after it, so the heading turns onto the path gradually instead of
  // jumping.
  if (e < blend) {
    orientation.yaw = Angle(orientation.yaw.value() + static_cast<float>(1.0 - e / blend) * _state.initialDeltaYaw);
  }
  // Path heights are heights above the terrain under each point.
  return placeByEntityKind(_entityKind, position, orientation, place.direction, position.z);
}

Vector3 PathMotion::linVelocity(const SimTime& t) {
  if (!usablePath()) return zeroVector();
  const double e = elapsed(t);
  const int dir = _state.pathDirection;
  if (finished(e) || parkedAtStart() || (dir != PathDirection::kForward && dir != PathDirection::kReverse)) {
    return zeroVector();
  }
  // absVelocity takes a time, so the clamped e is turned back into one.
  return placeReached(e).direction.scaled(absVelocity(_state.startTime + e));
}

float PathMotion::absVelocity(const SimTime& t) {
  switch (_state._velocityType) {
    case PathVelocityType::kStartSpeed:
    case PathVelocityType::kInDuration: return _state.velocity0;
    case PathVelocityType::kAccelerateInDuration:
      return _state.velocity0 + _state.accel * static_cast<float>(elapsed(t));
    default: return 0.0f;
  }
}

Vector3 PathMotion::linAcceleration(const SimTime& t) {
  if (_state._velocityType != PathVelocityType::kAccelerateInDuration || !usablePath()) return zeroVector();
  const double e = elapsed(t);
  const int dir = _state.pathDirection;
  if (finished(e) || parkedAtStart() || (dir != PathDirection::kForward && dir != PathDirection::kReverse)) {
    return zeroVector();
  }
  return placeReached(e).direction.scaled(_state.accel);
}

Orientation PathMotion::angVelocity(const SimTime&) { return zeroOrientation(); }
Orientation PathMotion::angAcceleration(const SimTime&) { return zeroOrientation(); }
int PathMotion::inMotion(const SimTime&) { return 1; }

SimTime PathMotion::timeToPass(const SimTime& t, float distance) {
  if (distance == 0.0f) return 0.0;
  const double e = elapsed(t);
  if (finished(e) || !usablePath()) return kSimTimeNever;
  const float rest = pathDistance() - distanceMade(e);
  // A distance beyond the end is cut to what is left, so the answer is then the time to the end.
  const double dd = std::min(static_cast<double>(distance), static_cast<double>(rest));
  if (dd == 0.0) return 0.0;
  if (_state.velocity0 == 0.0f && _state.accel == 0.0f) return kSimTimeNever;
  if (_state.accel == 0.0f) return dd / _state.velocity0;
  const double b = _state.velocity0 + _state.accel * e;
  // The positive root of dd = b t + a t^2 / 2, where b is the speed at e. With v0 = 10, a = 4 and
  // e = 5, b is 30, and 200 m take (-30 + 50) / 4 = 5 s.
  const double root = (-b + std::sqrt(b * b + 2.0 * _state.accel * dd)) / _state.accel;
  return root < 0.0 ? kSimTimeNever : root;
}

void PathMotion::freezeMotion(const SimTime& t) { _state.freezeTime = t; }
// Moving the start by the frozen time lets the motion go on where it was: started at 100, frozen
// at 110 and resumed at 130, it has its start at 120 and again 10 s elapsed.
void PathMotion::resumeMotion(const SimTime& t) { _state.startTime += t - _state.freezeTime; }

void PathMotion::stopModelMotion(const SimTime& t) {
  _state.startTime = t;
  _state.startOrientation = location(t).angVec;
  _state.initialVelocity = Vector3();
  _state.velocity0 = 0.0f;
  _state.accel = 0.0f;
}

Vector3 PathMotion::velocity(const SimTime& t) { return linVelocity(t); }
SimTime PathMotion::endTime() { return _state.startTime + _state.duration; }

void PathMotion::dumpPathDebugData(const SimTime& t) const {
  // Leaves before the text is built, since distanceMade can come here on each query.
  if (!kov::platform::traceEnabled()) return;
  std::string text = "PathMotion::dumpPathDebugData - path ";
  text += std::to_string(_path ? _path->serialNumber() : 0);
  text += " direction " + std::to_string(_state.pathDirection);
  text += " duration " + std::to_string(_state.duration);
  text += " elapsed " + std::to_string(t - _state.startTime);
  text += " start " + std::to_string(_state.startVertex) + "/" + std::to_string(_state.startOffset);
  text += " end " + std::to_string(_state.endVertex) + "/" + std::to_string(_state.endOffset);
  text += " to go " + std::to_string(_state.distanceToGo);
  text += " v0 " + std::to_string(_state.velocity0) + " accel " + std::to_string(_state.accel);
  kov::platform::traceMessage(text);
}
