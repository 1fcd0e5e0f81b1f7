/*
 * Runs the tree of autopilot loops and carries its inputs and network reports. The root's ring
 * event calls execute, which follows _currentSub down to the running leaf. When a loop is done,
 * finished climbs through _parent, and advance either enters the next sub-loop or finishes the
 * composite in turn. Initialisation has to come before appending members and before start, because
 * it empties the sub-loop table and supplies the plant. In a network game the machine with
 * authority tests the conditions and reports each finish, while a copy holds its leaf until told
 * otherwise.
 */
#include "autopilot/control_loop.h"

#include <cmath>

#include "autopilot/autopilot.h"
#include "autopilot/autopilot_gains.h"
#include "autopilot/fly_to_point.h"
#include "autopilot/loop_messages.h"
#include "flight/aircraft_motion.h"
#include "flight/player_options.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"
#include "motion/motion_targets.h"
#include "platform/kov_assert.h"

namespace {

constexpr int kBrakesParameter = 23;
constexpr int kFlapsParameter = 24;
constexpr int kGearParameter = 25;
constexpr int kBankParameter = 3;
constexpr int kMaxGParameter = 12;
constexpr int kMinGParameter = 13;
constexpr int kCommandFlaps = 12;
constexpr int kCommandGear = 14;
constexpr int kCommandBrakes = 17;
// The remote catch-up flight ends this close to the lead point (m), flown at this speed.
constexpr float kWatchReached = 100.0f;
constexpr float kCatchUpSpeed = 450.0f;

// Null when the plant is null or has no motion unit, so callers test a single result.
CEntity* entityOf(AircraftMotion* plant) {
  MMotion* unit = plant ? plant->owner() : nullptr;
  return unit ? unit->owner() : nullptr;
}

// Whether this copy of the aircraft decides: always outside a network game, and where the
// session says so inside one.
bool hasAuthority(AircraftMotion* plant) {
  LoopMessageNetwork* network = UpLink<LoopMessageNetwork>::get();
  return !network || !plant || network->hasAuthority(*plant);
}

LoopMessageHeader headerFor(AircraftMotion* plant, std::int32_t type) {
  LoopMessageHeader h;
  h.type = type;
  h.entityKey = entityKeyOf(entityOf(plant));
  return h;
}

}  // namespace

// Conditions ---------------------------------------------------------------------------

std::int32_t LoopCondition::test(SimTime, const SixDegFreedom*, std::int32_t, const SixDegFreedom*) { return 0; }

// Without a plant the condition does not hold, so a loop waiting on it keeps running.
std::int32_t SpeedAtMostCondition::test(SimTime now, const SixDegFreedom*, std::int32_t, const SixDegFreedom*) {
  return plant && plant->absVelocity(now) <= threshold ? 1 : 0;
}

// The second condition is not tested on a tick where the first one holds, and a missing member
// counts as not done.
std::int32_t EitherCondition::test(SimTime now, const SixDegFreedom* pose, std::int32_t argument,
                                   const SixDegFreedom* target) {
  if (first && first->test(now, pose, argument, target) != 0) return 1;
  return second ? second->test(now, pose, argument, target) : 0;
}

// The ring event --------------------------------------------------------------------------

void ControlRingEvent::execute() { _loop->execute(currentSimTime()); }

std::string ControlRingEvent::describe() const { return describeEventClass(kControlLoopHeader, "ControlRingEvent"); }

// ControlLoop ---------------------------------------------------------------------------

ControlLoop::~ControlLoop() { cancelSchedule(); }

ControlLoop* ControlLoop::subLoop(int index) const {
  if (index < 0 || index >= kMaxSubLoops) return nullptr;
  return _subLoops[index];
}

void ControlLoop::appendSubLoop(ControlLoop* loop) {
  // The composites are ours: one with more members than the table holds is a bug.
  KOV_ASSERT(_lastSub + 1 < kMaxSubLoops);
  // _lastSub is an index, not a count: with 22 slots the last member accepted gets index 21, and a
  // further one is dropped rather than written past the table.
  if (_lastSub + 1 >= kMaxSubLoops) return;
  ++_lastSub;
  _subLoops[_lastSub] = loop;
}

