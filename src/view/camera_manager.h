// The three cameras and their view modes. Each CameraManager keeps a double-buffered
// camera state: every setter writes the edit record and commits it, so the pose
// computation never sees a half-set mode. CameraManager::update turns the current record
// into the eye pose of its view at a simulation time.
//
// The entities a camera is about are held by their EntityId and found again in the entity
// directory at every use; a camera whose entity has gone falls back to its default pose.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "entity/entity_id.h"
#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"
#include "kernel/uplink.h"
#include "kernel/view_modes.h"
#include "view/camera_controls.h"
#include "view/camera_path.h"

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

// How the direction of view is found.
struct AimKind {
  static constexpr std::int32_t kCockpitLook = 0;
  static constexpr std::int32_t kWeaponSteered = 1;
  static constexpr std::int32_t kWeaponAimed = 2;
  static constexpr std::int32_t kLookAtTarget = 3;
  static constexpr std::int32_t kFixedPose = 5;
  static constexpr std::int32_t kPlayerToTarget = 8;
};

// Where the eye is.
struct EyeKind {
  static constexpr std::int32_t kFixedPoint = 0;
  static constexpr std::int32_t kAnchor = 1;
  static constexpr std::int32_t kChase = 3;
  static constexpr std::int32_t kWeapon = 4;
  static constexpr std::int32_t kFixedPose = 5;
  static constexpr std::int32_t kOrbit = 6;
  static constexpr std::int32_t kTargetFraming = 8;
};

// Offsets (x, y, z) used only for a random start, then the initial elevation, an angle
// the cameras do not read and the initial azimuth (radians).
struct ChaseParams {
  float offset[3] = {0.0f, 0.0f, 0.0f};
  float elevation = 0.0f;
  float unusedAngle = 0.0f;
  float azimuth = 0.0f;
};

// What a weapon camera aims at: the entity's motion when set, else the point.
struct WeaponAim {
  float point[3] = {0.0f, 0.0f, 0.0f};
  CEntity* entity = nullptr;
};

// The parameters of one view mode.
struct CameraState {
  CameraState();

  SimTime _modeStartTime = 0.0;
  std::int32_t _mode = VIEW_DEFAULT;
  // The field of view is 50 / zoom degrees.
  float _zoom = 1.0f;
  SimTime _lookEndTime = 0.0;
  float _lookRate[2] = {0.0f, 0.0f};
  float _lookTarget[2] = {0.0f, 0.0f};
  std::int32_t _aimKind = AimKind::kFixedPose;
  // The entity whose motion's position is looked at (aim kind 3, the weapon aim).
  EntityId _targetEntity;
  // The entity the view is about.
  EntityId _entity;
  std::int32_t _eyeKind = EyeKind::kFixedPose;
  // The fixed eye point (eye kind 0); for the orbit only z, the height above the entity.
  Vector3 _eyePoint{100.0f, 100.0f, 250.0f};
  // The entity whose motion the eye rides or follows.
  EntityId _anchorEntity;
  // The entity the view must not draw (the one the eye sits in).
  EntityId _hiddenEntity;
  // The entity the view follows; drawn even when the visibility test drops it.
  EntityId _trackedEntity;
  EntityId _weaponEntity;
  std::int32_t _orbitZoomIn = 0;
  SimTime _offsetStartTime = 0.0;
  SimTime _offsetEndTime = 0.0;
  float _offsetRate[2] = {0.0f, 0.0f};
  float _offset[2] = {0.0f, 0.0f};
  SixDegFreedom _fixedPose;
  float _freeLook = 0.0f;
  float _freeLookBase[2] = {0.0f, 0.0f};
  float _freeLookRate[2] = {0.0f, 0.0f};
  SimTime _freeLookStart = 0.0;
  ClampedRamp _elevation;
  ClampedRamp _azimuth;
  ClampedRamp _distance;
  FlyInOffset _flyIn{0.3f};
  float _p2tTarget[2] = {0.0f, 0.0f};
  float _p2tSmoothed[2] = {0.0f, 0.0f};
  float _p2tTime = 0.0f;
  SimTime _weaponSteerStart = 0.0;
  Vector3 _weaponAimPoint;
  float _weaponAngles[2] = {0.0f, 0.0f};
  float _weaponRates[2] = {0.0f, 0.0f};
  // Limit of the heading offset (plus or minus), maximum and minimum of the pitch offset.
  float _weaponLimits[3] = {0.0f, 0.0f, 0.0f};
  SixDegFreedom _weaponEyePose;
  std::int32_t _weaponEyePoseValid = 0;
  EntityId _launcherEntity;
};

