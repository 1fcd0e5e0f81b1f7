// The player aircraft's weapon stations until the cockpit's stores management exists: the
// gun and the rocket pods of the default fighter's load, racked when the cockpit starts and
// fired from their station points of the aircraft's model along its nose while a trigger
// is held. The pods show on their pylons while they hold rockets.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "entity/entity_id.h"
#include "entity/graphic_object.h"
#include "entity/weapon_handler.h"
#include "kernel/sim_time.h"

class CEntity;

class PlayerWeaponStations;
// The player's stations while the world's cockpit link is installed, else null.
extern PlayerWeaponStations* playerWeaponStationsPtr;

class PlayerWeaponStations final : public WeaponExplosionListener, public WeaponStations {
 public:
  // The station point of the aircraft model the gun fires from (points 0..8 are the pylons).
  static constexpr int kGunPoint = 9;
  // One station's load.
  struct Load {
    ObjectType objectType;
    std::int32_t typeCode;
    const char* name;
    int rounds;  // rounds or stores carried on each mount; the rack's weapons are reused after they detonate
    float blastPower;
    float blastRadius;
    std::array<int, 2> mounts;  // the station points it is carried on (-1: none)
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

  // What the pylons show and where a weapon leaves from.
  bool station(const CEntity& aircraft, int index, WeaponStation* out) override;
  bool stationOfWeapon(const CEntity& launcher, const EntityId& weapon, Vector3* position, int* index) override;

  bool racked() const { return !_stations.empty(); }
  std::size_t selectedStation() const { return _selected; }
  int fired(std::size_t station) const;
  int remaining(std::size_t station) const;
  std::size_t stationCount() const { return _stations.size(); }

 private:
  struct Mount {
    int point = 0;  // station point of the aircraft model
    int remaining = 0;
  };
  struct Station {
    WeaponRack rack;
    int remaining = 0;
    int fired = 0;
    std::uint32_t repeatEvent = 0;
    int pylonModelId = 0;
    std::vector<Mount> mounts;
    // The mount each of the rack's weapons last left from (-1: not launched yet).
    std::vector<int> launchedFrom;
  };
  void stopRepeat(Station& station);
  // The mount the station fires from next: the one with the most rounds left.
  static std::size_t nextMount(const Station& station);
  // A station point of the aircraft's model in the model's frame (zero without a model).
  static Vector3 stationPoint(const CEntity* aircraft, int point);

  EntityId _aircraft;
  std::vector<Station> _stations;
  std::size_t _selected = 1;
  std::uint32_t _sequence = 0;
};
