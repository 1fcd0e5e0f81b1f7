#include "menu/mission_weapons.h"

void CMissionWeapons::clear() { _records = {}; }

bool CMissionWeapons::setAircraftWeapon(int member, int station, int weaponId, int count) {
  if (member < 0 || member >= kMembers || station < 0 || station >= kStations || count < 0) return false;
  _records[static_cast<std::size_t>(member)][static_cast<std::size_t>(station)] = Loadout{weaponId, count};
  return true;
}

CMissionWeapons::Loadout CMissionWeapons::loadout(int member, int station) const {
  if (member < 0 || member >= kMembers || station < 0 || station >= kStations) return {};
  return _records[static_cast<std::size_t>(member)][static_cast<std::size_t>(station)];
}

CMissionWeapons& missionWeapons() {
  static CMissionWeapons weapons;
  return weapons;
}