class CameraManager {
 public:
  CameraManager();
  ~CameraManager();
  CameraManager(const CameraManager&) = delete;
  CameraManager& operator=(const CameraManager&) = delete;

  // Swaps the records; the new edit record starts as a copy of the new current one.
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

  // The eye pose at that time, computed once per time.
  SixDegFreedom update(const SimTime* time);
  // The direction of view relative to the aircraft (heading, pitch), with the shake.
  void getViewAngles(const SimTime* time, float* heading, float* pitch);
  // The view offsets the cockpit model reads (aim kind 0 only).
  void getViewOffsets(const SimTime* time, float* heading, float* pitch);
  // The weapon camera's steering angles, clamped to its limits.
  void getTargetAngles(const SimTime* time, float* heading, float* pitch, const SixDegFreedom* eyePose);
  void setSmoothedTargetAngles(const SimTime* time, float heading, float pitch);

  // The entities of the current record, found again in the entity directory (null when
  // unset or gone).
  CEntity* getHiddenEntity() const;
  CEntity* getEntity() const;
  CEntity* getTrackedEntity() const;

  const CameraState& currentState() const { return *_currentState; }
  CameraState& editState() { return *_editState; }
  CameraPath& path() { return *_path; }
  // Terrain view index: -1 until ManageUnit binds the camera.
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
  // Writes the mode start time and clears what a new mode must not inherit.
  void beginMode(const SimTime& now);
  void setCockpitMode(const SimTime& now, int mode, CEntity* entity);
  void setWeaponAim(const SimTime& now, const WeaponAim* aim);
  void freeLook(const SimTime& now, int command);

  // The entities of the current record found again, and their poses at one time.
  struct Poses {
    CEntity* tracked = nullptr;
    CEntity* target = nullptr;
    CEntity* anchor = nullptr;
    CEntity* weapon = nullptr;
    CEntity* launcher = nullptr;
    SixDegFreedom player;
    SixDegFreedom anchorPose;
    SixDegFreedom targetPose;
    SixDegFreedom trackedPose;
  };
  // Pose computation (camera_pose.cpp). False when an entity the view needs is gone.
  bool resolvePoses(const SimTime& now, Poses& poses);
  Vector3 eyeOf(const SimTime& now, Poses& poses, SixDegFreedom& eyePose);
  SixDegFreedom weaponEyePose(const SimTime& now, Poses& poses);
  void addShake(const SimTime& now, float& heading, float& pitch);
  // The cockpit view's direction and up vector from the eye pose and the view angles.
  Vector3 cockpitLook(const SimTime* time, const SixDegFreedom& eyePose, Vector3& up);

  std::array<CameraState, 2> _states;
  CameraState* _currentState = &_states[0];
  CameraState* _editState = &_states[1];
  std::int32_t _stateIndex = 0;
  std::unique_ptr<CameraPath> _path;
  SixDegFreedom _cachedPose;
  SimTime _cachedTime = 1.0e7;
  std::int32_t _cacheValid = 1;
  CameraWatcher* _watcher = nullptr;
};

class CameraSet {
 public:
  CameraSet();
  // The camera shown in the main view: 0, or 2 while the hat looks in a direction.
  std::int32_t _current = 0;
  std::array<CameraManager, 3> cameras;

  CameraManager& camera(int i) { return cameras[static_cast<std::size_t>(i)]; }
  CameraManager& main() { return cameras[0]; }
  CameraManager& second() { return cameras[1]; }
  CameraManager& third() { return cameras[2]; }
  CameraManager& current() { return cameras[static_cast<std::size_t>(_current)]; }
  // The state of the camera selected by the current index.
  const CameraState& currentState() const { return cameras[static_cast<std::size_t>(_current)].currentState(); }
};

// The program's cameras (created by ManageUnit); null when they do not exist.
inline CameraSet* cameraSetPtr = nullptr;

// Whether the camera's current mode is a panel cockpit view (VIEW_COCKPIT,
// VIEW_COCKPIT_FREE_LOOK or VIEW_PLAYER_TO_TARGET).
bool isCockpitViewMode(const CameraManager& camera);

// Returns the main camera to the cockpit when the current camera still follows the entity
// (a chase, fly-by or follow view of it), some time after a weapon camera handed over.
class ChangeCameraModeEvent final : public SimEvent {
 public:
  explicit ChangeCameraModeEvent(const EntityId& entity) : _entity(entity) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<ChangeCameraModeEvent>(*this); }
  std::string describe() const override { return "Change Camera Mode Event."; }

 private:
  EntityId _entity;
};
