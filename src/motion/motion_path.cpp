/*
 * Turns a list of vertices into straight legs and answers where a position lies along them, which
 * way travel goes and what attitude a traveller has there. Vertices are set first, then buildLegs
 * derives length, direction, orientation and turn shares from them; the other queries read those
 * stored legs. A place on the path is a vertex index plus an offset in distance along the leg that
 * starts there. Indices out of range yield a zero vector, a default leg or length 0 instead of
 * reading past the arrays.
 */
#include "motion/motion_path.h"

#include <algorithm>
#include <cmath>

#include "motion/model_motion.h"
#include "motion/motion_geometry.h"

namespace {

const float kPi = Angle::makeRaw(kPiF).value();
// Farther than any place of a mission path.
constexpr float kFarAway = 1.0e7f;
// Nearer than this a place counts as found.
constexpr float kNear = 0.1f;
// Legs this short or shorter are not blended.
constexpr float kShortLeg = 0.1f;
// Blend zones at the vertices: ground kinds turn tight, flying kinds wide.
constexpr float kTightZone = 10.0f;
constexpr float kWideZone = 200.0f;

// Numbers start at 1, and each call gives a new one.
int nextSerial() {
  static int serial = 0;
  return ++serial;
}

// One shared leg that lives as long as the program, so leg() can return a reference even for a bad
// index.
const PathLeg& noLeg() {
  static const PathLeg leg;
  return leg;
}

}  // namespace

// A negative count gives an empty path. No legs exist until buildLegs runs.
MotionPath::MotionPath(int numPoints)
    : _points(static_cast<std::size_t>(std::max(numPoints, 0))), _serial(nextSerial()) {}

// Ignores an index out of range. The legs stay as they were, so buildLegs must run again after a
// change.
void MotionPath::setVertex(int i, const Vector3& point) {
  if (isVertex(i)) _points[static_cast<std::size_t>(i)] = point;
}

Vector3 MotionPath::vertex(int i) const { return isVertex(i) ? _points[static_cast<std::size_t>(i)] : Vector3(); }

const PathLeg& MotionPath::leg(int i) const { return isLeg(i) ? _legs[static_cast<std::size_t>(i)] : noLeg(); }

void MotionPath::buildLegs() {
  _legs.assign(numPoints() > 1 ? static_cast<std::size_t>(numPoints() - 1) : 0u, PathLeg());
  for (int i = 0; i < numLegs(); ++i) {
    PathLeg& leg = _legs[static_cast<std::size_t>(i)];
    Vector3 d = vertex(i + 1) - vertex(i);
    leg.length = d.length();
    // Coinciding vertices would leave no direction to normalise, so the later one is moved 0.1
    // along y. The move is stored, and the next leg starts from the moved point.
    if (leg.length == 0.0f) {
      setVertex(i + 1, vertex(i + 1) + Vector3(0.0f, 0.1f, 0.0f));
      d = vertex(i + 1) - vertex(i);
      leg.length = d.length();
    }
    leg.direction = d.normalized();
    // Rounding can push the z of a unit vector just past 1, where asin has no answer, hence the
    // clamp.
    const float pitch = static_cast<float>(std::asin(std::clamp(static_cast<double>(leg.direction.z), -1.0, 1.0)));
    // Yaw is 0 along +y and grows towards +x, so direction (1, 0, 0) gives pi/2. A vertical leg
    // gets yaw 0.
    const float yaw = static_cast<float>(safeAtan2(leg.direction.x, leg.direction.y));
    // Each leg takes half the turn at a shared vertex, so both meet at the same angle. With yaw
    // 0.2 before and 0.6 now, dy is -0.4: yawIn -0.2 and yawOut +0.2 both lead to 0.4. The earlier
    // leg's orientation must already be set, so the loop runs upwards.
    if (i > 0) {
      PathLeg& before = _legs[static_cast<std::size_t>(i - 1)];
      const float dy = wrapAngleDifference(yaw, before.orientation.yaw.value());
      leg.yawIn = dy / 2.0f;
      before.yawOut = -dy / 2.0f;
      const float dp = wrapAngleDifference(pitch, before.orientation.pitch.value());
      leg.pitchIn = dp / 2.0f;
      before.pitchOut = -dp / 2.0f;
    }
    leg.orientation = Orientation(pitch, 0.0f, yaw);
  }
}

// The last vertex starts no leg, so its offset is ignored. Elsewhere the offset is not limited to
// the leg's length.
Vector3 MotionPath::pointAt(int i, float offset) const {
  if (i == numPoints() - 1 || !isLeg(i)) return vertex(i);
  return vertex(i) + leg(i).direction.scaled(offset);
}

