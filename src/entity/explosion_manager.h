// The explosion manager: turns "something blew up here" into the effect, its size and
// duration, and the sound, by the kind of thing that exploded, its type code, and
// whether the blast is near the ground or over water; leaves craters a second later;
// and sets off queued explosions when their time comes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "entity/entity_id.h"
#include "kernel/locked_queue.h"
#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"
#include "objects/effect_event_desc.h"

// An explosion that is to go off later (queued by the destruction and debris motions).
struct QueuedExplosion {
  SixDegFreedom pose;
  float soundParameter = 0.0f;
  int32_t sizeClass = 0;     // added to the effect code; 10 means a random 0, 1 or 2
  SimTime time = 0.0;
  uint32_t soundKey = 0;
  int32_t effectCode = 0;    // 0 chooses one by the height above the ground
  int32_t spare = 0;
};

// The request for an immediate explosion.
struct ExplosionInfo {
  EntityId id;               // the exploding object (a weapon's own id for a weapon)
  int32_t typeCode = 0;      // the weapon type code for weapons, else the entity's
  Vector3 offset;
  int32_t word = 0;
};

// Height above the ground below which a blast counts as near it.
inline constexpr float kNearGroundHeight = 10.5f;
// Sound keys that queued explosions go off with.
inline constexpr uint32_t kQueuedExplosionSound = 0xC000000;
inline constexpr uint32_t kLargeQueuedExplosionSound = 0xD000000;

class CheckExplosionQueueEv;

class ExplosionQueue {
 public:
  ExplosionQueue() = default;
  // Discards the queued records without setting them off.
  ~ExplosionQueue();
  ExplosionQueue(const ExplosionQueue&) = delete;
  ExplosionQueue& operator=(const ExplosionQueue&) = delete;

  // Sets the record off at once when it is due, else queues it in time order (behind
  // records of the same time) and brings the check forward when needed.
  void add(const QueuedExplosion& record);
  // Sets off every record that is due; the rest wait for the next check.
  void check();
  // Discards every queued record and the pending check (the simulation stopped).
  void clear();

  std::size_t size() const { return _queue.size(); }
  uint32_t checkEventId() const { return _checkEventId; }

 private:
  friend class CheckExplosionQueueEv;
  struct Entry {
    QueuedExplosion record;
    SimTime _time = 0.0;
  };

  void explode(const QueuedExplosion& record) const;
  void rescheduleCheck(const SimTime& t);
  void cancelCheck();
  // The scheduler discarded the pending check event without running it.
  void checkDiscarded(const CheckExplosionQueueEv* event);

  uint32_t _checkEventId = 0;
  LockedQueue<Entry> _queue{LockedQueue<Entry>::Order::Ascending};
  CheckExplosionQueueEv* _pendingCheck = nullptr;
};

class ExplosionManager : public ExplosionQueue {
 public:
  ExplosionManager() = default;
  ~ExplosionManager();
  ExplosionManager(const ExplosionManager&) = delete;
  ExplosionManager& operator=(const ExplosionManager&) = delete;

  void createExplosion(const SixDegFreedom& pose, const ExplosionInfo& info);
  // Starts the effect event and plays the sound of the key at its position.
  void startEffect(const EffectEventDesc& desc, int32_t unused, uint32_t soundKey);
};

// The world's explosion manager (built with the world managers); null when none exists.
extern ExplosionManager* explosionManagerPtr;

// Sets off the queue's due records.
class CheckExplosionQueueEv final : public SimEvent {
 public:
  explicit CheckExplosionQueueEv(ExplosionQueue* queue) : _queue(queue) {}
  // A check the scheduler throws away without running it (the simulation stopped)
  // empties the queue, so no explosion of one flight goes off in the next.
  ~CheckExplosionQueueEv() override;
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<CheckExplosionQueueEv>(nullptr); }
  std::string describe() const override {
    return describeEventClass("ExplosionManager/ExplosionQueue", "CheckExplosionQueueEv");
  }
  void detach() { _queue = nullptr; }

 private:
  ExplosionQueue* _queue;
};

// Places a crater at (x, y) through the crater pool.
class CreateCraterEv final : public SimEvent {
 public:
  CreateCraterEv(float x, float y) : _x(x), _y(y) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<CreateCraterEv>(_x, _y); }
  std::string describe() const override {
    return describeEventClass("ExplosionManager/ExplosionManager", "CreateCraterEv");
  }
  float x() const { return _x; }
  float y() const { return _y; }

 private:
  float _x;
  float _y;
};
