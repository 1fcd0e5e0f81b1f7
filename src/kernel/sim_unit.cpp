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

std::uint32_t SimUnit::RecordPool::take() {
  if (_free.empty()) {
    const auto base = static_cast<std::uint32_t>(_chunks.size() * kRecordsPerChunk);
    _chunks.push_back(std::make_unique<Record[]>(kRecordsPerChunk));
    _free.reserve(_chunks.size() * kRecordsPerChunk);
    // Handed out from the lowest slot up, so a fresh chunk is walked in order.
    for (std::uint32_t slot = base + kRecordsPerChunk; slot > base; --slot) _free.push_back(slot - 1);
  }
  std::uint32_t slot = _free.back();
  _free.pop_back();
  return slot;
}

std::unique_ptr<SimEvent> SimUnit::RecordPool::release(std::uint32_t slot) {
  Record& record = (*this)[slot];
  std::unique_ptr<SimEvent> event = std::move(record.event);
  record.sequence = kFreeSequence;
  record.id = 0;
  _free.push_back(slot);
  return event;
}

std::size_t SimUnit::SlotIndex::home(std::uint32_t id) const {
  // Fibonacci hashing spreads the rising ids over the table.
  return static_cast<std::size_t>((id * 0x9E3779B9u) >> _shift);
}

std::uint32_t SimUnit::SlotIndex::find(std::uint32_t id) const {
  if (_table.empty()) return kNoSlot;
  const std::size_t mask = _table.size() - 1;
  for (std::size_t i = home(id);; i = (i + 1) & mask) {
    const Entry& entry = _table[i];
    if (entry.id == id) return entry.slot;
    if (entry.id == 0) return kNoSlot;
  }
}

void SimUnit::SlotIndex::grow() {
  std::vector<Entry> old;
  old.swap(_table);
  const std::size_t capacity = old.empty() ? 1024 : old.size() * 2;
  _table.assign(capacity, Entry{});
  _shift = 32;
  for (std::size_t c = capacity; c > 1; c >>= 1) --_shift;
  _size = 0;
  for (const Entry& entry : old) {
    if (entry.id != 0) insert(entry.id, entry.slot);
  }
}

void SimUnit::SlotIndex::insert(std::uint32_t id, std::uint32_t slot) {
  // Kept at most half full, so probe runs stay short.
  if (2 * (_size + 1) > _table.size()) grow();
  const std::size_t mask = _table.size() - 1;
  std::size_t i = home(id);
  while (_table[i].id != 0) i = (i + 1) & mask;
  _table[i] = {id, slot};
  ++_size;
}

void SimUnit::SlotIndex::erase(std::uint32_t id) {
  if (_table.empty()) return;
  const std::size_t mask = _table.size() - 1;
  std::size_t i = home(id);
  while (_table[i].id != id) {
    if (_table[i].id == 0) return;
    i = (i + 1) & mask;
  }
  // Backward shift: every following entry of the run that may move into the hole does.
  for (std::size_t j = (i + 1) & mask; _table[j].id != 0; j = (j + 1) & mask) {
    const std::size_t want = home(_table[j].id);
    // The entry at j stays when its home lies cyclically in (i, j].
    const bool stays = (i <= j) ? (i < want && want <= j) : (i < want || want <= j);
    if (!stays) {
      _table[i] = _table[j];
      i = j;
    }
  }
  _table[i] = Entry{};
  --_size;
}

void SimUnit::SlotIndex::clear() {
  std::fill(_table.begin(), _table.end(), Entry{});
  _size = 0;
}

std::uint32_t SimUnit::takeId() {
  for (;;) {
    std::uint32_t id = processNextEventId++;
    if (processNextEventId == 0) processNextEventId = 1;
    // After a wrap of the counter an id still in use is skipped (the executing event keeps
    // its entry while it runs).
    if (id != 0 && _index.find(id) == kNoSlot) return id;
  }
}

