/*
 * Records which view each camera shows and publishes it in one step. A setter fills in the edit
 * record, then notify or commit makes that record current and copies it back, so fields a setter
 * leaves alone keep their last value. notify also hands the zoom to the scene, bumps its camera
 * stamp and reports the mode to the sound manager. The angle and pose getters read the current
 * record, not unfinished edits. A null time counts as 0.
 */
#include "shell/camera_manager.h"

#include "shell/scene.h"
#include "sound/sim_sound_manager.h"

CameraSet* cameraSetPtr = nullptr;

namespace {

// A mode without a zoom of its own keeps the one passed in: going from mode 15 to mode 2 stays at
// 1.0, from mode 1 to mode 2 at 0.75.
float zoomForMode(int mode, float current) {
  switch (mode) {
    case 1:
    case 5:
    case 22:
      return 0.75f;
    case 6:
    case 8:
    case 9:
      return 0.5f;
    case 15:
    case 16:
    case 20:
    case 21:
      return 1.0f;
    default:
      return current;
  }
}

}  // namespace

CameraManager::CameraManager() = default;
CameraManager::~CameraManager() = default;

// Swaps the roles of the two records, then copies the new current one over the other. Without the
// copy the next setter would build on the state before last. A reference taken from editState() or
// currentState() earlier has the other role afterwards, so fetch it again.
void CameraManager::commit() {
  _stateIndex = 1 - _stateIndex;
  _currentState = &_states[static_cast<std::size_t>(_stateIndex)];
  _editState = &_states[static_cast<std::size_t>(1 - _stateIndex)];
  *_editState = *_currentState;
}

void CameraManager::notify(int mode) {
  // The zoom comes from the record about to be published, so this runs before commit. The stamp is
  // bumped after it, when the new state is already readable.
  if (scenePtr) scenePtr->setZoom(_editState->_zoom, _view);
  commit();
  if (scenePtr) scenePtr->bumpCameraStamp();
  if (simSoundManagerPtr) {
    std::int32_t data[2] = {mode, 0};
    simSoundManagerPtr->handleGameEvent(28, data);
  }
}

void CameraManager::setViewMode(const SimTime* time, int mode, CEntity* entity) {
  _calls.push_back("setViewMode " + std::to_string(mode));
  _editState->_modeStartTime = time ? *time : 0.0;
  int stored = mode;
  // Modes 28 to 35 are stored as 1: mode 30 gets zoom 0.75 and isCockpitViewMode accepts it.
  if (mode >= 28 && mode <= 35) stored = 1;
  if (mode == 17) stored = 5;
  if (mode == 19) stored = 9;
  // A mode out of range changes neither mode, entities nor zoom, but the new start time is still
  // published and the stored mode is reported again.
  if (mode < 1 || mode > 35) {
    notify(_editState->_mode);
    return;
  }
  _editState->_mode = stored;
  _editState->_entity = entity;
  _editState->_hiddenEntity = stored == 5 ? entity : nullptr;
  _editState->_trackedEntity = nullptr;
  _editState->_zoom = zoomForMode(stored, _editState->_zoom);
  notify(stored);
}

void CameraManager::attachToEntity(const SimTime* time, CEntity* entity, const ChaseParams*, float, int mode, bool) {
  _calls.push_back("attachToEntity " + std::to_string(mode));
  _editState->_modeStartTime = time ? *time : 0.0;
  _editState->_mode = mode == 19 ? 9 : mode;
  _editState->_entity = entity;
  _editState->_trackedEntity = entity;
  _editState->_hiddenEntity = nullptr;
  _editState->_zoom = 0.5f;
  notify(_editState->_mode);
}

void CameraManager::setFlyByView(const SimTime* time, CEntity* entity, int mode) {
  _calls.push_back("setFlyByView " + std::to_string(mode));
  ChaseParams params;
  attachToEntity(time, entity, &params, 1.0f, mode, true);
}

void CameraManager::setTargetView(const SimTime* time, CEntity* entity, CEntity* target) {
  _calls.emplace_back("setTargetView");
  _editState->_modeStartTime = time ? *time : 0.0;
  _editState->_mode = 6;
  _editState->_entity = entity;
  _editState->_trackedEntity = target;
  _editState->_zoom = 0.5f;
  notify(6);
}

