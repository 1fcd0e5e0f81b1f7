// The eye pose of a camera at a simulation time, and the angle queries it is built from.
#include <algorithm>
#include <cmath>

#include "entity/entity.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/graphic_object.h"
#include "entity/weapon.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/motion_terrain.h"
#include "kernel/uplink.h"
#include "platform/time.h"
#include "terrain/brix_api.h"
#include "view/camera_entities.h"
#include "view/camera_manager.h"
#include "view/scene.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegree = kPiF / 180.0f;
// The type code of a weapon whose camera stays at its station.
constexpr std::int32_t kStationCameraWeapon = 650;

// Only raises the eye, never lowers it: over ground at 200 with a clearance of 15, an eye at 210
// goes to 215 and one at 400 stays where it is.
void keepClearOfGround(Vector3& eye, float clearance) {
  eye.z = std::max(eye.z, cameraTerrainHeight(eye.x, eye.y) + clearance);
}

// Covers a null entity as well, so callers can pass a failed lookup straight in.
bool hasMotion(const CEntity* entity) { return entity && entity->motion(); }

// An entity without a weapon interface counts as flying as soon as it has a motion; the
// station-camera type never does, which keeps its eye at the launcher.
bool weaponFlying(const CEntity& weapon) {
  if (!weapon.motion() || typeCodeOf(&weapon) == kStationCameraWeapon) return false;
  const MWeapon* w = weapon.asWeapon();
  return !w || w->inAir();
}

// Where the launcher's station holding the weapon launches it, in the launcher model's
// frame; the launcher's origin when no station of its cockpit holds the weapon.
Vector3 stationLaunchPosition(const CEntity& launcher, const CEntity* weapon) {
  WeaponStations* stations = UpLink<WeaponStations>::get();
  Vector3 position;
  int index = 0;
  // The failed cases return a fresh zero vector rather than position, so nothing the lookup may
  // have written there leaks out.
  if (!stations || !weapon || !stations->stationOfWeapon(launcher, weapon->id(), &position, &index)) return Vector3{};
  return position;
}

// Takes the fallback for a zero vector, which has no direction to normalize.
Vector3 unitOr(const Vector3& v, const Vector3& fallback) {
  return v.lengthSquared() > 0.0f ? v.normalized() : fallback;
}

}  // namespace

// Looks the entities up afresh and reads their poses once, for eyeOf and update to share. The
// result is false as soon as the eye kind or the aim kind lacks an entity with a motion.
bool CameraManager::resolvePoses(const SimTime& now, Poses& poses) {
  const CameraState& s = *_currentState;
  poses.tracked = findCameraEntity(s._trackedEntity);
  poses.target = findCameraEntity(s._targetEntity);
  poses.anchor = findCameraEntity(s._anchorEntity);
  poses.weapon = findCameraEntity(s._weaponEntity);
  poses.launcher = findCameraEntity(s._launcherEntity);

  poses.player = playerAircraftPose(now);
  if (auto* player = dynamic_cast<CONTROLLEDAIRCRAFT*>(playerAircraftPtr)) {
    // The view's reading of the player is the newest one: hand it to the aircraft.
    if (player->motion()) player->setPoseSnapshot(now, poses.player);
  }
  // Each pose is reused when two roles name the same entity. If the player is anchor, target and
  // tracked entity at once, all three hold the one reading in poses.player, so the eye and the
  // point looked at cannot drift apart.
  poses.anchorPose = poses.anchor == playerAircraftPtr ? poses.player : cameraEntityPose(poses.anchor, now);
  // Without an anchor the player's pose stands in, so the anchor eye kind needs no check in the
  // switch below.
  if (!poses.anchor) poses.anchorPose = poses.player;
  poses.targetPose = poses.target == poses.anchor ? poses.anchorPose : cameraEntityPose(poses.target, now);
  poses.trackedPose = poses.tracked == poses.target ? poses.targetPose : cameraEntityPose(poses.tracked, now);

  switch (s._eyeKind) {
    case EyeKind::kChase:
    case EyeKind::kOrbit:
      if (!hasMotion(poses.tracked)) return false;
      break;
    case EyeKind::kTargetFraming:
      if (!hasMotion(poses.anchor) || !hasMotion(poses.target)) return false;
      break;
    case EyeKind::kWeapon:
      // Either one is enough, because weaponEyePose can work from the weapon itself or from its
      // launcher.
      if (!hasMotion(poses.weapon) && !hasMotion(poses.launcher)) return false;
      break;
    default: break;
  }
  if ((s._aimKind == AimKind::kLookAtTarget || s._aimKind == AimKind::kPlayerToTarget) && !hasMotion(poses.target)) {
    return false;
  }
  return true;
}

