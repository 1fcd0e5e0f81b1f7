#include "kernel/sim_unit.h"

#include <ctime>

#include "entity/animation_manager.h"
#include "entity/collision_manager.h"
#include "entity/explosion_manager.h"
#include "entity/shape_registry.h"
#include "entity/smoke_trail_list.h"
#include "kernel/simulation_clock.h"
#include "mission/scenario_manager.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "sound/radio.h"
#include "sound/sim_sound_manager.h"

SimUnit* simUnitPtr = nullptr;

namespace {

// Event ids are unique for the whole process: they keep rising across stop and across
// SimUnit objects, so an id a holder kept from an earlier flight never names a new event.
std::uint32_t processNextEventId = 1;

}  // namespace

SimTime currentSimTime() {
  SimulationClock* clock = simulationClock();
  return clock ? clock->now() : 0.0;
}

void stepSimUnit() {
  if (simUnitPtr) simUnitPtr->step();
}

std::uint32_t scheduleSimEvent(std::unique_ptr<SimEvent>&& event, const SimTime& time, const SimTime& period) {
  return simUnitPtr ? simUnitPtr->schedule(std::move(event), time, period) : 0;
}

int cancelSimEvent(std::uint32_t& id) {
  int result = (simUnitPtr && id != 0) ? simUnitPtr->cancelEvent(id) : 0;
  id = 0;
  return result;
}

SimUnit::SimUnit() { selectSimulationClock(); }

SimUnit::~SimUnit() {
  stop();
  destroyWorldManagers();
  deleteAllEvents();
}

std::uint32_t SimUnit::takeId() {
  for (;;) {
    std::uint32_t id = processNextEventId++;
    if (processNextEventId == 0) processNextEventId = 1;
    // After a wrap of the counter an id still in use is skipped.
    if (id != 0 && id != _executingId && _index.count(id) == 0) return id;
  }
}

void SimUnit::insert(EventList::node_type node, SimTime time) {
  Key key{time, _nextSequence++};
  node.key() = key;
  _index[node.mapped().id] = key;
  _events.insert(std::move(node));
}

std::uint32_t SimUnit::schedule(std::unique_ptr<SimEvent>&& event, const SimTime& time, const SimTime& period) {
  // A NaN time is refused like a negative one.
  if (!event || !(time >= 0.0)) return 0;
  std::uint32_t id = takeId();
  SimTime due = (period != 0.0 && time == 0.0) ? currentSimTime() : time;
  Record record;
  record.event = std::move(event);
  record.id = id;
  record.period = period;
  Key key{due, _nextSequence++};
  _events.emplace(key, std::move(record));
  _index.emplace(id, key);
  return id;
}

std::uint32_t SimUnit::scheduleNow(std::unique_ptr<SimEvent>&& event) {
  return schedule(std::move(event), currentSimTime(), 0.0);
}

int SimUnit::cancelEvent(const std::uint32_t& id) {
  if (id == 0) return 0;
  auto found = _index.find(id);
  if (found != _index.end()) {
    auto node = _events.extract(found->second);
    _index.erase(found);
    return 1;  // the node and its event go here
  }
  if (id == _executingId) {
    _cancelMark = id;
    return 0;
  }
  kov::platform::traceMessage("SimUnit::cancelEvent() - Event to be cancelled is not being processed right now");
  return 0;
}

void SimUnit::step() {
  // A step from inside an executing event would run events out of turn.
  if (_state != kRunning || _stepping) return;
  struct SteppingGuard {
    bool& flag;
    explicit SteppingGuard(bool& f) : flag(f) { flag = true; }
    ~SteppingGuard() { flag = false; }
  } guard(_stepping);

  SimulationClock* clock = simulationClock();
  if (clock) clock->update();
  SimTime now = currentSimTime();

  if (!_events.empty()) {
    _executingId = 0;
    while (_state == kRunning) {
      _cancelMark = 0;
      if (_events.empty() || _events.begin()->first.time > now) break;
      auto node = _events.extract(_events.begin());
      Record& record = node.mapped();
      _index.erase(record.id);
      _executingId = record.id;
      std::uint64_t stopsBefore = _stopCount;
      record.event->execute();
      if (_cancelMark != 0) {
        _cancelMark = 0;
        _executingId = 0;
      } else if (_stopCount != stopsBefore) {
        // The event stopped the simulation: like every other pending event it goes.
      } else if (record.period >= kMinimumEventPeriod) {
        SimTime next = node.key().time + record.period;
        insert(std::move(node), next);
      }
    }
  }

  SoundCommandQueue::flush(soundCommandQueue(), now);
  if (smokeTrailListPtr) smokeTrailListPtr->step();
}

