// The camera's mode setters, its keys and its pan; the pose computation is in
// camera_pose.cpp.
#include "view/camera_manager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_kinds.h"
#include "entity/net_receiver.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/weapon_motion_table.h"
#include "net/net_game.h"
#include "platform/random.h"
#include "view/camera_entities.h"
#include "view/scene.h"

namespace {

constexpr float kDegree = kPiF / 180.0f;
constexpr float kQuarterTurnRate = kPiF / 4.0f;  // 45 degrees per second
constexpr float kChaseDistanceRate = 60.0f;      // metres per second
// The inputs the last pan came with. A mode change forgets them, so the next pan always
// acts, whatever its inputs (6 and 6 included).
constexpr int kPanReset = 6;
// These live at file scope, so one memory of the last pan serves all CameraManager objects.
int lastPanSecond = kPanReset;
int lastPanFirst = kPanReset;
bool panRemembered = false;

SimTime timeOf(const SimTime* time) { return time ? *time : 0.0; }

void resetPanInputs() {
  lastPanSecond = kPanReset;
  lastPanFirst = kPanReset;
  panRemembered = false;
}

// The chase set-up of the player aircraft: offsets for a random start, elevation 10
// degrees, azimuth 2 degrees.
ChaseParams aircraftChaseParams() {
  ChaseParams p;
  p.offset[0] = 300.0f;
  p.offset[1] = 700.0f;
  p.offset[2] = 300.0f;
  p.elevation = 10.0f * kDegree;
  p.azimuth = 2.0f * kDegree;
  return p;
}

ChaseParams objectChaseParams() {
  ChaseParams p;
  p.offset[0] = 500.0f;
  p.offset[1] = 900.0f;
  p.offset[2] = 500.0f;
  p.elevation = 30.0f * kDegree;
  p.azimuth = 120.0f * kDegree;
  return p;
}

// The look directions of the hat (modes VIEW_LOOK_0..VIEW_LOOK_315), heading and pitch.
struct LookDirection {
  float heading;
  float pitch;
};
// Indexed by mode - VIEW_LOOK_0, so the entries must keep the order of the mode values. Positive
// headings are to the right; the diagonals are 36 and 144 degrees.
constexpr LookDirection kLookDirections[] = {
    {0.0f, 15.0f * kDegree}, {0.2f * kPiF, 0.0f},  {0.5f * kPiF, 0.0f},  {0.8f * kPiF, 0.0f},
    {kPiF, 12.0f * kDegree}, {-0.8f * kPiF, 0.0f}, {-0.5f * kPiF, 0.0f}, {-0.2f * kPiF, 0.0f},
};

float randomFactor() { return 0.5f + static_cast<float>(kov::platform::randomNext()) / 32767.0f; }
float randomSign() { return static_cast<float>(kov::platform::randomNext()) > 16383.5f ? 1.0f : -1.0f; }

}  // namespace

CameraState::CameraState() { _fixedPose.linVec = Vector3(100.0f, 100.0f, 250.0f); }

CameraManager::CameraManager() : _path(std::make_unique<CameraPath>()) {}

CameraManager::~CameraManager() = default;

// Publishes the edit record by swapping the roles of the two records, then copies it back so that
// the next edit starts from what is current. With _stateIndex 0, record 1 becomes current and
// record 0 its copy. A reference taken from _editState before this call names the current record
// afterwards, so it must be fetched again before more edits.
void CameraManager::commit() {
  _stateIndex = 1 - _stateIndex;
  _currentState = &_states[static_cast<std::size_t>(_stateIndex)];
  _editState = &_states[static_cast<std::size_t>(1 - _stateIndex)];
  *_editState = *_currentState;
}

void CameraManager::commitToScene() {
  // The zoom is taken from the edit record, which holds the pending value; the stamp follows the
  // commit, so by then the current record is the new one.
  if (scenePtr) scenePtr->setZoom(_editState->_zoom, _view);
  commit();
  if (scenePtr) scenePtr->bumpCameraStamp();
}

void CameraManager::notify(int mode) {
  commitToScene();
  if (ViewModeListener* listener = UpLink<ViewModeListener>::get()) listener->viewModeChanged(mode);
}

