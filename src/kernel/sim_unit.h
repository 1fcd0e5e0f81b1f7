// The simulation scheduler: one SimUnit keeps every scheduled event in (due time,
// insertion order), hands out event ids, cancels events and, once per idle pass, runs
// every event whose time has come. It also gates the game events; the world layer
// routes them (SimWorld).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

// Periodic events with a shorter period than this are one-shot.
inline constexpr SimTime kMinimumEventPeriod = 0.01;

class SimUnit {
 public:
  enum State : int { kStopped = 0, kRunning = 1, kPaused = 2 };

  // Installs the simulation clock for the current game mode.
  SimUnit();
  // Stops, has the world destroy its managers in their fixed order, then deletes every
  // event still scheduled.
  virtual ~SimUnit();
  SimUnit(const SimUnit&) = delete;
  SimUnit& operator=(const SimUnit&) = delete;

  // Schedules an event at time (with a non-zero period, time 0 means now) and returns its
  // id. Refused (0) for a null event or a negative time: the caller keeps the event.
  // Accepted events are owned by the scheduler. Ids are never handed out twice in a
  // process, not even across stop.
  std::uint32_t schedule(std::unique_ptr<SimEvent>&& event, const SimTime& time, const SimTime& period);
  std::uint32_t scheduleNow(std::unique_ptr<SimEvent>&& event);
  // Removes and deletes a pending event: 1 when found. Cancelling the event that is
  // executing right now returns 0 and deletes it once it returns. The caller clears its
  // stored id itself.
  int cancelEvent(const std::uint32_t& id);

  // One scheduler run: advances the clock and runs everything due.
  void step();
  int run();
  int freeze();
  // The seed of the random numbers a start from stopped sets: the wall clock's seconds, or
  // this value once set (a replayed flight gives the same flight again).
  static void setStartSeed(std::uint32_t seed);
  static void clearStartSeed();
  int stop();

  int state() const { return _state; }
  // The executing event counts as neither scheduled nor pending until it is back in the
  // list.
  bool isScheduled(std::uint32_t id) const {
    return id != 0 && !(_executing && id == _executingId) && _index.find(id) != kNoSlot;
  }
  std::size_t pendingCount() const;
  std::uint32_t executingId() const { return _executingId; }

  // Game events: gate by the current state, run the state codes at once, queue the rest.
  // -1 refused, 0 handled at once, else the id of the queued event.
  int postGameEvent(int code, const std::int32_t* data);
  // Routes one game event to its receiver through the installed world; codes outside
  // 1 to the last code are dropped.
  int handleGameEvent(int code, const std::int32_t* data);

  // Has the installed world build its managers into their program pointers (called by
  // ManageUnit::init).
  void createWorldManagers();

 private:
  static constexpr std::uint32_t kNoSlot = 0xffffffffu;

  // A pending (or executing) event. Records live in a pool of fixed chunks, so a record
  // never moves while an event runs, and scheduling takes a free record instead of
  // allocating one.
  struct Record {
    std::unique_ptr<SimEvent> event;
    SimTime time = 0.0;
    SimTime period = 0.0;
    std::uint64_t sequence = kFreeSequence;
    std::uint32_t id = 0;
  };
  static constexpr std::uint64_t kFreeSequence = ~std::uint64_t{0};
  static constexpr std::uint32_t kRecordsPerChunk = 1024;

  class RecordPool {
   public:
    Record& operator[](std::uint32_t slot) {
      return _chunks[slot / kRecordsPerChunk][slot % kRecordsPerChunk];
    }
    std::uint32_t take();
    // Empties the record (its event goes back to the caller) and keeps it for reuse.
    std::unique_ptr<SimEvent> release(std::uint32_t slot);

   private:
    std::vector<std::unique_ptr<Record[]>> _chunks;
    std::vector<std::uint32_t> _free;
  };

  // Event id to record slot, open addressing with linear probing over a power-of-two
  // table; removal shifts the following entries back, so there are no tombstones.
  class SlotIndex {
   public:
    std::uint32_t find(std::uint32_t id) const;
    void insert(std::uint32_t id, std::uint32_t slot);
    void erase(std::uint32_t id);
    void clear();
    std::size_t size() const { return _size; }

   private:
    struct Entry {
      std::uint32_t id = 0;  // 0: empty
      std::uint32_t slot = 0;
    };
    std::size_t home(std::uint32_t id) const;
    void grow();
    std::vector<Entry> _table;
    std::size_t _size = 0;
    std::uint32_t _shift = 32;
  };

  // The pending list is a 4-ary min-heap of (due time, insertion sequence) entries that
  // name their record's slot. A cancelled record leaves a stale entry behind (the record's
  // sequence no longer matches), skipped when it comes to the top and dropped by
  // compaction.
  struct HeapEntry {
    SimTime time;
    std::uint64_t sequence;
    std::uint32_t slot;
  };

  std::uint32_t takeId();
  void push(std::uint32_t slot, SimTime time);
  bool isStale(const HeapEntry& entry);
  void popTop();
  void siftDown(std::size_t hole, HeapEntry entry);
  void compactIfStale();
  void deleteAllEvents();

  int _state = kStopped;
  std::vector<HeapEntry> _heap;
  RecordPool _pool;
  SlotIndex _index;
  std::uint64_t _nextSequence = 0;
  std::uint32_t _cancelMark = 0;
  std::uint32_t _executingId = 0;
  std::uint64_t _stopCount = 0;
  bool _executing = false;
  bool _stepping = false;

};

// The program's SimUnit (created and deleted by ManageUnit); null when none exists.
extern SimUnit* simUnitPtr;

// The current simulation time of the global clock ("now" for every simulation part);
// 0 when no clock exists.
SimTime currentSimTime();

// SimUnit::step on the global SimUnit, when there is one.
void stepSimUnit();

// Schedules on the global SimUnit; 0 (refused) when there is none.
std::uint32_t scheduleSimEvent(std::unique_ptr<SimEvent>&& event, const SimTime& time, const SimTime& period);
// Cancels on the global SimUnit and clears the caller's id.
int cancelSimEvent(std::uint32_t& id);
