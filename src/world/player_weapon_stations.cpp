/*
 * Builds the weapon entities that the cockpit's store stations carry, and answers the stations'
 * questions about aim, poses, targets and scene models. arm feeds a fixed load to an aircraft's
 * stores subsystem, makeRack turns a stores record into a rack of entities, and the launch methods
 * set a round's target before letting it go. released counts what the player's aircraft fires and
 * fired reads the count back. Those counts, the entity sequence and the set of decoyed missiles
 * are shared state that arm resets.
 */
#include "world/player_weapon_stations.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "cockpit/mcockpit.h"
#include "entity/bounding_sphere_set.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/net_receiver.h"
#include "entity/shape_registry.h"
#include "entity/status.h"
#include "entity/weapon.h"
#include "flight/aircraft_motion.h"
#include "flight/aircraft_parameters.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/motion_geometry.h"
#include "sound/sim_sound_manager.h"
#include "terrain/brix_api.h"
#include "view/scene.h"
#include "world/weapon_models.h"

namespace {

// How far ahead the player's weapons are aimed, and how far off the nose line a target may lie.
constexpr float kAimDistance = 4000.0f;
constexpr float kBoresightCone = 0.07f;  // 4 degrees

// A kind without a case here becomes a homing weapon, so a new unguided kind needs its own case
// before makeRack can create it properly.
ObjectType objectTypeOfKind(std::int32_t kind) {
  switch (kind) {
    case StoreKind::kBombA: case StoreKind::kBombB: return ObjectTypes::BallisticWeapon;
    case StoreKind::kChaff: case StoreKind::kFlare: case StoreKind::kRocketPod: case StoreKind::kGun:
      return ObjectTypes::FixedWeapon;
    case StoreKind::kGuidedBomb: return ObjectTypes::GuidedWeapon;
    case StoreKind::kMine: return ObjectTypes::MineWeapon;
    default: return ObjectTypes::HomingWeapon;
  }
}

// Entities a weapon can hit: no weapons, effects or markers, nothing dead or dying.
bool hittable(const CEntity& e) {
  // hitCandidates asks motion() for a position without testing it again, so an entity without
  // motion has to be turned away here.
  if (e.asWeapon() || !e.motion()) return false;
  const std::uint32_t type = e.id().ObjTyp;
  if (type == 0 || type == 4 || type == 7 || type == 12 || type == 14 || (type >= 17 && type <= 27) || type == 30 ||
      type == 31)
    return false;
  const int status = e.status() ? e.status()->status() : 0;
  return status != 4 && status != 5;
}

// A station's ring of weapon entities over the entity layer's rack.
class WorldStoreRack final : public StoreRack {
 public:
  WeaponRack rack;
  CEntity* next() override { return rack.empty() ? nullptr : rack.takeNext(); }
  bool holds(const CEntity* weapon) const override {
    for (std::uint32_t i = 0; i < rack.count(); ++i)
      if (rack.at(i) == weapon) return true;
    return false;
  }
  // Slots without an entity or a receiver are passed over, so a partly filled rack can be switched
  // as well.
  void setNetReceiversEnabled(bool enabled) override {
    for (std::uint32_t i = 0; i < rack.count(); ++i) {
      EntityNetReceiver* receiver = rack.at(i) ? rack.at(i)->netReceiver() : nullptr;
      if (!receiver) continue;
      if (enabled) receiver->enable();
      else receiver->disable(-1);
    }
  }
};

// The last argument lands in spare, which makeRack hands on to the weapon; the default armament
// puts the missiles' seeker class there and leaves it 0 for the rest.
StoresRecord record(std::int32_t kind, const char* name, std::int32_t rounds, float power, float radius, float weightLb,
                    float lateral, float own = 0.0f) {
  StoresRecord r;
  r.spare = own;
  r.kind = kind;
  r.name = name;
  r.rounds = rounds;
  r.blastPower = power;
  r.blastRadius = radius;
  r.weightLb = weightLb;
  r.lateralLoad = lateral;
  return r;
}

}  // namespace

PlayerWeaponStations* playerWeaponStationsPtr = nullptr;