// Resets the progress of the loop but not its schedule: _eventId and _period survive, so a root
// initialised again while running keeps its event. Setting _lastSub to -1 forgets the previous
// members, which is why a composite must append them after this call.
void ControlLoop::baseInit(SimTime now, AircraftMotion* plant, ControlLoop* parent, LoopCondition* condition) {
  KOV_ASSERT(plant != nullptr);
  _plant = plant;
  _parent = parent;
  _condition = condition;
  _minG = plant->parameter(kMinGParameter, now);
  _maxG = plant->parameter(kMaxGParameter, now);
  _firstExecuted = 0;
  _noseOnTarget = 0;
  _currentSub = -1;
  _lastSub = -1;
}

void ControlLoop::init(SimTime now, AircraftMotion* plant, std::int32_t argument, ControlLoop* parent,
                       LoopCondition* condition) {
  baseInit(now, plant, parent, condition);
  _arg = argument;
  _hasTarget = 0;
  _target = SixDegFreedom{};
}

// The counterpart of init: this one stores a target and zeroes the argument, while init stores an
// argument and clears the target.
void ControlLoop::initTarget(SimTime now, AircraftMotion* plant, const float* target, ControlLoop* parent,
                             LoopCondition* condition) {
  baseInit(now, plant, parent, condition);
  KOV_ASSERT(target != nullptr);
  _target = SixDegFreedom{Vector3(target[0], target[1], target[2]), Orientation(target[3], target[4], target[5])};
  _hasTarget = 1;
  _arg = 0;
}

// advance takes _currentSub from -1 to 0 and does the same in each nested composite, so the first
// leaf is in place before the first tick, which comes one period later.
void ControlLoop::start(SimTime now) {
  advance(now);
  schedule(now, kDefaultPeriod);
}

void ControlLoop::schedule(SimTime now, double period) {
  // A repeated request for the current period must not replace the event, or a loop asking on
  // every tick would keep pushing the next tick away. A sub-loop's own _period stays 0, so its
  // request passes on to the root and is compared there.
  if (_period == period) return;
  if (_parent) {
    _parent->schedule(now, period);
    return;
  }
  cancelSchedule();
  const std::uint32_t id = scheduleSimEvent(std::make_unique<ControlRingEvent>(this), now + period, period);
  // On failure _period is still 0, so a later request for the same period tries again instead of
  // returning early.
  if (id == 0) return;
  _eventId = id;
  _period = period;
}

// Id and period are cleared together. A period left behind would make schedule take the tree for
// running and ignore a restart at that period.
void ControlLoop::cancelSchedule() {
  if (_eventId == 0) return;
  cancelSimEvent(_eventId);
  _period = 0.0;
  _eventId = 0;
}

// onFirstExecute runs while _firstExecuted is still 0, and a new initialisation makes it run
// again. During a catch-up flight the running sub-loop is ticked as well, after the catch-up loop,
// so its inputs are sent later in the same tick.
void ControlLoop::execute(SimTime now) {
  if (_firstExecuted == 0) {
    onFirstExecute(now);
    _firstExecuted = 1;
  }
  if (_watchActive != 0) {
    if (distance(_plant->linLocation(now), _watchPoint) < kWatchReached)
      _watchActive = 0;
    else if (ControlLoop* watch = watchLoop())
      watch->execute(now);
  }
  if (ControlLoop* running = subLoop(_currentSub)) running->execute(now);
}

// With three members _lastSub is 2: calls move _currentSub through 0, 1 and 2, and the next one
// finishes the composite with remote 1. A leaf has _lastSub at -1 and takes neither branch, so the
// call made on the new member is harmless there and enters the first member of a nested composite.
void ControlLoop::advance(SimTime now) {
  if (_currentSub < _lastSub) {
    ++_currentSub;
    if (ControlLoop* next = subLoop(_currentSub)) next->advance(now);
  } else if (_lastSub >= 0) {
    finished(now, 1);
  }
}

