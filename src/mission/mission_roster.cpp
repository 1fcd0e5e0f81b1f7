/*
 * Copies the running mission's state into fixed-size arrays and carries a few player choices back
 * to the simulation. refresh() empties the arrays and refills them from the formation manager, the
 * scenario manager and the registered entities. findMapObject, storeWaypoint and
 * sendSeatAssignments read those arrays, so they see the state of the last refresh. The seat and
 * camera methods work on live entities instead, and share two remembered aircraft, _suspended and
 * _previous, which reset() clears.
 */
#include "mission/mission_roster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "mission/mission_entity_facts.h"
#include "mission/scenario_manager.h"
#include "net/multiplayer_session.h"
#include "net/net_game.h"

namespace {

// The zero fill clears what an earlier, longer text left behind, and a null text leaves the field
// empty. With N = 20, a name of 25 characters is cut to its first 19.
template <std::size_t N>
void copyName(std::array<char, N>& field, const char* text) {
  field.fill('\0');
  // At most N - 1 characters, so the field always ends in a zero.
  if (text) std::memcpy(field.data(), text, strnlen(text, N - 1));
}

// Lays the four parts side by side: ObjTyp from bit 26, SeqNm from bit 16, PrntTyp from bit 10,
// PrntNum below. ObjTyp 8 with SeqNm 5 and no parent gives 0x20050000. Nothing is masked here, so
// the parts must already fit their widths.
std::uint32_t packedKey(const RecordEntityId& id) {
  return (id.ObjTyp << 26) | (id.SeqNm << 16) | (id.PrntTyp << 10) | id.PrntNum;
}

}  // namespace

MissionRoster& MissionRoster::instance() {
  static MissionRoster roster;
  return roster;
}

// The 0 of the default case is what makes refresh() leave an entity out of the map objects.
int MissionRoster::categoryOf(std::uint32_t objectClass) {
  switch (objectClass) {
    case 2:
    case 3:
    case 28: return 1;
    case 15:
    case 16: return 2;
    case 12:
    case 13:
    case 29:
    case 30: return 3;
    case 5:
    case 6: return 4;
    case 8:
    case 9: return 5;
    case 10: return 6;
    default: return 0;
  }
}

// Class 9 shares category 5 with class 8 but still gets a range of 0.
float MissionRoster::threatRangeOf(std::uint32_t objectClass, std::uint32_t typeCode) {
  if (objectClass != 8) return 0.0f;
  switch (typeCode) {
    case 290:
    case 340: return 37080.0f;
    case 300: return 16686.0f;
    case 320: return 22248.0f;
    default: return 0.0f;
  }
}

