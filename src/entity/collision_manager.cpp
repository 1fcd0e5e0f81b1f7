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
    _pending.push_back({entity, Operation::Remove});
    // The entity stays in this pass so that every other participant still answers it,
    // but it has answered already and makes no further response of its own.
    _removedInPass.insert(entity);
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
  out.clear();
  out.reserve(entities.size());
  for (CEntity* e : entities) {
    const CollisionParticipant* c = e->collision();
    if (!c) continue;
    out.push_back({e, c->category(), c->collideMask(), c->sizeSquared(), positionAt(e, t)});
  }
}

void CollisionManager::testPair(const SimTime& t, const Slot& p, const Slot& q, bool& pResponded, int& responses) {
  if ((p.mask & q.category) == 0 && (q.mask & p.category) == 0) return;
  if (p.entity == q.entity) return;
  if (distanceSquared(p.position, q.position) >= std::max(p.sizeSquared, q.sizeSquared)) return;
  if (launchedBy(p.entity, q.entity) || launchedBy(q.entity, p.entity)) return;
  if (!pResponded) {
    pResponded = true;
    if (!leaving(p.entity)) {
      if (CollisionParticipant* pc = p.entity->collision()) pc->respond(t, q.entity);
      ++responses;
    }
  }
  if (leaving(q.entity)) return;
  if (CollisionParticipant* qc = q.entity->collision()) {
    qc->respond(t, p.entity);
    ++responses;
  }
}

int CollisionManager::check(const SimTime& t) {
  _checking = 1;
  int responses = 0;
  // Responses may register or remove entities; those requests wait for the end of the
  // pass, so the lists keep their size and order while they are walked.
  snapshot(_enabled, t, _enabledSlots);
  snapshot(_disabled, t, _disabledSlots);
  const std::size_t enabledCount = _enabledSlots.size();
  for (std::size_t i = 0; i < enabledCount; ++i) {
    const Slot& p = _enabledSlots[i];
    bool pResponded = false;
    for (std::size_t j = i + 1; j < enabledCount; ++j)
      testPair(t, p, _enabledSlots[j], pResponded, responses);
    for (std::size_t j = 0; j < _disabledSlots.size(); ++j)
      testPair(t, p, _disabledSlots[j], pResponded, responses);
  }
  _checking = 0;
  std::vector<Pending> pending;
  pending.swap(_pending);
  _removedInPass.clear();
  for (const Pending& request : pending) apply(request.entity, request.operation);
  return responses;
}

void CollisionDetectionEvent::execute() {
  if (_manager) _manager->check(currentSimTime());
}
