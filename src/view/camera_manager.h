// The three cameras and their view modes. Each CameraManager keeps a double-buffered
// camera state: setters write the edit record and commit it. The eye-pose computation
// arrives with the camera subsystem; until then the cameras keep their mode records.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"
#include "kernel/uplink.h"
#include "kernel/view_modes.h"
#include "view/scene.h"

class CEntity;
class MMotion;

// The requests a camera is given, as a watcher of the camera sees them.
enum class CameraRequest {
  SetViewMode,
  AttachToEntity,
  SetFlyByView,
  SetTargetView,
  SetFollowView,
  SetStaticView,
  SetPlayerToTargetView,
  SetWeaponView,
  ResetToDefaultView,
  MoveCamera,
  PanView,
};

// Told of every request a camera is given, with its numbers (the view mode, the command,
// the follow height, the pan's two words), for whoever watches a camera, a test for one.
class CameraWatcher {
 public:
  virtual ~CameraWatcher() = default;
  virtual void cameraRequested(CameraRequest request, int first, int second) = 0;
};

// Told of every view-mode change, so that the simulation's sound follows the view.
// Installed by the world layer (UpLink<ViewModeListener>).
class ViewModeListener {
 public:
  virtual ~ViewModeListener() = default;
  virtual void viewModeChanged(int mode) = 0;
};

struct ChaseParams {
  float offset[3] = {0.0f, 0.0f, 0.0f};
  float elevation = 0.0f;
  float unusedAngle = 0.0f;
  float azimuth = 0.0f;
};

struct WeaponAim {
  float point[3] = {0.0f, 0.0f, 0.0f};
  CEntity* entity = nullptr;
};

struct CameraState {
  SimTime _modeStartTime = 0.0;
  std::int32_t _mode = VIEW_DEFAULT;
  float _zoom = 1.0f;
  std::int32_t _aimKind = 5;
  std::int32_t _eyeKind = 5;
  CEntity* _entity = nullptr;
  CEntity* _hiddenEntity = nullptr;
  CEntity* _trackedEntity = nullptr;
  CEntity* _weaponEntity = nullptr;
  float _offset[2] = {0.0f, 0.0f};
  float _lookTarget[2] = {0.0f, 0.0f};
  SixDegFreedom _fixedPose;
};

class CameraManager {
 public:
  CameraManager();
  ~CameraManager();
  CameraManager(const CameraManager&) = delete;
  CameraManager& operator=(const CameraManager&) = delete;

  void commit();
  void setViewMode(const SimTime* time, int mode, CEntity* entity);
  void attachToEntity(const SimTime* time, CEntity* entity, const ChaseParams* params, float scale, int mode,
                      bool randomStart);
  void setFlyByView(const SimTime* time, CEntity* entity, int mode);
  void setTargetView(const SimTime* time, CEntity* entity, CEntity* target);
  void setFollowView(const SimTime* time, CEntity* entity, float height);
  void setStaticView(const SimTime* time, CEntity* entity, float height);
  void setPlayerToTargetView(const SimTime* time, CEntity* target);
  void setWeaponView(const SimTime* time, CEntity* weapon, const WeaponAim* aim);
  void resetToDefaultView();
  void setLookAngles(const SimTime* time, float heading, float pitch);
  void moveCamera(const SimTime* time, int command);
  void panView(const SimTime* time, int second, int first);
  // The eye pose at that time.
  SixDegFreedom update(const SimTime* time);
  void getViewAngles(const SimTime* time, float* heading, float* pitch);
  void getViewOffsets(const SimTime* time, float* heading, float* pitch);
  void getTargetAngles(const SimTime* time, float* heading, float* pitch, SixDegFreedom* eyePose);
  CEntity* getHiddenEntity() const { return _currentState->_hiddenEntity; }
  CEntity* getEntity() const { return _currentState->_entity; }

  const CameraState& currentState() const { return *_currentState; }
  CameraState& editState() { return *_editState; }
  std::int32_t _view = -1;

  // The watcher told of every request (none when null).
  void setWatcher(CameraWatcher* watcher) { _watcher = watcher; }

 private:
  // Hands the edited zoom to the scene, commits and bumps the camera-change stamp.
  void commitToScene();
  // commitToScene, then tells the view-mode listener the new view mode.
  void notify(int mode);
  void told(CameraRequest request, int first = 0, int second = 0) {
    if (_watcher) _watcher->cameraRequested(request, first, second);
  }