SixDegFreedom CameraManager::weaponEyePose(const SimTime& now, Poses& poses) {
  if (poses.weapon && weaponFlying(*poses.weapon)) return cameraEntityPose(poses.weapon, now);
  // Before the weapon flies (or once it is gone) the eye sits at its station.
  const SixDegFreedom launcher =
      poses.launcher == playerAircraftPtr && poses.launcher ? poses.player : cameraEntityPose(poses.launcher, now);
  Vector3 station = poses.launcher ? stationLaunchPosition(*poses.launcher, poses.weapon) : Vector3{};
  // Negating x and y is a half turn about z, applied before the launcher's pose places the point
  // in the world: (2, -1, -0.5) becomes (-2, 1, -0.5).
  station.x = -station.x;
  station.y = -station.y;
  SixDegFreedom eye;
  eye.linVec = transformPoint(station, poseTransform(launcher));
  eye.angVec = launcher.angVec;
  return eye;
}

// Returns where the camera is placed and fills eyePose for the aiming step. Only the anchor and
// weapon kinds give eyePose an attitude; the others set its position alone.
Vector3 CameraManager::eyeOf(const SimTime& now, Poses& poses, SixDegFreedom& eyePose) {
  const CameraState& s = *_currentState;
  Vector3 eye;
  switch (s._eyeKind) {
    case EyeKind::kFixedPoint:
      eye = s._eyePoint;
      keepClearOfGround(eye, 15.0f);
      eyePose.linVec = eye;
      break;
    case EyeKind::kAnchor:
      eyePose = poses.anchorPose;
      eye = eyePose.linVec;
      // The clearance lifts the returned eye only; eyePose keeps the anchor's own position.
      keepClearOfGround(eye, 1.0f);
      break;
    case EyeKind::kChase: {
      // The order matters: the distance and the newest trail point must be in place before the
      // path is sampled. Each computed pose pushes one sample, and outside VIEW_FOLLOW the cache
      // in update keeps repeated calls at one time from pushing more.
      _path->setPathDistance(s._distance.valueAt(now));
      const Vector3 followed = poses.trackedPose.linVec;
      _path->addSample(followed, now);
      Vector3 chase = _path->sample(now, poses.trackedPose);
      // Added before the turn is applied, so azimuth and elevation act on the chase point with its
      // fly-in offset included.
      if ((s._mode == VIEW_FLY_BY || s._mode == VIEW_CHASE) && s._flyIn.active()) chase += s._flyIn.offsetAt(now);
      PolarOffset turn;
      turn.setAzimuth(wrapAngle(s._azimuth.valueAt(now)));
      turn.setElevation(wrapAngle(s._elevation.valueAt(now)));
      eye = turn.apply(followed, chase);
      // The clearance grows with the distance to the entity: at 50 it is 15, at 200 it is 40, and
      // the two terms meet at 75.
      keepClearOfGround(eye, std::max(15.0f, 0.2f * distance(eye, followed)));
      eyePose.linVec = eye;
      break;
    }
    case EyeKind::kWeapon:
      eyePose = weaponEyePose(now, poses);
      eye = eyePose.linVec;
      break;
    case EyeKind::kOrbit: {
      double t;
      double radius = 600.0;
      if (s._mode == VIEW_FOLLOW) {
        // Real time: the orbit keeps turning while the simulation is paused.
        t = static_cast<double>(kov::platform::timeGetTime()) * 0.001;
      } else {
        t = std::max(0.0, now - s._modeStartTime);
        // Closes in linearly from 900 to the usual 600 over 30 seconds, 750 at the halfway point,
        // so there is no jump when the zoom ends.
        if (s._orbitZoomIn != 0 && t < 30.0) radius = 900.0 - 300.0 * t / 30.0;
      }
      // This rate gives a full circle in 20 seconds; after 5 seconds the eye is a quarter turn
      // round, on the entity's +y side.
      const double a = std::fmod(0.31415927 * t, 2.0 * kPi);
      eye = poses.trackedPose.linVec +
            Vector3(static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)), s._eyePoint.z);
      keepClearOfGround(eye, 15.0f);
      eyePose.linVec = eye;
      break;
    }
    case EyeKind::kTargetFraming: {
      const Vector3 anchor = poses.anchorPose.linVec;
      // u points from the target to the anchor, so the eye ends up beyond the anchor with both in
      // view. With the target due +y of the anchor, u is (0, -1, 0), side is (1, 0, 0) and up is
      // (0, 0, 1), which puts the eye at the anchor plus (30, -150, 30). If the two coincide, u is
      // zero and the eye starts at the anchor itself.
      const Vector3 u = unitOr(anchor - poses.targetPose.linVec, Vector3{});
      const Vector3 side(-u.y, u.x, 0.0f);
      const Vector3 up = u.cross(side);
      eye = anchor + u.scaled(150.0f) + side.scaled(30.0f) + up.scaled(30.0f);
      keepClearOfGround(eye, 2.0f);
      eyePose.linVec = eye;
      break;
    }
    case EyeKind::kFixedPose:
    default:
      eye = s._fixedPose.linVec;
      eyePose.linVec = eye;
      break;
  }
  return eye;
}