// These getters read the committed record and look the id up on each call, so pending edits do not
// show and an entity that has left the directory gives null.
CEntity* CameraManager::getHiddenEntity() const { return findCameraEntity(_currentState->_hiddenEntity); }
CEntity* CameraManager::getEntity() const { return findCameraEntity(_currentState->_entity); }
CEntity* CameraManager::getTrackedEntity() const { return findCameraEntity(_currentState->_trackedEntity); }

void CameraManager::beginMode(const SimTime& now) {
  _editState->_modeStartTime = now;
  // A free look still running would otherwise keep steering the new view.
  _editState->_freeLook = 0.0f;
}

// Fills the edit record for the mode, then notify() publishes it and reports the mode stored,
// which can differ from the one asked for: a look direction is stored as VIEW_COCKPIT, an orbit
// without a usable entity as VIEW_DEFAULT. Some helpers commit on the way, so the record is
// reached through _editState each time instead of a held reference.
void CameraManager::setViewMode(const SimTime* time, int mode, CEntity* entity) {
  told(CameraRequest::SetViewMode, mode);
  const SimTime now = timeOf(time);
  beginMode(now);
  resetPanInputs();
  const bool usable = isUsableCameraEntity(entity);
  if (mode == VIEW_COCKPIT || (mode >= VIEW_LOOK_0 && mode <= VIEW_LOOK_315)) {
    setCockpitMode(now, mode, entity);
  } else if (mode == VIEW_COCKPIT_EYE || mode == VIEW_COCKPIT_EYE_REQUEST) {
    if (usable) {
      _editState->_entity = EntityId();
      _editState->_trackedEntity = EntityId();
      _editState->_targetEntity = EntityId();
      _editState->_aimKind = AimKind::kCockpitLook;
      _editState->_hiddenEntity = entity->id();
      _editState->_anchorEntity = entity->id();
      _editState->_eyeKind = EyeKind::kAnchor;
    }
    _editState->_mode = VIEW_COCKPIT_EYE;
    _editState->_zoom = 0.75f;
    setLookAngles(time, 0.0f, 0.0f);
  } else if (mode == VIEW_CHASE || mode == VIEW_CHASE_FLY_IN) {
    const ChaseParams params = aircraftChaseParams();
    // The entity argument plays no part here: these modes are about the player aircraft.
    // attachToEntity publishes its own result, so going on to notify() would tell the listeners
    // twice.
    attachToEntity(time, playerAircraftPtr, &params, 1.0f, mode, true);
    return;
  } else if (mode == VIEW_FIXED_POINT) {
    if (usable) {
      const SixDegFreedom player = playerAircraftPose(now);
      // The offset is in the aircraft's frame and is turned into a world point once, so the eye
      // stays put while the aircraft flies on.
      _editState->_eyePoint = transformPoint(Vector3(300.0f, 700.0f, 300.0f), poseTransform(player));
      _editState->_entity = entity->id();
      _editState->_hiddenEntity = EntityId();
      _editState->_trackedEntity = EntityId();
      _editState->_anchorEntity = EntityId();
      _editState->_eyeKind = EyeKind::kFixedPoint;
      _editState->_targetEntity = entity->id();
      _editState->_aimKind = AimKind::kLookAtTarget;
      _editState->_mode = VIEW_FIXED_POINT;
    } else {
      // This commits, so the zoom below goes into the new edit record and reaches the scene
      // through notify().
      resetToDefaultView();
    }
    _editState->_zoom = 0.5f;
  } else if (mode == VIEW_ORBIT_CLOSING || mode == VIEW_ORBIT) {
    if (usable) {
      _editState->_entity = entity->id();
      _editState->_trackedEntity = entity->id();
      _editState->_targetEntity = entity->id();
      _editState->_aimKind = AimKind::kLookAtTarget;
      _editState->_eyePoint = Vector3(0.0f, 0.0f, 600.0f);
      _editState->_hiddenEntity = EntityId();
      _editState->_anchorEntity = EntityId();
      _editState->_eyeKind = EyeKind::kOrbit;
      _editState->_orbitZoomIn = mode == VIEW_ORBIT_CLOSING ? 1 : 0;
      _editState->_mode = mode;
    } else {
      resetToDefaultView();
    }
    _editState->_zoom = 1.0f;
  }
  // Any other mode only applies the zoom again and tells the listeners.
  notify(_editState->_mode);
}

