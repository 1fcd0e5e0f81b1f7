// The control-loop framework of the autopilot: a ControlLoop is one piece of pilot
// behaviour (a manoeuvre, a leg, a phase) that reads the flight model and sends it stick,
// rudder and throttle inputs. Composite loops run their member loops one after the other
// as sub-loops; leaves apply a steering law. Only the root of a running tree is scheduled:
// its ControlRingEvent ticks it and the tick descends to the running leaf. Loops and their
// stop conditions are members of the Autopilot or of their composite, never allocated in
// flight; every pointer between them is non-owning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class AircraftMotion;
class ModelMotion;
class Autopilot;
class ControlLoop;
struct AutopilotGains;
struct PitchDemand;
struct EntityVectorMessage;

// When a loop is done. The base is never done.
class LoopCondition {
 public:
  virtual ~LoopCondition() = default;
  // pose: the pose the testing loop chooses; argument and target: the loop's own.
  virtual std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument, const SixDegFreedom* target);
};

// Done when the plant's speed is at or below a threshold (m/s).
class SpeedAtMostCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  AircraftMotion* plant = nullptr;
  float threshold = 0.0f;
};

// Done when the first condition is, or else the second.
class EitherCondition final : public LoopCondition {
 public:
  std::int32_t test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                    const SixDegFreedom* target) override;
  LoopCondition* first = nullptr;
  LoopCondition* second = nullptr;
};

// Ticks the root of a loop tree with the clock's time.
class ControlRingEvent final : public SimEvent {
 public:
  explicit ControlRingEvent(ControlLoop* loop) : _loop(loop) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<ControlRingEvent>(_loop); }
  std::string describe() const override;

 private:
  ControlLoop* _loop;
};

// The header path the loop classes' scheduled events name.
inline constexpr const char* kControlLoopHeader = "..\\GlobalSimIncludes\\atp.ControlLoop";

class ControlLoop {
 public:
  static constexpr int kMaxSubLoops = 22;
  static constexpr double kDefaultPeriod = 0.5;

  ControlLoop() = default;
  ControlLoop(const ControlLoop&) = delete;
  ControlLoop& operator=(const ControlLoop&) = delete;
  virtual ~ControlLoop();

