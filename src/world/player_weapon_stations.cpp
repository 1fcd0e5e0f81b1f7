#include "world/player_weapon_stations.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "entity/entity.h"
#include "cockpit/mcockpit.h"
#include "entity/bounding_sphere_set.h"
#include "entity/entity_directory.h"
#include "entity/entity_visuals.h"
#include "entity/shape_registry.h"
#include "entity/weapon.h"
#include "kernel/sim_unit.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "sound/sim_sound_manager.h"
#include "world/weapon_models.h"

namespace {

constexpr std::int32_t kGunType = 565;
constexpr int kGunFireSoundCode = 20;
// How far ahead the weapons are aimed, and how far off the nose line a target may lie.
constexpr float kAimDistance = 4000.0f;
constexpr float kBoresightCone = 0.07f;  // 4 degrees

// The entities on the nose line, nearest first, as the weapon's target list: what the
// stores management hands a gun or a rocket fired at whatever the pilot points at.
FixedWeaponGuidance boresightTargets(const CEntity& aircraft, const SixDegFreedom& pose) {
  FixedWeaponGuidance guidance;
  const Vector3 nose = forwardVector(pose.angVec);
  guidance.aim.aim.linVec = pose.linVec + nose.scaled(kAimDistance);
  guidance.aim.aim.angVec = pose.angVec;
  if (!shapeRegistryPtr) return guidance;
  // One sphere around the aircraft as far as the weapons are aimed; the cone picks the line.
  SphereRecord reach;
  reach.radius = kAimDistance;
  const BoundingSphereSet region(&reach, 1, pose);
  EntityList found;
  shapeRegistryPtr->forEachInRegion(region, found);
  std::vector<std::pair<float, CEntity*>> onLine;
  const SimTime now = currentSimTime();
  for (CEntity* e : found.entities()) {
    if (e == &aircraft || e->asWeapon() || !e->motion()) continue;
    const Vector3 to = e->motion()->position(now) - pose.linVec;
    const float range = to.length();
    if (!(range > 1.0f) || range > kAimDistance) continue;
    const float along = (to.x * nose.x + to.y * nose.y + to.z * nose.z) / range;
    if (along < std::cos(kBoresightCone)) continue;
    onLine.emplace_back(range, e);
  }
  std::sort(onLine.begin(), onLine.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  guidance.count = static_cast<std::int32_t>(std::min<std::size_t>(onLine.size(), guidance.targets.size()));
  for (std::int32_t i = 0; i < guidance.count; ++i) guidance.targets[static_cast<std::size_t>(i)] = onLine[static_cast<std::size_t>(i)].second;
  if (guidance.count > 0) guidance.aim.aim.linVec = guidance.targets[0]->motion()->position(now);
  return guidance;
}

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
      {ObjectTypes::FixedWeapon, kGunType, "Gun", 510, 1.0f, 2.0f, {kGunPoint, -1}},
      // Two rocket pods of 19 on the inner pylons (StationB and StationD).
      {ObjectTypes::FixedWeapon, 560, "Rocket", 19, 40.0f, 12.0f, {1, 3}},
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
    const int model = weaponModelId(load.typeCode);
    for (std::uint32_t i = 0; i < station.rack.count(); ++i)
      station.rack.at(i)->load(load.blastPower, load.blastRadius, 0.0f, 0.0f, 0.0f, model, this);
    station.launchedFrom.assign(station.rack.count(), -1);
    station.pylonModelId = load.typeCode == kGunType ? 0 : pylonModelId(load.typeCode);
    for (int point : load.mounts)
      if (point >= 0) station.mounts.push_back(Mount{point, load.rounds});
    for (const Mount& mount : station.mounts) station.remaining += mount.remaining;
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
  const std::uint32_t slot = station.rack.nextIndex();
  weapon = station.rack.takeNext();
  const SixDegFreedom pose = motion->location(t);
  const FixedWeaponGuidance guidance = boresightTargets(*aircraft, pose);
  // The weapon leaves from its mount's point of the aircraft's model, turned by the pose.
  const std::size_t mount = nextMount(station);
  SixDegFreedom launch = pose;
  if (mount < station.mounts.size()) {
    const Vector3 p = stationPoint(aircraft, station.mounts[mount].point);
    launch.linVec = transformPoint(Vector3(-p.x, -p.y, p.z), poseTransform(pose));
    --station.mounts[mount].remaining;
  }
  if (slot < station.launchedFrom.size()) station.launchedFrom[slot] = static_cast<int>(mount);
  weapon->setTarget(guidance.aim, t);
  weapon->updateGuidance(guidance);
  weapon->launch(t, launch, motion->linVelocity(t), 0, 1);
  --station.remaining;
  ++station.fired;
  if (MCockpit* cockpit = aircraft->cockpit()) cockpit->storeReleased(weapon, weapon->typeCode(), t);
  if (weapon->typeCode() == kGunType && simSoundManagerPtr) {
    const SoundParams defaults;
    simSoundManagerPtr->playSoundCode(kGunFireSoundCode, &defaults);
  }
  return true;
}

void PlayerWeaponStations::handleWpnExplosion(const EntityId& weaponId, const SimTime&) {
  CEntity* aircraft = EntityDirectory::find(_aircraft);
  MCockpit* cockpit = aircraft ? aircraft->cockpit() : nullptr;
  if (cockpit && cockpit->weaponCameraTarget() && cockpit->weaponCameraTarget()->id() == weaponId)
    cockpit->setWeaponCameraTarget(nullptr);
}

std::size_t PlayerWeaponStations::nextMount(const Station& station) {
  std::size_t best = station.mounts.size();
  for (std::size_t i = 0; i < station.mounts.size(); ++i)
    if (station.mounts[i].remaining > 0 && (best == station.mounts.size() || station.mounts[i].remaining > station.mounts[best].remaining))
      best = i;
  return best;
}

Vector3 PlayerWeaponStations::stationPoint(const CEntity* aircraft, int point) {
  const EntityVisuals* visuals = aircraft ? aircraft->visuals() : nullptr;
  const AircraftGraphicObject* model = visuals ? visuals->model() : nullptr;
  return model ? model->stationPoint(point) : Vector3();
}

bool PlayerWeaponStations::station(const CEntity& aircraft, int index, WeaponStation* out) {
  if (!out || !racked() || !(aircraft.id() == _aircraft) || index < 0 || index >= kPylons) return false;
  for (const Station& station : _stations) {
    if (station.pylonModelId == 0) continue;
    for (const Mount& mount : station.mounts) {
      if (mount.point != index) continue;
      *out = WeaponStation{};
      out->model = findGraphicObject(station.pylonModelId);
      // A pod or rail shows while it holds a store; the last one released leaves it bare.
      out->shown = mount.remaining > 0 ? 1 : 0;
      out->mounts[0] = stationPoint(&aircraft, index);
      return true;
    }
  }
  return false;
}

bool PlayerWeaponStations::stationOfWeapon(const CEntity& launcher, const EntityId& weapon, Vector3* position,
                                           int* index) {
  if (!racked() || !(launcher.id() == _aircraft)) return false;
  for (const Station& station : _stations) {
    for (std::uint32_t i = 0; i < station.rack.count(); ++i) {
      const MWeapon* w = station.rack.at(i);
      if (!w || !(w->id() == weapon)) continue;
      // A weapon not launched yet waits at the mount that fires next.
      const int launched = i < station.launchedFrom.size() ? station.launchedFrom[i] : -1;
      const std::size_t mount = launched >= 0 ? static_cast<std::size_t>(launched) : nextMount(station);
      if (mount >= station.mounts.size()) return false;
      const int point = station.mounts[mount].point;
      if (position) *position = stationPoint(&launcher, point);
      if (index) *index = point;
      return true;
    }
  }
  return false;
}

int PlayerWeaponStations::fired(std::size_t station) const {
  return station < _stations.size() ? _stations[station].fired : 0;
}

int PlayerWeaponStations::remaining(std::size_t station) const {
  return station < _stations.size() ? _stations[station].remaining : 0;
}