void CameraManager::setCockpitMode(const SimTime& now, int mode, CEntity* entity) {
  setLookAngles(&now, 0.0f, 0.0f);
  if (!isUsableCameraEntity(entity)) {
    resetToDefaultView();
    _editState->_zoom = 0.75f;
    return;
  }
  // setLookAngles has committed already but leaves _mode alone, so this is still the mode being
  // left.
  const int previousMode = _currentState->_mode;
  _editState->_entity = entity->id();
  _editState->_trackedEntity = EntityId();
  _editState->_targetEntity = EntityId();
  _editState->_hiddenEntity = EntityId();
  _editState->_aimKind = AimKind::kCockpitLook;
  // The anchor is written into both records, so the look angles below already shake
  // with the new anchor.
  _editState->_anchorEntity = entity->id();
  _currentState->_anchorEntity = entity->id();
  if (mode >= VIEW_LOOK_0 && mode <= VIEW_LOOK_315) {
    const LookDirection& look = kLookDirections[mode - VIEW_LOOK_0];
    setLookAngles(&now, look.heading, look.pitch);
  } else {
    // Turn back to straight ahead at 45 degrees per second on the larger axis, from where
    // a player-to-target view or a moving free look left the view.
    float start[2] = {0.0f, 0.0f};
    if (previousMode == VIEW_COCKPIT || previousMode == VIEW_COCKPIT_FREE_LOOK ||
        previousMode == VIEW_PLAYER_TO_TARGET) {
      getViewAngles(&now, &start[0], &start[1]);
    }
    // wrapAngle takes the shorter way round. From 90 degrees in heading and -30 in pitch the
    // larger axis needs 2 seconds, so the rates are -45 and 15 degrees per second and both axes
    // arrive together.
    const float delta[2] = {wrapAngle(-start[0]), wrapAngle(-start[1])};
    const float duration = std::max(std::fabs(delta[0]), std::fabs(delta[1])) / kQuarterTurnRate;
    for (int i = 0; i < 2; ++i) {
      _editState->_lookRate[i] = duration > 0.0f ? delta[i] / duration : 0.0f;
      _editState->_lookTarget[i] = 0.0f;
    }
    _editState->_lookEndTime = now + static_cast<double>(duration);
    _editState->_freeLook = 0.0f;
    commit();
  }
  // Both branches above have committed, so these go into a new edit record, which setViewMode
  // publishes through notify().
  _editState->_eyeKind = EyeKind::kAnchor;
  _editState->_mode = VIEW_COCKPIT;
  _editState->_zoom = 0.75f;
}