  std::array<CameraState, 2> _states;
  CameraState* _currentState = &_states[0];
  CameraState* _editState = &_states[1];
  std::int32_t _stateIndex = 0;
  SixDegFreedom _cachedPose;
  SimTime _cachedTime = 1.0e7;
  CameraWatcher* _watcher = nullptr;
};

class CameraSet {
 public:
  CameraSet();
  std::int32_t _current = 0;
  std::array<CameraManager, 3> cameras;

  CameraManager& camera(int i) { return cameras[static_cast<std::size_t>(i)]; }
  CameraManager& main() { return cameras[0]; }
  CameraManager& second() { return cameras[1]; }
  CameraManager& third() { return cameras[2]; }
  // The state of the camera selected by the current index.
  const CameraState& currentState() const { return cameras[static_cast<std::size_t>(_current)].currentState(); }
};

// The program's cameras (created by ManageUnit); null when they do not exist.
inline CameraSet* cameraSetPtr = nullptr;

// Whether the camera's current mode is a panel cockpit view (VIEW_COCKPIT,
// VIEW_COCKPIT_FREE_LOOK or VIEW_PLAYER_TO_TARGET).
bool isCockpitViewMode(const CameraManager& camera);

// The zoom a view mode starts with (the current zoom for the modes that keep it).
inline float viewModeZoom(int mode, float current) {
  switch (mode) {
    case VIEW_COCKPIT:
    case VIEW_COCKPIT_EYE:
    case VIEW_PLAYER_TO_TARGET:
      return 0.75f;
    case VIEW_CHASE:
    case VIEW_FIXED_POINT:
    case VIEW_FLY_BY:
      return 0.5f;
    case VIEW_ORBIT_CLOSING:
    case VIEW_ORBIT:
    case VIEW_STATIC:
    case VIEW_FOLLOW:
      return 1.0f;
    default:
      return current;
  }
}

inline CameraManager::CameraManager() = default;
inline CameraManager::~CameraManager() = default;

inline void CameraManager::commit() {
  _stateIndex = 1 - _stateIndex;
  _currentState = &_states[static_cast<std::size_t>(_stateIndex)];
  _editState = &_states[static_cast<std::size_t>(1 - _stateIndex)];
  *_editState = *_currentState;
}

inline void CameraManager::commitToScene() {
  if (scenePtr) scenePtr->setZoom(_editState->_zoom, _view);
  commit();
  if (scenePtr) scenePtr->bumpCameraStamp();
}

inline void CameraManager::notify(int mode) {
  commitToScene();
  if (ViewModeListener* listener = UpLink<ViewModeListener>::get()) listener->viewModeChanged(mode);
}

inline void CameraManager::setViewMode(const SimTime* time, int mode, CEntity* entity) {
  told(CameraRequest::SetViewMode, mode);
  _editState->_modeStartTime = time ? *time : 0.0;
  int stored = mode;
  if (mode >= VIEW_LOOK_0 && mode <= VIEW_LOOK_315) stored = VIEW_COCKPIT;
  if (mode == VIEW_COCKPIT_EYE_REQUEST) stored = VIEW_COCKPIT_EYE;
  if (mode == VIEW_CHASE_FLY_IN) stored = VIEW_FLY_BY;
  if (mode < VIEW_COCKPIT || mode > VIEW_LOOK_315) {
    notify(_editState->_mode);
    return;
  }
  _editState->_mode = stored;
  _editState->_entity = entity;
  _editState->_hiddenEntity = stored == VIEW_COCKPIT_EYE ? entity : nullptr;
  _editState->_trackedEntity = nullptr;
  _editState->_zoom = viewModeZoom(stored, _editState->_zoom);
  notify(stored);
}

inline void CameraManager::attachToEntity(const SimTime* time, CEntity* entity, const ChaseParams*, float, int mode, bool) {
  told(CameraRequest::AttachToEntity, mode);
  _editState->_modeStartTime = time ? *time : 0.0;
  _editState->_mode = mode == VIEW_CHASE_FLY_IN ? VIEW_FLY_BY : mode;
  _editState->_entity = entity;
  _editState->_trackedEntity = entity;
  _editState->_hiddenEntity = nullptr;
  _editState->_zoom = 0.5f;
  notify(_editState->_mode);
}

inline void CameraManager::setFlyByView(const SimTime* time, CEntity* entity, int mode) {
  told(CameraRequest::SetFlyByView, mode);
  ChaseParams params;
  attachToEntity(time, entity, &params, 1.0f, mode, true);
}

