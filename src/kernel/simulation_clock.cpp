/*
 * Keeps the simulation time for SimUnit, which selects the clock on creation and updates it at the
 * start of each running step. The base clock measures elapsed time as the source's reading minus
 * _realBase, and the local, master and slave clocks turn that into simulation time in simTime(). A
 * single global slot owns the current clock. Outside a network session that is the local clock
 * with its adjustable scale; in a session the host gets the master, which broadcasts its time, and
 * other machines get the slave, which re-bases on it.
 */
#include "kernel/simulation_clock.h"

#include <cmath>
#include <new>

#include "kernel/locks.h"
#include "kernel/message_stream.h"
#include "kernel/real_time_source.h"
#include "kernel/uplink.h"

namespace {

std::unique_ptr<SimulationClock>& clockSlot() {
  static std::unique_ptr<SimulationClock> clock;
  return clock;
}

// The slave clock's lock (only ever taken by the game thread).
CriticalSectionLock& slaveClockLock() {
  static CriticalSectionLock lock;
  return lock;
}

constexpr SimTime kMaxSlaveCorrection = 5.0;

}  // namespace

SimTime SimulationClock::sourceNow() const { return _source ? _source->now() : 0.0; }

void SimulationClock::baseStart() {
  if (_state != kStopped) return;
  _frozenAt = 0.0;
  _realBase = sourceNow();
  _elapsed = 0.0;
  _updates = 0;
  _state = kRunning;
}

void SimulationClock::stop() {
  // Freezing first records the moment a running clock stopped; a clock already paused keeps its
  // earlier _frozenAt.
  freeze();
  _state = kStopped;
}

void SimulationClock::update() {
  _elapsed = sourceNow() - _realBase;
  ++_updates;
  // Must follow the new _elapsed, which simTime() reads. The slave's simTime() also compares
  // against the _now of the previous update.
  _now = simTime();
}

void SimulationClock::freeze() {
  if (_state != kRunning) return;
  _frozenAt = sourceNow();
  _state = kPaused;
}

void SimulationClock::resume() {
  if (_state != kPaused) return;
  // Moves the base forward by the length of the pause. With base 100, frozen at 130 and resumed at
  // 150, the new base is 120, so elapsed time goes on from 30.
  _realBase = sourceNow() - (_frozenAt - _realBase);
  _frozenAt = 0.0;
  _state = kRunning;
}

void LocalSimulationClock::start() {
  if (_state != kStopped) return;
  _scale = 1.0;
  _scaleOffset = 0.0;
  baseStart();
}

void LocalSimulationClock::changeScale(double delta) {
  // A change that would reach _maxScale is ignored whole, not cut to the limit.
  if (_scale + delta < _maxScale) setScale(_scale + delta);
}

void LocalSimulationClock::resetScale() {
  if (_scale != 1.0) setScale(1.0);
}

void LocalSimulationClock::setScale(double s) {
  // Picks the offset that keeps the time continuous across the change. Running at _now 10 and
  // _elapsed 10, scale 2 gives offset -10, so _elapsed 11 reads as 12.
  _scaleOffset = _now - _elapsed * s;
  _scale = s;
}

SimTime LocalSimulationClock::simTime() const {
  // A paused or stopped clock reads the frozen moment on the same scaled time line, so
  // pausing after a change of scale does not move the time back.
  SimTime elapsed = _state == kRunning ? _elapsed : frozenTime();
  return elapsed * _scale + _scaleOffset;
}

namespace {

bool networkSession() {
  const ClockNetwork* network = UpLink<ClockNetwork>::get();
  return network && network->isNetworkSession();
}

}  // namespace

void MasterSimulationClock::start() {
  if (_state != kStopped) return;
  if (networkSession()) sendTime();
  baseStart();
}

void MasterSimulationClock::receiveTimeUpdate(int, MessageStream& stream) {
  SimTime ignored = 0.0;
  stream.readTimeFloat(ignored);
}

SimTime MasterSimulationClock::simTime() const { return _state == kRunning ? _elapsed : frozenTime(); }