const std::vector<PlayerWeaponStations::Load>& PlayerWeaponStations::defaultLoad() {
  // Weights in pounds and drag indices (units of 0.0001 of drag coefficient) a round; the
  // gun's rounds count with the aircraft. The rocket pods, both under the left wing, are
  // counted with the aircraft too: their drag on one side would yaw the scripted demo
  // flights off their tracks (the landing from the long final comes down short of Alder).
  static const std::vector<Load> load = {
      {StoreStations::kGunStation, record(StoreKind::kGun, "Gun", 510, 1.0f, 2.0f, 0.0f, 0.0f)},
      // Two rocket pods of 19 on the inner pylons (StationB and StationD).
      {1, record(StoreKind::kRocketPod, "Rocket", 19, 40.0f, 12.0f, 24.0f, 0.0f)},
      {3, record(StoreKind::kRocketPod, "Rocket", 19, 40.0f, 12.0f, 24.0f, 0.0f)},
      // A radar missile on each wing tip, seeker class 3. Its burst reaches as far as the
      // homing missile's pass distance (30 m), where it goes off passing its target.
      {0, record(StoreKind::kRadarA, "Missile", 1, 60.0f, 30.0f, 500.0f, 4.0f, 3.0f)},
      {8, record(StoreKind::kRadarA, "Missile", 1, 60.0f, 30.0f, 500.0f, 4.0f, 3.0f)},
  };
  return load;
}

SmsSubsystem* PlayerWeaponStations::smsOf(const CEntity* aircraft) {
  MCockpit* cockpit = aircraft ? const_cast<CEntity*>(aircraft)->cockpit() : nullptr;
  return cockpit ? &cockpit->sms() : nullptr;
}

// The counters are reset before the stations are armed, because racks made from then on are
// numbered through _sequence. The decoyed set holds bare addresses, and clearing it keeps a new
// missile at a reused address from counting as decoyed. An aircraft without a cockpit leaves
// everything as it was.
void PlayerWeaponStations::arm(CEntity& aircraft) {
  SmsSubsystem* sms = smsOf(&aircraft);
  if (!sms) return;
  _sequence = 0;
  _fired.fill(0);
  _decoyed.clear();
  for (const Load& load : defaultLoad()) sms->armStation(load.record, load.station);
}

// Tests that a station exists, not that it has rounds left, so an emptied station still counts.
bool PlayerWeaponStations::racked() const {
  const SmsSubsystem* sms = smsOf(playerAircraftPtr);
  if (!sms) return false;
  for (int i = 0; i < StoreStations::kStations; ++i)
    if (sms->stations().station(i)) return true;
  return false;
}

// Apart from 0, the station number does not choose a pylon: the store that goes depends on where
// the selection lands. A result other than 1 from the stores subsystem counts as nothing released.
bool PlayerWeaponStations::release(std::size_t station, const SimTime&) {
  SmsSubsystem* sms = smsOf(playerAircraftPtr);
  if (!sms) return false;
  if (station == 0) return sms->fireGunBurst(nullptr, false) == 1;
  StoreStation* current = sms->stations().selectNext() ? sms->stations().currentStation() : nullptr;
  // Landing on the gun or on nothing means there is no store to drop in this selection, so the
  // air-to-ground one is tried once.
  if (!current || current->kind() == StoreKind::kGun) {
    sms->selectNextAirToGround();
    current = sms->stations().selectNext() ? sms->stations().currentStation() : nullptr;
  }
  return current && sms->releaseWeapon(current->kind(), nullptr, false) == 1;
}

int PlayerWeaponStations::fired(std::size_t station) const {
  if (station == 0) return _fired[StoreStations::kGunStation];
  // The caller's numbers after the gun start at 1, while _fired is indexed by station with the gun
  // in the middle. With the gun at index 9, station 1 reads entry 0 and station 9 reads entry 8,
  // but station 10 is not shifted and reads entry 10, past the gun.
  const std::size_t i = station - 1 < StoreStations::kGunStation ? station - 1 : station;
  return i < _fired.size() ? _fired[i] : 0;
}

void PlayerWeaponStations::handleWpnExplosion(const EntityId& weaponId, const SimTime&) {
  CEntity* aircraft = playerAircraftPtr;
  MCockpit* cockpit = aircraft ? aircraft->cockpit() : nullptr;
  if (cockpit && cockpit->weaponCameraTarget() && cockpit->weaponCameraTarget()->id() == weaponId)
    cockpit->setWeaponCameraTarget(nullptr);
}

