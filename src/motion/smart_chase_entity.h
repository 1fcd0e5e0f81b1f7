// The scripted chase of an AI aircraft against a target (motion code 11), and the
// machinery the dogfight motion shares with it. The path is a chain of analytic segments
// (straight line, circle, planned turn then straight line) along which the speed ramps
// linearly; roll, pitch and altitude ease toward targets. A chase script decides step by
// step what segment to fly: each entry sets speed, altitude and steering modes for a fixed
// time, and chase entries re-aim at the target once a second.
//
// The state is double-buffered: every query reads the read record, every plan writes the
// write record and then publishes it by flipping the two.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/sim_event.h"
#include "motion/chase_script.h"
#include "motion/model_motion.h"
#include "motion/value_transition.h"

struct SmartChaseEntityState {
  SimTime _time = 0.0;
  SixDegFreedom _location;  // z is the absolute altitude
  float _curVel = 0.0f;
  float _azimuth = 0.0f;
  float _finalVel = 0.0f;
  float _velRate = 0.0f;
  float _velRampTime = 0.0f;  // ramp time left after _time; 1e8 for none
  float _exitAzim = 0.0f;
  float _turnTime = 0.0f;
  float _turnRadius = 0.0f;  // signed: positive turns right, 0 straight
  Vector3 _turnCenter;
  std::int32_t _motionStatus = 1;  // 1 straight, 2 circle, 3 planned turn then straight
  std::int32_t _withTerrain = 0;   // 1: the altitude value is a height above the terrain
  float _dgftParam1 = 0.0f;
  float _runawayVel = 0.0f;
  float _minTurnRadius = 0.0f;
  float _dgftParam4 = 0.0f;
  float _dgftParam5 = 0.0f;
  std::uint32_t _targetKey = 0;  // the target's packed EntityId
  std::int32_t _hasTarget = 0;
  ValueTransition _rollTrans{0.0f, 0.0f, 0.0f, 20.0f, 1.0f, -1.0f, 0.1f};
  ValueTransition _pitchTrans{0.0f, 0.0f, 0.0f, 20.0f, 0.3f, -0.3f, 0.1f};
  ValueTransition _altTrans{0.0f, 0.0f, 0.0f, 0.3f, 1000.0f, 0.0f, 2.0f};
  std::int32_t _dgftState = 1;  // 1 chase, 2 runaway
  std::int32_t _curScript = 0;
  std::int32_t _curEntry = 0;
};

class SmartChaseEntity : public ModelMotion {
 public:
  // Dogfight states.
  static constexpr int kChaseState = 1;
  static constexpr int kRunawayState = 2;

  SmartChaseEntity(int entityKind, MMotion* owner);
  ~SmartChaseEntity() override;

  // Sets the target and the dogfight parameters; the three floats are accepted and not used.
  void startDogFight(CEntity* target, float unused1 = 0.0f, float unused2 = 0.0f, float unused3 = 0.0f);

  void startModelMotion(const SimTime& t) override;
  void startModelMotion(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity) override;
  void startModelMotion(const SimTime& t, const Vector3& location, const Orientation& orientation,
                        const Vector3& velocity) override;
  void initNonStateMemebers() override;
  void freezeMotion(const SimTime&) override {}
  void resumeMotion(const SimTime&) override {}
  void stopModelMotion(const SimTime& t) override;
  void handleAiCommand(std::int32_t, std::int32_t, const float*) override {}

  SixDegFreedom location(const SimTime& t) override;
  Vector3 linVelocity(const SimTime& t) override;
  float absVelocity(const SimTime& t) override;
  Orientation angVelocity(const SimTime& t) override;
  Vector3 linAcceleration(const SimTime& t) override;
  Orientation angAcceleration(const SimTime& t) override;
  int inMotion(const SimTime& t) override;
  int goodFireConditions(const SimTime& t) override;
  SimTime lastTimeToUse() override;
  SimTime timeLeftToUse(const SimTime& t) override;
  SimTime timeToPass(const SimTime& t, float distance) override;

  // The planning cycle: bring the write record to t, change it, publish it.
  void advanceState(const SimTime& t);
  void flipStates();
  void startScriptEntry(const SimTime& t, const ChaseScriptEntry& entry);
  void chaseMotion(const SimTime& t);
  void runawayMotion(const SimTime& t);
  void handleScriptEntryEnd(const SimTime& t);
  void selectScriptAndEntry(const SimTime& t);

