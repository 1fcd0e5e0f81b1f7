// The cockpit's target operations that rest on its sensors.
#include <algorithm>
#include <cmath>

#include "cockpit/mcockpit.h"
#include "cockpit/sensor_base.h"
#include "cockpit/store_stations.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"

namespace {

// Needs an entity, a sensor world and a finite position. The angles are not checked, and out may
// already be written when this returns false.
bool poseOf(CEntity* entity, SixDegFreedom* out) {
  SensorWorld* world = sensorWorld();
  return entity && world && world->pose(*entity, currentSimTime(), out) && std::isfinite(out->linVec.x) &&
         std::isfinite(out->linVec.y) && std::isfinite(out->linVec.z);
}

}  // namespace

float MCockpit::relativeBearing(CEntity* target, CEntity* reference) const {
  if (!target) return 0.0f;
  SixDegFreedom t;
  SixDegFreedom r;
  if (!poseOf(target, &t) || !poseOf(reference ? reference : _owner, &r)) return 0.0f;
  const float dx = t.linVec.x - r.linVec.x;
  const float dy = t.linVec.y - r.linVec.y;
  // With dx as the first argument, zero lies along +y and a target due +x gives pi/2; the
  // reference's yaw is then taken off.
  const float bearing = dx == 0.0f && dy == 0.0f ? 0.0f : std::atan2(dx, dy);
  return angleDifference(bearing, r.angVec.yaw);
}

// Positive while the two draw together. The relative velocity is projected on the line from owner
// to target: 250 towards a target that flies away at 200 gives 50.
float MCockpit::closureRate(CEntity* target) const {
  SensorWorld* world = sensorWorld();
  SixDegFreedom t;
  SixDegFreedom own;
  if (!target || !world || !poseOf(target, &t) || !poseOf(_owner, &own)) return 0.0f;
  Vector3 u = t.linVec - own.linVec;
  const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  // Two objects at one point give a zero vector; scaling it by 1 avoids the division and the rate
  // comes out as 0.
  u = scaleVector(length > 0.0f ? 1.0f / length : 1.0f, u);
  const SimTime now = currentSimTime();
  const Vector3 v = world->velocity(*_owner, now) - world->velocity(*target, now);
  const float rate = u.x * v.x + u.y * v.y + u.z * v.z;
  return std::isfinite(rate) ? rate : 0.0f;
}

// Tries the sensor track first, then the cockpit's own or designated target. When both fail, out
// still receives the designated point, so false means no live target rather than no position.
bool MCockpit::targetPosition(Vector3* out) const {
  if (!out) return false;
  SixDegFreedom t;
  if (_sensors.hasTarget() && poseOf(_sensors.currentTarget(), &t)) {
    *out = t.linVec;
    return true;
  }
  StoreWeapons* weapons = UpLink<StoreWeapons>::get();
  CEntity* target = _target ? _target : _designatedTarget;
  if (weapons && target && weapons->position(*target, currentSimTime(), out)) return true;
  *out = _sensors.designatedPoint();
  return false;
}

CEntity* MCockpit::sensorTarget() {
  // The sensors' current track becomes the cockpit's target; without one the target set
  // last (by a designation or a received command) stays.
  if (_sensors.hasTarget()) _target = _sensors.currentTarget();
  return _target;
}

// False tells the caller that the command is not one for the sensors.
bool MCockpit::sensorCommand(const Command& command) {
  switch (command.code) {
    case GEV_NEXT_RDR_RANGE: _sensors.rangeStep(true); return true;
    case GEV_PREV_RDR_RANGE: _sensors.rangeStep(false); return true;
    case GEV_NEXT_RADAR_TGT: _sensors.nextTarget(true); return true;
    case GEV_PREV_RADAR_TGT: _sensors.nextTarget(false); return true;
    case GEV_REFRESH_RADAR: _sensors.scanNow(); return true;
    default: return false;
  }
}