// Sets up a chase: the path, the ramps for elevation, azimuth and distance and, for
// VIEW_CHASE_FLY_IN, a decaying start offset. An unusable entity, null included, ends in the
// default view, already committed; null params mean a default ChaseParams.
void CameraManager::attachToEntity(const SimTime* time, CEntity* entity, const ChaseParams* params, float scale,
                                   int mode, bool randomStart) {
  told(CameraRequest::AttachToEntity, mode);
  const SimTime now = timeOf(time);
  beginMode(now);
  if (!isUsableCameraEntity(entity)) {
    resetToDefaultView();
    return;
  }
  const ChaseParams p = params ? *params : ChaseParams{};
  CameraState& edit = *_editState;
  edit._entity = entity->id();
  edit._trackedEntity = entity->id();
  edit._targetEntity = entity->id();
  edit._anchorEntity = entity->id();
  edit._aimKind = AimKind::kLookAtTarget;
  edit._hiddenEntity = EntityId();
  edit._eyeKind = EyeKind::kChase;

  MMotion* motion = entity->motion();
  _path->reset(now, motion);
  // A remote entity's trail arrives in jumps: look from straight behind it instead.
  const EntityNetReceiver* receiver = entity->netReceiver();
  _path->setUseTrail(!(isNetworkSession() && receiver && !receiver->localAuthority()));

  edit._elevation.reset(p.elevation, -FLT_MAX, FLT_MAX, now);
  edit._azimuth.reset(p.azimuth, -FLT_MAX, FLT_MAX, now);
  // The distance starts at 3 units and stays within 1 and 20. A size of 15 at scale 1 gives 45
  // within 15 to 300; a size of 600 at scale 3 would make a unit of 1800 and is held at 1500.
  const float unit = std::min(scale * largestObjectDimension(*entity), 1500.0f);
  edit._distance.reset(3.0f * unit, unit, 20.0f * unit, now);
  // Ends a fly-in left over from an earlier attach; the branch below starts a new one.
  edit._flyIn.deactivate();

  int stored = mode;
  if (mode == VIEW_CHASE_FLY_IN) {
    const SixDegFreedom pose = motion->location(now);
    Vector3 offset(p.offset[0], p.offset[1], p.offset[2]);
    if (randomStart) {
      // Only x and y can change sides, so the start stays above the entity in its own frame when
      // the given z offset is positive.
      const float sx = randomSign();
      const float sy = randomSign();
      offset.x *= sx * randomFactor();
      offset.y *= sy * randomFactor();
      offset.z *= randomFactor();
    }
    Vector3 start = transformPoint(offset, poseTransform(pose));
    // A banked or inverted entity can turn the offset into the ground, so the start is kept at
    // least 15 above the terrain under it.
    start.z = std::max(start.z, cameraTerrainHeight(start.x, start.y) + 15.0f);
    // The path gets its distance before sample() is asked for the chase point. The offset then
    // runs from that point to the start, so its decay brings the eye from the start to the chase
    // point.
    _path->setPathDistance(edit._distance.valueAt(now));
    edit._flyIn.init(_path->sample(now, pose), start, now);
    // Stored as VIEW_FLY_BY, one of the two modes whose keys moveCamera sends to the ramps.
    stored = VIEW_FLY_BY;
  }
  edit._mode = stored;
  edit._zoom = 0.5f;
  notify(stored);
}

void CameraManager::setFlyByView(const SimTime* time, CEntity* entity, int mode) {
  told(CameraRequest::SetFlyByView, mode);
  // A null entity gets type NONE, takes the second branch and is turned away by attachToEntity.
  const ObjectType type = entity ? entity->objectType() : ObjectTypes::NONE;
  if (type == ObjectTypes::ControlledAircraft || type == ObjectTypes::Aircraft) {
    const ChaseParams params = aircraftChaseParams();
    attachToEntity(time, entity, &params, 1.0f, mode, false);
  } else {
    const ChaseParams params = objectChaseParams();
    attachToEntity(time, entity, &params, 3.0f, mode, false);
  }
}

void CameraManager::setTargetView(const SimTime* time, CEntity* entity, CEntity* target) {
  told(CameraRequest::SetTargetView);
  // Unlike in attachToEntity, an unusable entity or target leaves the present view as it is.
  if (!isUsableCameraEntity(entity) || !isUsableCameraEntity(target)) return;
  const SimTime now = timeOf(time);
  beginMode(now);
  CameraState& edit = *_editState;
  edit._entity = entity->id();
  edit._trackedEntity = target->id();
  edit._targetEntity = target->id();
  edit._aimKind = AimKind::kLookAtTarget;
  edit._hiddenEntity = EntityId();
  edit._anchorEntity = entity->id();
  edit._eyeKind = EyeKind::kTargetFraming;
  // VIEW_CHASE is stored although the eye kind is kTargetFraming, so the zoom keys in moveCamera
  // drive _distance here too.
  edit._mode = VIEW_CHASE;
  const float size = largestObjectDimension(*entity);
  edit._distance.reset(3.0f * size, size, 20.0f * size, now);
  edit._zoom = 0.5f;
  notify(VIEW_CHASE);
}

void CameraManager::setFollowView(const SimTime* time, CEntity* entity, float height) {
  told(CameraRequest::SetFollowView, static_cast<int>(height));
  if (!isUsableCameraEntity(entity)) return;
  beginMode(timeOf(time));
  CameraState& edit = *_editState;
  edit._entity = entity->id();
  edit._trackedEntity = entity->id();
  edit._targetEntity = entity->id();
  edit._aimKind = AimKind::kLookAtTarget;
  // The same kind of eye as VIEW_ORBIT, with the caller's height in place of 600.
  edit._eyePoint = Vector3(0.0f, 0.0f, height);
  edit._hiddenEntity = EntityId();
  edit._anchorEntity = EntityId();
  edit._eyeKind = EyeKind::kOrbit;
  edit._orbitZoomIn = 0;
  edit._mode = VIEW_FOLLOW;
  edit._zoom = 1.0f;
  notify(VIEW_FOLLOW);
}

