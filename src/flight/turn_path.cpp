/*
 * Plans a level turn whose turn rate changes evenly from a start radius to an end radius, and
 * flies it as four arcs or straight pieces followed by an open-ended fifth. All planning happens
 * in update, where the speed plan comes first, then radii, turn rates, headings, distances and
 * start points, each built on the ones before. The queries only evaluate the stored plan at a
 * time. Position and velocity follow the segments, while yaw follows the smooth plan up to the
 * horizon.
 */
#include "flight/turn_path.h"

#include <cmath>

#include "flight/flight_profiles.h"
#include "kernel/message_stream.h"
#include "platform/checked_number.h"

namespace {

// A radius smaller than this means straight flight, not a tight turn.
constexpr float kNoRadius = 0.01f;
constexpr float kNoAcceleration = 0.001f;
constexpr float kSameHeading = 0.005f;
constexpr float kRadiusCap = 700.0f;
constexpr float kMinHorizon = 0.7f;
constexpr float kMaxHorizon = 60.0f;
const float kTwoPi = 2.0f * kPiF;

float wrapHeading(float h) { return std::fmod(h, kTwoPi); }

}  // namespace

TurnPath::TurnPath() {
  for (int i = 0; i < kSegments; ++i) {
    _centresX[i] = _centresY[i] = 0.0f;
    _radii[i] = kStraightRadius;
    _durations[i] = 1.0f;
    _startOffsets[i] = static_cast<float>(i);
    _headings[i] = _distances[i] = 0.0f;
    _startsX[i] = _startsY[i] = 0.0f;
    _straight[i] = 1;
  }
}

float TurnPath::speedAt(const SimTime& t) const {
  const float tau = elapsed(t);
  if (_constantSpeed) return _startSpeed;
  if (tau >= _timeToTargetSpeed) return _targetSpeed;
  return _startSpeed + _acceleration * tau;
}

// The integral of speedAt. Starting at 100 with acceleration 10 and target 120, the target is
// reached after 2 seconds, and 3 seconds cover 200 + 20 + 120 = 340.
float TurnPath::distanceAt(float tau) const {
  if (_constantSpeed) return _startSpeed * tau;
  const float tv = _timeToTargetSpeed;
  if (tau < tv) return _startSpeed * tau + _acceleration * tau * tau / 2.0f;
  return _startSpeed * tv + _acceleration * tv * tv / 2.0f + (tau - tv) * _targetSpeed;
}

// Quadratic because the turn rate changes linearly. Past the horizon the heading of its end is
// held. The result may exceed a full turn, which lets update subtract headings directly.
float TurnPath::planHeadingUnwrapped(float tau) const {
  if (_allStraight) return _startYaw;
  if (tau > _horizon) tau = _horizon;
  return _startYaw + _startTurnRate * tau + _turnRateChange * tau * tau / 2.0f;
}

float TurnPath::planHeading(float tau) const { return wrapHeading(planHeadingUnwrapped(tau)); }