void MissionRoster::refresh() {
  MissionEntityFacts* facts = UpLink<MissionEntityFacts>::get();
  // Checked before anything is cleared, so the last snapshot stays whole while a source is
  // missing.
  if (!frmtnMngrPtr || !scnMngrPtr || !facts) return;
  _formations = {};
  _objects = {};
  _objectCount = 0;
  _playerFlight = 0;
  const SimTime now = currentSimTime();
  _missionTime = static_cast<int>(now);
  copyName(_missionName, scnMngrPtr->missionName().c_str());
  if (const Formation* own = playerAircraftPtr ? frmtnMngrPtr->getFormationOf(playerAircraftPtr) : nullptr)
    _playerFlight = own->getNumber();
  // Turns an inactive or absent member into null, so the code below needs just one test.
  const auto activeOrNone = [&](CEntity* entity) -> CEntity* {
    return entity && facts->factsOf(*entity).active() ? entity : nullptr;
  };

  // Every formation of the manager, whatever its id.
  std::vector<const Formation*> formations;
  frmtnMngrPtr->forEachFormation([&](const Formation& f) { formations.push_back(&f); });
  // Slots 1 to 6 belong to the flights with those numbers; other formations take slots from 7 up
  // in the order they are met. Flights numbered 2, 9 and 8 land in slots 2, 7 and 8. Slot 0 stays
  // unused.
  std::size_t nextFree = 7;
  for (const Formation* f : formations) {
    std::size_t slot = 0;
    const int number = f->getNumber();
    if (number >= 1 && number <= 6) {
      slot = static_cast<std::size_t>(number);
    } else {
      while (nextFree < kSlots && _formations[nextFree].used) ++nextFree;
      // Goes on instead of stopping, because a later formation numbered 1 to 6 still has its own
      // slot.
      if (nextFree >= kSlots) continue;
      slot = nextFree;
    }
    CEntity* leader = activeOrNone(f->leader());
    CEntity* wingman = activeOrNone(f->wingman());
    // The slot is not marked used, so the next formation without a fixed slot can still take it.
    if (!leader && !wingman) continue;
    RosterFormation& r = _formations[slot];
    r.used = true;
    if (number >= 1 && number <= 6) copyName(r.callSign, f->callSignName());
    // A longer route is cut to the 20 waypoints the array holds.
    r.waypointCount = static_cast<std::int32_t>(std::min(f->getWaypointCount(), RosterFormation::kWaypoints));
    for (std::size_t w = 0; w < static_cast<std::size_t>(r.waypointCount); ++w) {
      const FormationWaypoint* p = f->getWaypoint(w);
      if (!p) break;
      r.waypoints[w] = RosterWaypoint{p->x, p->y, p->z, p->time, {}};
      copyName(r.waypoints[w].name, p->name);
    }
    if (leader) {
      const EntityFacts e = facts->factsOf(*leader);
      r.leader = e.id;
      r.leaderClass = e.objectClass;
      r.leaderType = e.typeCode;
    }
    if (wingman) {
      const EntityFacts e = facts->factsOf(*wingman);
      r.wingman = e.id;
      r.wingmanClass = e.objectClass;
      r.wingmanType = e.typeCode;
    }
  }

  for (CEntity* entity : facts->registeredEntities()) {
    if (static_cast<std::size_t>(_objectCount) >= kMapObjects) break;
    if (!entity) continue;
    EntityFacts e = facts->factsOf(*entity);
    if (!e.hasName || !e.hasStatus || !e.onMap || !e.active()) continue;
    const int category = categoryOf(e.objectClass);
    if (category == 0) continue;
    // Fills in the position, which is why the coordinates are checked after this call and not with
    // the filters above.
    facts->placeOf(*entity, e);
    if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z)) continue;
    // The count grows once an entity has passed the filters, so the entries below _objectCount
    // have no gaps.
    MapObject& m = _objects[static_cast<std::size_t>(_objectCount++)];
    m.objectClass = e.objectClass;
    m.typeCode = e.typeCode;
    m.id = e.id;
    m.packedKey = packedKey(e.id);
    m.storedKey = e.id.key;
    m.category = category;
    m.x = e.x;
    m.y = e.y;
    m.z = e.z;
    m.heading = e.heading;
    copyName(m.name, e.name.c_str());
    m.model = e.model;
    if (const Formation* f = frmtnMngrPtr->getFormationOf(entity)) {
      m.flightNumber = f->getNumber();
      CEntity* leader = activeOrNone(f->leader());
      CEntity* wingman = activeOrNone(f->wingman());
      m.activeLeader = leader == entity;
      m.activeWingman = wingman == entity;
      // Marks one aircraft of the flight: the active leader, or the active wingman when the leader
      // is not active. With neither active, the null differs from entity and the flag stays false.
      m.activeMember = (leader ? leader : wingman) == entity;
    }
    m.side = e.side;
    m.threatRange = threatRangeOf(e.objectClass, e.typeCode);
    m.valid = true;
  }
}

void MissionRoster::setMemberPosition(int flightNumber, int index, float x, float y) {
  // A negative index must stop here, since the cast below would turn -1 into a huge position.
  if (!frmtnMngrPtr || index < 0 || !std::isfinite(x) || !std::isfinite(y)) return;
  frmtnMngrPtr->setWaypointPosition(frmtnMngrPtr->getFormationIdByNumber(flightNumber),
                                    static_cast<std::size_t>(index), x, y);
}

void MissionRoster::storeWaypoint(int flightNumber, int index) {
  // Keeps both array indexes in range: flight numbers 1 to 49 and waypoints 0 to 19.
  if (!frmtnMngrPtr || flightNumber < 1 || flightNumber >= static_cast<int>(kSlots) || index < 0 ||
      index >= static_cast<int>(RosterFormation::kWaypoints))
    return;
  const RosterWaypoint& w = _formations[static_cast<std::size_t>(flightNumber)].waypoints[static_cast<std::size_t>(index)];
  frmtnMngrPtr->setWaypointPosition(frmtnMngrPtr->getFormationIdByNumber(flightNumber),
                                    static_cast<std::size_t>(index), w.x, w.y);
}

void MissionRoster::suspendPlayerControl() {
  if (!multiplayerSessionPtr || !multiplayerSessionPtr->isNetworked()) return;
  MissionEntityFacts* facts = UpLink<MissionEntityFacts>::get();
  // Remembers the aircraft just when the player is flying it (mode 3). Otherwise the else branch
  // clears the memory, so a later resume does nothing.
  if (playerAircraftPtr && facts && facts->factsOf(*playerAircraftPtr).controlMode == 3) {
    _suspended = playerAircraftPtr;
    multiplayerSessionPtr->setAircraftControl(facts->factsOf(*playerAircraftPtr).id.key, 1);
  } else {
    _suspended = nullptr;
  }
}

void MissionRoster::resumePlayerControl() {
  if (!multiplayerSessionPtr || !multiplayerSessionPtr->isNetworked() || !_suspended) return;
  MissionEntityFacts* facts = UpLink<MissionEntityFacts>::get();
  // The aircraft may be gone with its mission: only the current player aircraft is resumed.
  if (facts && _suspended == playerAircraftPtr)
    multiplayerSessionPtr->setAircraftControl(facts->factsOf(*_suspended).id.key, 3);
  // Cleared whether or not control went back, so a second resume has no effect until the next
  // suspend.
  _suspended = nullptr;
}