void MasterSimulationClock::sendTime() {
  if (ClockNetwork* network = UpLink<ClockNetwork>::get()) {
    // Whole milliseconds, 1.5 s being sent as 1500. Going through 64 bits makes a value beyond 32
    // bits wrap instead of being an undefined conversion.
    network->broadcastClockSync(static_cast<std::uint32_t>(static_cast<std::int64_t>(_now * 1000.0)));
  }
}

void SlaveSimulationClock::start() {
  if (_state != kStopped) return;
  _haveSample = false;
  _firstLocal = _latestLocal = 0.0;
  _firstPredicted = _latestPredicted = 0.0;
  _timeScale = 1.0;
  _timeOffset = 0.0;
  // Cleared because simTime() never returns less than _now: a time left from an earlier run would
  // hold the new one still.
  _now = 0.0;
  baseStart();
}

void SlaveSimulationClock::setTime(SimTime t) {
  ScopedLock guard(slaveClockLock());
  SimTime now = sourceNow();
  _realBase = now - t;
  // While paused the frozen moment moves along with the base, so the frozen span is exactly t and
  // resume() continues from there.
  if (_state == kPaused) _frozenAt = now;
}

void SlaveSimulationClock::receiveTimeUpdate(int, MessageStream& stream) {
  SimTime masterTime = 0.0;
  SimTime transmissionDelay = 0.0;
  // A short or mistagged update is dropped whole.
  if (!stream.readTimeFloat(masterTime) || !stream.readTimeFloat(transmissionDelay)) return;
  SimTime predicted = masterTime + transmissionDelay;
  // Taken before the flag is set, so the first sample only becomes the reference.
  bool second = _haveSample;
  _latestLocal = _elapsed;
  _latestPredicted = predicted;
  if (!_haveSample) {
    _firstLocal = _elapsed;
    _firstPredicted = predicted;
    _haveSample = true;
  }
  if (second) {
    ScopedLock guard(slaveClockLock());
    _timeScale = 1.0;
    SimTime difference = predicted - _elapsed;
    // A difference of more than 5 s either way leaves the previous offset: at _elapsed 40, a
    // prediction of 42.5 stores 2.5, while 46 changes nothing.
    if (std::fabs(difference) <= kMaxSlaveCorrection) _timeOffset = difference;
  }
}

SimTime SlaveSimulationClock::simTime() const {
  ScopedLock guard(slaveClockLock());
  SimTime t = _state == kRunning ? _elapsed : frozenTime();
  // Re-basing on the master may put the master behind us: the simulation time then
  // holds still until the master catches up instead of running backwards.
  return t < _now ? _now : t;
}

SimulationClock* simulationClock() { return clockSlot().get(); }

void selectSimulationClock() {
  std::unique_ptr<SimulationClock> clock;
  ClockNetwork* network = UpLink<ClockNetwork>::get();
  if (network && network->isNetworkSession()) {
    // The hooks look the clock up on each call, so they stay valid when the slot is replaced or
    // emptied.
    network->setClockHooks(onMasterTimeMs, clockTimeMs);
    if (network->isHost()) {
      clock.reset(new (std::nothrow) MasterSimulationClock(realTimeSourcePtr));
    } else {
      clock.reset(new (std::nothrow) SlaveSimulationClock(realTimeSourcePtr));
    }
  } else {
    clock.reset(new (std::nothrow) LocalSimulationClock(realTimeSourcePtr));
  }
  // A clock that cannot be allocated leaves the global pointer null; the previous one
  // goes either way.
  clockSlot() = std::move(clock);
}

void deleteSimulationClock() { clockSlot().reset(); }

void setMissionStartTime(const SimTime& t) {
  if (SimulationClock* clock = simulationClock()) clock->setStartOffset(t);
}

void onMasterTimeMs(std::uint32_t milliseconds) {
  if (SimulationClock* clock = simulationClock()) clock->setTime(milliseconds / 1000.0);
}

std::int64_t clockTimeMs() {
  SimulationClock* clock = simulationClock();
  // Fractions of a millisecond are cut off; without a clock the result is 0.
  return clock ? static_cast<std::int64_t>(clock->now() * 1000.0) : 0;
}
