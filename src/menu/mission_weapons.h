// CMissionWeapons, the loadout records of the mission: for each formation member and
// weapon station the weapon type and its count. A change made on any machine of a network
// game reaches every machine through setAircraftWeapon.
#pragma once

#include <array>
#include <cstdint>

class CMissionWeapons {
 public:
  static constexpr int kMembers = 32;
  static constexpr int kStations = 9;

  struct Loadout {
    int weaponId = 0;  // 0: the station is empty
    int count = 0;
  };

  // Frees the loadout records of the mission.
  void clear();
  // Stores a loadout change; false (and nothing stored) for a member or station that does
  // not exist or a negative count.
  bool setAircraftWeapon(int member, int station, int weaponId, int count);
  Loadout loadout(int member, int station) const;

 private:
  std::array<std::array<Loadout, kStations>, kMembers> _records{};
};

CMissionWeapons& missionWeapons();
