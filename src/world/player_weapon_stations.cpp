#include "world/player_weapon_stations.h"

#include <algorithm>
#include <memory>

#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/weapon.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "sound/sim_sound_manager.h"

namespace {

constexpr std::int32_t kGunType = 565;
constexpr int kGunFireSoundCode = 20;
// The rounds leave the muzzle a little below the aircraft's reference point.
constexpr float kAimDistance = 2000.0f;

// Fires the station again at the weapon's release interval while its trigger is held.
class RepeatReleaseEvent final : public SimEvent {
 public:
  RepeatReleaseEvent(PlayerWeaponStations* stations, std::size_t station) : _stations(stations), _station(station) {}
  void execute() override { _stations->release(_station, currentSimTime()); }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<RepeatReleaseEvent>(*this); }
  std::string describe() const override {
    return describeEventClass("world/player_weapon_stations.h", "RepeatReleaseEvent");
  }

 private:
  PlayerWeaponStations* _stations;
  std::size_t _station;
};

}  // namespace

PlayerWeaponStations* playerWeaponStationsPtr = nullptr;

const std::vector<PlayerWeaponStations::Load>& PlayerWeaponStations::defaultLoad() {
  static const std::vector<Load> load = {
      {ObjectTypes::FixedWeapon, kGunType, "Gun", 510, 1.0f, 2.0f},
      {ObjectTypes::FixedWeapon, 560, "Rocket", 38, 40.0f, 12.0f},
  };
  return load;
}

PlayerWeaponStations::~PlayerWeaponStations() { clear(); }

void PlayerWeaponStations::rack(CEntity& aircraft) {
  if (racked() && _aircraft == aircraft.id()) return;
  clear();
  _aircraft = aircraft.id();
  for (const Load& load : defaultLoad()) {
    Station station;
    if (!station.rack.create(_aircraft, load.objectType, load.typeCode, load.name, &_sequence, 0)) continue;
    for (std::uint32_t i = 0; i < station.rack.count(); ++i)
      station.rack.at(i)->load(load.blastPower, load.blastRadius, 0.0f, 0.0f, 0.0f, 0, this);
    station.remaining = load.rounds;
    _stations.push_back(std::move(station));
  }
  _selected = _stations.size() > 1 ? 1 : 0;
}

void PlayerWeaponStations::clear() {
  for (Station& station : _stations) stopRepeat(station);
  _stations.clear();
  _sequence = 0;
  _aircraft = EntityId{};
}

void PlayerWeaponStations::stopRepeat(Station& station) {
  if (station.repeatEvent != 0) cancelSimEvent(station.repeatEvent);
  station.repeatEvent = 0;
}

void PlayerWeaponStations::trigger(CEntity& aircraft, bool gun, bool pressed, const SimTime& t) {
  if (!racked() || !(_aircraft == aircraft.id())) return;
  const std::size_t index = gun ? 0 : _selected;
  if (index >= _stations.size()) return;
  Station& station = _stations[index];
  stopRepeat(station);
  if (!pressed) return;
  release(index, t);
  const MWeapon* next = station.rack.peek();
  const SimTime period = next ? std::max<SimTime>(next->firePeriod(), kMinimumEventPeriod) : 0.1;
  station.repeatEvent = scheduleSimEvent(std::make_unique<RepeatReleaseEvent>(this, index), t + period, period);
}

void PlayerWeaponStations::select(int direction, int station) {
  if (_stations.size() < 2) return;
  const std::size_t stores = _stations.size() - 1;
  if (direction == 0) {
    if (station >= 1 && static_cast<std::size_t>(station) < _stations.size()) _selected = static_cast<std::size_t>(station);
    return;
  }
  const std::size_t current = _selected - 1;
  _selected = 1 + (direction > 0 ? (current + 1) % stores : (current + stores - 1) % stores);
}

bool PlayerWeaponStations::release(std::size_t index, const SimTime& t) {
  if (index >= _stations.size()) return false;
  Station& station = _stations[index];
  CEntity* aircraft = EntityDirectory::find(_aircraft);
  MMotion* motion = aircraft ? aircraft->motion() : nullptr;
  if (!motion || station.remaining <= 0) {
    stopRepeat(station);
    return false;
  }
  // The rack's weapons fly in turn; one still in the air is not ready yet.
  MWeapon* weapon = station.rack.peek() ? station.rack.at(station.rack.nextIndex()) : nullptr;
  if (!weapon || weapon->inAir()) return false;
  weapon = station.rack.takeNext();
  const SixDegFreedom pose = motion->location(t);
  FireRequest request;
  request.aim.linVec = pose.linVec + forwardVector(pose.angVec).scaled(kAimDistance);
  request.aim.angVec = pose.angVec;
  weapon->setTarget(request, t);
  weapon->launch(t, pose, motion->linVelocity(t), 0, 1);
  --station.remaining;
  ++station.fired;
  if (weapon->typeCode() == kGunType && simSoundManagerPtr) {
    const SoundParams defaults;
    simSoundManagerPtr->playSoundCode(kGunFireSoundCode, &defaults);
  }
  return true;
}

void PlayerWeaponStations::handleWpnExplosion(const EntityId&, const SimTime&) {}

int PlayerWeaponStations::fired(std::size_t station) const {
  return station < _stations.size() ? _stations[station].fired : 0;
}

int PlayerWeaponStations::remaining(std::size_t station) const {
  return station < _stations.size() ? _stations[station].remaining : 0;
}
