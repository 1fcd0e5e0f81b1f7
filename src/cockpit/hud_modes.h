// The head-up display's mode handlers: for each cockpit mode 0..9 one handler computes,
// every frame, the symbol the HUD shows in that mode (approach guidance, the lead-computing
// gunsight, the ballistic gun pipper, the bombing symbol, the ground marker; the
// designation modes 1, 2 and 8 live in designation.h) and writes it into the cockpit
// display record. The store-impact predictor the bombing symbol and the autopilot's
// attacks share is here too.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "cockpit/cockpit_subsystem.h"
#include "cockpit/screen_projection.h"
#include "kernel/interval_timer.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CockpitAircraft;
class MCockpit;

// The own aircraft's state at one time, as the handlers and the publication read it.
struct OwnFlightState {
  bool valid = false;
  SixDegFreedom pose;
  Vector3 velocity;
  float trueAirspeed = 0.0f;  // m/s
  float groundSpeed = 0.0f;   // m/s
  float loadFactor = 1.0f;    // g
  float angleOfAttack = 0.0f; // flight-model value 4 (rad)
};

// What the impact predictor asks of the ground: its height and whether the path of a
// falling store is clear (false with the blocking ground point).
class ImpactTerrain {
 public:
  virtual ~ImpactTerrain() = default;
  virtual float height(float x, float y) = 0;
  virtual bool clearPath(const Vector3& from, const Vector3& to, Vector3* blocked) = 0;
};

// The terrain engine's ground: in the panel cockpit views the point-visibility query of
// the point, elsewhere the line of sight between the two points raised by 1.5 m. Level
// ground at 0 without a terrain engine.
class EngineImpactTerrain final : public ImpactTerrain {
 public:
  explicit EngineImpactTerrain(int viewMode) : _viewMode(viewMode) {}
  float height(float x, float y) override;
  bool clearPath(const Vector3& from, const Vector3& to, Vector3* blocked) override;

 private:
  int _viewMode;
};

// Where a store released now meets the ground.
class ImpactPredictor {
 public:
  // The fall-time limit that means none.
  static constexpr double kNoLimit = 1.0e7;

  // The time to fall dz metres with the initial vertical speed vz (m/s, up positive).
  static double fallTime(double vz, double dz);
  // position + velocity t - (0, 0, 4.903 t^2).
  static Vector3 ballisticPoint(double t, const Vector3& position, const Vector3& velocity);
  // The impact point of a store released from the pose with the velocity, releaseSpeed
  // added along the nose; the fall time is cut to fallTimeLimit.
  static Vector3 impactPoint(const SixDegFreedom& pose, Vector3 velocity, double fallTimeLimit, float releaseSpeed,
                             ImpactTerrain& terrain);
  // The bombing symbol's impact point: as impactPoint, the store's own speed loss taken
  // off along the nose, and the terrain along the path taken into account.
  static Vector3 bombImpactPoint(const SixDegFreedom& pose, Vector3 velocity, double fallTimeLimit, float releaseSpeed,
                                 float speedLoss, ImpactTerrain& terrain);
  // The load factor is not negative and the wings are no more than 90 degrees off level.
  static bool isUpright(float loadFactor, float roll);
  // The unit vector along the pose's nose.
  static Vector3 noseDirection(const Orientation& attitude);
};

// The base of the mode handlers: a cockpit subsystem with the handler's sensor-mode code
// and the common target-marker step.
class CockpitModeHandler : public CockpitSubsystem {
 public:
  // The code the target marker is published with.
  virtual std::int32_t sensorMode() const = 0;
  // The handler's own restart (the gunsight's filter, the designation cursor).
  virtual void restart() {}
  const ScreenPoint& lastMarker() const { return _marker; }

 protected:
  // Projects the cockpit's target point and publishes the target marker.
  void targetMarkerStep();
  ScreenPoint _marker;
};

// Mode 0: course and glide deviation from the nearest airbase's runway.
class ApproachHandler final : public CockpitModeHandler {
 public:
  std::int32_t sensorMode() const override { return 0; }
  std::int32_t update() override;
  // The deviations (rad) of an aircraft at position from the runway whose reference point
  // and heading (rad) are given: course limited to +-19 degrees, glide (against a 5-degree
  // path) to +-5 degrees.
  static std::array<float, 2> deviations(const Vector3& position, const Vector3& runway, float runwayHeading);
  float courseDeviation() const { return _courseDeviation; }
  float glideDeviation() const { return _glideDeviation; }

 private:
  float _courseDeviation = 0.0f;
  float _glideDeviation = 0.0f;
};

// Mode 3: the lead-computing gunsight. The sight steps every 0.05 s; its filters integrate
// over the time since the last step (at most 0.15 s, so a stalled frame cannot make them
// overshoot).
class GunsightHandler final : public CockpitModeHandler {
 public:
  static constexpr double kStepInterval = 0.05;
  static constexpr double kMaxStep = 0.15;
  // The range without a target, the longest range and the shortest (ft).
  static constexpr float kDefaultRange = 1476.378f;
  static constexpr float kMaxRange = 3148.8f;
  static constexpr float kMinRange = 100.0f;

  struct Inputs {
    float rangeFt = kDefaultRange;
    float speedFtS = 0.0f;
    float loadFactor = 1.0f;
    float angleOfAttack = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float heading = 0.0f;
  };

  std::int32_t sensorMode() const override { return 3; }
  std::int32_t update() override;
  void restart() override;
  void start() override;

