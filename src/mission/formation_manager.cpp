/*
 * Holds the mission's flights, each with a leader, a wingman, their targets and a waypoint route,
 * and answers who belongs with whom. fillFrom reads them from the scenario document by way of
 * createFormation and addWaypoint. Leader and wingman are looked up once, while the formation is
 * constructed, so their entities must exist by then; targets stay ids until getTargetOf asks.
 * Queries by id go through getFormation, those by entity or flight number through firstWhere, and
 * an unknown key gives null, a default value or -1.
 */
#include "mission/formation_manager.h"

#include <algorithm>
#include <cstring>

#include "kernel/bounded_log.h"
#include "kernel/debug_stream.h"
#include "kernel/uplink.h"

FormationManager* frmtnMngrPtr = nullptr;

namespace {

CEntity* lookUp(const RecordEntityId& id) {
  FormationEntities* entities = UpLink<FormationEntities>::get();
  return entities != nullptr ? entities->findEntity(id) : nullptr;
}

}  // namespace

// The entity pointers are not owned. A flight number outside 1 to 10 is stored as 8, so a flight
// given as 12 is found under 8 by getFormationIdByNumber, and callSignOf names that number
// "Other".
Formation::Formation(int flightNumber, const RecordEntityId& leader, const RecordEntityId& wingman)
    : _leader(lookUp(leader)),
      _wingman(lookUp(wingman)),
      _active(true),
      _flightNumber(flightNumber >= 1 && flightNumber <= 10 ? flightNumber : 8) {}

void Formation::addWaypoint(float x, float y, float z, SimTime time, std::int32_t action, const std::string& name) {
  FormationWaypoint w;
  w.x = x;
  w.y = y;
  w.z = z;
  w.time = time;
  w.action = action;
  std::memcpy(w.name, name.data(), std::min(name.size(), sizeof(w.name) - 1));
  _waypoints.push_back(w);
}

// The pointer can go stale when addWaypoint grows the vector, so it must not be kept;
// FormationManager::getWaypoint hands out a copy instead.
const FormationWaypoint* Formation::getWaypoint(std::size_t index) const {
  return index < _waypoints.size() ? &_waypoints[index] : nullptr;
}

void Formation::setWaypointXY(std::size_t index, float x, float y) {
  if (index >= _waypoints.size()) return;
  _waypoints[index].x = x;
  _waypoints[index].y = y;
}

const RecordEntityId* Formation::getTargetIdOf(const CEntity* entity) const {
  // Without this test null would match an empty leader or wingman slot and return that slot's
  // target.
  if (entity == nullptr) return nullptr;
  if (entity == _leader) return &_leaderTarget;
  if (entity == _wingman) return &_wingmanTarget;
  return nullptr;
}

void Formation::setTargetId(int which, const RecordEntityId& id) { (which == 0 ? _leaderTarget : _wingmanTarget) = id; }

const char* Formation::callSignOf(int flightNumber) {
  static constexpr const char* kCallSigns[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo",
                                               "Foxtrot", "Enemy", "Other", "Hotel", "India"};
  return flightNumber >= 1 && flightNumber <= 10 ? kCallSigns[flightNumber - 1] : "Unknown";
}

bool FormationManager::createFormation(int id, int flightNumber, const RecordEntityId& leader,
                                       const RecordEntityId& leaderTarget, const RecordEntityId& wingman,
                                       const RecordEntityId& wingmanTarget) {
  if (hasFormation(id)) {
    std::string text = "formation " + std::to_string(id) + " made twice: the first is kept";
    errorStream() << text << "\n";
    appendBounded(_diagnostics, std::move(text));
    return false;
  }
  auto formation = std::make_unique<Formation>(flightNumber, leader, wingman);
  formation->setTargetId(0, leaderTarget);
  formation->setTargetId(1, wingmanTarget);
  formation->setId(id);
  _formations.setAt(static_cast<std::uint32_t>(id), std::move(formation));
  return true;
}

