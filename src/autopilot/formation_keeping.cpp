/*
 * Keeps a wingman beside its leader by steering at one point and setting speed from another.
 * execute first deals with low speed, then builds an aim point far ahead of the leader and a
 * station just behind it, both on the side picked by chooseSide. keepStation steers at the aim and
 * takes the speed from the offset to the station. The side lives in _syncValue, which the copy
 * with authority changes and sends to the others in a networked game.
 */
#include "autopilot/formation_keeping.h"

#include <algorithm>
#include <cmath>

#include "autopilot/loop_messages.h"
#include "flight/aircraft_motion.h"
#include "flight/player_options.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/model_motion.h"
#include "motion/motion_targets.h"
#include "motion/motion_terrain.h"
#include "terrain/brix_api.h"

namespace {

constexpr float kRecoverySpeed = 300.0f;
constexpr float kLowGuardG = 1.25f;
constexpr float kRecoveredG = 2.5f;
constexpr double kStationPeriod = 0.25;
constexpr float kLongestLead = 2000.0f;
constexpr float kLeadPerMetre = 8.5f;
constexpr float kLeadHeightCap = 200.0f;
constexpr float kTerrainFloor = 91.44f;
constexpr float kFarRange = 5562.0f;
constexpr float kRangeScale = 4500.0f;
constexpr float kSpeedMargin = 30.0f;
constexpr float kSlowest = 103.0f, kFastest = 515.0f;
constexpr float kHeightWithoutTerrain = 0.1f;

float terrainHeight(float x, float y) {
  BrixAPI* terrain = motionTerrain();
  return terrain ? terrain->GetHeight(x, y) : kHeightWithoutTerrain;
}

// With no message network there is nobody to defer to, so the local copy decides.
bool hasAuthority(AircraftMotion* plant) {
  LoopMessageNetwork* network = UpLink<LoopMessageNetwork>::get();
  return !network || network->hasAuthority(*plant);
}

CEntity* entityOf(AircraftMotion* plant) {
  MMotion* unit = plant ? plant->owner() : nullptr;
  return unit ? unit->owner() : nullptr;
}

}  // namespace

void FormationCL::init(SimTime now, AircraftMotion* plant, std::int32_t leaderKey, ControlLoop* parent,
                       LoopCondition* condition) {
  ControlLoop::init(now, plant, leaderKey, parent, condition);
  static constexpr float kZeroPose[6] = {};
  // The recovery gets no parent and is not queued as a sub-loop; execute calls it directly.
  _recovery.initTarget(now, plant, kZeroPose, nullptr, nullptr);
  _recovery._speed = kRecoverySpeed;
  _recovering = 0;
  // Each command starts on the right with the formation's own offsets; the side then
  // follows the nearer station.
  _syncValue = kRightSide;
  // execute may have cut the offset to 150 m during an earlier command, so the constructor's value
  // is restored here.
  _lateralOffset = _initialLateral;
  _longitudinalOffset = -20.0f;
}

// Level with the leader the lead is 2000 m, at 100 m of difference 1150 m, and from 200 m on 300
// m. The nearer point makes the path to the leader's height steeper.
float FormationCL::leadDistance(float heightDifference) {
  return kLongestLead - kLeadPerMetre * std::min(std::fabs(heightDifference), kLeadHeightCap);
}

void FormationCL::leaderAxes(const SixDegFreedom& leader, Vector3& forward, Vector3& left) {
  Transform4x4 frame;
  frame.translate(leader.linVec);
  frame.rotate(Orientation(leader.angVec.pitch, leader.angVec.roll, -leader.angVec.yaw));
  forward = frame.row(1);
  Vector3 up = frame.row(2);
  // Flipping up for an inverted leader keeps left on the same side of its direction of flight, so
  // the stations do not swap when it rolls over.
  if (up.z < 0.0f) up = -up;
  left = up.cross(forward);
  // The heights are dropped after the cross product, so the offsets stay horizontal even when the
  // leader is banked or climbing.
  forward.z = 0.0f;
  left.z = 0.0f;
  forward = forward.normalized();
  left = left.normalized();
}

void FormationCL::chooseSide(const Vector3& p, const Vector3& left, const Vector3& right) {
  // A copy without authority keeps the side it has; choosing for itself could put it on the other
  // side from the authoritative copy.
  if (networkedGame() && !hasAuthority(_plant)) return;
  const float toLeft = distanceSquared(p, left), toRight = distanceSquared(p, right);
  const std::int32_t before = _syncValue;
  if (toLeft < toRight && _syncValue == kRightSide) _syncValue = kLeftSide;
  // Equal distances go to the right.
  if (toLeft >= toRight && _syncValue == kLeftSide) _syncValue = kRightSide;
  if (_syncValue == before || !networkedGame()) return;
  EntityValueMessage m;
  m.header.type = kLoopSideMessage;
  m.header.entityKey = entityKeyOf(entityOf(_plant));
  m.value = _syncValue;
  if (LoopMessageNetwork* network = UpLink<LoopMessageNetwork>::get()) network->sendLoopMessage(m, 0.0);
}