// On false, out is left as it was, for instance when the station is missing or its kind has no
// pylon model. An emptied pylon still returns true.
bool PlayerWeaponStations::station(const CEntity& aircraft, int index, WeaponStation* out) {
  const SmsSubsystem* sms = smsOf(&aircraft);
  StoreStation* s = sms && out && index >= 0 && index < kPylons ? sms->stations().station(index) : nullptr;
  if (!s) return false;
  const int model = pylonModelId(s->recordKind());
  if (model == 0) return false;
  *out = WeaponStation{};
  out->model = findGraphicObject(model);
  // A pod or rail shows while it holds a store; the last one released leaves it bare.
  out->shown = s->rounds() > 0 ? 1 : 0;
  // Station points are numbered from 40 and modelPoint takes the 40 off again: pylon 3 asks for
  // point 43 and reads entry 3.
  out->mounts[0] = modelPoint(aircraft, 40 + index);
  return true;
}

bool PlayerWeaponStations::stationOfWeapon(const CEntity& launcher, const EntityId& weapon, Vector3* position,
                                           int* index) {
  const SmsSubsystem* sms = smsOf(&launcher);
  const CEntity* w = sms ? EntityDirectory::find(weapon) : nullptr;
  if (!w) return false;
  Vector3 at;
  const int found = sms->stations().stationOfWeapon(w, &at);
  if (found < 0) return false;
  if (position) *position = at;
  if (index) *index = found;
  return true;
}

std::unique_ptr<StoreRack> PlayerWeaponStations::makeRack(CEntity& owner, const StoresRecord& r, int, int count) {
  auto rack = std::make_unique<WorldStoreRack>();
  // A negative count becomes 0 before the cast; taken as unsigned, -1 would ask for 4294967295
  // rounds.
  if (!rack->rack.create(owner.id(), objectTypeOfKind(r.kind), r.kind, r.name.c_str(), &_sequence,
                         static_cast<std::uint32_t>(std::max(count, 0))))
    return nullptr;
  const int model = r.modelId != 0 ? r.modelId : weaponModelId(r.kind);
  for (std::uint32_t i = 0; i < rack->rack.count(); ++i)
    rack->rack.at(i)->load(r.blastPower, r.blastRadius, r.weightLb, r.lateralLoad, r.spare, model, this);
  return rack;
}

std::int32_t PlayerWeaponStations::kind(const CEntity& weapon) const {
  const MWeapon* w = weapon.asWeapon();
  return w ? w->typeCode() : 0;
}

std::string PlayerWeaponStations::name(const CEntity& weapon) const {
  const EntityName* n = weapon.entityName();
  return n ? std::string(n->name()) : std::string();
}

bool PlayerWeaponStations::inFlight(const CEntity& weapon) const {
  const MWeapon* w = weapon.asWeapon();
  return w && w->inAir();
}

// A missing model or a point outside the table gives the zero vector, which a caller cannot tell
// from a point at the origin.
Vector3 PlayerWeaponStations::modelPoint(const CEntity& owner, int point) const {
  // The model's station table: its pylons 0..8, then the gun.
  const int station = point - 40;
  const EntityVisuals* visuals = owner.visuals();
  const AircraftGraphicObject* model = visuals ? visuals->model() : nullptr;
  return model && station >= 0 && station <= kGunPoint ? model->stationPoint(station) : Vector3();
}

bool PlayerWeaponStations::storeModel(std::int32_t modelId, StoreModelSize* out) const {
  // The store's scene object (the default object when the id names none) sized by the
  // object layer. The layer keeps a model's extents about its own origin only, so the
  // rounds sit about the pylon point: no centre offset, half the model's width apart.
  const Scene* scene = getScene();
  const AircraftGraphicObject* model = scene ? scene->findObject(modelId) : nullptr;
  if (!model && scene) model = scene->findObject(BuiltInObjectId::kDefaultObject);
  BrixAPI* terrain = graphicsTerrain();
  if (!out || !model || !model->modelHandle() || !terrain) return false;
  float dx = 0.0f, dy = 0.0f, dz = 0.0f;
  if (terrain->GetObjectDimensions(model->modelHandle(), &dx, &dy, &dz) == 0) return false;
  // A width that is not a positive finite number is refused, since the spacing comes from it: 0.6
  // gives 0.3.
  if (!std::isfinite(dx) || dx <= 0.0f) return false;
  *out = StoreModelSize{0.0f, 0.0f, 0.5f * dx};
  return true;
}

Vector3 PlayerWeaponStations::paramVector(const CEntity& weapon) const {
  const MWeapon* w = weapon.asWeapon();
  return w ? w->paramVector() : Vector3();
}