void FormationManager::fillFrom(DbInterface& document) {
  const int formations = document.getNoOfFormations();
  FormationInfo info;
  for (int i = 0; i < formations; ++i) {
    info = FormationInfo{};
    if ((i == 0 ? document.getFirstFormation(info) : document.getNextFormation(info)) == 0) continue;
    // A refused duplicate must skip its waypoints too, or they would be appended to the route of
    // the first formation with that id.
    if (!createFormation(info.id, info.flightNumber, info.leader, info.leaderTarget, info.wingman, info.wingmanTarget))
      continue;
    WaypointInfo wp;
    for (int w = 0; w < info.waypointCount; ++w) {
      wp = WaypointInfo{};
      const int got = w == 0 ? document.getFirstFormationWaypoint(info.id, wp)
                             : document.getNextFormationWaypoint(info.id, wp);
      // A failed read ends the route with the waypoints got so far, whereas a failed formation
      // read above skips just that formation.
      if (got == 0) break;
      addWaypoint(info.id, wp.x, wp.y, wp.z, static_cast<SimTime>(wp.time), wp.action, wp.name);
    }
  }
}

Formation* FormationManager::getFormation(int id) const {
  // The cast turns -1, the answer of getFormationIdByNumber for an unknown flight, into the key
  // 4294967295, far from any small positive id.
  const std::unique_ptr<Formation>* found = _formations.find(static_cast<std::uint32_t>(id));
  return found != nullptr ? found->get() : nullptr;
}

void FormationManager::addWaypoint(int id, float x, float y, float z, SimTime time, std::int32_t action,
                                   const std::string& name) {
  if (Formation* f = getFormation(id)) f->addWaypoint(x, y, z, time, action, name);
}

void FormationManager::setWaypointPosition(int id, std::size_t index, float x, float y) {
  if (Formation* f = getFormation(id)) f->setWaypointXY(index, x, y);
}

// An unknown id or index gives a default waypoint and no error, so a caller that must tell the
// difference has to check getWaypointCount first.
FormationWaypoint FormationManager::getWaypoint(int id, std::size_t index) const {
  const Formation* f = getFormation(id);
  const FormationWaypoint* w = f ? f->getWaypoint(index) : nullptr;
  return w ? *w : FormationWaypoint{};
}

std::size_t FormationManager::getWaypointCount(int id) const {
  const Formation* f = getFormation(id);
  return f ? f->getWaypointCount() : 0;
}

CEntity* FormationManager::getFormationLeader(int id) const {
  const Formation* f = getFormation(id);
  return f ? f->leader() : nullptr;
}

template <class Match>
Formation* FormationManager::firstWhere(Match match) const {
  Formation* found = nullptr;
  _formations.forEach([&](std::uint32_t, const std::unique_ptr<Formation>& f) {
    // The lambda has no way to end the visit, so the null test is what keeps the first match in
    // forEach's order.
    if (found == nullptr && match(*f)) found = f.get();
  });
  return found;
}

CEntity* FormationManager::getWingman(const CEntity* entity) const {
  if (entity == nullptr) return nullptr;
  const Formation* f = firstWhere([entity](const Formation& x) { return x.leader() == entity; });
  return f ? f->wingman() : nullptr;
}

CEntity* FormationManager::getLeaderOf(const CEntity* entity) const {
  // Null would otherwise match a formation that has no wingman and return its leader.
  if (entity == nullptr) return nullptr;
  const Formation* f = firstWhere([entity](const Formation& x) { return x.wingman() == entity; });
  return f ? f->leader() : nullptr;
}

Formation* FormationManager::getFormationOf(const CEntity* entity) const {
  if (entity == nullptr) return nullptr;
  return firstWhere([entity](const Formation& x) { return x.leader() == entity || x.wingman() == entity; });
}

CEntity* FormationManager::getTargetOf(const CEntity* entity) const {
  const Formation* f = getFormationOf(entity);
  if (f == nullptr) return nullptr;
  const RecordEntityId* target = f->leader() == entity ? f->getTargetIdOf(f->leader()) : f->getTargetIdOf(f->wingman());
  // The target is looked up at each call, so the answer becomes null once the world no longer
  // finds that id.
  return target ? lookUp(*target) : nullptr;
}

int FormationManager::getFormationIdByNumber(int flightNumber) const {
  const Formation* f = firstWhere([flightNumber](const Formation& x) { return x.getNumber() == flightNumber; });
  return f ? f->getId() : -1;
}