void CameraManager::setFollowView(const SimTime* time, CEntity* entity, float height) {
  _calls.push_back("setFollowView " + std::to_string(static_cast<int>(height)));
  _editState->_modeStartTime = time ? *time : 0.0;
  _editState->_mode = 21;
  _editState->_entity = entity;
  _editState->_trackedEntity = entity;
  _editState->_zoom = 1.0f;
  notify(21);
}

void CameraManager::setStaticView(const SimTime* time, CEntity* entity, float) {
  _calls.emplace_back("setStaticView");
  _editState->_modeStartTime = time ? *time : 0.0;
  _editState->_mode = 20;
  _editState->_entity = entity;
  _editState->_zoom = 1.0f;
  notify(20);
}

void CameraManager::setPlayerToTargetView(const SimTime* time, CEntity* target) {
  _calls.emplace_back("setPlayerToTargetView");
  _editState->_modeStartTime = time ? *time : 0.0;
  // _entity is not set here, so the view keeps the entity of the state before it.
  _editState->_mode = 22;
  _editState->_trackedEntity = target;
  _editState->_zoom = 0.75f;
  notify(22);
}

void CameraManager::setWeaponView(const SimTime* time, CEntity* weapon, const WeaponAim*) {
  _calls.emplace_back("setWeaponView");
  if (!weapon) {
    // Without a weapon, a camera already in mode 11 stays as it is; from another mode it goes back
    // to the default.
    if (_currentState->_mode != 11) resetToDefaultView();
    return;
  }
  _editState->_modeStartTime = time ? *time : 0.0;
  // Only entering mode 11 sets the zoom; changing from weapon to weapon keeps the current one.
  if (_currentState->_mode != 11) _editState->_zoom = 1.0f;
  _editState->_mode = 11;
  _editState->_entity = nullptr;
  _editState->_weaponEntity = weapon;
  if (scenePtr) scenePtr->setZoom(_editState->_zoom, _view);
  commit();
  if (scenePtr) scenePtr->bumpCameraStamp();
}

// Keeps the zoom, the start time and _entity, and commits directly, so neither the scene nor the
// sound manager hears of it.
void CameraManager::resetToDefaultView() {
  _calls.emplace_back("resetToDefaultView");
  _editState->_hiddenEntity = nullptr;
  _editState->_trackedEntity = nullptr;
  _editState->_aimKind = 5;
  _editState->_eyeKind = 5;
  _editState->_mode = 14;
  commit();
}

void CameraManager::setLookAngles(const SimTime*, float heading, float pitch) {
  _editState->_lookTarget[0] = heading;
  _editState->_lookTarget[1] = pitch;
  commit();
  if (scenePtr) scenePtr->bumpCameraStamp();
}

void CameraManager::moveCamera(const SimTime*, int command) { _calls.push_back("moveCamera " + std::to_string(command)); }

void CameraManager::panView(const SimTime*, int second, int first) {
  _calls.push_back("panView " + std::to_string(second) + " " + std::to_string(first));
}

SixDegFreedom CameraManager::update(const SimTime* time) {
  SimTime t = time ? *time : 0.0;
  // The pose is taken once for each new time, so repeated calls with the same time agree even if a
  // commit falls between them.
  if (t != _cachedTime) {
    _cachedPose = _currentState->_fixedPose;
    _cachedTime = t;
  }
  return _cachedPose;
}

void CameraManager::getViewAngles(const SimTime*, float* heading, float* pitch) {
  if (heading) *heading = _currentState->_lookTarget[0];
  if (pitch) *pitch = _currentState->_lookTarget[1];
}

void CameraManager::getViewOffsets(const SimTime*, float* heading, float* pitch) {
  if (heading) *heading = _currentState->_offset[0];
  if (pitch) *pitch = _currentState->_offset[1];
}

void CameraManager::getTargetAngles(const SimTime* time, float* heading, float* pitch, SixDegFreedom* eyePose) {
  getViewAngles(time, heading, pitch);
  if (eyePose) *eyePose = update(time);
}

CameraSet::CameraSet() {
  // Cameras 0 and 2 share view 0, so a zoom set by either goes to the same view of the scene.
  cameras[0]._view = 0;
  cameras[1]._view = 1;
  cameras[2]._view = 0;
}

bool isCockpitViewMode(const CameraManager& camera) {
  int mode = camera.currentState()._mode;
  return mode == 1 || mode == 18 || mode == 22;
}
