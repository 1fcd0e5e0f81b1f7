// The player aircraft's weapon stations until the cockpit's stores management exists: the
// gun and the rocket pods of the default fighter's load, racked when the cockpit starts and
// fired from the aircraft's pose along its nose while a trigger is held.
#pragma once

#include <cstdint>
#include <vector>

#include "entity/entity_id.h"
#include "entity/weapon_handler.h"
#include "kernel/sim_time.h"

class CEntity;

class PlayerWeaponStations;
// The player's stations while the world's cockpit link is installed, else null.
extern PlayerWeaponStations* playerWeaponStationsPtr;

class PlayerWeaponStations final : public WeaponExplosionListener {
 public:
  // One station's load.
  struct Load {
    ObjectType objectType;
    std::int32_t typeCode;
    const char* name;
    int rounds;  // rounds or stores carried; the rack's weapons are reused after they detonate
    float blastPower;
    float blastRadius;
  };
  // Station 0 is the gun; the others are the stores the selection steps through.
  static const std::vector<Load>& defaultLoad();

  PlayerWeaponStations() = default;
  ~PlayerWeaponStations() override;
  PlayerWeaponStations(const PlayerWeaponStations&) = delete;
  PlayerWeaponStations& operator=(const PlayerWeaponStations&) = delete;

  // Racks the default load for the aircraft (nothing when it is racked already).
  void rack(CEntity& aircraft);
  void clear();
  // The gun (gun true) or the selected store station: pressed fires at once and then at the
  // weapon's release interval until released.
  void trigger(CEntity& aircraft, bool gun, bool pressed, const SimTime& t);
  // Steps the store selection (direction +1 or -1) or selects store station `station`.
  void select(int direction, int station);
  // Fires the next weapon of the station from the aircraft; false when none is ready.
  bool release(std::size_t station, const SimTime& t);

  void handleWpnExplosion(const EntityId& weaponId, const SimTime& t) override;

  bool racked() const { return !_stations.empty(); }
  std::size_t selectedStation() const { return _selected; }
  int fired(std::size_t station) const;
  int remaining(std::size_t station) const;
  std::size_t stationCount() const { return _stations.size(); }

 private:
  struct Station {
    WeaponRack rack;
    int remaining = 0;
    int fired = 0;
    std::uint32_t repeatEvent = 0;
  };
  void stopRepeat(Station& station);

  EntityId _aircraft;
  std::vector<Station> _stations;
  std::size_t _selected = 1;
  std::uint32_t _sequence = 0;
};