void FormationCL::execute(SimTime now) {
  ControlLoop::execute(now);
  const Vector3 p = _plant->linLocation(now);
  const float s = _plant->linVelocity(now).length();
  const FlightEnvelope& envelope = _plant->aircraftData()._envelope;
  const float slowest = envelope.velocityAt(p.z, kLowGuardG, envelope.ceilingAt(kLowGuardG));
  // Recovery starts below the envelope speed for 1.25 g and ends above the one for 2.5 g, and the
  // gap stops the loop from switching back and forth. It comes before the leader lookup, so it
  // carries on even if the leader has gone.
  if (s < slowest || _recovering != 0) {
    _recovering = 1;
    _recovery.execute(now);
    if (s > envelope.velocityAt(p.z, kRecoveredG, envelope.ceilingAt(kRecoveredG))) _recovering = 0;
    return;
  }
  MMotion* leader = motionOfKey(static_cast<std::uint32_t>(_arg));
  if (!leader || !leader->currentMotion()) {
    // The leader is gone: the wingman stops keeping station and flies on.
    finished(now, 0);
    return;
  }
  const SixDegFreedom lead = leader->location(now);
  Vector3 forward, left;
  leaderAxes(lead, forward, left);
  const float dz = lead.linVec.z - p.z;
  const Vector3 ahead = lead.linVec + forward.scaled(leadDistance(dz));
  if (_formationType == kTacticalType && lead.linVec.z < TacticalFormationCL::kLowLeader) {
    _lateralOffset = TacticalFormationCL::kLowLateral;
    _longitudinalOffset = -20.0f;
  }
  const float w = _lateralOffset;
  const Vector3 leftAim = ahead + left.scaled(w);
  const Vector3 rightAim = ahead - left.scaled(w);
  // The side must be settled before it is read below, so that aim and station lie on the same
  // side.
  chooseSide(p, leftAim, rightAim);
  const bool onLeft = _syncValue == kLeftSide;
  Vector3 aim = onLeft ? leftAim : rightAim;
  // As far above the leader as the wingman is below it, but clear of the terrain.
  aim.z = std::max(lead.linVec.z + dz, terrainHeight(aim.x, aim.y) + kTerrainFloor);
  const Vector3 station =
      lead.linVec + forward.scaled(_longitudinalOffset) + (onLeft ? left.scaled(w) : left.scaled(-w));
  keepStation(now, aim, station);
}

void FormationCL::keepStation(SimTime now, const Vector3& aim, const Vector3& station) {
  _aim = aim;
  _station = station;
  const SixDegFreedom pose = _plant->location(now);
  const Orientation rates = _plant->angVelocity(now);
  MMotion* leader = motionOfKey(static_cast<std::uint32_t>(_arg));
  ModelMotion* leaderMotion = leader ? leader->currentMotion() : nullptr;
  // A leader without a motion gives a zero attitude here and a zero velocity below, which
  // stationSpeed turns into its lowest speed, 103 m/s.
  const SixDegFreedom aimPose{aim, leaderMotion ? leaderMotion->location(now).angVec : Orientation()};
  schedule(now, kStationPeriod);
  const float s = _plant->linVelocity(now).length();
  float pitch = 0.0f, roll = 0.0f;
  steerToPoint(pose, rates, aimPose, 1, s, &pitch, &roll);
  const Vector3 leaderVelocity = leaderMotion ? leaderMotion->linVelocity(now) : Vector3();
  const float u = stationSpeed(pose.linVec, leaderVelocity, station);
  float throttle = speedThrottle(&now, u, s, &pose.angVec);
  groundWatch(now, &roll, &pitch, &throttle, pose, rates, s, 0.0f);
  sendJoystick(pitch, roll);
  sendThrottle(throttle);
}

// The angle between the offset from the station and the leader's track tells behind (pi) from
// ahead (0), and a position abeam gives x = 0. For a leader at 200 m/s, 1000 m straight behind
// gives x about 0.349, y about 0.295 and a speed near 288 m/s; 1000 m ahead falls to the lower
// limit.
float FormationCL::stationSpeed(const Vector3& q, const Vector3& leaderVelocity, const Vector3& station) {
  Vector3 e = q - station;
  // Exactly on the station there is no direction to normalize, so a 1 m offset stands in.
  if (e.lengthSquared() == 0.0f) e = Vector3(1.0f, 0.0f, 0.0f);
  const float r = std::min(e.length(), kFarRange);
  const Vector3 along = e.normalized();
  const float leaderSpeed = leaderVelocity.length();
  const Vector3 track = leaderSpeed > 0.0f ? leaderVelocity.scaled(1.0f / leaderSpeed) : Vector3();
  // Rounding can push the dot product slightly past 1, where acos would return NaN.
  const float a = std::acos(std::clamp(along.dot(track), -1.0f, 1.0f));
  const float x = (a - kPiF / 2.0f) * r / kRangeScale;
  const float x2 = x * x;
  // The first four terms of the series for 1 - exp(-x). Because of the 30 m/s margin, a 200 m/s
  // leader is matched about 223 m behind the station, not on it.
  const float y = x - x2 / 2.0f + x2 * x / 6.0f - x2 * x2 / 24.0f;
  return std::clamp(leaderSpeed + 2.0f * leaderSpeed * y - kSpeedMargin, kSlowest, kFastest);
}
