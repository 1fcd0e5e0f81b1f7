#include "kernel/sim_unit.h"

#include <algorithm>
#include <ctime>
#include <new>

#include "kernel/game_events.h"
#include "kernel/sim_world.h"
#include "kernel/simulation_clock.h"
#include "kernel/uplink.h"
#include "platform/random.h"
#include "platform/trace.h"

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
  if (SimWorld* world = UpLink<SimWorld>::get()) world->destroyWorldManagers(*this);
  // Without a world the clock this SimUnit selected goes here.
  if (simulationClock()) {
    kov::platform::traceFormat("%s - deleting %s", "SimUnit::~SimUnit()", "SimulationClock");
    deleteSimulationClock();
  }
  deleteAllEvents();
}

std::uint32_t SimUnit::takeId() {
  for (;;) {
    std::uint32_t id = processNextEventId++;
    if (processNextEventId == 0) processNextEventId = 1;
    // After a wrap of the counter an id still in use is skipped.
    if (id != 0 && !(_executing && id == _executingId) && _records.count(id) == 0) return id;
  }
}

namespace {

// Orders the heap so that the earliest (time, sequence) is on top.
struct LaterFirst {
  template <typename Entry>
  bool operator()(const Entry& a, const Entry& b) const {
    return a.time > b.time || (a.time == b.time && a.sequence > b.sequence);
  }
};

}  // namespace

void SimUnit::push(std::uint32_t id, Record& record, SimTime time) {
  record.time = time;
  record.sequence = _nextSequence++;
  _heap.push_back({time, record.sequence, id});
  std::push_heap(_heap.begin(), _heap.end(), LaterFirst{});
}

bool SimUnit::topIsStale() const {
  const HeapEntry& top = _heap.front();
  auto found = _records.find(top.id);
  return found == _records.end() || found->second.sequence != top.sequence;
}

void SimUnit::popTop() {
  std::pop_heap(_heap.begin(), _heap.end(), LaterFirst{});
  _heap.pop_back();
}

void SimUnit::compactIfStale() {
  if (_heap.size() <= 2 * _records.size() + 64) return;
  _heap.clear();
  for (const auto& [id, record] : _records) _heap.push_back({record.time, record.sequence, id});
  std::make_heap(_heap.begin(), _heap.end(), LaterFirst{});
}

std::uint32_t SimUnit::schedule(std::unique_ptr<SimEvent>&& event, const SimTime& time, const SimTime& period) {
  // A NaN time is refused like a negative one.
  if (!event || !(time >= 0.0)) return 0;
  std::uint32_t id = takeId();
  SimTime due = (period != 0.0 && time == 0.0) ? currentSimTime() : time;
  Record& record = _records[id];
  record.event = std::move(event);
  record.period = period;
  push(id, record, due);
  return id;
}

std::uint32_t SimUnit::scheduleNow(std::unique_ptr<SimEvent>&& event) {
  return schedule(std::move(event), currentSimTime(), 0.0);
}

int SimUnit::cancelEvent(const std::uint32_t& id) {
  if (id == 0) return 0;
  if (_executing && id == _executingId) {
    _cancelMark = id;
    return 0;
  }
  auto found = _records.find(id);
  if (found != _records.end()) {
    auto node = _records.extract(found);  // the record and its event go here
    compactIfStale();
    return 1;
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

  if (!_records.empty()) {
    _executingId = 0;
    while (_state == kRunning) {
      _cancelMark = 0;
      while (!_heap.empty() && topIsStale()) popTop();
      if (_heap.empty() || _heap.front().time > now) break;
      std::uint32_t id = _heap.front().id;
      popTop();
      // The executing record is held here, outside the list: a stop or a cancel from
      // inside the event cannot delete the event under its own feet.
      auto node = _records.extract(id);
      Record& record = node.mapped();
      _executingId = id;
      _executing = true;
      std::uint64_t stopsBefore = _stopCount;
      record.event->execute();
      _executing = false;
      if (_cancelMark != 0) {
        _cancelMark = 0;
        _executingId = 0;
      } else if (_stopCount != stopsBefore) {
        // The event stopped the simulation: like every other pending event it goes.
      } else if (record.period >= kMinimumEventPeriod) {
        SimTime next = record.time + record.period;
        auto inserted = _records.insert(std::move(node));
        push(id, inserted.position->second, next);
      }
    }
  }

  if (SimWorld* world = UpLink<SimWorld>::get()) world->afterStep(now);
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
  _executing = false;
  ++_stopCount;
  deleteAllEvents();
  return 1;
}

void SimUnit::deleteAllEvents() {
  // An event whose destructor schedules another one leaves that one in the list: it goes
  // in a further round, so the list is empty afterwards. The bound keeps destructors that
  // always schedule again from holding the program here.
  constexpr int kMaxRounds = 64;
  for (int round = 0; round < kMaxRounds && !_records.empty(); ++round) {
    // Taken out first, so that an event's destructor that schedules or cancels sees a
    // consistent list.
    std::vector<HeapEntry> order;
    order.swap(_heap);
    RecordMap doomed;
    doomed.swap(_records);
    // Deleted in due order, the earliest first.
    std::sort(order.begin(), order.end(), [](const HeapEntry& a, const HeapEntry& b) { return LaterFirst{}(b, a); });
    for (const HeapEntry& entry : order) {
      auto found = doomed.find(entry.id);
      if (found != doomed.end() && found->second.sequence == entry.sequence) doomed.erase(found);
    }
  }
  if (!_records.empty()) {
    kov::platform::traceFormat("SimUnit - %zu events scheduled by deleted events are left", _records.size());
  }
}

void SimUnit::createWorldManagers() {
  if (SimWorld* world = UpLink<SimWorld>::get()) world->createWorldManagers(*this);
}

namespace {

constexpr std::int32_t kZeroData[2] = {0, 0};

bool isStateCode(int code) {
  return code == GEV_LOADMISSION || (code >= SIM_START && code <= SIM_RESUME) || code == GEV_PAUSE_TOGGLE;
}

}  // namespace

void SimGameEventNode::execute() {
  std::int32_t data[2] = {_data0, _data1};
  if (simUnitPtr) simUnitPtr->handleGameEvent(_code, data);
}

int SimUnit::postGameEvent(int code, const std::int32_t* data) {
  if (!data) data = kZeroData;
  bool accepted = false;
  // A mission is loaded only into a stopped simulation: loading while events run would
  // rebuild the world under them.
  if (_state == kRunning && code != SIM_START && code != SIM_RESUME && code != GEV_LOADMISSION) {
    accepted = true;
  } else {
    accepted = ((code == GEV_LOADMISSION || code == SIM_START) && _state == kStopped) ||
               ((code == SIM_STOP || code == GEV_PAUSE_TOGGLE) && _state != kStopped) || code == SIM_RESUME;
  }
  if (!accepted) return -1;
  if (isStateCode(code)) {
    handleGameEvent(code, data);
    return 0;
  }
  // Without memory for the node the code is lost (0).
  std::unique_ptr<SimEvent> node(new (std::nothrow) SimGameEventNode(code, data));
  return static_cast<int>(scheduleNow(std::move(node)));
}

int SimUnit::handleGameEvent(int code, const std::int32_t* data) {
  if (code < 1 || code > kLastGameEventCode) return 0;
  if (!data) data = kZeroData;
  SimWorld* world = UpLink<SimWorld>::get();
  return world ? world->handleGameEvent(*this, code, data) : 0;
}
