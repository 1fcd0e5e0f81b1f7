/*
 * Builds the list of weapons a mission offers from its database, works out how many of each a
 * flight's stations may carry, and keeps the loadouts that are put on the cockpits or sent over
 * the network. load has to come first, since the station limits and both directions of the cockpit
 * exchange look weapons up in its records; initLoadouts then reads what the leaders carry. Later
 * changes pass through the working loadout: update arms the aircraft from it outside a network
 * game and only sends it, station by station, inside one.
 */
#include "menu/mission_weapons.h"

#include <algorithm>

#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "entity/entity_name.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "mission/mission_roster.h"
#include "mission/scenario_manager.h"
#include "net/multiplayer_session.h"
#include "platform/trace.h"

namespace pf = kov::platform;

namespace {

using Pos = std::size_t;

void debugLine(const char* text) { pf::traceMessage(text); }

bool networkGame() { return netGameActive != 0; }
bool networkHost() { return netHostFlag != 0; }

CEntity* leaderOf(int flight) {
  if (!frmtnMngrPtr) return nullptr;
  return frmtnMngrPtr->getFormationLeader(frmtnMngrPtr->getFormationIdByNumber(flight));
}

// The flights of the mission: flights 1 to 6 as the briefing-map snapshot holds them
// (under their numbers), the others by their formation's leader.
bool flightPresent(int flight) {
  if (flight < 1 || flight >= CMissionWeapons::kFlights) return false;
  if (flight <= 6) return MissionRoster::instance().formations()[static_cast<Pos>(flight)].used;
  return leaderOf(flight) != nullptr;
}

// The mission object record of the leader: by type and model in the games built from
// settings, else by the entity record with the leader's packed key. -1 when none.
int objectIdOfLeader(DbInterface& document, const EntityName& name) {
  const EntityId& id = name.id();
  // In these games the first object with the leader's type and model wins. Otherwise the packed
  // key must match an entity record, which then names its object.
  if (isTeamGame() || hasGameSettings() || isNumberedMission()) {
    ObjectInfo object;
    for (int more = document.getFirstObject(object); more; more = document.getNextObject(object))
      if (static_cast<std::uint32_t>(object.objectType) == id.ObjTyp && object.model == name.typeCode())
        return object.id;
    return -1;
  }
  EntityInfo entity;
  const std::uint32_t key = id.pack();
  for (int more = document.getFirstEntity(entity, 99); more; more = document.getNextEntity(entity, 99))
    if (entity.entityId.packed() == key) return entity.objectId;
  return -1;
}

}  // namespace

bool MissionWeaponRecord::hasAnyStation() const {
  return std::any_of(stationLimit.begin(), stationLimit.end(), [](std::int32_t n) { return n > 0; });
}

// Category 3 stands for every other code, and load drops such weapons, so a new weapon type must
// be listed here to be offered.
int CMissionWeapons::weaponCategory(int typeCode) {
  switch (typeCode) {
    case 540: case 550: case 570: case 580: case 600: case 610: return 0;
    case 500: case 510: case 560: case 590: case 635: case 640: case 650: return 1;
    case 565: case 660: return 2;
    default: return 3;
  }
}

std::string CMissionWeapons::bitmapFileOfPath(const std::string& path, bool* legal) {
  const std::size_t last = path.rfind('\\');
  // Two backslashes are needed, because the picture is named after the folder that holds the file:
  // "A\B\c.x" gives "B.BMP", while "B\c.x" is refused. Testing last against 0 first keeps last - 1
  // from wrapping round.
  const bool ok = last != std::string::npos && last != 0 && path.rfind('\\', last - 1) != std::string::npos;
  if (legal) *legal = ok;
  if (!ok) return {};
  const std::string folder = path.substr(0, last);
  return folder.substr(folder.rfind('\\') + 1) + ".BMP";
}

pf::WPARAM CMissionWeapons::packStation(int flight, int station, std::int32_t count) {
  // The count takes bits 16 to 31, the station bits 8 to 15 and the flight bits 0 to 7: flight 2,
  // station 3, count 4 give 0x00040302.
  return (static_cast<pf::WPARAM>(static_cast<std::uint32_t>(count) & 0xFFFFu) << 16) |
         (static_cast<pf::WPARAM>(station & 0xFF) << 8) | static_cast<pf::WPARAM>(flight & 0xFF);
}

