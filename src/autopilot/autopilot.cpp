/*
 * Turns command codes, direct start calls and network messages into one running root control loop
 * per aircraft. The loops are members of the autopilot, and _current points at the one started
 * last. Each start call stops that loop first, then initialises the new one for the owner and
 * hands it to startRoot. Remote updates act on the running tree, either on its root, on its active
 * leaf or on a loop reached by a path of sub-loop indices.
 */
#include "autopilot/autopilot.h"

#include "autopilot/autopilot_gains.h"
#include "autopilot/navigation_links.h"
#include "flight/aircraft_motion.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/mmotion.h"

namespace {
constexpr float kZeroPose[6] = {};
}  // namespace

void IntStack::push(std::int32_t value) {
  // A full stack ignores the value.
  if (_count >= kCapacity) return;
  _entries[static_cast<std::size_t>(_count++)] = value;
}

std::int32_t IntStack::pop() {
  // An empty stack gives 0, which is also a valid sub-loop index, so callers have to test empty()
  // first.
  if (_count <= 0) return 0;
  return _entries[static_cast<std::size_t>(--_count)];
}

std::unique_ptr<FlightAutopilot> AircraftAutopilots::createAutopilot(AircraftMotion& owner) {
  auto autopilot = std::make_unique<Autopilot>();
  autopilot->setOwner(&owner);
  return autopilot;
}

Autopilot::Autopilot() : _gains(sharedAutopilotGains()) {}

Autopilot::~Autopilot() = default;

ControlLoop* Autopilot::commandLoop(std::int32_t code) {
  switch (code) {
    case APC_FLY_STRAIGHT: return &_flyStraight;
    case APC_LEVEL_FLIGHT: return &_levelFlight;
    case APC_CLOSE_FORMATION: return &_closeFormation;
    case APC_TACTICAL_FORMATION: return &_tacticalFormation;
    case APC_WAYPOINT_SET: return &_wayPtSet;
    case APC_GO_HOME: return &_goHome;
    case APC_HOLD_POSITION: return &_holdPosition;
    case APC_SHANDEL: return &_shandel;
    case APC_HIMMELMAN: return &_himmelman;
    case APC_SPLIT_S: return &_splitS;
    case APC_HORIZONTAL: return &_horizontal;
    case APC_DOGCHASE: return &_dogchase;
    case APC_RUN_AWAY: return &_runAway;
    case APC_BREAK_90_DEGREES: return &_break90;
    case APC_TAIL_CLEAR: return &_tailClear;
    case APC_LEVEL_BOMB: return &_levelBomb;
    case APC_DIVE_BOMB: return &_diveBomb;
    case APC_POPUP_RELEASE: return &_popup;
    case APC_TAKE_OFF: return &_takeOff;
    default:
      // Every other code names no loop.
      return nullptr;
  }
}

// These loops start through initTarget with six floats; the others take the integer parameter
// through init.
bool Autopilot::commandTakesPose(std::int32_t code) {
  return (code >= APC_WAYPOINT_SET && code <= APC_LEVEL_FLIGHT) || code == APC_POPUP_RELEASE;
}

// Only the schedule is cancelled. _current keeps pointing at the stopped loop, so later queries
// and remote updates still reach it.
void Autopilot::stop() {
  if (_current) _current->cancelSchedule();
  _groundWatch = 1;
}

void Autopilot::stop(const SimTime&) { stop(); }

int Autopilot::isDogChasing(std::int32_t, std::int32_t) {
  return _current ? _current->dogchaseEngaged(currentSimTime()) : 0;
}

void Autopilot::storeCommand(std::int32_t code, std::int32_t parameter, const float* floats) {
  if (!floats) floats = kZeroPose;
  // The start time is set only when going from no command to some command. Replacing one command
  // with another keeps the old time, and clearing it sets the timer to never.
  if (_command == 0 && code != 0) _commandStart = currentSimTime();
  if (_command != 0 && code == 0) _commandStart = kTimerNever;
  _command = code;
  _parameter = parameter;
  for (int i = 0; i < 6; ++i) _commandTarget[i] = floats[i];
}

// The floats are compared exactly, so the smallest change in the target counts as a new command. A
// null pose equals six zeros, the same as in storeCommand.
std::int32_t Autopilot::isSameCommand(std::int32_t code, std::int32_t parameter, const float* floats) const {
  if (!floats) floats = kZeroPose;
  if (code != _command || parameter != _parameter) return 0;
  for (int i = 0; i < 6; ++i)
    if (floats[i] != _commandTarget[i]) return 0;
  return 1;
}

void Autopilot::startRoot(SimTime now, ControlLoop* loop) {
  loop->start(now);
  _current = loop;
}