void PlayerWeaponStations::launch(CEntity& weapon, const LaunchRecord& r, const SixDegFreedom& pose,
                                  const Vector3& velocity, const SimTime& t) {
  MWeapon* w = weapon.asWeapon();
  if (!w) return;
  FireRequest request;
  request.aim = r.pose;
  request.target = r.target;
  // The finite test comes first because clamp would not remove a NaN. A quality of 0.03 becomes
  // 0.1, 1.7 becomes 1, and NaN becomes 1.
  request.factor = std::isfinite(r.quality) ? std::clamp(r.quality, 0.1f, 1.0f) : 1.0f;
  w->setTarget(request, t);
  w->launch(t, pose, velocity, 0, 1);
}

void PlayerWeaponStations::launchGunRound(CEntity& round, const GunRoundRecord& r, const SixDegFreedom& pose,
                                          const Vector3& velocity, const SimTime& t) {
  MWeapon* w = round.asWeapon();
  if (!w) return;
  FixedWeaponGuidance guidance;
  guidance.aim.aim = r.launch.pose;
  // The aim keeps the position from the launch record but takes its angles from the pose the round
  // starts with.
  guidance.aim.aim.angVec = pose.angVec;
  guidance.count = std::clamp<std::int32_t>(r.count, 0, static_cast<std::int32_t>(guidance.targets.size()));
  for (std::int32_t i = 0; i < guidance.count; ++i)
    guidance.targets[static_cast<std::size_t>(i)] = r.candidates[static_cast<std::size_t>(i)];
  w->setTarget(guidance.aim, t);
  w->updateGuidance(guidance);
  w->launch(t, pose, velocity, 0, 1);
}

bool PlayerWeaponStations::ownerState(const CEntity& owner, const SimTime& t, SixDegFreedom* pose,
                                      Vector3* velocity) const {
  MMotion* motion = const_cast<CEntity&>(owner).motion();
  if (!motion) return false;
  if (pose) *pose = motion->location(t);
  if (velocity) *velocity = motion->linVelocity(t);
  return true;
}

bool PlayerWeaponStations::position(const CEntity& entity, const SimTime& t, Vector3* out) const {
  MMotion* motion = const_cast<CEntity&>(entity).motion();
  if (!motion || !out) return false;
  *out = motion->position(t);
  return true;
}

// The registry narrows the search to one sphere, hittable filters the finds, and the sort makes a
// full output array lose the farthest. Finds at 5, 3 and 9 m with max 2 return those at 3 and 5 m.
// Distances run to an entity's position at the current time, not to its surface.
int PlayerWeaponStations::hitCandidates(const Vector3& centre, float radius, CEntity** out, int max) const {
  if (!shapeRegistryPtr || !out || max <= 0 || !(radius > 0.0f)) return 0;
  SphereRecord reach;
  reach.radius = radius;
  SixDegFreedom at;
  at.linVec = centre;
  const BoundingSphereSet region(&reach, 1, at);
  EntityList found;
  shapeRegistryPtr->forEachInRegion(region, found);
  const SimTime now = currentSimTime();
  std::vector<std::pair<float, CEntity*>> near;
  for (CEntity* e : found.entities())
    if (e && hittable(*e)) near.emplace_back(distanceSquared(e->motion()->position(now), centre), e);
  // Nearest first; equal distances keep the order they were found in.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const int n = std::min(max, static_cast<int>(near.size()));
  for (int i = 0; i < n; ++i) out[i] = near[static_cast<std::size_t>(i)].second;
  return n;
}

float PlayerWeaponStations::terrainHeight(float x, float y) const {
  BrixAPI* terrain = graphicsTerrain();
  return terrain ? terrain->GetHeight(x, y) : 0.0f;
}