void CMissionWeapons::load() {
  clear();
  if (!scnMngrPtr) {
    debugLine("CMissionWeapons::load() ==> scnMngrPtr == NULL\n");
    return;
  }
  load(scnMngrPtr->getDbInterface());
}

void CMissionWeapons::load(DbInterface* document) {
  // Clearing before the checks means that a failed load leaves an empty list, not the previous
  // mission's weapons.
  clear();
  if (!document) {
    debugLine("CMissionWeapons::load() ==> getDbInterface() returns NULL\n");
    return;
  }
  int expected = document->getNoOfWeapons();
  if (expected <= 0) return;
  std::vector<GraphicRepInfo> graphics;
  const int graphicCount = std::max(0, document->getNoOfGraphicRep());
  GraphicRepInfo graphic;
  for (int i = 0; i < graphicCount; ++i)
    if (i == 0 ? document->getFirstGraphicRep(graphic) : document->getNextGraphicRep(graphic)) graphics.push_back(graphic);
  if (graphics.empty()) {
    debugLine("CMissionWeapons::load() ==> getNoOfGraphicRep() returns 0\n");
    return;
  }
  WeaponInfo weapon;
  // Every weapon that fails to read (a custom mission's weapons choice leaves some out), is
  // not offered or names no picture counts off the expected number; the walk ends when the
  // records kept reach it.
  const int weapons = expected;
  int more = document->getFirstWeapon(weapon);
  // Each step either keeps a record or lowers expected by one, so of 10 weapons with 2 dropped the
  // walk ends after the tenth with 8 records. The next weapon is fetched in the loop header, so
  // continue advances too.
  for (int walked = 0; walked < weapons && static_cast<int>(_records.size()) < expected;
       ++walked, more = document->getNextWeapon(weapon)) {
    if (!more) {
      --expected;
      continue;
    }
    const int category = weaponCategory(weapon.kind);
    const auto found = std::find_if(graphics.begin(), graphics.end(),
                                    [&](const GraphicRepInfo& g) { return g.number == weapon.representation; });
    if (category == 3 || found == graphics.end()) {
      --expected;
      continue;
    }
    MissionWeaponRecord r;
    r.category = category;
    bool legal = true;
    r.bitmapFile = bitmapFileOfPath(found->text, &legal);
    // An illegal path costs the weapon only its picture: the file name is empty, no bitmap is
    // loaded and the record is still kept.
    if (!legal) debugLine("CMissionWeapons::load() ==> illegal graphic representation path !\n");
    r.bitmapFile.resize(std::min(r.bitmapFile.size(), MissionWeaponRecord::kBitmapLength));
    r.weaponId = weapon.id;
    r.typeCode = weapon.kind;
    r.name = weapon.name.substr(0, MissionWeaponRecord::kNameLength);
    // setAircraftWeapon shows where these values end up: paramA becomes blastPower, paramB
    // blastRadius, paramC lateralLoad and paramD spare.
    r.unitWeight = weapon.value1880;
    r.paramA = weapon.value1860;
    r.paramB = weapon.value1870;
    r.paramC = weapon.field1850;
    r.paramD = weapon.field1890;
    r.graphicId = weapon.representation;
    if (!r.bitmapFile.empty()) {
      const std::string path = menuPath("Bmp\\Arm\\Weapons\\" + r.bitmapFile);
      r.bitmap = loadPictureFile(path);
      if (!r.bitmap) pf::traceMessage("CMissionWeapons::load() ==> couldn't load bitmap:" + path + "\n");
    }
    _records.push_back(std::move(r));
  }
}

void CMissionWeapons::clear() { _records.clear(); }

void CMissionWeapons::reset(int flight) {
  if (!scnMngrPtr) {
    for (MissionWeaponRecord& r : _records) r.stationLimit.fill(0);
    debugLine("CMissionWeapons::reset() ==> scnMngrPtr == NULL\n");
    return;
  }
  reset(flight, scnMngrPtr->getDbInterface());
}