void CameraManager::setStaticView(const SimTime* time, CEntity* entity, float height) {
  told(CameraRequest::SetStaticView);
  if (!isUsableCameraEntity(entity)) return;
  const SimTime now = timeOf(time);
  beginMode(now);
  CameraState& edit = *_editState;
  edit._entity = entity->id();
  edit._trackedEntity = entity->id();
  edit._targetEntity = entity->id();
  edit._aimKind = AimKind::kLookAtTarget;
  // The position is read once, so the eye stays at this point while the aim goes on following the
  // entity. The step of 10 along y keeps the first line of sight off the vertical.
  const Vector3 p = entity->motion()->position(now);
  edit._eyePoint = Vector3(p.x, p.y - 10.0f, p.z + height);
  edit._hiddenEntity = EntityId();
  edit._anchorEntity = EntityId();
  edit._eyeKind = EyeKind::kFixedPoint;
  edit._mode = VIEW_STATIC;
  edit._zoom = 1.0f;
  notify(VIEW_STATIC);
}

void CameraManager::setPlayerToTargetView(const SimTime* time, CEntity* target) {
  told(CameraRequest::SetPlayerToTargetView);
  CEntity* player = playerAircraftPtr;
  if (!isUsableCameraEntity(target) || !isUsableCameraEntity(player)) return;
  const SimTime now = timeOf(time);
  CameraState& edit = *_editState;
  edit._entity = player->id();
  edit._trackedEntity = target->id();
  edit._targetEntity = target->id();
  edit._aimKind = AimKind::kPlayerToTarget;
  edit._hiddenEntity = EntityId();
  edit._anchorEntity = player->id();
  edit._eyeKind = EyeKind::kAnchor;
  // The view turns from where it looks now toward the target.
  getViewAngles(time, &edit._p2tSmoothed[0], &edit._p2tSmoothed[1]);
  edit._p2tTime = static_cast<float>(now);
  edit._mode = VIEW_PLAYER_TO_TARGET;
  beginMode(now);
  edit._zoom = 0.75f;
  // The sequence of notify(), written out so that update() runs between the commit and the stamp
  // and works on the new state.
  if (scenePtr) scenePtr->setZoom(edit._zoom, _view);
  commit();
  update(time);
  if (scenePtr) scenePtr->bumpCameraStamp();
  if (ViewModeListener* listener = UpLink<ViewModeListener>::get()) listener->viewModeChanged(VIEW_PLAYER_TO_TARGET);
}

// Writes the edit record without a commit; the caller publishes it. An aimed entity is kept by id,
// while a bare point is stored with the target id cleared.
void CameraManager::setWeaponAim(const SimTime&, const WeaponAim* aim) {
  CameraState& edit = *_editState;
  if (!aim) {
    edit._aimKind = AimKind::kWeaponSteered;
    return;
  }
  if (aim->entity) {
    edit._targetEntity = aim->entity->id();
  } else {
    edit._targetEntity = EntityId();
    edit._weaponAimPoint = Vector3(aim->point[0], aim->point[1], aim->point[2]);
  }
  edit._aimKind = AimKind::kWeaponAimed;
}