namespace {

constexpr std::size_t kHeapArity = 4;

template <typename Entry>
bool earlier(const Entry& a, const Entry& b) {
  return a.time < b.time || (a.time == b.time && a.sequence < b.sequence);
}

// The same order without branches, for choices that follow no pattern.
template <typename Entry>
bool earlierSelect(const Entry& a, const Entry& b) {
  return (a.time < b.time) | ((a.time == b.time) & (a.sequence < b.sequence));
}

}  // namespace

void SimUnit::push(std::uint32_t slot, SimTime time) {
  Record& record = _pool[slot];
  record.time = time;
  record.sequence = _nextSequence++;
  HeapEntry entry{time, record.sequence, slot};
  // Sift up from the new leaf.
  std::size_t hole = _heap.size();
  _heap.push_back(entry);
  while (hole > 0) {
    std::size_t parent = (hole - 1) / kHeapArity;
    if (!earlier(entry, _heap[parent])) break;
    _heap[hole] = _heap[parent];
    hole = parent;
  }
  _heap[hole] = entry;
}

void SimUnit::siftDown(std::size_t hole, HeapEntry entry) {
  const std::size_t count = _heap.size();
  HeapEntry* const heap = _heap.data();
  for (;;) {
    std::size_t first = hole * kHeapArity + 1;
    if (first >= count) break;
    std::size_t best = first;
    if (first + kHeapArity <= count) {
      // Four children: the earliest by a tournament of selects, since with random due
      // times each branch of a scan would be a coin toss. The order is total (sequences are
      // unique), so this is the child the scan would find.
      const HeapEntry* c = heap + first;
      // The next level's sixteen entries lie together: fetched now, they arrive while the
      // choice among these four is made.
      const std::size_t grandchildren = first * kHeapArity + 1;
      if (grandchildren + kHeapArity * kHeapArity <= count) {
        const char* from = reinterpret_cast<const char*>(heap + grandchildren);
        for (std::size_t offset = 0; offset < kHeapArity * kHeapArity * sizeof(HeapEntry); offset += 64)
          __builtin_prefetch(from + offset);
      }
      const std::size_t a = first + (earlierSelect(c[1], c[0]) ? 1 : 0);
      const std::size_t b = first + (earlierSelect(c[3], c[2]) ? 3 : 2);
      best = earlierSelect(heap[b], heap[a]) ? b : a;
    } else {
      for (std::size_t child = first + 1; child < count; ++child) {
        if (earlier(heap[child], heap[best])) best = child;
      }
    }
    if (!earlier(heap[best], entry)) break;
    heap[hole] = heap[best];
    hole = best;
  }
  heap[hole] = entry;
}

bool SimUnit::isStale(const HeapEntry& entry) { return _pool[entry.slot].sequence != entry.sequence; }

void SimUnit::popTop() {
  HeapEntry last = _heap.back();
  _heap.pop_back();
  if (!_heap.empty()) siftDown(0, last);
}

void SimUnit::compactIfStale() {
  if (_heap.size() <= 2 * _index.size() + 64) return;
  std::size_t kept = 0;
  for (const HeapEntry& entry : _heap) {
    if (!isStale(entry)) _heap[kept++] = entry;
  }
  _heap.resize(kept);
  // Rebuilt bottom-up from the last parent.
  for (std::size_t i = kept / kHeapArity + 1; i-- > 0;) {
    if (i < kept) siftDown(i, _heap[i]);
  }
}

std::uint32_t SimUnit::schedule(std::unique_ptr<SimEvent>&& event, const SimTime& time, const SimTime& period) {
  // A NaN time is refused like a negative one.
  if (!event || !(time >= 0.0)) return 0;
  std::uint32_t id = takeId();
  SimTime due = (period != 0.0 && time == 0.0) ? currentSimTime() : time;
  std::uint32_t slot = _pool.take();
  Record& record = _pool[slot];
  record.event = std::move(event);
  record.period = period;
  record.id = id;
  _index.insert(id, slot);
  push(slot, due);
  return id;
}

