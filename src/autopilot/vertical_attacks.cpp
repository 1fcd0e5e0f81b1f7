/*
 * Flies an attack on another aircraft by switching between two inner loops, a chase at close range
 * and a flight to a computed point beyond it. While approaching, execute derives a height, then a
 * reference point at that height, then an aim point that bends the path onto the target's
 * direction of motion. The phase in _syncValue and the point in _syncVector are shared state that
 * lets a copy which does not decide follow the one that does.
 */
#include "autopilot/vertical_attacks.h"

#include <algorithm>
#include <cmath>

#include "autopilot/attack_support.h"
#include "flight/aircraft_motion.h"
#include "motion/mmotion.h"

namespace {

constexpr float kSplitSAbove = 3048.0f;
constexpr float kSplitSLowest = 3657.6f;
constexpr float kShandelHighTarget = 2438.4f;
constexpr float kShandelStep = 1828.8f;
constexpr float kShandelLowClearance = 304.8f;
constexpr float kShandelHighClearance = 3048.0f;
constexpr float kSlowestTargetSpeed = 1.0f;

}  // namespace

VerticalManoeuvreCL::VerticalManoeuvreCL(Manoeuvre manoeuvre)
    : _manoeuvre(manoeuvre),
      _engageRange(manoeuvre == kSplitS ? 5562.0f : 7416.0f),
      _sideOffset(manoeuvre == kSplitS ? 0.0f : 5191.2f) {}

const char* VerticalManoeuvreCL::name() const {
  switch (_manoeuvre) {
    case kSplitS: return "SplitSCL";
    case kShandel: return "ShandelCL";
    default: return "HorizontalCL";
  }
}

// The two inner loops get no parent and no condition because execute runs them by hand. A
// _syncValue of 0 means no phase yet, so the first deciding tick sends one whichever phase it
// picks.
void VerticalManoeuvreCL::init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
                               LoopCondition* condition) {
  ControlLoop::init(now, plant, argument, parent, condition);
  _approach.init(now, plant, argument, nullptr, nullptr);
  _chase.init(now, plant, argument, nullptr, nullptr);
  _syncValue = 0;
}

float VerticalManoeuvreCL::referenceHeight(const Vector3& own, const Vector3& target, float terrain) const {
  switch (_manoeuvre) {
    // A target at 500 m gives 3657.6 m, since 3548 m is under the floor; one at 2000 m gives 5048
    // m.
    case kSplitS: return std::max(target.z + kSplitSAbove, kSplitSLowest);
    case kShandel:
      // From below a high target the attack comes up from under it, else from above.
      if (own.z < target.z && terrain + kShandelHighTarget < target.z)
        return std::max(target.z - kShandelStep, terrain + kShandelLowClearance);
      // With terrain at 200 m and a target at 5000 m, an aircraft at 3000 m took the branch above
      // and gets 3171.2 m, while one at 6000 m gets 6828.8 m here.
      return std::max(target.z + kShandelStep, terrain + kShandelHighClearance);
    default: return target.z;
  }
}

Vector3 VerticalManoeuvreCL::referencePoint(const Vector3& own, const Vector3& target, const Vector3& targetVelocity,
                                            float z) const {
  if (_manoeuvre != kShandel && _manoeuvre != kHorizontal) return Vector3(target.x, target.y, z);
  Vector3 along = attackloops::unitOrZero(Vector3(targetVelocity.x, targetVelocity.y, 0.0f));
  // A target with no horizontal motion has no side, so the x axis stands in and the offset keeps
  // its full length.
  if (along.lengthSquared() == 0.0f) along = Vector3(1.0f, 0.0f, 0.0f);
  const Vector3 side = attackloops::unitOrZero(Vector3(along.y, -along.x, 0.0f));
  const Vector3 c1 = target + side.scaled(_sideOffset);
  const Vector3 c2 = target - side.scaled(_sideOffset);
  // The nearer side is chosen before the height is replaced, so the aircraft does not cross the
  // target's track to reach its reference point.
  Vector3 q = distance(c1, own) < distance(c2, own) ? c1 : c2;
  q.z = z;
  return q;
}

Vector3 VerticalManoeuvreCL::aimPoint(const Vector3& own, const Vector3& ownVelocity, const Vector3& reference,
                                      const Vector3& targetVelocity, float distance) {
  using attackloops::unitOrZero;
  const Vector3 offset = own - reference;
  const Vector3 a = unitOrZero(offset);
  const Vector3 b = unitOrZero(targetVelocity);
  const Vector3 c = unitOrZero(a.cross(b));
  // b runs along the target's motion and d across it, toward the aircraft, so px is the distance
  // off the track and py the distance along it. When offset and motion are parallel, c and d are
  // zero and the aim point stays on the track.
  const Vector3 d = unitOrZero(b.cross(c));
  const float px = offset.dot(d), py = offset.dot(b);
  const float s = Vector3(ownVelocity.dot(d), ownVelocity.dot(b), ownVelocity.dot(c)).length();
  const float t = std::max(targetVelocity.length(), kSlowestTargetSpeed);
  const float theta = px == 0.0f && py == 0.0f ? 0.0f : std::atan2(py, px);
  // Without an own speed along the axes the speed term is taken as minus infinity: no
  // turn beyond theta (r = 0), computed without dividing by zero.
  float r = 0.0f;
  if (s > 0.0f) {
    // Abreast of the reference point (theta = 0) with s = 200 and t = 150, q is 0.5 and phi 0.707
    // rad, so the aim point for 10000 m lies about 6496 m inward and 7602 m forward. An aircraft
    // slower than the target can make q negative, which leaves r at 0.
    const float q = 2.0f * (s - t) / s + theta * theta;
    r = q >= 0.0f ? std::sqrt(q) : 0.0f;
  }
  float phi = theta + r;
  if (px < 0.0f) phi = -phi;
  const float ax = px - distance * std::sin(phi), ay = py + distance * std::cos(phi);
  return reference + d.scaled(ax) + b.scaled(ay);
}

void VerticalManoeuvreCL::execute(SimTime now) {
  MMotion* target = attackloops::targetMotion(_arg);
  if (!target) {
    finished(now, 0);
    return;
  }
  const Vector3 own = _plant->linLocation(now);
  const Vector3 at = target->position(now);
  if (attackloops::decides(_plant)) {
    // There is no margin around the range, so a target that opens the distance again puts the loop
    // back into the approach.
    const std::int32_t phase = distance(at, own) < _engageRange ? kEngagePhase : kApproachPhase;
    if (phase != _syncValue) {
      _syncValue = phase;
      attackloops::sendPhase(_plant, phase);
    }
  }
  if (_syncValue == kEngagePhase) {
    _chase.execute(now);
    return;
  }
  _approach._wantedSpeed = _approachSpeed;
  _approach._fixedThrottle = 0.0f;
  // A copy that does not decide flies the shared point once it has a phase; until then it computes
  // its own below.
  if (!attackloops::decides(_plant) && _syncValue != 0) {
    _approach.flyToPoint(now, &_syncVector);
    return;
  }
  const float z = referenceHeight(own, at, attackloops::groundAt(at.x, at.y));
  const Vector3 targetVelocity = target->linVelocity(now);
  const Vector3 reference = referencePoint(own, at, targetVelocity, z);
  const Vector3 aim = aimPoint(own, _plant->linVelocity(now), reference, targetVelocity, kAimDistance);
  if (attackloops::tellsPeers(_plant)) attackloops::sendPoint(_plant, aim);
  _approach.flyToPoint(now, &aim);
}