inline void CameraManager::setTargetView(const SimTime* time, CEntity* entity, CEntity* target) {
  told(CameraRequest::SetTargetView);
  _editState->_modeStartTime = time ? *time : 0.0;
  _editState->_mode = VIEW_CHASE;
  _editState->_entity = entity;
  _editState->_trackedEntity = target;
  _editState->_zoom = 0.5f;
  notify(VIEW_CHASE);
}

inline void CameraManager::setFollowView(const SimTime* time, CEntity* entity, float height) {
  told(CameraRequest::SetFollowView, static_cast<int>(height));
  _editState->_modeStartTime = time ? *time : 0.0;
  _editState->_mode = VIEW_FOLLOW;
  _editState->_entity = entity;
  _editState->_trackedEntity = entity;
  _editState->_zoom = 1.0f;
  notify(VIEW_FOLLOW);
}

inline void CameraManager::setStaticView(const SimTime* time, CEntity* entity, float) {
  told(CameraRequest::SetStaticView);
  _editState->_modeStartTime = time ? *time : 0.0;
  _editState->_mode = VIEW_STATIC;
  _editState->_entity = entity;
  _editState->_zoom = 1.0f;
  notify(VIEW_STATIC);
}

inline void CameraManager::setPlayerToTargetView(const SimTime* time, CEntity* target) {
  told(CameraRequest::SetPlayerToTargetView);
  _editState->_modeStartTime = time ? *time : 0.0;
  _editState->_mode = VIEW_PLAYER_TO_TARGET;
  _editState->_trackedEntity = target;
  _editState->_zoom = 0.75f;
  notify(VIEW_PLAYER_TO_TARGET);
}

inline void CameraManager::setWeaponView(const SimTime* time, CEntity* weapon, const WeaponAim*) {
  told(CameraRequest::SetWeaponView);
  if (!weapon) {
    if (_currentState->_mode != VIEW_WEAPON) resetToDefaultView();
    return;
  }
  _editState->_modeStartTime = time ? *time : 0.0;
  if (_currentState->_mode != VIEW_WEAPON) _editState->_zoom = 1.0f;
  _editState->_mode = VIEW_WEAPON;
  _editState->_entity = nullptr;
  _editState->_weaponEntity = weapon;
  commitToScene();
}

inline void CameraManager::resetToDefaultView() {
  told(CameraRequest::ResetToDefaultView);
  _editState->_hiddenEntity = nullptr;
  _editState->_trackedEntity = nullptr;
  _editState->_aimKind = 5;
  _editState->_eyeKind = 5;
  _editState->_mode = VIEW_DEFAULT;
  commit();
}

inline void CameraManager::setLookAngles(const SimTime*, float heading, float pitch) {
  _editState->_lookTarget[0] = heading;
  _editState->_lookTarget[1] = pitch;
  commit();
  if (scenePtr) scenePtr->bumpCameraStamp();
}

inline void CameraManager::moveCamera(const SimTime*, int command) { told(CameraRequest::MoveCamera, command); }

inline void CameraManager::panView(const SimTime*, int second, int first) {
  told(CameraRequest::PanView, second, first);
}

inline SixDegFreedom CameraManager::update(const SimTime* time) {
  SimTime t = time ? *time : 0.0;
  if (t != _cachedTime) {
    _cachedPose = _currentState->_fixedPose;
    _cachedTime = t;
  }
  return _cachedPose;
}

inline void CameraManager::getViewAngles(const SimTime*, float* heading, float* pitch) {
  if (heading) *heading = _currentState->_lookTarget[0];
  if (pitch) *pitch = _currentState->_lookTarget[1];
}

inline void CameraManager::getViewOffsets(const SimTime*, float* heading, float* pitch) {
  if (heading) *heading = _currentState->_offset[0];
  if (pitch) *pitch = _currentState->_offset[1];
}

inline void CameraManager::getTargetAngles(const SimTime* time, float* heading, float* pitch, SixDegFreedom* eyePose) {
  getViewAngles(time, heading, pitch);
  if (eyePose) *eyePose = update(time);
}

inline CameraSet::CameraSet() {
  cameras[0]._view = 0;
  cameras[1]._view = 1;
  cameras[2]._view = 0;
}

inline bool isCockpitViewMode(const CameraManager& camera) {
  int mode = camera.currentState()._mode;
  return mode == VIEW_COCKPIT || mode == VIEW_COCKPIT_FREE_LOOK || mode == VIEW_PLAYER_TO_TARGET;
}