Vector3 CameraManager::cockpitLook(const SimTime* time, const SixDegFreedom& eyePose, Vector3& up) {
  // The look turns in the aircraft's own frame: by the heading about its up axis, then by
  // the pitch (above its floor) about the turned side axis.
  float heading;
  float pitch;
  getViewAngles(time, &heading, &pitch);
  SixDegFreedom look;
  look.angVec = Orientation(pitchFloor(pitch, heading), 0.0f, heading);
  const Transform4x4 local = poseAttitude(look);
  const Transform4x4 body = poseAttitude(eyePose);
  // The up vector goes through the same two frames as the direction; update needs it to give the
  // view the aircraft's roll.
  up = transformPoint(local.row(2), body);
  return transformPoint(local.row1(), body);
}

// Finds the entities, then the eye, then the direction, and turns these into a pose. The eye must
// come first, because the aim cases measure from eyePose. A null time counts as 0.
SixDegFreedom CameraManager::update(const SimTime* time) {
  const SimTime now = time ? *time : 0.0;
  // The follow view turns by real time, so it is computed afresh even while the
  // simulation time stands still.
  if (now == _cachedTime && _cacheValid && _currentState->_mode != VIEW_FOLLOW) return _cachedPose;
  // A fixed pose needs no entities and no eye computation, so it is returned directly and leaves
  // the cache alone.
  if (_currentState->_aimKind == AimKind::kFixedPose) return _currentState->_fixedPose;
  Poses poses;
  if (!resolvePoses(now, poses)) {
    // The entity the view followed is gone: back to the default pose.
    resetToDefaultView();
    if (scenePtr) scenePtr->bumpCameraStamp();
    return _currentState->_fixedPose;
  }
  const CameraState& s = *_currentState;
  SixDegFreedom eyePose;
  const Vector3 eye = eyeOf(now, poses, eyePose);

  Vector3 direction;
  Vector3 up(0.0f, 0.0f, 1.0f);
  Vector3 lookPoint = eye;
  bool hasDirection = false;
  switch (s._aimKind) {
    case AimKind::kCockpitLook:
      direction = cockpitLook(time, eyePose, up);
      hasDirection = true;
      break;
    case AimKind::kWeaponSteered:
    case AimKind::kWeaponAimed: {
      // A stored weapon eye pose, when marked valid, replaces the live one as the reference for
      // the angles; the eye position still comes from eyeOf.
      const SixDegFreedom base = s._weaponEyePoseValid ? s._weaponEyePose : eyePose;
      float a1;
      float a2;
      getTargetAngles(time, &a1, &a2, &base);
      SixDegFreedom aim;
      aim.angVec = Orientation(base.angVec.pitch + a2, 0.0f, base.angVec.yaw + a1);
      direction = forwardAxis(aim);
      // Only the direction to this point counts, since the eye is subtracted again below; the
      // distance does not affect the pose.
      lookPoint = eye + direction.scaled(5000.0f);
      break;
    }
    case AimKind::kLookAtTarget: lookPoint = poses.targetPose.linVec; break;
    case AimKind::kPlayerToTarget: {
      // The target's direction in the aircraft's frame.
      const Vector3 d = unitOr(poses.targetPose.linVec - eyePose.linVec, Vector3{});
      const Transform4x4 body = poseAttitude(eyePose);
      // Dotting with the rows of the attitude expresses the direction along the aircraft's own
      // axes, so heading and pitch come out relative to the nose.
      const Vector3 local(d.dot(body.row(0)), d.dot(body.row(1)), d.dot(body.row(2)));
      float h = wrapAngle(headingOf(local));
      float p = pitchOf(local);
      if (p < -12.0f * kDegree) p = -12.0f * kDegree;
      // A target near the nose, or below it, leaves the view straight ahead: heading 3 and pitch
      // -10 degrees give 0 and 0, while heading 3 and pitch 8 are kept.
      if (std::fabs(h) < 5.0f * kDegree && p < 5.0f * kDegree) {
        h = 0.0f;
        p = 0.0f;
      }
      // Must come before cockpitLook, which reads the smoothed angles back through getViewAngles.
      setSmoothedTargetAngles(time, h, p);
      direction = cockpitLook(time, eyePose, up);
      hasDirection = true;
      break;
    }
    default: break;
  }

  // Looking far to the side from the cockpit brings the near plane closer, so the
  // canopy frame does not cut the view.
  if (BrixAPI* terrain = motionTerrain()) {
    float h = 0.0f;
    if (isCockpitViewMode(*this)) getViewAngles(time, &h, nullptr);
    terrain->UpdateClipPlanes(isCockpitViewMode(*this) && std::fabs(h) > 60.0f * kDegree ? 1 : 0);
  }

  SixDegFreedom pose;
  pose.linVec = eye;
  const int mode = s._mode;
  const bool rollsWithAircraft = mode == VIEW_COCKPIT || mode == VIEW_COCKPIT_FREE_LOOK ||
                                 mode == VIEW_PLAYER_TO_TARGET || mode == VIEW_COCKPIT_EYE;
  // Cockpit views take their roll from the up vector; the others keep a level horizon, with a roll
  // of 0.
  if (rollsWithAircraft && hasDirection) {
    pose.angVec.lookAlong(up, direction);
  } else {
    const Vector3 d = hasDirection ? direction : lookPoint - eye;
    pose.angVec = Orientation(pitchOf(d), 0.0f, headingOf(d));
  }
  _cachedTime = now;
  _cachedPose = pose;
  return pose;
}