void CameraManager::setWeaponView(const SimTime* time, CEntity* weapon, const WeaponAim* aim) {
  told(CameraRequest::SetWeaponView);
  resetPanInputs();
  const SimTime now = timeOf(time);
  CameraState& edit = *_editState;
  if (!isUsableCameraEntity(weapon)) {
    // When the weapon is gone while a weapon view is shown, that view stays and only the aim
    // changes; from another mode the default view takes over.
    if (_currentState->_mode == VIEW_WEAPON) {
      setWeaponAim(now, aim);
    } else {
      resetToDefaultView();
    }
    commit();
    if (scenePtr) scenePtr->bumpCameraStamp();
    return;
  }
  edit._entity = EntityId();
  edit._hiddenEntity = playerAircraftPtr ? playerAircraftPtr->id() : EntityId();
  edit._weaponEntity = weapon->id();
  edit._launcherEntity = weapon->id().parentId();
  edit._anchorEntity = weapon->id();
  edit._eyeKind = EyeKind::kWeapon;
  edit._trackedEntity = EntityId();
  edit._targetEntity = EntityId();
  edit._weaponAngles[0] = 0.0f;
  // Index 0 is the angle across and index 1 the pitch, as in panView, so the view starts 5 degrees
  // down.
  edit._weaponAngles[1] = -5.0f * kDegree;
  edit._weaponRates[0] = 0.0f;
  edit._weaponRates[1] = 0.0f;
  // A mine's camera may turn further than a flying weapon's.
  const bool mine = weapon->objectType() == ObjectTypes::MineWeapon;
  edit._weaponLimits[0] = (mine ? 45.0f : 30.0f) * kDegree;
  edit._weaponLimits[1] = (mine ? 30.0f : 15.0f) * kDegree;
  edit._weaponLimits[2] = (mine ? -80.0f : -45.0f) * kDegree;
  edit._weaponSteerStart = now;
  edit._weaponAimPoint = Vector3();
  // Drops the eye pose that panView may have stored for the former weapon.
  edit._weaponEyePoseValid = 0;
  setWeaponAim(now, aim);
  edit._mode = VIEW_WEAPON;
  // Going from one weapon view to another keeps the zoom. The mode is read from the current record
  // because the edit record already says VIEW_WEAPON.
  if (_currentState->_mode != VIEW_WEAPON) edit._zoom = 1.0f;
  beginMode(now);
  commitToScene();
}

// Commits at once and tells no listener. The zoom is left as it was, so a caller that wants
// another sets it in the new edit record afterwards.
void CameraManager::resetToDefaultView() {
  told(CameraRequest::ResetToDefaultView);
  CameraState& edit = *_editState;
  edit._hiddenEntity = EntityId();
  edit._trackedEntity = EntityId();
  edit._anchorEntity = EntityId();
  edit._targetEntity = EntityId();
  edit._aimKind = AimKind::kFixedPose;
  edit._eyeKind = EyeKind::kFixedPose;
  edit._mode = VIEW_DEFAULT;
  commit();
}

// Points the look at fixed angles with no turning rate left. The commit also publishes whatever
// else is pending in the edit record.
void CameraManager::setLookAngles(const SimTime* time, float heading, float pitch) {
  CameraState& edit = *_editState;
  edit._lookRate[0] = 0.0f;
  edit._lookRate[1] = 0.0f;
  edit._lookEndTime = timeOf(time) + 1.0;
  edit._lookTarget[0] = heading;
  edit._lookTarget[1] = pitch;
  commit();
  if (scenePtr) scenePtr->bumpCameraStamp();
}

void CameraManager::freeLook(const SimTime& now, int command) {
  float base[2];
  // Read before setViewMode, which sets the look back toward straight ahead; the free look goes on
  // from these angles.
  getViewAngles(&now, &base[0], &base[1]);
  if (_currentState->_mode == VIEW_PLAYER_TO_TARGET) setViewMode(&now, VIEW_COCKPIT, playerAircraftPtr);
  // Fetched after setViewMode, whose commits swap the records.
  CameraState& edit = *_editState;
  edit._freeLookBase[0] = base[0];
  edit._freeLookBase[1] = base[1];
  edit._freeLook = 1.0f;
  edit._mode = VIEW_COCKPIT_FREE_LOOK;
  edit._freeLookStart = now;
  // A turning key changes the rate of its own axis only, so right and then up turn on both at once
  // from the new base angles. A stop key of either axis halts both.
  switch (command) {
    case CAM_RIGHT: edit._freeLookRate[0] = kQuarterTurnRate; break;
    case CAM_LEFT: edit._freeLookRate[0] = -kQuarterTurnRate; break;
    case CAM_UP: edit._freeLookRate[1] = kQuarterTurnRate; break;
    case CAM_DOWN: edit._freeLookRate[1] = -kQuarterTurnRate; break;
    case CAM_STOP_RIGHT:
    case CAM_STOP_LEFT:
    case CAM_STOP_UP:
    case CAM_STOP_DOWN:
      // The view stays where the free look brought it.
      edit._freeLookRate[0] = 0.0f;
      edit._freeLookRate[1] = 0.0f;
      edit._lookTarget[0] = base[0];
      edit._lookTarget[1] = base[1];
      edit._lookEndTime = now;
      edit._freeLook = 0.0f;
      break;
    default: break;
  }
}