// The radii a and b are signed: a positive one makes the heading grow, a turn to the right, and
// zero asks for straight flight. The sign of the acceleration picks which of the two target speeds
// applies.
void TurnPath::update(const SimTime& t, const Vector3& position, float yaw, float a, float b, float vs,
                      float slowingTarget, float acceleratingTarget, float acceleration, float horizon) {
  _startTime = t;
  _startYaw = yaw;
  _headingChange = 0.0f;
  _horizon = horizon > kMaxHorizon ? kMinHorizon : horizon;

  _startSpeed = vs;
  _acceleration = acceleration;
  if (acceleration > kNoAcceleration || acceleration < -kNoAcceleration) {
    _targetSpeed = acceleration > 0.0f ? acceleratingTarget : slowingTarget;
    // A target behind the start speed is reached at once, never in the past.
    _timeToTargetSpeed = std::fmax((_targetSpeed - vs) / acceleration, 0.0f);
    _constantSpeed = 0;
  } else {
    _targetSpeed = vs;
    _timeToTargetSpeed = kNever;
    _constantSpeed = 1;
  }
  _startPosition = position;

  // Radii and horizon.
  _startStraight = _endStraight = _allStraight = 0;
  // A single missing radius becomes the straight radius with the sign of the other, so the product
  // a * b stays positive and the even split below applies. The flags, not this radius, later make
  // the turn rate zero.
  if (std::fabs(a) >= kNoRadius && std::fabs(b) < kNoRadius) {
    if (a > kNoRadius) {
      b = kStraightRadius;
    } else if (a < -kNoRadius) {
      b = -kStraightRadius;
    } else {
      a = b = kStraightRadius;
      _startStraight = _allStraight = 1;
    }
    _endStraight = 1;
  } else if (std::fabs(a) < kNoRadius) {
    if (b > kNoRadius) {
      a = kStraightRadius;
    } else if (b < -kNoRadius) {
      a = -kStraightRadius;
    } else {
      a = b = kStraightRadius;
      _startStraight = _endStraight = _allStraight = 1;
    }
  }
  float fractions[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (!_allStraight) {
    if (a * b <= 0.0f) {
      // For a turn that reverses. With equal and opposite turn rates the reversal falls at half
      // the horizon, inside the short third segment, which spans 0.45 to 0.65 of it.
      fractions[0] = 0.1f;
      fractions[1] = 0.35f;
      fractions[2] = 0.2f;
      fractions[3] = 0.35f;
    } else {
      // Radii of 100 and 5000 have a ratio of 50, so 5000 is cut to 700; 1000 and 5000 have a
      // ratio of exactly 5 and stay as they are.
      const float q = std::fabs(b / a);
      if (q > 5.0f && b > kRadiusCap) {
        b = kRadiusCap;
      } else if (q < 0.2f && a > kRadiusCap) {
        a = kRadiusCap;
      }
      for (float& f : fractions) f = 0.25f;
    }
    // A curved plan needs a horizon above zero, because the change of turn rate is divided by it
    // below.
    if (_horizon < kMinHorizon) _horizon = kMinHorizon;
  } else {
    _horizon = 0.0f;
  }
  const float T = _horizon;
  _durations[0] = fractions[0] * T;
  _startOffsets[0] = 0.0f;
  for (int i = 1; i < 4; ++i) {
    _durations[i] = fractions[i] * T;
    _startOffsets[i] = _startOffsets[i - 1] + _durations[i - 1];
  }
  // The last segment has no length of its own: it starts at the horizon and goes on for as long as
  // the path is asked.
  _durations[4] = 0.0f;
  _startOffsets[4] = T;

  // Turn-rate plan.
  if (_allStraight) {
    _startTurnRate = _turnRateChange = _headingChange = 0.0f;
  } else {
    // Turn rate is speed over radius. At a steady 100 with radii 500 and 1000 the rates are 0.2
    // and 0.1; over 10 seconds the heading changes by 1.5 and the rate by -0.01 a second. The end
    // rate uses speedAt, so the speed plan must be set by now.
    const float ws = _startStraight ? 0.0f : vs / a;
    const float we = _endStraight ? 0.0f : speedAt(t + static_cast<double>(T)) / b;
    _headingChange = (ws + we) * T / 2.0f;
    _turnRateChange = (we - ws) / T;
    _startTurnRate = ws;
  }

  // Segment headings and distances. Differences are taken of the unwrapped plan heading,
  // so neither a wrap through 2 pi nor a left turn looks like a jump.
  float unwrapped[kSegments + 1];
  for (int i = 0; i < kSegments; ++i) _headings[i] = wrapHeading(_startYaw);
  if (_allStraight) {
    for (int i = 0; i < kSegments; ++i) {
      _distances[i] = 0.0f;
      _straight[i] = 1;
    }
  } else {
    _distances[0] = 0.0f;
    unwrapped[0] = _startYaw;
    for (int i = 0; i < kSegments; ++i) {
      const float end = _startOffsets[i] + _durations[i];
      const float d = distanceAt(end);
      unwrapped[i + 1] = planHeadingUnwrapped(end);
      if (i < 4) {
        _distances[i + 1] = d;
        _headings[i + 1] = wrapHeading(unwrapped[i + 1]);
        _straight[i] = std::fabs(unwrapped[i + 1] - unwrapped[i]) < kSameHeading ? 1 : 0;
        if (!_straight[i] && _durations[i] > 0.0001f && d - _distances[i] <= 0.1f) _straight[i] = 1;
      } else {
        _straight[i] = _endStraight;
      }
    }
  }

  // Radii of the segments.
  if (_allStraight) {
    for (float& r : _radii) r = kStraightRadius;
  } else {
    _radii[0] = a;
    _radii[4] = b;
    for (int i = 1; i < 4; ++i) {
      if (_straight[i]) {
        _radii[i] = kStraightRadius;
        continue;
      }
      // Arc length over heading change, with the sign of the turn: 100 flown while turning 0.2
      // gives 500. The straight test above has ruled out a heading change near zero.
      const float r = (_distances[i + 1] - _distances[i]) / (unwrapped[i + 1] - unwrapped[i]);
      _radii[i] = r;
      // A radius of either sign that is this small is no arc worth flying.
      if (std::fabs(r) <= 0.1f && _durations[i] > 0.0001f) {
        _straight[i] = 1;
        _radii[i] = kStraightRadius;
      }
    }
  }

  // Segment start points and the end position.
  if (_allStraight) {
    for (int i = 0; i < kSegments; ++i) {
      _startsX[i] = position.x;
      _startsY[i] = position.y;
      _centresX[i] = _centresY[i] = 0.0f;
    }
    _endPosition = position;
    return;
  }
  _startsX[0] = position.x;
  _startsY[0] = position.y;
  for (int i = 0; i < kSegments; ++i) {
    const float h = _headings[i];
    const float x = _startsX[i];
    const float y = _startsY[i];
    // The fifth segment gets no length here, so the end position is the point where it starts.
    const float length = i < 4 ? _distances[i + 1] - _distances[i] : 0.0f;
    float ex, ey;
    if (!_straight[i]) {
      const float r = _radii[i];
      // The centre lies to the right for a positive radius. From (0, 0) at heading 0 with radius
      // 100 it is (100, 0), and a quarter turn of about 157 ends at (100, 100).
      _centresX[i] = x + r * std::cos(h);
      _centresY[i] = y - r * std::sin(h);
      const float g = h + length / r;
      ex = _centresX[i] - r * std::cos(g);
      ey = _centresY[i] + r * std::sin(g);
    } else {
      _centresX[i] = _centresY[i] = 0.0f;
      ex = x + length * std::sin(h);
      ey = y + length * std::cos(h);
    }
    if (i < 4) {
      _startsX[i + 1] = ex;
      _startsY[i + 1] = ey;
    } else {
      _endPosition = Vector3(ex, ey, position.z);
    }
  }
}

// A time before the start stays in the first segment with a negative local time, and a time on a
// border belongs to the earlier segment. A straight path uses only the last segment, its horizon
// being zero.
TurnPath::Place TurnPath::placeAt(float tau) const {
  if (_allStraight) return {4, tau - _horizon};
  if (tau <= 0.0f) return {0, tau};
  if (tau < _horizon) {
    for (int i = 0; i < 4; ++i)
      if (tau <= _startOffsets[i + 1]) return {i, tau - _startOffsets[i]};
  }
  return {4, tau - _horizon};
}

float TurnPath::segmentDistance(const Place& p) const {
  return distanceAt(_startOffsets[p.segment] + p.local) - _distances[p.segment];
}

float TurnPath::segmentHeadingAt(const Place& p) const {
  if (_straight[p.segment]) return _headings[p.segment];
  return wrapHeading(_headings[p.segment] + segmentDistance(p) / _radii[p.segment]);
}

// Uses the same centre formula as update, so the arcs join at the stored start points. Height
// stays that of the start.
Vector3 TurnPath::positionAt(const SimTime& t) const {
  const Place p = placeAt(elapsed(t));
  const float g = segmentHeadingAt(p);
  const int i = p.segment;
  if (!_straight[i]) {
    const float r = _radii[i];
    return {_centresX[i] - r * std::cos(g), _centresY[i] + r * std::sin(g), _startPosition.z};
  }
  const float d = segmentDistance(p);
  return {_startsX[i] + d * std::sin(g), _startsY[i] + d * std::cos(g), _startPosition.z};
}

// Up to the horizon this is the smooth plan, so it can differ a little from the direction of
// velocityAt, which follows the arcs.
float TurnPath::yawAt(const SimTime& t) const {
  const float tau = elapsed(t);
  if (_allStraight) return wrapHeading(_startYaw);
  if (tau <= _horizon) return planHeading(tau);
  return segmentHeadingAt(placeAt(tau));
}

void TurnPath::locationAt(const SimTime& t, SixDegFreedom& pose) const {
  pose.linVec = positionAt(t);
  pose.angVec.yaw = Angle(yawAt(t));
}

Vector3 TurnPath::velocityAt(const SimTime& t) const {
  const float h = segmentHeadingAt(placeAt(elapsed(t)));
  const float v = speedAt(t);
  return {v * std::sin(h), v * std::cos(h), 0.0f};
}

float TurnPath::turnRateAt(const SimTime& t) const {
  if (_allStraight) return 0.0f;
  const float tau = elapsed(t);
  if (tau <= _horizon) return _startTurnRate + _turnRateChange * tau;
  if (_radii[4] == 0.0f || _straight[4]) return 0.0f;
  return speedAt(t) / _radii[4];
}

// Gives 0 for straight or nearly straight flight, the same value that update takes as no radius.
float TurnPath::radiusAt(const SimTime& t) const {
  const Place p = placeAt(elapsed(t));
  const float w = turnRateAt(t);
  if (_straight[p.segment] || std::fabs(w) <= kSameHeading) return 0.0f;
  return speedAt(t) / w;
}

Vector3 TurnPath::segmentStart(int i) const {
  if (i >= kSegments) return _endPosition;
  return {_startsX[i], _startsY[i], _startPosition.z};
}

// Stores what update needs instead of the segments. A straight end is written as radius 0, which
// update turns back into its flag. The order must match read.
void TurnPath::write(MessageStream& out) const {
  out.writeSimTime(_startTime).writeVector(_startPosition).writeFloat(_startYaw);
  out.writeFloat(_allStraight ? 0.0f : _radii[0]).writeFloat(_endStraight ? 0.0f : _radii[4]);
  out.writeFloat(_startSpeed).writeFloat(_targetSpeed).writeFloat(_acceleration).writeFloat(_horizon);
}

// Everything is read into locals first, so a failed read leaves the path as it was.
bool TurnPath::read(MessageStream& in) {
  SimTime startTime = 0.0;
  Vector3 position;
  float v[7] = {};
  if (!in.readSimTime(startTime) || !in.readVector(position)) return false;
  if (!readFloats(in, v, 7)) return false;
  using kov::platform::finiteWithin;
  // Speeds, the acceleration and the horizon of a flight model that flies.
  if (!finiteWithin(v[3], -1000.0, 1000.0) || !finiteWithin(v[4], -1000.0, 1000.0) ||
      !finiteWithin(v[5], -1.0e4, 1.0e4) || !finiteWithin(v[6], 0.0, 1.0e9))
    return false;
  // The stored target speed goes in twice, so the sign of the acceleration picks the same value
  // either way.
  update(startTime, position, v[0], v[1], v[2], v[3], v[4], v[4], v[5], v[6]);
  return true;
}