void ControlLoop::finished(SimTime now, std::int32_t remote) {
  sendInput(MI_JOYSTICK, now, 0.0f, 0.0f);
  Autopilot* pilot = autopilot();
  if (networkedGame() && pilot && pilot->currentCommand() != 0) {
    if (hasAuthority(_plant)) {
      // This has to come before the parent advances: the message carries the parents' running
      // indices, which must still point at the loop that finished.
      if (remote == 0) sendLoopFinished(&now);
    } else if (remote == 0) {
      // A copy waits for the authority's loop-finished message.
      return;
    }
  }
  if (_parent) {
    _parent->advance(now);
    return;
  }
  // A finished root goes idle until the next command starts a tree again; ticking it on
  // would finish it again and again (stick centred, the message resent). In a network game
  // a commanded tree keeps ticking: a leaf whose stop condition still holds finishes again
  // on every tick, and each time the deciding machine tells the copies where the aircraft
  // is, so they do not fly on by themselves in a leaf the deciding copy has left.
  if (!networkedGame() || !pilot || pilot->currentCommand() == 0) cancelSchedule();
}

// On a copy without authority the answer is 0 even if the condition holds, so it does not leave a
// leaf on its own reading of the flight.
std::int32_t ControlLoop::checkCondition(SimTime now, const SixDegFreedom* pose) {
  if (networkedGame() && !hasAuthority(_plant)) return 0;
  if (!_condition) return 0;
  return _condition->test(now, pose, _arg, &_target);
}

void ControlLoop::sendInput(std::int32_t type, SimTime time, float value1, float value2) {
  KOV_ASSERT(_plant != nullptr);
  if (!_plant) return;
  MotionInput in;
  in.type = type;
  in.time = time;
  in.value1 = value1;
  in.value2 = value2;
  _plant->handleMotionInput(&in);
}

void ControlLoop::sendJoystick(float pitch, float roll) { sendInput(MI_JOYSTICK, currentSimTime(), pitch, roll); }

void ControlLoop::sendRudder(float value) { sendInput(MI_PEDALS, currentSimTime(), value, 0.0f); }

void ControlLoop::sendThrottle(float value) { sendInput(MI_THROTTLE, currentSimTime(), value, 0.0f); }

std::int32_t ControlLoop::brakesOut(const SimTime* time) { return _plant->parameter(kBrakesParameter, *time) != 0.0f; }
std::int32_t ControlLoop::flapsOut(const SimTime* time) { return _plant->parameter(kFlapsParameter, *time) != 0.0f; }
std::int32_t ControlLoop::gearDown(const SimTime* time) { return _plant->parameter(kGearParameter, *time) != 0.0f; }

// Any nonzero parameter counts as out. The command goes out only when that state differs from the
// wanted one, so a loop may ask on every tick; once the parameter agrees, nothing more is sent.
void ControlLoop::toggle(const SimTime* time, int parameterId, int command, std::int32_t wanted) {
  const bool out = _plant->parameter(parameterId, *time) != 0.0f;
  if (out == (wanted != 0)) return;
  CEntity* entity = entityOf(_plant);
  AircraftServices* services = UpLink<AircraftServices>::get();
  if (services && entity) services->cockpitCommand(*entity, command, wanted);
}

void ControlLoop::setBrakes(const SimTime* time, std::int32_t wanted) {
  toggle(time, kBrakesParameter, kCommandBrakes, wanted);
}
void ControlLoop::setFlaps(const SimTime* time, std::int32_t wanted) {
  toggle(time, kFlapsParameter, kCommandFlaps, wanted);
}
void ControlLoop::setGear(const SimTime* time, std::int32_t wanted) {
  toggle(time, kGearParameter, kCommandGear, wanted);
}

// Null without a plant, and also when the plant's autopilot is not of the Autopilot class, so
// callers check the result.
Autopilot* ControlLoop::autopilot() const { return _plant ? dynamic_cast<Autopilot*>(_plant->autopilot()) : nullptr; }

const AutopilotGains& ControlLoop::gains() const {
  if (Autopilot* pilot = autopilot()) return pilot->gains();
  static const AutopilotGains kDefaults;
  return kDefaults;
}

ControlLoop* ControlLoop::watchLoop() const {
  Autopilot* pilot = autopilot();
  return pilot ? pilot->fly2TargetLoop() : nullptr;
}