// Sends a key to what the current mode steers: the chase ramps, the weapon's zoom or the free
// look. The edits take effect with the commit at the end.
void CameraManager::moveCamera(const SimTime* time, int command) {
  told(CameraRequest::MoveCamera, command);
  const SimTime now = timeOf(time);
  CameraState& edit = *_editState;
  const int mode = _currentState->_mode;
  bool bump = false;
  if (mode == VIEW_CHASE || mode == VIEW_FLY_BY) {
    switch (command) {
      case CAM_RIGHT: edit._azimuth.start(now, kQuarterTurnRate); break;
      case CAM_LEFT: edit._azimuth.start(now, -kQuarterTurnRate); break;
      case CAM_UP: edit._elevation.start(now, kQuarterTurnRate); break;
      case CAM_DOWN: edit._elevation.start(now, -kQuarterTurnRate); break;
      // Zooming here moves the eye: from a distance of 45 with a lower limit of 15, zooming in
      // reaches the limit after half a second.
      case CAM_ZOOM_IN: edit._distance.start(now, -kChaseDistanceRate); break;
      case CAM_ZOOM_OUT: edit._distance.start(now, kChaseDistanceRate); break;
      case CAM_STOP_RIGHT:
      case CAM_STOP_LEFT: edit._azimuth.stop(now); break;
      case CAM_STOP_UP:
      case CAM_STOP_DOWN: edit._elevation.stop(now); break;
      case CAM_STOP_ZOOM_IN:
      case CAM_STOP_ZOOM_OUT: edit._distance.stop(now); break;
      default: break;
    }
  } else if (mode == VIEW_WEAPON) {
    if (command == CAM_ZOOM_IN || command == CAM_ZOOM_OUT) {
      // The steering angles so far are kept: only the rates from now on change with the
      // zoom, so the view does not jump.
      if (edit._aimKind == AimKind::kWeaponSteered) {
        getTargetAngles(time, &edit._weaponAngles[0], &edit._weaponAngles[1], nullptr);
        edit._weaponSteerStart = now;
      }
      if (command == CAM_ZOOM_IN && _currentState->_zoom < 8.0f) {
        // The zoom doubles up to 8 and the rates change the other way, so the picture keeps moving
        // at the same pace: 10 degrees per second at zoom 2 becomes 5 at zoom 4.
        edit._zoom *= 2.0f;
        edit._weaponRates[0] *= 0.5f;
        edit._weaponRates[1] *= 0.5f;
      } else if (command == CAM_ZOOM_OUT) {
        if (_currentState->_zoom > 1.0f) {
          edit._zoom *= 0.5f;
          edit._weaponRates[0] *= 2.0f;
          edit._weaponRates[1] *= 2.0f;
        }
        bump = true;
      }
      if (scenePtr) scenePtr->setZoom(edit._zoom, _view);
    }
  } else if (mode == VIEW_COCKPIT || mode == VIEW_COCKPIT_FREE_LOOK || mode == VIEW_PLAYER_TO_TARGET) {
    // freeLook may commit through setViewMode and swap the records, so edit must not be written
    // after this call.
    freeLook(now, command);
  } else if (command == CAM_ZOOM_IN || command == CAM_ZOOM_OUT) {
    const float before = edit._zoom;
    edit._zoom = std::clamp(before, 1.0f, 10.0f);
    bump = command == CAM_ZOOM_IN ? before <= 10.0f : before >= 1.0f;
  }
  commit();
  if (bump && scenePtr) scenePtr->bumpCameraStamp();
}

