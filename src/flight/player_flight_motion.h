// What the two helicopter-like player flight models share: the state record fields, the
// double-buffered records behind a read and a write side, the start from a pose, the state
// advance, the queries, the landing test, the collective and the hover entry. Nothing is
// integrated step by step: each input advances the write record to its time, re-plans the
// record's profiles from there and publishes it; queries evaluate the published record.
#pragma once

#include <cstdint>

#include "flight/flight_profiles.h"
#include "flight/hover_control.h"
#include "flight/turn_path.h"
#include "kernel/math_types.h"
#include "kernel/sim_time.h"
#include "motion/model_motion.h"
#include "motion/value_transition.h"

class MessageStream;

// The player's aircraft and its cockpit as the player flight models see them: installed by
// the layer that owns them (UpLink<PlayerFlightCockpit>); without it no message is shown and
// no pose is kept.
class PlayerFlightCockpit {
 public:
  virtual ~PlayerFlightCockpit() = default;
  virtual void postCockpitMessage(const char* text) = 0;
  // The player aircraft's pose cache takes a pose and its time.
  virtual void setPlayerPose(const SimTime& t, const SixDegFreedom& pose) = 0;
};

// Motion modes of the player flight models.
enum PlayerFlightMode : std::int32_t { PFM_FLYING = 1, PFM_LANDED = 2, PFM_CRASHED = 3, PFM_DROWNED = 4 };

struct PlayerFlightState {
  static constexpr float kNever = 1.0e8f;

  PlayerFlightState(float upGain, float downGain, float minTurnRadius, float timeToIntermidPt);

  SimTime _refTime = 0.0;
  SimTime _freezeTime = 0.0;
  SixDegFreedom _pose;
  float _course = kPiF / 2.0f;
  float _pathAngle = 0.0f;
  float _speed = 0.0f;
  float _accel = 0.0f;
  float _targetSpeed = 200.0f;
  TurnPath _turnPath;
  std::int32_t _motionMode = PFM_FLYING;
  ClimbProfile _climbProfile;
  ValueTransition _bank;
  IntermidPointTransition _pitch;
  TimeRamp _yawOffset;
  JoystickAttitudeControl _hoverControl;
  std::int32_t _hoverState = 0;
  float _timeToTargetSpeed = kNever;
  float _maxSpeed = 100.00009f;
  float _minTurnRadius;
  float _maxBank = 1.0471976f;
  float _minSpeed = 0.0f;
  std::int32_t _rollStepOffset = 0;
  std::int32_t _pitchStep = 0;
  std::int32_t _rollStep = 0;
  float _vzCrashTest = 0.0f;
};

// Reads a stick step, hover state or flag byte and checks it lies in [lowest, highest].
bool readSmallInt(MessageStream& in, int lowest, int highest, std::int32_t& value);
// The seconds until a target speed at an acceleration: never when there is no
// acceleration, at once (0) when the target lies behind.
float timeToTargetSpeed(float target, float speed, float accel);

// The two state records of a model: the read one (published) and the write one. swap
// publishes the write record and starts the next write record as a copy of it.
template <class State>
class StateRecords {
 public:
  const State& read() const { return *_read; }
  State& write() { return *_write; }
  const State& write() const { return *_write; }
  void swap() {
    _index = 1 - _index;
    _read = &_state[_index];
    _write = &_state[1 - _index];
    *_write = *_read;
  }

 private:
  State _state[2];
  State* _read = &_state[0];
  State* _write = &_state[1];
  int _index = 0;
};

class PlayerFlightMotion : public ModelMotion {
 public:
  static constexpr double kUpdatePeriod = 1.0;

  ~PlayerFlightMotion() override;

  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void initNonStateMemebers() override;
  void freezeMotion(const SimTime& t) override;
  void resumeMotion(const SimTime& t) override;
  void handleMotionInput(const MotionInput* input) override;

  SixDegFreedom location(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime& t) override;
  Orientation angVelocity(const SimTime& t) override;
  Vector3 linAcceleration(const SimTime& t) override;
  Orientation angAcceleration(const SimTime& t) override;
  int isInHover(const SimTime& t) override;
  int calcAircraftMotionMode(const SimTime& t) override;
  SimTime lastTimeToUse() override { return 1.0e8; }
  SimTime timeLeftToUse(const SimTime&) override { return 1.0e8; }
  SimTime timeToPass(const SimTime& t, float distance) override;

  // The stick, collective and hover reactions.
  void handleJoystickChange(const SimTime& t, int pitchStep, int rollStep);
  void setCollective(const SimTime& t, float value);
  void startHover(const SimTime& t);
  void advanceState(const SimTime& t, int pitchStep);
  virtual void applyStickSteps(const SimTime& t, int pitchStep, int rollStep) = 0;
  virtual void internalSetCollective(const SimTime& t, float collective) = 0;
  virtual void endFlight(const SimTime& t) = 0;
  float bankForRollStep(const PlayerFlightState& s, int r, int stepsPerSide) const;
  // The turn radius of a new roll step; x is the lift times the sine of the bank target.
  float turnRadiusFor(const PlayerFlightState& s, float x, int r) const;
  // The periodic update of the update event.
  virtual void checkMotionMode(const SimTime& t) = 0;

  // Publishes the write record when it changed and tells the motion unit.
  void handleStateChanged();
  virtual void swapStates() = 0;

  Collective& collective() { return _collective; }
  bool updateEventScheduled() const { return _cyclicUpdateEventId != 0; }
  bool airborne() const { return _airborne != 0; }
  int landingTestMode() const { return _landingTestMode; }
  virtual const PlayerFlightState& readRecord() const = 0;
  virtual PlayerFlightState& writeRecord() = 0;

 protected:
  PlayerFlightMotion(int motionType, int entityKind, MMotion* owner, bool controlled);

  // The height of a record at t (the controlled model adds its terrain following).
  virtual float heightAt(const PlayerFlightState& s, const SimTime& t) const;
  virtual float climbRateAt(const PlayerFlightState& s, const SimTime& t) const;
  // The acceleration that tilts the pitch by 60 degrees, of the read record.
  virtual float pitchAccelerationScale() const = 0;

  void startFromPose(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity);
  // Schedules the periodic update when the motion flies the player's aircraft.
  void scheduleUpdateEvent(const SimTime& t);
  bool fliesPlayerAircraft() const;
  void cancelUpdateEvent();
  // The stick steps after the dead zone and the wings-level rule of a hard climb.
  void stickSteps(const PlayerFlightState& s, int p, int r, int& pOut, int& rOut) const;
  // The new horizontal path toward radius -R after a change of speed plan.
  void replanPath(PlayerFlightState& s, const SimTime& t, int p, int r, float radius);
  void retargetFlightPitch(PlayerFlightState& s, const SimTime& t, int p, int r);
  void retargetHoverPitch(PlayerFlightState& s, const SimTime& t);
  // Holds bank and pitch at their values at t (both stops).
  void holdAttitude(PlayerFlightState& s, const SimTime& t);
  void finishStop();

  int _landingTestMode = 1;
  std::uint32_t _cyclicUpdateEventId = 0;
  Collective _collective;
  int _airborne = 0;
  int _stateChanged = 0;

 private:
  bool _controlled;
};