void CMissionWeapons::reset(int flight, DbInterface* document) {
  // The limits are zeroed before anything can fail, so no limits of a previously chosen flight
  // survive an early return.
  for (MissionWeaponRecord& r : _records) r.stationLimit.fill(0);
  if (!document) return debugLine("CMissionWeapons::reset() ==> getDbInterface() returns NULL\n");
  if (!frmtnMngrPtr) return debugLine("CMissionWeapons::reset() ==> frmtnMngrPtr == NULL\n");
  CEntity* leader = leaderOf(flight);
  if (!leader) return debugLine("CMissionWeapons::reset() ==> getFormationLeader() returns NULL\n");
  const EntityName* name = leader->entityName();
  if (!name) return debugLine("CMissionWeapons::reset() ==> idCmp() returns NULL\n");
  if (document->getNoOfObjects() <= 0) return debugLine("CMissionWeapons::reset() ==> getNoOfObjects() returns NULL\n");
  const int objectId = objectIdOfLeader(*document, *name);
  if (document->getNoOfWeaponLoads(objectId) <= 0)
    return debugLine("CMissionWeapons::reset() ==> getNoOfWeaponLoads() returns NULL\n");
  applyWeaponLoads(*document, objectId);
}

void CMissionWeapons::applyWeaponLoads(DbInterface& document, int objectId) {
  WeaponLoadInfo load;
  for (int more = document.getFirstWeaponLoad(objectId, load); more; more = document.getNextWeaponLoad(objectId, load)) {
    // Loads for weapons that load left out have no record and are skipped.
    const int index = findRecordIndex(load.field2320);
    if (index < 0) continue;
    MissionWeaponRecord& r = _records[static_cast<Pos>(index)];
    // Several loads may name the same weapon, and the largest count wins for each station: with
    // field2310 values of 2 and 4 that both mark station 1, its limit is 4. Because this only
    // raises limits, they have to start at zero.
    for (Pos s = 0; s < r.stationLimit.size(); ++s)
      if (load.words[s] != 0) r.stationLimit[s] = std::max(r.stationLimit[s], load.field2310);
  }
}

int CMissionWeapons::findRecordIndex(std::int32_t weaponId) const {
  for (Pos i = 0; i < _records.size(); ++i)
    if (_records[i].weaponId == weaponId) return static_cast<int>(i);
  return -1;
}

// The pointer leads into _records, so it must not be kept across a load or clear.
const MissionWeaponRecord* CMissionWeapons::findRecord(std::int32_t weaponId) const {
  const int i = findRecordIndex(weaponId);
  return i < 0 ? nullptr : &_records[static_cast<Pos>(i)];
}

void CMissionWeapons::getAircraftWeapon(int flight) {
  if (flight < 1 || flight >= kFlights) return;
  MCockpit* cockpit = cockpitOfFormationLeader(flight);
  // Without a cockpit the flight's working entries stay as they were.
  if (!cockpit) return debugLine("CMissionWeapons::getAircraftWeapon() ==> CockpitOfFormationLeader() returns NULL\n");
  for (int s = 0; s < kStations; ++s) {
    const StoreStation* station = cockpit->sms().stations().station(s);
    LoadoutEntry& e = working(flight, s);
    // Emptying the entry first leaves it at its defaults when the station is bare or its weapon is
    // not in the list.
    e = {};
    if (!station || station->rounds() <= 0) continue;
    // Stations are matched by exact weapon name, the same name setAircraftWeapon writes into the
    // record it arms them with.
    const auto found = std::find_if(_records.begin(), _records.end(),
                                    [&](const MissionWeaponRecord& r) { return r.name == station->record().name; });
    if (found == _records.end()) {
      debugLine("CMissionWeapons::getAircraftWeapon() ==> couldn't find weapon by name\n");
      continue;
    }
    e = {found->weaponId, station->rounds()};
  }
}

void CMissionWeapons::initLoadouts() {
  for (int flight = 1; flight < kFlights; ++flight)
    if (flightPresent(flight)) getAircraftWeapon(flight);
  // Both copies are taken after all flights are read, so the three loadouts start out equal.
  committedLoadout = workingLoadout;
  defaultLoadout = workingLoadout;
}

void CMissionWeapons::applyFlightLoadout(int flight) {
  if (flight < 1 || flight >= kFlights) return;
  for (int s = 0; s < kStations; ++s) {
    const LoadoutEntry e = working(flight, s);
    // The count goes before the weapon id here; both are 32-bit integers, so the compiler would
    // not notice a swap.
    setAircraftWeapon(flight, s, e.count, e.weaponId);
  }
}