// Without a find the aim is a point 4000 m along the nose; with one it is that entity's position
// at t, with no lead for its movement. An owner without motion gives the zero vector and a null
// target.
Vector3 PlayerWeaponStations::aimPoint(const CEntity& owner, const SimTime& t, CEntity** target) const {
  if (target) *target = nullptr;
  SixDegFreedom pose;
  if (!ownerState(owner, t, &pose, nullptr)) return Vector3();
  const Vector3 nose = forwardVector(pose.angVec);
  Vector3 aim = pose.linVec + nose.scaled(kAimDistance);
  if (!shapeRegistryPtr) return aim;
  // The entity nearest on the nose line, within the reach of the weapons.
  SphereRecord reach;
  reach.radius = kAimDistance;
  const BoundingSphereSet region(&reach, 1, pose);
  EntityList found;
  shapeRegistryPtr->forEachInRegion(region, found);
  float best = kAimDistance;
  for (CEntity* e : found.entities()) {
    if (!e || e == &owner || e->asWeapon() || !e->motion()) continue;
    const Vector3 to = e->motion()->position(t) - pose.linVec;
    const float range = to.length();
    // Ranges of 1 m or less are dropped before the division below, and the negated form drops NaN
    // too. best shrinks with each find, so the nearest in the cone wins even over one closer to
    // the nose line; at equal ranges the later one wins.
    if (!(range > 1.0f) || range > best) continue;
    // The dot product over the range is the cosine of the angle off the nose, so a smaller value
    // means a wider angle. At 3000 m ahead, 200 m to the side is 0.067 radians and passes; 220 m
    // is 0.073 and does not.
    if (to.dot(nose) / range < std::cos(kBoresightCone)) continue;
    best = range;
    aim = e->motion()->position(t);
    if (target) *target = e;
  }
  return aim;
}

bool PlayerWeaponStations::isPlayer(const CEntity& owner) const { return &owner == playerAircraftPtr; }

bool PlayerWeaponStations::isEnemyOfPlayer(const CEntity& owner) const {
  const CEntity* player = playerAircraftPtr;
  if (!player || &owner == player || !owner.entityName() || !player->entityName()) return false;
  return owner.entityName()->isEnemy(player->entityName()->side());
}

// A missing name record gives -1 here but 0 in EntitySensorWorld::typeCode, so the two results are
// not interchangeable.
std::int32_t PlayerWeaponStations::ownerType(const CEntity& owner) const {
  return owner.entityName() ? owner.entityName()->typeCode() : -1;
}

// The figure is read through the current motion model; a motion that is not an AircraftMotion
// fails the cast and gives 0.
float PlayerWeaponStations::internalFuelKg(const CEntity& owner) const {
  MMotion* motion = const_cast<CEntity&>(owner).motion();
  const auto* model = motion ? dynamic_cast<const AircraftMotion*>(motion->currentMotion()) : nullptr;
  return model ? model->aircraftData()._fuelWeight : 0.0f;
}

bool PlayerWeaponStations::envelope(CEntity& weapon, CEntity* target, float out[3]) {
  MWeapon* w = weapon.asWeapon();
  if (!w || !out) return false;
  w->fireEnvelope(out[0], out[1], out[2], target);
  return true;
}

double PlayerWeaponStations::timeToImpact(CEntity& weapon) {
  MWeapon* w = weapon.asWeapon();
  return w ? w->timeToImpact() : 0.0;
}

// Two sources count: missiles that retarget sent after a decoy, and weapons whose own target type
// says so. An entry in the set stays until arm clears it.
bool PlayerWeaponStations::chasesDecoy(const CEntity& missile) const {
  const MWeapon* w = missile.asWeapon();
  return _decoyed.count(&missile) != 0 || (w && w->targetTypeIs540or550());
}

// The missile is recorded after its control has been given the decoy; one without a motion control
// is neither steered nor recorded.
void PlayerWeaponStations::retarget(CEntity& missile, CEntity& decoy, const SimTime&) {
  MWeapon* w = missile.asWeapon();
  WeaponMotionControl* control = w ? w->motionControl() : nullptr;
  if (!control) return;
  control->setHomingTarget(&decoy, 1.0f);
  _decoyed.insert(&missile);
}

void PlayerWeaponStations::dropGuidance(CEntity& missile) {
  if (MWeapon* w = missile.asWeapon()) w->dropGuidance();
}

MCockpit* PlayerWeaponStations::cockpitOf(const CEntity& entity) const { return const_cast<CEntity&>(entity).cockpit(); }

// Only the player's releases enter _fired, and a station outside the array is skipped there, but
// the owner's cockpit is told either way.
void PlayerWeaponStations::released(CEntity& owner, CEntity& weapon, int station, const SimTime& t) {
  if (&owner == playerAircraftPtr && station >= 0 && station < StoreStations::kStations)
    ++_fired[static_cast<std::size_t>(station)];
  const std::int32_t k = kind(weapon);
  if (MCockpit* cockpit = owner.cockpit()) cockpit->storeReleased(&weapon, k, t);
  // The gun sound does not depend on the owner, so a burst from another aircraft plays it as well.
  if (k == StoreKind::kGun && simSoundManagerPtr) {
    const SoundParams defaults;
    simSoundManagerPtr->playSoundCode(20, &defaults);
  }
}