  // One step of the sight over dt seconds.
  void step(const Inputs& in, double dt);
  // The bullet's time of flight (s) to a range (ft) at a speed (ft/s), the range clamped
  // and the closing speed kept positive.
  static float timeOfFlight(float rangeFt, float speedFtS);
  void restartAt(double now, float pitch, float heading);

  float azimuthLead() const { return _azimuthLead; }
  float elevationLead() const { return _elevationLead; }
  float pitchRate() const { return _pitchRate; }
  float headingRate() const { return _headingRate; }

 private:
  float _azimuthLead = 0.0f;
  float _elevationLead = 0.0f;
  double _lastTime = 0.0;
  float _lastPitch = 0.0f;
  float _lastHeading = 0.0f;
  float _pitchRate = 0.0f;
  float _headingRate = 0.0f;
  IntervalTimer _stepTimer{static_cast<float>(kStepInterval)};
};

// Mode 4: where a gun round fired now is after its flight time.
class GunPipperHandler final : public CockpitModeHandler {
 public:
  std::int32_t sensorMode() const override { return 4; }
  std::int32_t update() override;
};

// Modes 5 and 6: the bombing symbol at the predicted impact point, or at the designated
// ground point with the time until the impact point reaches it.
class BombingSymbol final : public CockpitModeHandler {
 public:
  // How long the symbol blinks after a release (s).
  static constexpr double kBlinkTime = 1.0;

  std::int32_t sensorMode() const override { return 5; }
  std::int32_t update() override;
  void stop() override;
  ~BombingSymbol() override;

  // The symbol computed at t and held designated.
  void designate(const SimTime& t);
  // clear: the designation ends; otherwise the symbol blinks for kBlinkTime.
  void release(bool clear);
  // The selected weapon changed.
  void setWeapon(std::int32_t model);
  void cancelBlink() { _blinking = 0; _blinkEvent = 0; }

  double fallTimeLimit() const { return _fallTimeLimit; }
  float releaseSpeed() const { return _releaseSpeed; }
  bool designated() const { return _designated != 0; }
  bool blinking() const { return _blinking != 0; }
  double timeToTarget() const { return _timeToTarget; }
  const Vector3& impact() const { return _impactPoint; }

 private:
  void compute(const SimTime& t);

  Vector3 _impactPoint;
  Vector3 _designatedPoint;
  ScreenPoint _screen;
  std::int32_t _outsideView = 0;
  double _timeToTarget = -1.0;
  float _targetDistance = 1.0f;
  std::int32_t _designated = 0;
  std::int32_t _blinking = 0;
  std::uint32_t _blinkEvent = 0;
  double _fallTimeLimit = ImpactPredictor::kNoLimit;
  float _releaseSpeed = 0.0f;
};

// Modes 7 and 9: the look point on the ground.
class GroundMarkerHandler final : public CockpitModeHandler {
 public:
  std::int32_t sensorMode() const override { return 7; }
  std::int32_t update() override;
};

// Camera handler 1: the guided weapon's camera display (the seeker picture) of the weapon
// the cockpit's overlay looks through, and the steering of a guided weapon in flight toward
// the cockpit's look point.
class GuidedWeaponCamera final : public CockpitModeHandler {
 public:
  std::int32_t sensorMode() const override { return 1; }
  std::int32_t update() override;
  // 0 without a designated or guided weapon; 1 while its station group has rounds or the
  // weapon is still aboard; the flying guided weapon's own state otherwise.
  std::int32_t guidanceState() const;
};

// Camera handler 2: the targeting pod's display (the FLIR picture).
class PodCamera final : public CockpitModeHandler {
 public:
  std::int32_t sensorMode() const override { return 2; }
  std::int32_t update() override;
  // 1 while the stores carry a pod.
  std::int32_t guidanceState() const;
  // The laser page shows the designator off (no pod looking, or another overlay up).
  static void laserOff();

 private:
  void publishLaser(MCockpit& cp, CockpitAircraft& link, const Vector3& eye, const SimTime& t);
};

// The ten mode handlers of a cockpit, indexed by mode, and the two camera handlers.
class ModeHandlerSet {
 public:
  static constexpr int kModes = 10;

  explicit ModeHandlerSet(MCockpit* cockpit);
  ~ModeHandlerSet();
  ModeHandlerSet(const ModeHandlerSet&) = delete;
  ModeHandlerSet& operator=(const ModeHandlerSet&) = delete;

  // Null for a mode outside 0..9.
  CockpitModeHandler* handler(int mode) const;
  BombingSymbol& bombingSymbol(int mode) { return mode == 6 ? *_bombing6 : *_bombing5; }
  GunsightHandler& gunsight() { return *_gunsight; }
  GuidedWeaponCamera& weaponCamera() { return _weaponCamera; }
  PodCamera& podCamera() { return _podCamera; }
  // The camera handler 1 or 2 (null for another index) and its guidance state (0 for none).
  CockpitModeHandler* camera(int index);
  std::int32_t cameraGuidanceState(int index) const;
  void resetAll();
  void startAll();
  void stopAll();

 private:
  std::array<std::unique_ptr<CockpitModeHandler>, kModes> _handlers;
  BombingSymbol* _bombing5 = nullptr;
  BombingSymbol* _bombing6 = nullptr;
  GunsightHandler* _gunsight = nullptr;
  GuidedWeaponCamera _weaponCamera;
  PodCamera _podCamera;
};
