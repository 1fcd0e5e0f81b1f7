#include "entity/collision_manager.h"

#include <algorithm>

#include "entity/collision_participant.h"
#include "entity/entity.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"

CollisionManager* collisionManagerPtr = nullptr;
SimTime collisionInterval = 0.25;

namespace {

constexpr SimTime kDefaultInterval = 0.25;
constexpr SimTime kShortestInterval = 0.05;
// Below this many participants the plain pair loop is quicker than building the grid.
constexpr std::size_t kBroadPhaseFrom = 48;

// A weapon leaves its launcher from inside the launcher's size: the two never collide.
bool launchedBy(const CEntity* weapon, const CEntity* other) {
  const EntityId& w = weapon->id();
  if (!isWeaponType(static_cast<ObjectType>(w.ObjTyp))) return false;
  const EntityId& o = other->id();
  return w.PrntTyp == o.ObjTyp && w.PrntNum == o.SeqNm && !o.isNull();
}

Vector3 positionAt(CEntity* entity, const SimTime& t) {
  MMotion* motion = entity->motion();
  return motion ? motion->position(t) : zeroVector();
}

}  // namespace

CollisionManager::CollisionManager() {
  SimTime interval = getProfileFloat("MISC", "CD_INTERVAL", static_cast<float>(kDefaultInterval));
  collisionInterval = interval < kShortestInterval ? kShortestInterval : interval;
}

CollisionManager::~CollisionManager() {
  stop();
  if (collisionManagerPtr == this) collisionManagerPtr = nullptr;
}

void CollisionManager::add(CEntity* entity, bool enabled) {
  if (!entity) return;
  const Operation operation = enabled ? Operation::AddEnabled : Operation::AddDisabled;
  if (_checking) {
    _pending.push_back({entity, operation});
    return;
  }
  apply(entity, operation);
}

void CollisionManager::remove(CEntity* entity) {
  if (!entity) return;
  if (_checking) {
    // The entity stays in this pass: it still answers and is answered until the end.
    _pending.push_back({entity, Operation::Remove});
    return;
  }
  apply(entity, Operation::Remove);
}

void CollisionManager::takeOut(CEntity* entity) {
  std::erase(_enabled, entity);
  std::erase(_disabled, entity);
}

void CollisionManager::apply(CEntity* entity, Operation operation) {
  takeOut(entity);
  if (operation == Operation::AddEnabled) _enabled.push_back(entity);
  if (operation == Operation::AddDisabled) _disabled.push_back(entity);
}

bool CollisionManager::isEnabled(const CEntity* entity) const {
  return std::find(_enabled.begin(), _enabled.end(), entity) != _enabled.end();
}

bool CollisionManager::isDisabled(const CEntity* entity) const {
  return std::find(_disabled.begin(), _disabled.end(), entity) != _disabled.end();
}

void CollisionManager::start() {
  if (_checkEventId != 0 && simUnitPtr && simUnitPtr->isScheduled(_checkEventId)) return;
  _checkEventId = scheduleSimEvent(std::make_unique<CollisionDetectionEvent>(this), 0.0, collisionInterval);
}

void CollisionManager::stop() {
  cancelSimEvent(_checkEventId);
}

void CollisionManager::snapshot(const std::vector<CEntity*>& entities, const SimTime& t, std::vector<Slot>& out) {
  out.reserve(out.size() + entities.size());
  for (CEntity* e : entities) {
    const CollisionParticipant* c = e->collision();
    if (!c) continue;
    out.push_back({e, c->category(), c->collideMask(), c->sizeSquared(), positionAt(e, t)});
  }
}

void CollisionManager::testPair(const SimTime& t, const Slot& p, const Slot& q, bool& pResponded, int& responses) {
  // Only P's mask and Q's category and size count: the pass is one-sided, and the pair is
  // tested from the participant that comes first.
  if ((p.mask & q.category) == 0) return;
  if (p.entity == q.entity) return;
  if (!(distanceSquared(p.position, q.position) < q.sizeSquared)) return;
  if (launchedBy(p.entity, q.entity) || launchedBy(q.entity, p.entity)) return;
  if (!pResponded) {
    pResponded = true;
    if (CollisionParticipant* pc = p.entity->collision()) pc->respond(t, q.entity);
    ++responses;
  }
  if (CollisionParticipant* qc = q.entity->collision()) qc->respond(t, p.entity);
  ++responses;
}

int CollisionManager::check(const SimTime& t) {
  _checking = 1;
  int responses = 0;
  // Responses may register or remove entities; those requests wait for the end of the
  // pass, so the lists keep their size and order while they are walked.
  _slots.clear();
  snapshot(_enabled, t, _slots);
  const std::size_t enabledCount = _slots.size();
  snapshot(_disabled, t, _slots);
  if (_broadPhase && _slots.size() >= kBroadPhaseFrom) {
    // Only participants whose category some enabled mask holds can be found at all.
    std::uint32_t found = 0;
    for (std::size_t i = 0; i < enabledCount; ++i) found |= _slots[i].mask;
    _gridItems.clear();
    for (const Slot& q : _slots)
      _gridItems.push_back({q.position.x, q.position.y, (q.category & found) != 0 ? q.sizeSquared : 0.0f});
    _grid.build(_gridItems);
    for (std::size_t i = 0; i < enabledCount; ++i) {
      const Slot& p = _slots[i];
      bool pResponded = false;
      _grid.forEachCandidate(p.position.x, p.position.y, static_cast<std::uint32_t>(i),
                             [&](std::uint32_t j) { testPair(t, p, _slots[j], pResponded, responses); });
    }
  } else {
    for (std::size_t i = 0; i < enabledCount; ++i) {
      const Slot& p = _slots[i];
      bool pResponded = false;
      for (std::size_t j = i + 1; j < _slots.size(); ++j) testPair(t, p, _slots[j], pResponded, responses);
    }
  }
  _checking = 0;
  std::vector<Pending> pending;
  pending.swap(_pending);
  for (const Pending& request : pending) apply(request.entity, request.operation);
  return responses;
}

void CollisionDetectionEvent::execute() {
  if (_manager) _manager->check(currentSimTime());
}