std::int32_t ControlLoop::dogchaseEngaged(SimTime) const {
  Autopilot* pilot = autopilot();
  return pilot && pilot->currentCommand() == APC_DOGCHASE ? _noseOnTarget : 0;
}

// Pushes from this loop up to the root, which leaves the root's index on top of the stack.
void ControlLoop::pushLoopPath() {
  Autopilot* pilot = autopilot();
  if (!pilot) return;
  for (ControlLoop* loop = this; loop; loop = loop->_parent) pilot->loopPath().push(loop->_currentSub);
}

void ControlLoop::sendLoopFinished(const SimTime* now) {
  Autopilot* pilot = autopilot();
  if (!pilot) return;
  IntStack& path = pilot->loopPath();
  path.clear();
  // A root has no parent whose index could be reported, so it sends nothing and leaves the path
  // empty.
  if (!_parent) return;
  _parent->pushLoopPath();
  LoopPathMessage m;
  m.header = headerFor(_plant, kLoopPathMessage);
  // The count must be read before the loop below, which pops the stack empty.
  m.count = path.count();
  // Popping gives the root's index first, and unused entries become 0. If the root runs member 2
  // and that composite runs member 1, the stack receives 1 then 2 and the message path starts 2,
  // 1, 0.
  for (std::int32_t& index : m.path) index = path.empty() ? 0 : path.pop();
  const SimTime t = *now;
  m.position = _plant->linLocation(t);
  m.velocity = _plant->linVelocity(t);
  // Brakes, flaps and gear are read for one second after t, while position, velocity and bank are
  // those at t.
  const SimTime later = t + 1.0;
  m.speedBrake = brakesOut(&later);
  m.flaps = flapsOut(&later);
  m.gearDown = gearDown(&later);
  m.bankDegrees = loopwire::bankFieldDegrees(_plant->parameter(kBankParameter, t) * 180.0f / kPiF);
  if (LoopMessageNetwork* network = UpLink<LoopMessageNetwork>::get()) network->sendLoopMessage(m, t);
}

void ControlLoop::sendLeadPoint(const SimTime* now) {
  if (!networkedGame() || !hasAuthority(_plant)) return;
  // The comparison is strict: with the default interval of 2, a point sent at 10.0 blocks a call
  // at 12.0 and lets one at 12.5 through.
  if (!(*now - _leadSentAt > _leadInterval)) return;
  EntityVectorMessage m;
  m.header = headerFor(_plant, kLeadPointMessage);
  // Straight-line extrapolation: at 200 m/s and the default lead time of 2, the point lies 400 m
  // ahead of the aircraft.
  m.point = _plant->linLocation(*now) + _plant->linVelocity(*now).scaled(static_cast<float>(_leadTime));
  if (LoopMessageNetwork* network = UpLink<LoopMessageNetwork>::get()) network->sendLoopMessage(m, 0.0);
  _leadSentAt = *now;
}

void ControlLoop::catchUpLeadPoint(const EntityVectorMessage* message) {
  if (!_plant || !message) return;
  const Vector3 point = message->point;
  const SimTime now = currentSimTime();
  // By default the catch-up starts beyond 500 m and execute ends it inside 100 m; the gap keeps it
  // from switching on and off around one distance.
  if (!(distance(_plant->linLocation(now), point) > _catchUpDistance)) {
    _watchActive = 0;
    return;
  }
  Autopilot* pilot = autopilot();
  if (!pilot) return;
  Fly2TargetXyzSt* watch = pilot->fly2TargetLoop();
  const float target[6] = {point.x, point.y, point.z, 0.0f, 0.0f, 0.0f};
  // No parent is passed, so the end of this flight does not advance the tree; execute ticks it for
  // as long as _watchActive is set.
  watch->initTarget(now, _plant, target, nullptr, nullptr);
  watch->_wantedSpeed = kCatchUpSpeed;
  watch->_fixedThrottle = 0.0f;
  watch->execute(now);
  _watchPoint = point;
  _watchActive = 1;
  // Climbs to the root, so a tree that had no event gets one and a tree on another period returns
  // to the default.
  schedule(now, kDefaultPeriod);
}