  // Kinematics of the read record.
  float turnAngleAt(const SimTime& t) const;
  Vector3 straightOffsetAt(const SimTime& t) const;
  Vector3 exitOffsetAt(float dt) const;
  SixDegFreedom circlePose(float theta) const;
  SixDegFreedom turnThenStraightPose(const SimTime& t) const;
  float rollAt(const SimTime& t) const;
  float pitchAt(const SimTime& t) const;
  float altitudeAt(const SimTime& t) const;
  float rampTimeLeft(const SimTime& t) const;

  // Planning on the write record.
  void setVelRamp(float time, float speed);
  Vector3 turnCenterFor(float radius) const;
  float turnTime(float angle, float speed) const;
  void reachAzimuth(const SimTime& t, float azimuth, float speed);
  void constantTurn(float radius);
  float azimuthTo(const Vector3& point) const;
  float getTargateAngleFromYaw(const Vector3& point) const;
  float setNewRadiusMotionTowardPoint(const Vector3& point) const;
  void turnToPoint(const SimTime& t, const Vector3& point);
  static float rollForRadius(float radius);

  // The target at t; as without a target (zero pose, speed and velocity) when none is set
  // or it cannot be found.
  SixDegFreedom enemyLocation(const SimTime& t);
  float enemyAbsVelocity(const SimTime& t);
  Vector3 enemyLinVelocity(const SimTime& t);
  float distanceToTarget(const SimTime& t);

  const SmartChaseEntityState& readState() const { return *_rStt; }
  SmartChaseEntityState& writeState() { return *_wStt; }
  std::uint32_t entryEventId() const { return _entryEventId; }
  std::uint32_t updateEventId() const { return _updateEventId; }
  // Whether the motion flies runaway steps (the dogfight motion).
  bool runsRunawaySteps() const { return scriptTable(kRunawayState) != nullptr; }

 protected:
  // What the dogfight motion changes of the shared machinery.
  struct Style {
    float rollFactor;         // the bank transition's time factor
    std::int32_t firstState;  // the dogfight state a start begins in
    float terrainClearance;   // least height above the terrain in altitude mode
    float rollFadeTime;       // the bank fades out over this after a planned turn
    bool levelAircraftPitch;  // fixed-wing aircraft fly with a pitch target of 0
    bool randomStart;         // a start draws its script and entry at random
  };

  SmartChaseEntity(int motionType, int entityKind, MMotion* owner, const Style& style);

  // The dogfight state the next script is drawn for.
  virtual int decideDogfightState(const SimTime& t);
  // The script table of a dogfight state; null for a state the motion does not know.
  virtual const ChaseScriptTable* scriptTable(int state) const;
  // Whether the entry is a step of the state's table (its re-aiming steering mode).
  static bool isStateStep(int state, const ChaseScriptEntry& entry);
  // A target was set and can no longer be found.
  bool targetGone() const;

 private:
  void startFrom(const SimTime& t, const SixDegFreedom& pose, const Vector3& velocity, float speed);
  // Publishes the write record: flip, tell the unit, place the owner's shape.
  void publish(const SimTime& t);
  float pitchTargetFor(float finalVel) const;
  // The altitude value of an absolute height at a point: above the terrain under the
  // point when the write record follows the terrain.
  float altitudeValueFor(float z, const Vector3& at) const;
  void setAltitudeReference(const SimTime& t, std::int32_t withTerrain);
  float azimuthAt(const SimTime& t) const;
  float distanceAt(float dt) const;
  float elapsed(const SimTime& t) const;
  MMotion* targetUnit() const;
  // The target has gone: no further script step or re-aim; fly on straight and level.
  void endChase(const SimTime& t);
  void cancelEvents();
  void reaim(const SimTime& t, bool runaway);
  // Queues the step (a ChaseMotionEvent::Step) at the time, replacing the one in id.
  void scheduleStep(std::uint32_t& id, int step, const SimTime& at);
  int drawScript() const;

  Style _style;
  SmartChaseEntityState _records[2];
  SmartChaseEntityState* _rStt;
  SmartChaseEntityState* _wStt;
  int _readIndex = 0;
  std::uint32_t _entryEventId = 0;
  std::uint32_t _updateEventId = 0;
};

// The scheduled steps of the chase motions: the end of a script entry and the one-second
// chase or runaway re-aim.
class ChaseMotionEvent final : public SimEvent {
 public:
  enum Step { kEntryEnd, kChaseUpdate, kRunawayUpdate };
  ChaseMotionEvent(SmartChaseEntity* owner, Step step) : _owner(owner), _step(step) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<ChaseMotionEvent>(_owner, _step); }
  std::string describe() const override;

 private:
  SmartChaseEntity* _owner;
  Step _step;
};
