// The world's side of the cockpit's stores: the weapon entities of the stations (racks,
// launches, hit candidates, the aircraft's pose), the pylons the drawing and the weapon
// camera read from the cockpit's stations, and the demo armament each player aircraft is
// armed with when its stores start.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "cockpit/store_stations.h"
#include "entity/entity_id.h"
#include "entity/graphic_object.h"
#include "entity/weapon_handler.h"
#include "kernel/sim_time.h"

class CEntity;
class SmsSubsystem;

class PlayerWeaponStations;
// The stores link while the world's links are installed, else null.
extern PlayerWeaponStations* playerWeaponStationsPtr;

class PlayerWeaponStations final : public WeaponExplosionListener, public WeaponStations, public StoreWeapons {
 public:
  // The station point of the aircraft model the gun fires from (points 0..8 are the pylons).
  static constexpr int kGunPoint = StoreStations::kGunStation;
  // One station of the demo armament.
  struct Load {
    int station;
    StoresRecord record;
  };
  // The gun, two rocket pods and two missiles.
  static const std::vector<Load>& defaultLoad();

  PlayerWeaponStations() = default;
  ~PlayerWeaponStations() override = default;
  PlayerWeaponStations(const PlayerWeaponStations&) = delete;
  PlayerWeaponStations& operator=(const PlayerWeaponStations&) = delete;

  // Arms the aircraft's cockpit stations with the demo armament.
  void arm(CEntity& aircraft);
  // One release of the player's gun (station 0) or of the current store (any other), as
  // the fire keys would; false when nothing left.
  bool release(std::size_t station, const SimTime& t);
  // Rounds fired by the player's aircraft: 0 the gun, 1 and on the other stations (0..8,
  // then the dispensers).
  int fired(std::size_t station) const;
  std::size_t stationCount() const { return StoreStations::kStations; }
  bool racked() const;

  // WeaponExplosionListener
  void handleWpnExplosion(const EntityId& weaponId, const SimTime& t) override;
  // WeaponStations: the pylons.
  bool station(const CEntity& aircraft, int index, WeaponStation* out) override;
  bool stationOfWeapon(const CEntity& launcher, const EntityId& weapon, Vector3* position, int* index) override;

  // StoreWeapons
  std::unique_ptr<StoreRack> makeRack(CEntity& owner, const StoresRecord& record, int station, int count) override;
  std::int32_t kind(const CEntity& weapon) const override;
  std::string name(const CEntity& weapon) const override;
  bool inFlight(const CEntity& weapon) const override;
  Vector3 modelPoint(const CEntity& owner, int point) const override;
  bool storeModel(std::int32_t modelId, StoreModelSize* out) const override;
  Vector3 paramVector(const CEntity& weapon) const override;
  void launch(CEntity& weapon, const LaunchRecord& record, const SixDegFreedom& pose, const Vector3& velocity,
              const SimTime& t) override;
  void launchGunRound(CEntity& round, const GunRoundRecord& record, const SixDegFreedom& pose,
                      const Vector3& velocity, const SimTime& t) override;
  bool ownerState(const CEntity& owner, const SimTime& t, SixDegFreedom* pose, Vector3* velocity) const override;
  bool position(const CEntity& entity, const SimTime& t, Vector3* out) const override;
  int hitCandidates(const Vector3& centre, float radius, CEntity** out, int max) const override;
  float terrainHeight(float x, float y) const override;
  Vector3 aimPoint(const CEntity& owner, const SimTime& t, CEntity** target) const override;
  bool isPlayer(const CEntity& owner) const override;
  bool isEnemyOfPlayer(const CEntity& owner) const override;
  std::int32_t ownerType(const CEntity& owner) const override;
  MCockpit* cockpitOf(const CEntity& entity) const override;
  float internalFuelKg(const CEntity& owner) const override;
  bool chasesDecoy(const CEntity& missile) const override;
  bool envelope(CEntity& weapon, CEntity* target, float out[3]) override;
  double timeToImpact(CEntity& weapon) override;
  void retarget(CEntity& missile, CEntity& decoy, const SimTime& t) override;
  void dropGuidance(CEntity& missile) override;
  void released(CEntity& owner, CEntity& weapon, int station, const SimTime& t) override;

 private:
  static SmsSubsystem* smsOf(const CEntity* aircraft);
  std::array<int, StoreStations::kStations> _fired{};
  std::uint32_t _sequence = 0;
  // The missiles chasing a chaff or flare round (compared, never followed).
  std::set<const CEntity*> _decoyed;
};