void CameraManager::panView(const SimTime* time, int second, int first) {
  told(CameraRequest::PanView, second, first);
  // Repeated inputs are dropped; acting on them would restart the one-second turn on each call.
  if (panRemembered && second == lastPanSecond && first == lastPanFirst) return;
  lastPanSecond = second;
  lastPanFirst = first;
  panRemembered = true;
  const SimTime now = timeOf(time);
  CameraState& edit = *_editState;
  const int mode = _currentState->_mode;
  if (mode != 10 && mode != VIEW_WEAPON) {
    float current[2];
    getViewOffsets(time, &current[0], &current[1]);
    // One step of the pan keys: a fifth of 5 degrees across, and a fifth of 29 or 46
    // screen lines of the 50-degree view up or down.
    const float across = static_cast<float>(first - 5) * 5.0f * kDegree * 0.2f;
    const float lineAngle = 50.0f * 0.46875f / 480.0f * kDegree;
    const float k = (second <= 5 ? 29.0f : 46.0f) * lineAngle;
    const float upDown = static_cast<float>(second - 5) * 0.2f * k;
    // An input of 5 is the centre. A first of 10 gives 5 degrees across; a second of 10 gives 46
    // lines, about 2.25 degrees, and a second of 0 gives 29 lines the other way, about 1.42.
    float target[2] = {across, upDown};
    if (CEntity* anchor = findCameraEntity(_currentState->_anchorEntity)) {
      ModelMotion* motion = anchor->motion() ? anchor->motion()->currentMotion() : nullptr;
      if (motion) {
        // A speed of 280 gives the full offsets, 140 half of them, and an anchor at rest none.
        const float speed = std::fabs(motion->absVelocity(now)) / 280.0f;
        target[0] *= speed;
        target[1] *= speed;
      }
    }
    for (int i = 0; i < 2; ++i) {
      // Measured from the offset in force now, so a pan begun during another carries on without a
      // jump. The divisor is the one second added to _offsetEndTime below, so the two have to
      // change together.
      edit._offsetRate[i] = (target[i] - current[i]) / 1.0f;
      edit._offset[i] = target[i];
    }
    edit._offsetStartTime = now;
    edit._offsetEndTime = now + 1.0;
    commit();
    return;
  }
  if (edit._aimKind == AimKind::kWeaponAimed) {
    // The player takes over the steering from where the aim left the view.
    edit._aimKind = AimKind::kWeaponSteered;
    Poses poses;
    resolvePoses(now, poses);
    edit._weaponEyePose = weaponEyePose(now, poses);
    edit._weaponEyePoseValid = 1;
  } else {
    // Folds in the turn made under the old rates before the start time moves; without this the
    // view would jump back to older angles.
    getTargetAngles(time, &edit._weaponAngles[0], &edit._weaponAngles[1], nullptr);
  }
  edit._weaponSteerStart = now;
  const float steer = WeaponMotionTable::instance().debugParam(8);
  const float zoom = edit._zoom != 0.0f ? edit._zoom : 1.0f;
  // Dividing by the zoom matches moveCamera: at zoom 4 the same input turns a quarter as fast. An
  // input of 0 means no turn here, where the offsets above have their centre at 5.
  edit._weaponRates[1] = steer * static_cast<float>(second) / zoom * kDegree;
  edit._weaponRates[0] = steer * static_cast<float>(first) / zoom * kDegree;
  commit();
}

CameraSet::CameraSet() {
  // _view goes to setZoom, so the first and third cameras set the zoom of the same view.
  cameras[0]._view = 0;
  cameras[1]._view = 1;
  cameras[2]._view = 0;
}

// The look directions count as well, since setCockpitMode stores VIEW_COCKPIT for them;
// VIEW_COCKPIT_EYE does not.
bool isCockpitViewMode(const CameraManager& camera) {
  int mode = camera.currentState()._mode;
  return mode == VIEW_COCKPIT || mode == VIEW_COCKPIT_FREE_LOOK || mode == VIEW_PLAYER_TO_TARGET;
}

// Turns the main camera to the cockpit if the event's entity is still the one followed when the
// event runs; a camera that has moved on is left alone. VIEW_CHASE from setTargetView tracks the
// target, so an event for that target ends it too. Without a usable player aircraft the result is
// the default view.
void ChangeCameraModeEvent::execute() {
  if (!cameraSetPtr || _entity.isNull()) return;
  const CameraState& state = cameraSetPtr->currentState();
  const int mode = state._mode;
  const bool follows = mode == VIEW_FOLLOW || mode == VIEW_FLY_BY || mode == VIEW_CHASE || mode == VIEW_CHASE_FLY_IN;
  if (!follows || !(state._trackedEntity == _entity)) return;
  const SimTime now = currentSimTime();
  cameraSetPtr->main().setViewMode(&now, VIEW_COCKPIT, playerAircraftPtr);
}
