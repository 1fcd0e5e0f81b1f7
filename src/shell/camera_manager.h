// The three cameras and their view modes. Each CameraManager keeps a double-buffered
// camera state: setters write the edit record and commit it. The eye-pose computation
// arrives with the camera subsystem; until then the cameras keep their mode records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;
class MMotion;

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
  std::int32_t _mode = 14;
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

  // The calls made on this camera ("setViewMode 1", "moveCamera 2"), for tests.
  const std::vector<std::string>& calls() const { return _calls; }

 private:
  void notify(int mode);

  std::array<CameraState, 2> _states;
  CameraState* _currentState = &_states[0];
  CameraState* _editState = &_states[1];
  std::int32_t _stateIndex = 0;
  SixDegFreedom _cachedPose;
  SimTime _cachedTime = 1.0e7;
  std::vector<std::string> _calls;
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
extern CameraSet* cameraSetPtr;

// Whether the camera's current mode is a panel cockpit view (1, 18 or 22).
bool isCockpitViewMode(const CameraManager& camera);