// Drops the two remembered aircraft and leaves the snapshot arrays as they are.
void MissionRoster::reset() {
  _suspended = nullptr;
  _previous = nullptr;
}

namespace {

constexpr int kBrainControlled = 1;
constexpr int kPlayerControlled = 3;

CEntity* findById(const RecordEntityId& id) {
  FormationEntities* entities = UpLink<FormationEntities>::get();
  return entities ? entities->findEntity(id) : nullptr;
}

// The flight's active member: its leader when active, else its wingman when active.
CEntity* activeMemberOf(int flightNumber, MissionEntityFacts& facts) {
  if (!frmtnMngrPtr) return nullptr;
  CEntity* leader = frmtnMngrPtr->getFormationLeader(frmtnMngrPtr->getFormationIdByNumber(flightNumber));
  // The wingman is looked up through the leader, so without a leader there is no member to return.
  if (!leader) return nullptr;
  if (facts.factsOf(*leader).active()) return leader;
  CEntity* wingman = frmtnMngrPtr->getWingman(leader);
  return wingman && facts.factsOf(*wingman).active() ? wingman : nullptr;
}

}  // namespace

void MissionRoster::takeSeat(const RecordEntityId& id) {
  MissionCameras* cameras = UpLink<MissionCameras>::get();
  MissionEntityFacts* facts = UpLink<MissionEntityFacts>::get();
  if (!cameras || !cameras->exist() || !facts) return;
  CEntity* chosen = findById(id);
  if (!chosen || !facts->factsOf(*chosen).hasStatus) return;
  if (multiplayerSessionPtr && multiplayerSessionPtr->isNetworked()) {
    multiplayerSessionPtr->setAircraftControl(facts->factsOf(*chosen).id.key, kPlayerControlled);
    cameras->viewFromCockpit();
    // Forgets the aircraft handed over earlier, so that resumePlayerControl cannot claim it back
    // after the change of seat.
    _suspended = nullptr;
    return;
  }
  if (playerAircraftPtr && playerAircraftPtr != chosen) {
    const EntityFacts player = facts->factsOf(*playerAircraftPtr);
    // An aircraft that is inactive or already flown by its brain is not worth remembering, as
    // there is no control to hand back.
    _previous = player.active() && player.controlMode != kBrainControlled ? playerAircraftPtr : nullptr;
  }
  // An aircraft not flown by its brain needs no switch; then just the view changes. The chosen
  // aircraft is switched first and the previous one goes to its brain afterwards.
  if (facts->factsOf(*chosen).controlMode == kBrainControlled) {
    facts->switchControl(*chosen, kPlayerControlled);
    if (_previous && _previous != chosen) {
      if (!facts->factsOf(*_previous).active()) return;
      facts->switchControl(*_previous, kBrainControlled);
    }
  }
  if (facts->factsOf(*chosen).active()) cameras->viewFromCockpit();
}

void MissionRoster::takeSeatOfEntry(int flightNumber) {
  MissionEntityFacts* facts = UpLink<MissionEntityFacts>::get();
  if (!facts) return;
  if (CEntity* member = activeMemberOf(flightNumber, *facts)) takeSeat(facts->factsOf(*member).id);
}

void MissionRoster::focusMapObject(const RecordEntityId& id) {
  MissionCameras* cameras = UpLink<MissionCameras>::get();
  MissionEntityFacts* facts = UpLink<MissionEntityFacts>::get();
  if (!cameras || !cameras->exist() || !facts) return;
  CEntity* entity = findById(id);
  if (!entity) return;
  cameras->flyByView(*entity);
  cameras->showExterior(*entity);
  if (playerAircraftPtr && playerAircraftPtr != entity && facts->factsOf(*playerAircraftPtr).active())
    cameras->showExterior(*playerAircraftPtr);
  _suspended = nullptr;
}

void MissionRoster::sendSeatAssignments() {
  if (!multiplayerSessionPtr || !multiplayerSessionPtr->isNetworked()) return;
  for (std::size_t slot = 1; slot <= 8; ++slot) {
    const RosterFormation& f = _formations[slot];
    if (!f.used) continue;
    // Slot 1 gives seats 0 and 1, slot 8 gives seats 14 and 15.
    const int seat = 2 * static_cast<int>(slot) - 2;
    // A key of 0 means the formation has no such member, and its seat is then not bound.
    if (const std::uint32_t key = packedKey(f.leader)) multiplayerSessionPtr->bindSeatEntity(seat, key);
    if (const std::uint32_t key = packedKey(f.wingman)) multiplayerSessionPtr->bindSeatEntity(seat + 1, key);
  }
}

void MissionRoster::focusFlight(int flightNumber) {
  MissionEntityFacts* facts = UpLink<MissionEntityFacts>::get();
  if (!facts) return;
  if (CEntity* member = activeMemberOf(flightNumber, *facts)) focusMapObject(facts->factsOf(*member).id);
}

int MissionRoster::findMapObject(std::uint32_t key) const {
  for (int i = 0; i < _objectCount; ++i)
    if (_objects[static_cast<std::size_t>(i)].storedKey == key) return i;
  return -1;
}