void CameraManager::addShake(const SimTime& now, float& heading, float& pitch) {
  CEntity* anchor = findCameraEntity(_currentState->_anchorEntity);
  ModelMotion* motion = anchor && anchor->motion() ? anchor->motion()->currentMotion() : nullptr;
  if (!motion) return;
  float s1 = 0.0f;
  float s2 = 0.0f;
  motion->vibrationLevels(&s1, &s2);
  const double x = std::fmod(40.0 * now, kPi);
  // The first terms of the cosine series, with x restarting every pi / 40 seconds (about 0.08).
  // Over one cycle c falls from 1 to -0.5 near x = 2.45, then climbs to about 0.12 before it jumps
  // back to 1.
  const double c = 1.0 - x * x / 2.0 + x * x * x * x / 24.0;
  heading += static_cast<float>(c * s2 * 0.08 * kDegree);
  pitch += static_cast<float>(c * s1 * 0.2 * kDegree);
}

// The first case that applies decides the angles: target tracking, weapon steering, free look, a
// timed turn, then the resting look. The shake is added on top of whichever it was. Either output
// may be null.
void CameraManager::getViewAngles(const SimTime* time, float* heading, float* pitch) {
  const SimTime now = time ? *time : 0.0;
  const CameraState& s = *_currentState;
  float h;
  float p;
  if (s._aimKind == AimKind::kPlayerToTarget) {
    const double t = std::max(0.0, now - static_cast<double>(s._p2tTime));
    // The share of the gap still open: 0.9 after 0.1 s, about 0.35 after 1 s, and nothing from 15
    // s on. wrapAngle makes the view close the gap the short way round.
    const double f = t < 15.0 ? std::pow(0.9, 10.0 * t) : 0.0;
    h = s._p2tTarget[0] - static_cast<float>(wrapAngle(s._p2tTarget[0] - s._p2tSmoothed[0]) * f);
    p = s._p2tTarget[1] - static_cast<float>(wrapAngle(s._p2tTarget[1] - s._p2tSmoothed[1]) * f);
  } else if (s._aimKind == AimKind::kWeaponSteered) {
    h = 0.0f;
    p = 0.0f;
  } else if (s._freeLook == 1.0f) {
    // The free look speeds up from rest: f grows like t^2 at first, then like 2t.
    const double t = std::max(0.0, now - s._freeLookStart);
    // For scale, f is 0.2 after 1 second and about 13 after 10. The heading may run on and wrap,
    // while the pitch stops at its limits.
    const double f = 2.0 * t * (1.0 - std::pow(0.9, t));
    h = wrapAngle(static_cast<float>(s._freeLookBase[0] + s._freeLookRate[0] * f));
    p = std::clamp(static_cast<float>(s._freeLookBase[1] + s._freeLookRate[1] * f), -12.0f * kDegree, 85.0f * kDegree);
  } else if (now < s._lookEndTime) {
    // Works back from the end of the turn, so it lands exactly on the target. The cap holds the
    // starting angle for times before the mode began: for a turn from 10 to 12 s to 1.0 at rate
    // 0.25, the heading is 0.75 at 11 s and 0.5 at 9 s.
    const double remaining = std::min(s._lookEndTime - now, s._lookEndTime - s._modeStartTime);
    h = static_cast<float>(s._lookTarget[0] - s._lookRate[0] * remaining);
    p = static_cast<float>(s._lookTarget[1] - s._lookRate[1] * remaining);
  } else {
    h = s._lookTarget[0];
    p = s._lookTarget[1];
  }
  addShake(now, h, p);
  if (heading) *heading = h;
  if (pitch) *pitch = p;
}