std::size_t SimUnit::pendingCount() const {
  std::size_t count = _index.size();
  if (_executing && _executingId != 0 && _index.find(_executingId) != kNoSlot) --count;
  return count;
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
  std::uint32_t slot = _index.find(id);
  if (slot != kNoSlot) {
    _index.erase(id);
    // The event is deleted after the record is free again: its destructor may schedule.
    std::unique_ptr<SimEvent> doomed = _pool.release(slot);
    compactIfStale();
    doomed.reset();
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

  if (_index.size() != 0) {
    _executingId = 0;
    while (_state == kRunning) {
      _cancelMark = 0;
      while (!_heap.empty() && isStale(_heap.front())) popTop();
      if (_heap.empty() || _heap.front().time > now) break;
      const std::uint32_t slot = _heap.front().slot;
      // With many pending events the records and the events lie far apart in memory: the
      // event is fetched while the heap is put in order, and the next event's record while
      // this event runs, since the next turn reads it first.
      __builtin_prefetch(_pool[slot].event.get());
      popTop();
      if (!_heap.empty()) __builtin_prefetch(&_pool[_heap.front().slot]);
      // The executing record is out of the heap but keeps its slot and its index entry
      // (hidden by _executing): a stop or a cancel from inside the event cannot delete the
      // event under its own feet, the pool's chunks never move, so the record stays where
      // it is while the event schedules others, and a periodic event goes back into the
      // heap without touching the index.
      Record& record = _pool[slot];
      const std::uint32_t id = record.id;
      record.sequence = kFreeSequence;
      _executingId = id;
      _executing = true;
      std::uint64_t stopsBefore = _stopCount;
      record.event->execute();
      _executing = false;
      bool again = false;
      if (_cancelMark != 0) {
        _cancelMark = 0;
        _executingId = 0;
      } else if (_stopCount != stopsBefore) {
        // The event stopped the simulation: like every other pending event it goes.
      } else if (record.period >= kMinimumEventPeriod) {
        again = true;
      }
      if (again) {
        push(slot, record.time + record.period);
      } else {
        // After a stop the index was cleared: the entry goes only while it is still this
        // record's.
        if (_index.find(id) == slot) _index.erase(id);
        std::unique_ptr<SimEvent> done = _pool.release(slot);
        done.reset();
      }
    }
  }

  if (SimWorld* world = UpLink<SimWorld>::get()) world->afterStep(now);
}

namespace {

bool startSeedSet = false;
std::uint32_t startSeed = 0;

}  // namespace

void SimUnit::setStartSeed(std::uint32_t seed) {
  startSeedSet = true;
  startSeed = seed;
}

void SimUnit::clearStartSeed() { startSeedSet = false; }

int SimUnit::run() {
  if (_state == kRunning) return 1;
  SimulationClock* clock = simulationClock();
  if (_state == kStopped) {
    kov::platform::randomSeed(startSeedSet ? startSeed : static_cast<std::uint32_t>(std::time(nullptr)));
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
  for (int round = 0; round < kMaxRounds && _index.size() != 0; ++round) {
    // Taken out first, so that an event's destructor that schedules or cancels sees a
    // consistent list.
    std::vector<HeapEntry> order;
    order.swap(_heap);
    std::erase_if(order, [this](const HeapEntry& entry) { return isStale(entry); });
    // Deleted in due order, the earliest first.
    std::sort(order.begin(), order.end(), [](const HeapEntry& a, const HeapEntry& b) { return earlier(a, b); });
    std::vector<std::unique_ptr<SimEvent>> doomed;
    doomed.reserve(order.size());
    for (const HeapEntry& entry : order) doomed.push_back(_pool.release(entry.slot));
    _index.clear();
    for (std::unique_ptr<SimEvent>& event : doomed) event.reset();
  }
  if (_index.size() != 0) {
    kov::platform::traceFormat("SimUnit - %zu events scheduled by deleted events are left", _index.size());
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