  // One tick: runs onFirstExecute once after initialisation, the remote catch-up flight
  // while it is active, and the running sub-loop. Leaves call it first.
  virtual void execute(SimTime now);
  // target: six floats x, y, z, pitch, roll, yaw.
  virtual void initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                          LoopCondition* condition);
  virtual void init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
                    LoopCondition* condition);
  virtual void onFirstExecute(SimTime) {}
  virtual const char* name() const = 0;
  // The next sub-loop, or the composite finishes after its last one.
  virtual void advance(SimTime now);

  // Starts a root: enters its first leaf and schedules the tree at the default period.
  void start(SimTime now);
  // (Re)schedules the tree's ring event with a period; the call climbs to the root.
  void schedule(SimTime now, double period);
  void cancelSchedule();
  // Done: centres the stick, reports to the network, advances the parent. remote is 0 for
  // a loop's own finish, 1 for a composite after its last sub-loop, 2 for a replayed one.
  void finished(SimTime now, std::int32_t remote);
  std::int32_t checkCondition(SimTime now, const SixDegFreedom* pose);

  void sendJoystick(float pitch, float roll);
  void sendRudder(float value);
  void sendThrottle(float value);
  std::int32_t brakesOut(const SimTime* time);
  std::int32_t flapsOut(const SimTime* time);
  std::int32_t gearDown(const SimTime* time);
  void setBrakes(const SimTime* time, std::int32_t wanted);
  void setFlaps(const SimTime* time, std::int32_t wanted);
  void setGear(const SimTime* time, std::int32_t wanted);

  AircraftMotion* plant() const { return _plant; }
  Autopilot* autopilot() const;
  ControlLoop* watchLoop() const;
  std::int32_t dogchaseEngaged(SimTime now) const;
  void sendLoopFinished(const SimTime* now);
  void pushLoopPath();
  void sendLeadPoint(const SimTime* now);
  void catchUpLeadPoint(const EntityVectorMessage* message);

  // The shared steering laws; none sends an input.
  float rollStick(SimTime now, Angle desired, const SixDegFreedom& pose, const Orientation& rates);
  float pitchStick(SimTime now, Angle desired, const SixDegFreedom& pose, const Orientation& rates);
  float pitchStickMirrored(SimTime now, Angle desired, const SixDegFreedom& pose, const Orientation& rates);
  float clampedStickForG(float loadFactor, float speed) const;
  float speedThrottle(const SimTime* time, float wanted, float current, const Orientation* attitude) const;
  float taxiThrottle(const SimTime* time, float wanted, float current, const Orientation* attitude) const;
  std::int32_t groundWatch(SimTime now, float* roll, float* pitch, float* throttle, const SixDegFreedom& pose,
                           const Orientation& rates, float speed, float ignored);
  void steerToPoint(const SixDegFreedom& pose, const Orientation& rates, const SixDegFreedom& target,
                    std::int32_t rollMode, float speed, float* pitch, float* roll);
  void lookAt(const SixDegFreedom& pose, const Orientation& rates, float bankChange, float pitchChange, float speed,
              float* pitch, float* roll);
  void interceptHeading(SimTime now, float x, float y, float z, float, float, float, ModelMotion* target, float speed,
                        float* heading, float* speedOut, float* horizontal) const;

  // The gains of the plant's autopilot (the shared defaults without one).
  const AutopilotGains& gains() const;

  // State, read by the Autopilot, the composites and the tests.
  ControlLoop* parent() const { return _parent; }
  ControlLoop* subLoop(int index) const;
  int currentSub() const { return _currentSub; }
  int lastSub() const { return _lastSub; }
  double period() const { return _period; }
  std::uint32_t eventId() const { return _eventId; }
  bool hasTarget() const { return _hasTarget != 0; }
  std::int32_t argument() const { return _arg; }
  const SixDegFreedom& target() const { return _target; }
  LoopCondition* condition() const { return _condition; }
  std::int32_t noseOnTarget() const { return _noseOnTarget; }
  bool watchActive() const { return _watchActive != 0; }
  const Vector3& watchPoint() const { return _watchPoint; }
  float minG() const { return _minG; }
  float maxG() const { return _maxG; }

  std::int32_t _syncValue = 0;
  Vector3 _syncVector;

 protected:
  // Appends a member initialised with this loop as its parent; at most kMaxSubLoops.
  void appendSubLoop(ControlLoop* loop);
  // The replay of a received path sets the running indices.
  friend class Autopilot;

  std::int16_t _currentSub = -1;
  std::int16_t _lastSub = -1;
  std::int32_t _noseOnTarget = 0;
  double _period = 0.0;
  std::int32_t _hasTarget = 0;
  AircraftMotion* _plant = nullptr;
  std::int32_t _arg = 0;
  SixDegFreedom _target;
  LoopCondition* _condition = nullptr;
  float _minG = 0.0f;
  float _maxG = 0.0f;
  ControlLoop* _parent = nullptr;
  ControlLoop* _subLoops[kMaxSubLoops] = {};
  std::uint32_t _eventId = 0;
  std::int32_t _firstExecuted = 0;
  double _leadSentAt = 0.0;
  double _leadInterval = 2.0;
  double _leadTime = 2.0;
  float _catchUpDistance = 500.0f;
  std::int32_t _watchActive = 0;
  Vector3 _watchPoint;

 private:
  PitchDemand pitchDemand(SimTime now, Angle desired, const SixDegFreedom& pose, const Orientation& rates);
  void baseInit(SimTime now, AircraftMotion* plant, ControlLoop* parent, LoopCondition* condition);
  void toggle(const SimTime* time, int parameterId, int command, std::int32_t wanted);
  void sendInput(std::int32_t type, SimTime time, float value1, float value2);
};

// The angle between the pose's nose and the horizontal direction to a point.
float noseOffAngle(const SixDegFreedom* pose, const Vector3* point);