// The old loop is stopped even when the new code names none; the stored command is then cleared as
// well. Only the pop-up release passes on the caller's pose, while the other pose commands start
// from zeros.
void Autopilot::startCommand(const SimTime& now, std::int32_t code, std::int32_t parameter, const float* floats) {
  ControlLoop* loop = commandLoop(code);
  stop();
  if (!loop || !_owner) {
    storeCommand(0, 0, kZeroPose);
    return;
  }
  if (commandTakesPose(code))
    loop->initTarget(now, _owner, code == APC_POPUP_RELEASE && floats ? floats : kZeroPose, nullptr, nullptr);
  else
    loop->init(now, _owner, parameter, nullptr, nullptr);
  startRoot(now, loop);
}

void Autopilot::startLevelFlight(const SimTime& now) {
  stop();
  if (!_owner) return;
  _levelFlight.initTarget(now, _owner, kZeroPose, nullptr, nullptr);
  startRoot(now, &_levelFlight);
}

void Autopilot::startFlyStraight(SimTime now) {
  stop();
  if (!_owner) return;
  _flyStraight.initTarget(now, _owner, kZeroPose, nullptr, nullptr);
  startRoot(now, &_flyStraight);
}

void Autopilot::startGoHome(const SimTime& now) {
  stop();
  if (!_owner) return;
  _goHome.initTarget(now, _owner, kZeroPose, nullptr, nullptr);
  startRoot(now, &_goHome);
}

// The running loop is stopped before the checks, so a bad index or a missing route leaves the
// aircraft without an active loop.
void Autopilot::startFly2WayPt(const SimTime& now, std::int32_t index) {
  stop();
  AutopilotNavigation* navigation = UpLink<AutopilotNavigation>::get();
  MMotion* unit = _owner ? _owner->owner() : nullptr;
  CEntity* entity = unit ? unit->owner() : nullptr;
  RoutePoint point;
  if (!navigation || !entity || index < 0 || index >= navigation->routePointCount(*entity) ||
      !navigation->routePoint(*entity, index, point))
    return;
  const float target[6] = {point.position.x, point.position.y, point.position.z, 0.0f, 0.0f, 0.0f};
  _fly2WayPt.initTarget(now, _owner, target, nullptr, nullptr);
  // Set between initTarget and the start, so the loop knows its arrival time before it first runs.
  _fly2WayPt.setArrivalTime(point.arrival);
  startRoot(now, &_fly2WayPt);
}

void Autopilot::startAltitudeChange(SimTime now, float altitude) {
  stop();
  if (!_owner || !std::isfinite(altitude)) return;
  // Only the third value, the height, carries meaning here.
  const float target[6] = {0.0f, 0.0f, altitude, 0.0f, 0.0f, 0.0f};
  _changeAlt.initTarget(now, _owner, target, nullptr, &_altitudeReached);
  startRoot(now, &_changeAlt);
}

void Autopilot::setRemoteLoopValue(std::int32_t value) {
  if (_current) _current->_syncValue = value;
}

void Autopilot::setRemoteLoopVector(const Vector3& value) {
  if (_current) _current->_syncVector = value;
}

void Autopilot::applyRemoteLeafUpdate(const EntityVectorMessage& message) {
  // Remote lead points are ignored unless a command is stored.
  if (_command == 0) return;
  if (ControlLoop* leaf = activeLeaf()) leaf->catchUpLeadPoint(&message);
}

// Follows the current sub-loop downward from the root and stops at the first loop that has none,
// which is the one doing the flying.
ControlLoop* Autopilot::activeLeaf() const {
  ControlLoop* loop = _current;
  while (loop && loop->_lastSub >= 0 && loop->_currentSub >= 0) {
    ControlLoop* next = loop->subLoop(loop->_currentSub);
    if (!next) break;
    loop = next;
  }
  return loop;
}

// Takes one index per level from the stack and makes it the current sub-loop there. A bad index
// clears the rest and returns null, but levels already passed keep their new selection.
ControlLoop* Autopilot::followLoopPath() {
  ControlLoop* loop = _current;
  while (loop && !_loopPath.empty()) {
    const std::int32_t index = _loopPath.pop();
    if (index < 0 || index >= ControlLoop::kMaxSubLoops || index > loop->_lastSub || !loop->subLoop(index)) {
      _loopPath.clear();
      return nullptr;
    }
    loop->_currentSub = static_cast<std::int16_t>(index);
    loop = loop->subLoop(index);
  }
  return loop;
}

void Autopilot::applyLoopPath(const LoopPathMessage& message) {
  _loopPath.clear();
  // Deepest first, so that the root's index ends on top.
  for (int level = LoopPathMessage::kMaxEntries; level >= 1; --level)
    if (message.count >= level) _loopPath.push(message.path[level - 1]);
  if (!_current) {
    _loopPath.clear();
    return;
  }
  // An empty path reaches the root itself, which is then the loop that gets finished.
  if (ControlLoop* reached = followLoopPath()) reached->finished(currentSimTime(), 2);
}