int SimUnit::run() {
  if (_state == kRunning) return 1;
  SimulationClock* clock = simulationClock();
  if (_state == kStopped) {
    kov::platform::randomSeed(static_cast<std::uint32_t>(std::time(nullptr)));
    if (clock) clock->start();
  } else if (clock) {
    clock->resume();
  }
  _state = kRunning;
  return 1;
}

int SimUnit::freeze() {
  if (_state != kRunning) return 1;
  _state = kPaused;
  if (SimulationClock* clock = simulationClock()) clock->freeze();
  return 1;
}

int SimUnit::stop() {
  if (_state == kStopped) return 0;
  if (_state == kRunning) freeze();
  if (SimulationClock* clock = simulationClock()) clock->stop();
  _state = kStopped;
  _cancelMark = 0;
  _executingId = 0;
  ++_stopCount;
  deleteAllEvents();
  return 1;
}

void SimUnit::deleteAllEvents() {
  // Taken out first, so that an event's destructor that schedules or cancels sees a
  // consistent list.
  EventList doomed;
  doomed.swap(_events);
  _index.clear();
  while (!doomed.empty()) doomed.erase(doomed.begin());
}

void SimUnit::createWorldManagers() {
  auto note = [](const char* name) { kov::platform::traceFormat("SimUnit::createWorldManagers() - creating %s", name); };
  note("ScenarioManager");
  _scenarioManager = std::make_unique<ScenarioManager>();
  scnMngrPtr = _scenarioManager.get();
  note("ShapeRegistry");
  _shapeRegistry = std::make_unique<ShapeRegistry>();
  shapeRegistryPtr = _shapeRegistry.get();
  note("AnimationManager");
  _animationManager = std::make_unique<AnimationManager>();
  animationManagerPtr = _animationManager.get();
  note("ExplosionManager");
  _explosionManager = std::make_unique<ExplosionManager>();
  explosionManagerPtr = _explosionManager.get();
  note("SmokeTrailList");
  _smokeTrailList = std::make_unique<SmokeTrailList>();
  smokeTrailListPtr = _smokeTrailList.get();
  note("TowersManager");
  _towersManager = std::make_unique<TowersManager>();
  towersManagerPtr = _towersManager.get();
  note("FlightController");
  _flightController = std::make_unique<FlightController>();
  flightControllerPtr = _flightController.get();
  note("CollisionManager");
  _collisionManager = std::make_unique<CollisionManager>();
  collisionManagerPtr = _collisionManager.get();
}

void SimUnit::destroyWorldManagers() {
  auto note = [](const char* name) { kov::platform::traceFormat("SimUnit::~SimUnit() - deleting %s", name); };
  auto destroy = [&](auto& owner, auto*& pointer, const char* name) {
    if (!owner) return;
    note(name);
    owner.reset();
    pointer = nullptr;
  };
  destroy(_flightController, flightControllerPtr, "FlightController");
  destroy(_towersManager, towersManagerPtr, "TowersManager");
  destroy(_smokeTrailList, smokeTrailListPtr, "SmokeTrailList");
  destroy(_explosionManager, explosionManagerPtr, "ExplosionManager");
  destroy(_animationManager, animationManagerPtr, "AnimationManager");
  destroy(_scenarioManager, scnMngrPtr, "ScenarioManager");
  destroy(_shapeRegistry, shapeRegistryPtr, "ShapeRegistry");
  if (simulationClock()) {
    note("SimulationClock");
    deleteSimulationClock();
  }
  destroy(_collisionManager, collisionManagerPtr, "CollisionManager");
}