// Going forward, vertex i leaves along leg i; going back, along leg i - 1 reversed. The ends
// borrow the nearest leg: with three vertices, forward at vertex 2 uses leg 1.
Vector3 MotionPath::travelDirection(int direction, int i) const {
  if (!isVertex(i) || numLegs() == 0) return Vector3();
  if (direction == PathDirection::kForward) return leg(std::min(i, numLegs() - 1)).direction;
  return -leg(i == 0 ? 0 : i - 1).direction;
}

// The order of i and j does not matter: (3, 1) and (1, 3) both add legs 1 and 2.
float MotionPath::legsLength(int i, int j) const {
  if (!isVertex(i) || !isVertex(j)) return 0.0f;
  float sum = 0.0f;
  for (int k = std::min(i, j); k < std::max(i, j); ++k) sum += leg(k).length;
  return sum;
}

// Measures to the endless line, not the segment: the cross product's length over the base gives
// the height.
float MotionPath::distanceFromLine(const Vector3& position, int i, int j) const {
  const Vector3 a = vertex(i);
  const Vector3 e = vertex(j) - a;
  const float length = e.length();
  if (length == 0.0f) return distance(position, a);
  return e.cross(position - a).length() / length;
}

// Expects j to be i + 1, since the point is finally taken along leg i. For a (0, 0, 0), b (10, 0,
// 0) and position (3, 4, 0), dA is 5 and c 0.6, giving offset 3, distance 4 and point (3, 0, 0).
Vector3 MotionPath::closestPointOnLeg(const Vector3& position, int i, int j, float& dist, float& offset) const {
  const Vector3 a = vertex(i);
  const Vector3 b = vertex(j);
  const float dA = distance(position, a);
  const float dB = distance(position, b);
  const float length = distance(a, b);
  // Also keeps the division by length and dA below from meeting zero.
  if (dA < kNear || length == 0.0f) {
    dist = dA < kNear ? 0.0f : dA;
    offset = 0.0f;
    return a;
  }
  const float c = (b - a).dot(position - a) / length / dA;
  if (c <= 0.0f) {
    dist = dA;
    offset = 0.0f;
    return a;
  }
  float dLine = distanceFromLine(position, i, j);
  if (dLine > dB && dLine <= dB + kNear) dLine = dB - kNear;
  dist = dLine;
  offset = dA * c;
  if (offset > length) {
    dist = dB;
    offset = length;
    return b;
  }
  return pointAt(i, offset);
}

// Stops at the first leg within kNear; on a tie the earlier leg stays. A path without legs answers
// vertex 0, offset 0 and a zero point, so callers must check for legs themselves.
Vector3 MotionPath::closestPoint(const Vector3& position, int& vertexOut, float& offsetOut) const {
  float best = kFarAway;
  bool found = false;
  Vector3 point;
  vertexOut = 0;
  offsetOut = 0.0f;
  for (int i = 0; i < numLegs() && best > kNear; ++i) {
    float d = 0.0f;
    float offset = 0.0f;
    const Vector3 p = closestPointOnLeg(position, i, i + 1, d, offset);
    if (d < best) {
      best = d;
      found = true;
      vertexOut = i;
      offsetOut = offset;
      point = p;
    }
  }
  if (!found) {
    vertexOut = 0;
    offsetOut = 0.0f;
    return Vector3();
  }
  return point;
}

Orientation MotionPath::orientationAt(int direction, int i, float offset, int entityKind) const {
  if (numLegs() == 0) return Orientation();
  int index = i;
  float s = offset;
  if (i >= numPoints() - 1) {
    index = numLegs() - 1;
    s = leg(index).length;
  }
  const PathLeg& l = leg(index);
  float yaw = l.orientation.yaw.value();
  float pitch = l.orientation.pitch.value();
  const float length = l.length;
  if (length > kShortLeg) {
    const bool wide = entityKind == EK_AIRCRAFT || entityKind == EK_HELICOPTER;
    const float full = wide ? kWideZone : kTightZone;
    // Short legs split into two halves, so the zones never overlap: a ground leg of 15 gets 7.5
    // instead of 10.
    const float zone = length > 2.0f * full ? full : length / 2.0f;
    if (s < zone) {
      // The share falls linearly from 1 at the vertex to 0 at the zone's edge: 2.5 into a zone of
      // 10 adds 0.75 of yawIn.
      const float f = 1.0f - s / zone;
      yaw += f * l.yawIn;
      pitch += f * l.pitchIn;
    } else if (s > length - zone) {
      const float f = 1.0f - (length - s) / zone;
      yaw += f * l.yawOut;
      pitch += f * l.pitchOut;
    }
  }
  float roll = l.orientation.roll.value();
  // Blending is done in the forward sense first; travelling back then turns the heading by half a
  // circle and swaps climb for descent.
  if (direction != PathDirection::kForward) {
    yaw += kPi;
    pitch = -pitch;
    roll = -roll;
  }
  return Orientation(pitch, roll, yaw);
}