// Restarts the easing from where the view is now. The new target is stored first, then
// getViewAngles eases towards it from the old smoothed angles and old time, and that result
// becomes the new starting point. Both records are written so that a later commit does not bring
// older values back. The easing needs the current aim kind to be kPlayerToTarget.
void CameraManager::setSmoothedTargetAngles(const SimTime* time, float heading, float pitch) {
  const SimTime now = time ? *time : 0.0;
  for (CameraState* s : {_editState, _currentState}) {
    s->_p2tTarget[0] = heading;
    s->_p2tTarget[1] = pitch;
  }
  float smoothed[2];
  getViewAngles(time, &smoothed[0], &smoothed[1]);
  for (CameraState* s : {_editState, _currentState}) {
    s->_p2tSmoothed[0] = smoothed[0];
    s->_p2tSmoothed[1] = smoothed[1];
    s->_p2tTime = static_cast<float>(now);
  }
}

void CameraManager::getViewOffsets(const SimTime* time, float* heading, float* pitch) {
  const SimTime now = time ? *time : 0.0;
  const CameraState& s = *_currentState;
  float o[2] = {0.0f, 0.0f};
  // A start time of 0 means that no offset is set, and both outputs are then 0, as they are for
  // the other aim kinds.
  if (s._aimKind == AimKind::kCockpitLook && s._offsetStartTime != 0.0) {
    if (now < s._offsetEndTime) {
      const double remaining = std::min(s._offsetEndTime - now, s._offsetEndTime - s._offsetStartTime);
      for (int i = 0; i < 2; ++i) o[i] = static_cast<float>(s._offset[i] - s._offsetRate[i] * remaining);
    } else {
      o[0] = s._offset[0];
      o[1] = s._offset[1];
    }
  }
  if (heading) *heading = o[0];
  if (pitch) *pitch = o[1];
}

void CameraManager::getTargetAngles(const SimTime* time, float* heading, float* pitch, const SixDegFreedom* eyePose) {
  const SimTime now = time ? *time : 0.0;
  const CameraState& s = *_currentState;
  float a[2] = {s._weaponAngles[0], s._weaponAngles[1]};
  // Steered angles run on linearly from the last steering start; the clamp below bounds what is
  // returned, not the stored values.
  if (s._aimKind == AimKind::kWeaponSteered) {
    for (int i = 0; i < 2; ++i)
      a[i] = static_cast<float>(s._weaponAngles[i] + s._weaponRates[i] * (now - s._weaponSteerStart));
  } else if (s._aimKind == AimKind::kWeaponAimed) {
    // With an eye pose the angles are measured anew and kept, unclamped, in the edit record; a
    // call without one reads the last such result from there.
    if (eyePose) {
      CEntity* target = findCameraEntity(s._targetEntity);
      const Vector3 aim = hasMotion(target) ? target->motion()->position(now) : s._weaponAimPoint;
      const Vector3 d = aim - eyePose->linVec;
      a[0] = angleDifference(eyePose->angVec.yaw, headingOf(d));
      a[1] = angleDifference(eyePose->angVec.pitch, pitchOf(d));
      _editState->_weaponAngles[0] = a[0];
      _editState->_weaponAngles[1] = a[1];
    } else {
      a[0] = _editState->_weaponAngles[0];
      a[1] = _editState->_weaponAngles[1];
    }
  }
  const float limit = s._weaponLimits[0];
  a[0] = std::clamp(a[0], -limit, limit);
  // std::clamp requires its lower bound not to exceed the upper one, so a maximum below the
  // minimum is raised to it: with a maximum of 0.1 and a minimum of 0.3 the pitch is 0.3. While
  // all limits are zero, both angles come out as 0.
  a[1] = std::clamp(a[1], s._weaponLimits[2], std::max(s._weaponLimits[1], s._weaponLimits[2]));
  if (heading) *heading = a[0];
  if (pitch) *pitch = a[1];
}