void CMissionWeapons::sendFlightLoadout(int flight) {
  LoadoutNetwork* network = UpLink<LoadoutNetwork>::get();
  if (!network || flight < 1 || flight >= kFlights) return;
  for (int s = 0; s < kStations; ++s) {
    const LoadoutEntry e = working(flight, s);
    // Going through uint32_t keeps a negative id from being sign-extended where LPARAM is 64 bits
    // wide.
    network->sendLoadoutStation(packStation(flight, s, e.count), static_cast<pf::LPARAM>(static_cast<std::uint32_t>(e.weaponId)));
  }
}

bool CMissionWeapons::setAircraftWeapon(int flight, int station, std::int32_t count, std::int32_t weaponId) {
  // The masks have the same widths as the fields of packStation. They also rule out negative
  // values, so the test below needs only upper limits.
  flight &= 0xFF;
  station &= 0xFF;
  count &= 0xFFFF;
  if (flight >= kFlights || station >= kStations) return false;
  working(flight, station) = {weaponId, count};
  StoresRecord record;
  // An id without a record leaves the StoresRecord at its defaults, and that is still handed to
  // armStation.
  if (const MissionWeaponRecord* r = findRecord(weaponId)) {
    record.kind = r->typeCode;
    record.blastPower = r->paramA;
    record.blastRadius = r->paramB;
    record.weightLb = r->unitWeight;
    record.lateralLoad = static_cast<float>(r->paramC);
    record.spare = r->paramD;
    record.modelId = r->graphicId;
    record.rounds = count;
    record.name = r->name;
  }
  // Leader and wingman always get the same load. A missing cockpit is skipped, yet the working
  // entry is already stored and the result is still true.
  for (MCockpit* cockpit : {cockpitOfFormationLeader(flight), cockpitOfFormationWingman(flight)}) {
    if (!cockpit) continue;
    cockpit->armStation(record, station);
    cockpit->sms().applyLoadout();
  }
  return true;
}

void CMissionWeapons::update(int flight) {
  // Outside a network game the flight argument is not used: every flight present is armed.
  if (!networkGame()) {
    for (int f = 1; f < kFlights; ++f)
      if (flightPresent(f)) applyFlightLoadout(f);
    return;
  }
  const int seat = multiplayerSessionPtr ? multiplayerSessionPtr->getLocalSeat() : -1;
  // Even seats lead a flight, so a player in an odd seat sends nothing for his own. The test for a
  // negative seat covers a missing session.
  if (seat >= 0 && seat % 2 == 0) sendFlightLoadout(flight);
  if (!networkHost() || !multiplayerSessionPtr) return;
  // The host speaks for the flights no player leads.
  for (int leaderSeat = 0; leaderSeat <= 14; leaderSeat += 2) {
    // Seats 0 to 14 in steps of two map to flights 1 to 8; seat 6, for example, leads flight 4.
    const int f = leaderSeat / 2 + 1;
    if (flightPresent(f) && multiplayerSessionPtr->seat(leaderSeat).owner == 0) sendFlightLoadout(f);
  }
}

MCockpit* CMissionWeapons::cockpitOfFormationLeader(int flight) const {
  if (!frmtnMngrPtr) {
    debugLine("CMissionWeapons::CockpitOfFormationLeader() ==> frmtnMngrPtr == NULL\n");
    return nullptr;
  }
  CEntity* leader = leaderOf(flight);
  if (!leader) {
    debugLine("CMissionWeapons::CockpitOfFormationLeader() ==> getFormationLeader() returns NULL\n");
    return nullptr;
  }
  return leader->cockpit();
}

MCockpit* CMissionWeapons::cockpitOfFormationWingman(int flight) const {
  if (!frmtnMngrPtr) {
    debugLine("CMissionWeapons::CockpitOfFormationWingman() ==> frmtnMngrPtr == NULL\n");
    return nullptr;
  }
  CEntity* leader = leaderOf(flight);
  if (!leader) {
    debugLine("CMissionWeapons::CockpitOfFormationWingman() ==> getFormationLeader() returns NULL\n");
    return nullptr;
  }
  // The wingman is looked up through the leader, so a flight without a leader yields no wingman
  // either.
  CEntity* wingman = frmtnMngrPtr->getWingman(leader);
  if (!wingman) {
    debugLine("CMissionWeapons::CockpitOfFormationWingman() ==> getWingman() returns NULL\n");
    return nullptr;
  }
  return wingman->cockpit();
}

CMissionWeapons& missionWeapons() {
  // The one shared instance is created on the first call, so the records and loadouts last from
  // one caller to the next.
  static CMissionWeapons weapons;
  return weapons;
}
