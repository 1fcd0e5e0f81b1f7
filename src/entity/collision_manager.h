// The periodic collision check: every registered pair of entities is tested by the
// distance between their positions at the check time, at a fixed interval rather than
// every frame, and both members of a touching pair respond.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entity/collision_grid.h"
#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class CEntity;

// The check interval: KOV.ibx [MISC] CD_INTERVAL (default 0.25 s, at least 0.05 s), set
// when the manager is built.
extern SimTime collisionInterval;

class CollisionManager {
 public:
  CollisionManager();
  ~CollisionManager();
  CollisionManager(const CollisionManager&) = delete;
  CollisionManager& operator=(const CollisionManager&) = delete;

  // Registers the entity (taking it out of any earlier registration) as enabled or
  // disabled; deferred while a check runs.
  void add(CEntity* entity, bool enabled);
  // Deferred while a check runs: for the rest of that pass the entity still takes part.
  void remove(CEntity* entity);

  // Schedules the periodic check from now when none is scheduled.
  void start();
  // Cancels the periodic check.
  void stop();
  bool running() const { return _checkEventId != 0; }
  std::uint32_t checkEventId() const { return _checkEventId; }

  // Tests every unordered pair of registered entities once, at least one of them
  // enabled: each enabled P in registration order against the later enabled ones, then
  // against the disabled ones, each Q in registration order. The pair collides when P's
  // mask holds Q's category and the squared distance is below Q's size (P's own size
  // does not count). P then responds, once in its turn however many it touches, and Q
  // responds to P at every pair. Returns the number of responses made.
  int check(const SimTime& t);

  bool checking() const { return _checking != 0; }
  bool isEnabled(const CEntity* entity) const;
  bool isDisabled(const CEntity* entity) const;
  std::size_t enabledCount() const { return _enabled.size(); }
  std::size_t disabledCount() const { return _disabled.size(); }
  std::size_t pendingCount() const { return _pending.size(); }
  // Test and benchmark access: with the broad phase off every pair goes to the exact
  // test; the pairs found and their order are the same either way.
  void setBroadPhase(bool on) { _broadPhase = on; }

 private:
  enum class Operation { AddDisabled = 0, AddEnabled = 1, Remove = 2 };
  struct Pending {
    CEntity* entity;
    Operation operation;
  };

  void apply(CEntity* entity, Operation operation);
  void takeOut(CEntity* entity);
  // What the pair loop reads of a participant, taken once per pass (positions at the
  // pass time do not change during it).
  struct Slot {
    CEntity* entity;
    std::uint32_t category;
    std::uint32_t mask;
    float sizeSquared;
    Vector3 position;
  };
  // Appends the slots of the entities that have a collision component.
  static void snapshot(const std::vector<CEntity*>& entities, const SimTime& t, std::vector<Slot>& out);
  void testPair(const SimTime& t, const Slot& p, const Slot& q, bool& pResponded, int& responses);

  std::vector<CEntity*> _enabled;
  std::vector<CEntity*> _disabled;
  std::int32_t _checking = 0;
  std::vector<Pending> _pending;
  // The enabled participants' slots, then the disabled ones'.
  std::vector<Slot> _slots;
  std::vector<CollisionGrid::Item> _gridItems;
  CollisionGrid _grid;
  bool _broadPhase = true;
  std::uint32_t _checkEventId = 0;
};

// The world's collision manager (built with the world managers); null when none exists.
extern CollisionManager* collisionManagerPtr;

class CollisionDetectionEvent final : public SimEvent {
 public:
  explicit CollisionDetectionEvent(CollisionManager* manager) : _manager(manager) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<CollisionDetectionEvent>(_manager); }
  std::string describe() const override { return "CollisionDetectionEvent"; }

 private:
  CollisionManager* _manager;
};
