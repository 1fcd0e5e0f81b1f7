/*
 * Takes a weapon entity through a repeatable cycle: load mounts it hidden, setTarget stores the
 * aim and hands it to the motion control, launch starts the motion, and detonate stops it and
 * applies the blast. The base class does the common steps and calls onLaunch and afterDetonation,
 * where each kind sets up or undoes what its flight needs; collectHits lets the kind choose who is
 * damaged. In a net game the owning machine sends launch and detonation, and the receiver replays
 * them on the copies through the same two methods. load has to come before setTarget, because it
 * creates the motion control that takes the aim.
 */
#include "entity/weapon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cockpit/mcockpit.h"
#include "entity/animation_manager.h"
#include "entity/collision_participant.h"
#include "entity/damage_assessment.h"
#include "entity/effect_terrain.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/explosion_manager.h"
#include "entity/graphic_object.h"
#include "entity/shape.h"
#include "entity/shape_registry.h"
#include "entity/smoke_trail_list.h"
#include "entity/status.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "net/net_game.h"
#include "platform/checked_number.h"
#include "sound/entity_sound.h"
#include "sound/sim_sound_manager.h"

namespace {

constexpr int kWeaponMotionKind = 5;
// Widening 0.2f keeps the single-precision value, about 0.200000003, which is not equal to the
// double 0.2.
constexpr SimTime kWeaponShapeInterval = static_cast<double>(0.2f);
constexpr float kWeaponShapeDistance = 100.0f;
constexpr float kWeaponSphereRadius = 1.0f;
constexpr float kHitRadiusMargin = 20.0f;
constexpr float kVisibleDamageRise = 0.1f;
constexpr SimTime kLongestTimeToImpact = 300.0;
constexpr SimTime kFarTimeToImpact = 60.0;
constexpr SimTime kDecoyFlightLimit = 4.0;

constexpr int32_t kGun = 565;
constexpr int32_t kFlareCode = 540;
constexpr int32_t kChaffCode = 550;
constexpr int32_t kRocketCode = 560;
constexpr int32_t kLauncherWithoutGunImpact = 350;

bool isDecoy(int32_t code) { return code == kFlareCode || code == kChaffCode; }

// Type codes whose weapon carries its own engine sound while flying.
bool hasFlightSound(int32_t code) {
  // launch starts the sound and detonate stops it by this same test, so a code added here is
  // covered at both ends.
  switch (code) {
    case 500: case 510: case 560: case 570: case 580: case 590: case 600:
    case 610: case 620: case 630: case 635: case 640: case 650: case 660:
      return true;
    default:
      return false;
  }
}

// The motion type is derived from the object type, not from the type code. Mines and ballistic
// weapons get different ballistic motions, and an unlisted type stays stationary.
int motionTypeFor(ObjectType type) {
  switch (type) {
    case ObjectTypes::BallisticWeapon: return MT_BALLISTIC_28;
    case ObjectTypes::FixedWeapon: return MT_FIXED_WEAPON;
    case ObjectTypes::HomingWeapon: return MT_HOMING;
    case ObjectTypes::GuidedWeapon: return MT_GUIDED;
    case ObjectTypes::MineWeapon: return MT_BALLISTIC;
    default: return MT_STATIONARY;
  }
}

bool isPlayerAircraft(const CEntity* entity) {
  return entity && (entity == playerAircraftPtr || isPlayerEntity(entity));
}

// A copy without local authority that replays a received launch or detonation fails this test, so
// the message is not echoed back to the network.
bool sendsAsOwner(const CEntity& weapon) {
  const EntityNetReceiver* receiver = weapon.netReceiver();
  return netGameActive != 0 && receiver && receiver->localAuthority();
}

// Adds what the near query finds, except parachutes and type 31.
class BlastCollector final : public EntityCollector {
 public:
  // Only a reference is kept, so the wrapped collector must outlive the filter. collectNear builds
  // one filter per query.
  explicit BlastCollector(EntityCollector& out) : _out(out) {}
  void clear() override { _out.clear(); }
  void add(CEntity* entity) override {
    if (!entity) return;
    const ObjectType type = entity->objectType();
    if (type == ObjectTypes::Parachute || type == 31) return;
    _out.add(entity);
  }

 private:
  EntityCollector& _out;
};

// Falls back when the entity is null or has no motion, so callers can pass a launcher or target
// that may be missing.
SixDegFreedom poseOf(CEntity* entity, const SimTime& t, const SixDegFreedom& fallback) {
  MMotion* motion = entity ? entity->motion() : nullptr;
  return motion ? motion->location(t) : fallback;
}

template <class Weapon>
class WeaponCreator final : public CEntity::Creator {
 public:
  std::unique_ptr<CEntity> create(const EntityId& id, uint32_t) override { return std::make_unique<Weapon>(id); }
};

// The registry is given the addresses of these objects, so they need static storage. They stand
// before creatorsRegistered because objects in one source file are initialised in order of
// definition.
WeaponCreator<BallisticWeapon> ballisticCreator;
WeaponCreator<FixedWeapon> fixedCreator;
WeaponCreator<HomingWeapon> homingCreator;
WeaponCreator<GuidedWeapon> guidedCreator;
WeaponCreator<MineWeapon> mineCreator;

// Registered when the weapon code is part of the program.
const bool creatorsRegistered = (registerWeaponCreators(), true);

}  // namespace

void registerWeaponCreators() {
  // The flag has a constant initial value, so the guard already works while static objects are
  // being set up, which is when creatorsRegistered makes its call. A later explicit call returns
  // at once.
  static bool done = false;
  if (done) return;
  done = true;
  CEntity::Creator::registerCreator(ObjectTypes::BallisticWeapon, &ballisticCreator);
  CEntity::Creator::registerCreator(ObjectTypes::FixedWeapon, &fixedCreator);
  CEntity::Creator::registerCreator(ObjectTypes::HomingWeapon, &homingCreator);
  CEntity::Creator::registerCreator(ObjectTypes::GuidedWeapon, &guidedCreator);
  CEntity::Creator::registerCreator(ObjectTypes::MineWeapon, &mineCreator);
}

// ---- messages ----

WeaponLaunchNetMessage::WeaponLaunchNetMessage(const EntityId& id, uint32_t targetKey, const Vector3& aim)
    : NetMessage(WeaponMsg::kLaunch, NetMsg::kAllPlayers, id.pack()), _targetKey(targetKey) {
  // A coordinate beyond the 22-bit field is held at its end rather than wrapped round; an
  // aim that is no finite number goes as 0.
  constexpr int32_t kFieldLimit = 2097151;
  // At 1.0485755 units per metre the field limit of 2097151 stands for 2,000,000 m. An aim
  // coordinate of 2,500,000 m would give about 2621439, is held at 2097151 and decodes as about
  // 2,000,000 m.
  for (int i = 0; i < 3; ++i) {
    const float wire = aim.at(static_cast<std::size_t>(i)) * NetMsg::kMetresToWire;
    _coordinates[i] =
        kov::platform::floatToInt<int32_t>(wire, -kFieldLimit, kFieldLimit, kov::platform::OutOfRange::kClamp).value_or(0);
  }
}

// One wire unit is about 0.95 m, so within the field limit a decoded coordinate can differ from
// the sender's by up to roughly that much.
Vector3 WeaponLaunchNetMessage::aimPoint() const {
  return {_coordinates[0] / NetMsg::kMetresToWire, _coordinates[1] / NetMsg::kMetresToWire,
          _coordinates[2] / NetMsg::kMetresToWire};
}

// Writes 98 bits after the base fields: 32 for the key and 3 x 22 for the aim. unpackFields must
// read the same widths in the same order, or every later value shifts.
void WeaponLaunchNetMessage::packFields(NetBitStream& stream) const {
  NetMessage::packFields(stream);
  stream.putBits(_targetKey, 32);
  for (int32_t c : _coordinates) stream.putSigned(c, 22);
}

void WeaponLaunchNetMessage::unpackFields(NetBitStream& stream) {
  NetMessage::unpackFields(stream);
  _targetKey = stream.getBits(32);
  for (int32_t& c : _coordinates) c = stream.getSigned(22);
}

// Launch and detonate messages return 1 even when they are dropped, for a wrong sender, a failed
// unpack or a key that does not match this weapon. Other types get the base class's answer.
int WeaponNetReceiver::handleMessage(NetBitStream& stream, int type, int sender) {
  if (type != WeaponMsg::kLaunch && type != WeaponMsg::kDetonate) return EntityNetReceiver::handleMessage(stream, type, sender);
  // Only the machine that decides for the weapon launches and detonates it.
  if (!isAuthority(sender)) return 1;
  CEntity* entity = owner();
  MWeapon* weapon = entity ? entity->asWeapon() : nullptr;
  const SimTime now = currentSimTime();
  if (type == WeaponMsg::kLaunch) {
    WeaponLaunchNetMessage message;
    if (!message.unpack(stream) || !weapon || message.entityKey() != weapon->weaponId().pack()) return 1;
    // The launcher is looked up by the weapon's identity: one that is gone launches nothing.
    CEntity* launcher = EntityDirectory::find(weapon->weaponId().parentId());
    if (!launcher) return 1;
    FireRequest request;
    request.aim.linVec = message.aimPoint();
    if (message.targetKey() != 0) request.target = EntityDirectory::findByPackedId(message.targetKey());
    // The target has to be set before launch, because every kind but the guided one ignores the
    // request once launched, and the guided one no longer re-aims.
    weapon->setTarget(request, now);
    SixDegFreedom pose = poseOf(launcher, now, weapon->statePose());
    // From an aircraft's station the weapon leaves at the station's place on the model.
    WeaponStations* stations = launcher->cockpit() ? UpLink<WeaponStations>::get() : nullptr;
    Vector3 station;
    int index = 0;
    if (stations && stations->stationOfWeapon(*launcher, weapon->weaponId(), &station, &index)) {
      // The station's x and y change sign before the launcher's pose is applied, while z is kept:
      // a station at (2, 1, -1) enters the transform as (-2, -1, -1).
      const Vector3 launchPoint = transformPoint(Vector3(-station.x, -station.y, station.z), poseTransform(pose));
      // A result that is not finite is discarded and the weapon leaves from the launcher's own
      // position. The angles are the launcher's in both cases.
      if (std::isfinite(launchPoint.x) && std::isfinite(launchPoint.y) && std::isfinite(launchPoint.z))
        pose.linVec = launchPoint;
    }
    MMotion* launcherMotion = launcher->motion();
    const Vector3 velocity = launcherMotion ? launcherMotion->linVelocity(now) : Vector3();
    // The message carries neither launch word nor effect mode, so the copy is launched with 0 and
    // kNormal.
    weapon->launch(now, pose, velocity, 0, WeaponEffect::kNormal);
    return 1;
  }
  WeaponDetonateNetMessage message;
  if (!message.unpack(stream) || !weapon || message.entityKey() != weapon->weaponId().pack()) return 1;
  // The message has no pose, so the copy goes off where its own motion has it now. It is forced
  // because detonate otherwise returns on a machine without authority.
  weapon->detonate(now, poseOf(entity, now, weapon->statePose()), true);
  return 1;
}

// ---- the common weapon ----

MWeapon::MWeapon(const EntityId& id) : _id(id) {
  setEntityName(tryMakeComponent<EntityName>(this, id));
  setMotion(tryMakeComponent<MMotion>(this, kWeaponMotionKind));
  setNetReceiver(tryMakeComponent<WeaponNetReceiver>(this));
  setShape(tryMakeComponent<MShape>(this, kWeaponShapeInterval, kWeaponShapeDistance));
  setSound(tryMakeComponent<EntitySound>(this));
  setCollision(tryMakeComponent<CollisionParticipant>(this));
  // The launcher is looked up once, from the parent part of the weapon's id, and may be null. The
  // weapon takes its side from the launcher's name when both have one.
  _launcher = EntityDirectory::find(id.parentId());
  if (EntityName* name = entityName()) {
    if (const EntityName* launcherName = _launcher ? _launcher->entityName() : nullptr) name->setSide(launcherName->side());
  }
  // The launcher's pose at time 0, or a default pose without a launcher, goes to both the shape
  // spheres and the motion, so the two agree before the first launch.
  _statePose = poseOf(_launcher, 0.0, SixDegFreedom{});
  if (MShape* shape = this->shape()) shape->setSpheres(EntitySphereSet(kWeaponSphereRadius, _statePose));
  if (MMotion* unit = motion()) unit->setInitialPose(0.0, _statePose.linVec, _statePose.angVec);
}

MWeapon::~MWeapon() {
  // The scheduled event holds a plain pointer to this weapon and would call detonate on a
  // destroyed object if it stayed in the queue.
  cancelExplodeEvent();
  // Nothing of the world keeps pointing at a weapon that is gone.
  if (smokeTrailListPtr) smokeTrailListPtr->remove(this);
}

int32_t MWeapon::typeCode() const { return typeCodeOf(this); }

ModelMotion* MWeapon::currentMotion() const {
  MMotion* unit = motion();
  return unit ? unit->currentMotion() : nullptr;
}

void MWeapon::load(float p1, float p2, float p3, float p4, float p5, int32_t modelId, WeaponExplosionListener* listener) {
  // p2 is stored last, not second: blastPower reads index 0, subId index 3 (p5) and blastRadius
  // index 4 (p2). Changing this order means changing those accessors.
  _mount = {p1, p3, p4, p5, p2};
  _modelId = modelId;
  if (EntityVisuals* v = visuals()) {
    v->setModel(0, modelId, 1);
    v->hide();
  }
  // The margin widens only the search: with p2 = 30 the near query reaches 50 m, while the blast
  // record still carries a radius of 30.
  _hitRadius = p2 + kHitRadiusMargin;
  if (MMotion* unit = motion()) {
    const int motionType = motionTypeFor(objectType());
    unit->setMotionType(motionType);
    // The chosen motion type is committed before the control is created for it. Until then
    // _control is null and aim requests are stored without reaching a motion.
    unit->commitPendingMotion();
    _control = weaponMotionServices().createControl(motionType, *unit);
  }
  _listener = listener;
}

int MWeapon::subId() const {
  constexpr double kLargestSubId = 2.0e6;  // 1000 x sub-id stays a valid record key
  const float value = _mount[3];
  // The range test comes first because converting a float that is not finite or does not fit to
  // int is undefined. 2.7 gives 2, -2.7 gives -2 and NaN gives 0.
  return kov::platform::finiteWithin(value, -kLargestSubId, kLargestSubId) ? static_cast<int>(value) : 0;
}

bool MWeapon::holdsModel() const {
  const EntityVisuals* v = visuals();
  return _modelId != 0 || (v && v->slotHasModel(1));
}

// Shape and visuals are switched together; hideModel undoes the two steps in reverse order.
void MWeapon::showModel() {
  if (MShape* s = shape()) s->activate();
  if (EntityVisuals* v = visuals()) v->show();
}

void MWeapon::hideModel() {
  if (EntityVisuals* v = visuals()) v->hide();
  if (MShape* s = shape()) s->deactivate();
}

void MWeapon::launch(const SimTime& t, const SixDegFreedom& pose, const Vector3& launcherVelocity, int32_t launchWord,
                     int32_t effectMode) {
  // A target key of 0 tells the receivers that there is no target, only an aim point.
  if (sendsAsOwner(*this)) {
    WeaponLaunchNetMessage message(_id, _target.target ? _target.target->id().pack() : 0, _target.aim.linVec);
    sendNetMessage(&message, &t);
  }
  _launchWord = launchWord;
  _effectMode = effectMode;
  _launched = 1;
  _inAir = 1;
  // Clearing this lets announce post its event once more for the new flight.
  _announced = 0;
  _stateTime = t;
  // State and motion are set before onLaunch runs, because the fixed weapon's onLaunch takes its
  // line of sight from _statePose and asks the control for the time of flight.
  _statePose = pose;
  if (MMotion* unit = motion()) unit->startCurrentMotion(t, pose, launcherVelocity);
  if (holdsModel()) showModel();
  if (MShape* s = shape()) s->update(t, 0);
  _launchPose = pose;
  _launchTime = t;
  onLaunch(t);

  const int32_t code = typeCode();
  if (code == kGun) return;
  // The key is the type code combined with a base and moved up 12 bits. Code 560 is 0x230, so with
  // a real id it gives 0x14230 << 12 = 0x14230000, and with the null id 0x0F230000.
  const uint32_t base = _id == nullEntityId() ? 0xF000u : 0x14000u;
  const uint32_t soundKey = (static_cast<uint32_t>(code) | base) << 12;
  SoundParams params(pose.linVec, launcherVelocity);
  if (simSoundManagerPtr) simSoundManagerPtr->playSound(soundKey, &params);
  if (hasFlightSound(code))
    if (EntitySound* s = sound()) s->startSound();
}

void MWeapon::detonate(const SimTime& t, const SixDegFreedom& pose, bool forced) {
  // Only the machine that owns the weapon sets it off; the others follow its message.
  if (!hasAuthority(this) && !forced) return;
  if (sendsAsOwner(*this)) {
    WeaponDetonateNetMessage message(_id);
    sendNetMessage(&message, &t);
  }
  // A burst that went off on impact or by collision does not go off again at the end of
  // its time of flight.
  cancelExplodeEvent();
  const int32_t code = typeCode();
  _launched = 0;
  _inAir = 0;
  _stateTime = t;
  _statePose = pose;
  // A gun burst with a target is placed at the target's current position instead of the pose
  // passed in, unless the target is a player's aircraft or has no motion.
  if (code == kGun && _target.target && !isPlayerAircraft(_target.target) && _target.target->motion())
    _statePose = _target.target->motion()->location(t);
  if (ModelMotion* m = currentMotion()) m->stopModelMotion(t);
  if (hasFlightSound(code))
    if (EntitySound* s = sound()) s->stopSlot(0);
  if (holdsModel()) hideModel();

  // Decoys skip explosion and damage, but the event, the listener and afterDetonation below still
  // run for them.
  if (!isDecoy(code)) {
    // Guns are left out here because FixedWeapon::afterDetonation makes their impact explosion,
    // and only when something was struck.
    if (_effectMode != WeaponEffect::kInert && code != kGun) makeExplosion(_statePose, code);
    // Damage is dealt only with authority. A forced copy shows the explosion but changes no
    // entity's status.
    if (hasAuthority(this)) {
      // Must be set before collectHits, since collectNear searches around _hitCentre.
      _hitCentre = _statePose.linVec;
      EntityList hits;
      collectHits(hits);
      if (_effectMode != WeaponEffect::kInert) {
        const ExplosionRecord blast{_statePose, t, blastPower(), blastRadius()};
        for (CEntity* hit : hits.entities()) {
          MStatus* status = hit->status();
          if (!status) continue;
          const float before = status->damage();
          status->handleExplosion(_id, blast);
          // Only a clear rise in damage starts the effect: from 0.25 to 0.40 does, from 0.25 to
          // 0.30 does not.
          if (status->damage() - before > kVisibleDamageRise) {
            const EffectEventDesc desc =
                makeEffectEventDesc(poseOf(hit, t, _statePose), hit->id(), 4.0f, 30.0f, zeroVector(), 1, 0.0f);
            effectTerrain().StartEvent(&desc);
          }
        }
      }
      // Runs after the normal blast, so a target that the blast has already moved past intact or
      // hit is left as it is. A player's aircraft marked immune is spared this step.
      if (_effectMode == WeaponEffect::kSureKill && _target.target) {
        CEntity* target = _target.target;
        MStatus* status = target->status();
        const DamageAssessment* damage = target->damageAssessment();
        const bool immunePlayer = isPlayerAircraft(target) && damage && damage->immune();
        if (status && (status->status() == LifeStatus::kIntact || status->status() == LifeStatus::kHit) && !immunePlayer)
          status->setStatus(0.0f, LifeStatus::kKilled, nullEntityId());
      }
    }
  }

  // Posted for each detonation that passes the authority test at the top, including inert weapons
  // and decoys. The listener is told next, and the kind's own clean-up comes last.
  const int32_t data[2] = {static_cast<int32_t>(_id.pack()), 0};
  if (simUnitPtr) simUnitPtr->postGameEvent(GEV_WEAPON_DETONATED, data);
  if (_listener) _listener->handleWpnExplosion(_id, t);
  afterDetonation(t);
}

void MWeapon::collectNear(EntityCollector& hits) const {
  // Without a registry the search adds nothing, so only entities the kind adds itself are hit.
  if (!shapeRegistryPtr) return;
  ShapeRecord query;
  query.radius = _hitRadius;
  query.location = _hitCentre;
  BlastCollector filter(hits);
  shapeRegistryPtr->forEachNear(query, filter);
}

void MWeapon::makeExplosion(const SixDegFreedom& pose, int32_t code) const {
  if (!explosionManagerPtr) return;
  ExplosionInfo info;
  info.id = _id;
  info.typeCode = code;
  explosionManagerPtr->createExplosion(pose, info);
}

void MWeapon::cancelExplodeEvent() {
  if (!_control) return;
  std::uint32_t pending = _control->explodeEventId();
  if (pending == 0) return;
  cancelSimEvent(pending);
  // An id of 0 means that nothing is pending, so calling this again, from detonate and then from
  // the destructor, does nothing.
  _control->setExplodeEventId(0);
}

void MWeapon::removeTrails() {
  if (smokeTrailListPtr) smokeTrailListPtr->remove(this);
}

void MWeapon::detachCollision() {
  if (CollisionParticipant* c = collision()) c->detach();
}

void MWeapon::enableCollision() {
  if (CollisionParticipant* c = collision()) c->configure(1);
}

int MWeapon::announce() {
  if (_announced) return 0;
  _announced = 1;
  const int32_t data[2] = {static_cast<int32_t>(_id.pack()), 0};
  if (simUnitPtr) simUnitPtr->postGameEvent(GEV_WEAPON_ANNOUNCED, data);
  return 1;
}

float MWeapon::fireEnvelope(float& maxRange, float& middle, float& minRange, CEntity* target) {
  // Zeroed first, so a weapon without a motion reports an envelope of 0 and returns 0.
  maxRange = middle = minRange = 0.0f;
  if (MMotion* unit = motion()) weaponMotionServices().fireEnvelope(*unit, maxRange, middle, minRange, target);
  return maxRange;
}

void MWeapon::handleEntityEvent(int code, const int32_t*) {
  // Other codes are ignored. This changes _inAir and the motion but not _launched, and it runs
  // neither onLaunch nor the blast.
  if (code != 5 && code != 6) return;
  _inAir = code == 5 ? 1 : 0;
  _stateTime = currentSimTime();
  MMotion* unit = motion();
  if (unit) _statePose = unit->location(_stateTime);
  if (code == 5) {
    if (unit) unit->initNonStateMembers();
    if (holdsModel()) showModel();
  } else {
    if (ModelMotion* m = currentMotion()) m->stopModelMotion(_stateTime);
    if (holdsModel()) hideModel();
  }
}

SimTime MWeapon::timeToImpact() {
  ModelMotion* m = currentMotion();
  if (!m) return 0.0;
  const SimTime left = m->timeLeftToUse(currentSimTime());
  if (left < 0.0) return 0.0;
  // The result does not grow steadily: 45 s gives 45, 300 s gives 300, but 301 s gives 60.
  return left <= kLongestTimeToImpact ? left : kFarTimeToImpact;
}

bool MWeapon::targetTypeIs540or550() const { return _target.target && isDecoy(typeCodeOf(_target.target)); }

void MWeapon::dropGuidance() {
  if (_control) _control->dropGuidance();
}

int MWeapon::weaponCategory(int code) {
  // For example 565 gives 0, 540 gives 1, 560 gives 2 and 620, which has no case, gives 3.
  switch (code) {
    case 500: case 510: case 560: case 590: case 635: case 640: case 650:
      return 2;
    case 540: case 550: case 570: case 580: case 600: case 610:
      return 1;
    case kGun:
      return 0;
    default:
      return 3;
  }
}

// These four read the record of the type on each call and store nothing in the weapon. rackSize
// comes from _maxNumInAir and firstFireDelay from _reactionTime.
float MWeapon::firePeriod() const { return weaponMotionParams(typeCode())._fireReleaseInterval; }
int MWeapon::rackSize() const { return weaponMotionParams(typeCode())._maxNumInAir; }
float MWeapon::firstFireDelay() const { return weaponMotionParams(typeCode())._reactionTime; }
Vector3 MWeapon::paramVector() const { return weaponMotionParams(typeCode()).fireEndVector(); }

// ---- ballistic ----

void BallisticWeapon::setTarget(const FireRequest& request, const SimTime&) {
  if (launched()) return;
  copyTarget(request);
  // The motion gets only the aim point. The target entity is kept in _target, where it decides
  // what collectHits returns.
  if (_control) _control->setTrajectory(request.aim.linVec);
}

void BallisticWeapon::collectHits(EntityCollector& hits) {
  // With a target entity only that entity is hit and bystanders are not searched for; the near
  // query serves shots at a bare point.
  if (_target.target) {
    hits.add(_target.target);
  } else {
    collectNear(hits);
  }
}

// Collision is switched on only for the flight, so the weapon does not take part while it waits on
// its mount.
void BallisticWeapon::onLaunch(const SimTime&) { enableCollision(); }
void BallisticWeapon::afterDetonation(const SimTime&) { detachCollision(); }

// ---- mine ----

void MineWeapon::setTarget(const FireRequest& request, const SimTime&) {
  if (launched()) return;
  copyTarget(request);
  if (_control) _control->setTrajectory(request.aim.linVec);
}

void MineWeapon::collectHits(EntityCollector& hits) {
  // A mine without a target entity damages nothing, since there is no near query here.
  if (_target.target) hits.add(_target.target);
}

// ---- guided ----

void GuidedWeapon::setTarget(const FireRequest& request, const SimTime&) {
  // Copied before the launched test, so a new target during flight still counts for a sure kill in
  // detonate, although the motion keeps its earlier aim.
  copyTarget(request);
  if (launched()) return;
  if (_control) _control->setGuidedTarget(request);
}

void GuidedWeapon::collectHits(EntityCollector& hits) { collectNear(hits); }

void GuidedWeapon::guidanceUpdate(int32_t a, int32_t b, int32_t c) {
  if (_control) _control->updateGuidance(a, b, c);
}

int GuidedWeapon::guidanceState() const {
  return _control && _control->guidanceState() != 0 ? 3 : 2;
}

void GuidedWeapon::onLaunch(const SimTime&) { enableCollision(); }
void GuidedWeapon::afterDetonation(const SimTime&) { detachCollision(); }

// ---- homing ----

void HomingWeapon::setTarget(const FireRequest& request, const SimTime&) {
  if (launched()) return;
  copyTarget(request);
  if (!_control) return;
  // An entity is followed with the request's factor; without one the weapon homes on the fixed aim
  // point.
  if (request.target) {
    _control->setHomingTarget(request.target, request.factor);
  } else {
    _control->setHomingPoint(request.aim.linVec);
  }
}

void HomingWeapon::collectHits(EntityCollector& hits) {
  // Only a weapon fired from a player's aircraft also hits what lies near the burst. From any
  // other launcher just the target is affected.
  if (isPlayerAircraft(_launcher)) collectNear(hits);
  if (_target.target) hits.add(_target.target);
}

void HomingWeapon::onLaunch(const SimTime&) {
  // The launcher and weapon passed here are the same pair that afterDetonation passes to
  // onMissileGone, so the cockpit can match the two calls.
  if (_target.target)
    if (MCockpit* cockpit = _target.target->cockpit()) cockpit->onMissileLaunch(_launcher, this);
}

void HomingWeapon::afterDetonation(const SimTime&) {
  if (CEntity* target = _target.target) {
    CEntity* notify = target;
    // A decoy's warning went to the one who dropped it.
    if (isDecoy(typeCodeOf(target))) notify = EntityDirectory::find(target->id().parentId());
    if (notify)
      if (MCockpit* cockpit = notify->cockpit()) cockpit->onMissileGone(_launcher, this);
  }
  removeTrails();
}

// ---- fixed (guns) ----

void FixedWeapon::setTarget(const FireRequest& request, const SimTime&) {
  if (launched()) return;
  copyTarget(request);
  _aim.aim = request.aim;
  _targets.fill(nullptr);
  // A request without an entity leaves the count at 0, which onLaunch takes as a shot at a point.
  _targetCount = request.target ? 1 : 0;
  _targets[0] = request.target;
  if (_control) _control->setFixedTarget(request.target, request);
}

void FixedWeapon::updateGuidance(const FixedWeaponGuidance& guidance) {
  if (launched()) return;
  _aim = guidance.aim;
  // The count comes from the cockpit; the list has room for ten.
  _targetCount = std::clamp<int32_t>(guidance.count, 0, WeaponMotionControl::kMaxTargets);
  // Emptied first so that a shorter list leaves no entities from the previous update behind.
  _targets.fill(nullptr);
  std::copy_n(guidance.targets.begin(), _targetCount, _targets.begin());
  _target = guidance.aim;
  if (_control) _control->updateFixedGuidance(_targets.data(), _targetCount, _aim);
}

void FixedWeapon::collectHits(EntityCollector& hits) {
  // With a recorded hit every listed target is passed on and nothing nearby is searched. Otherwise
  // the aimed target and the surroundings of the burst are used.
  if (_control && _control->recordedHit()) {
    for (int i = 0; i < _targetCount; ++i)
      if (CEntity* e = _targets[static_cast<std::size_t>(i)]) hits.add(e);
    return;
  }
  if (_target.target) hits.add(_target.target);
  collectNear(hits);
}

void FixedWeapon::onLaunch(const SimTime& t) {
  const int32_t code = typeCode();
  if (code != kGun && _targetCount == 0) {
    const Vector3 from = _statePose.linVec;
    const Vector3 to = _aim.aim.linVec;
    float hx = to.x, hy = to.y, hz = to.z;
    // A result of 0 is taken as a blocked path, and the returned point becomes the aim in _aim,
    // _target and the control. This comes before timeOfFlight is read, so the timer is based on
    // the new aim.
    if (effectTerrain().LineOfSight(from.x, from.y, from.z, to.x, to.y, to.z, &hx, &hy, &hz) == 0) {
      _aim.aim.linVec = Vector3(hx, hy, hz);
      _target.aim.linVec = _aim.aim.linVec;
      if (_control) _control->setFixedTarget(_target.target, _target);
    }
  }
  if (!_control) return;
  SimTime flight = _control->timeOfFlight();
  // Caps a decoy's burn: a flight of 7 s is cut to 4 s, one of 3 s stays as it is.
  if (isDecoy(code)) flight = std::min(flight, kDecoyFlightLimit);
  // A relaunch could still have an event from the flight before. Its id would be overwritten by
  // the next line, and it could then no longer be cancelled.
  cancelExplodeEvent();
  _control->setExplodeEventId(scheduleSimEvent(std::make_unique<WpnExplodeEvent>(this, motion()), t + flight, 0.0));
  // Among fixed weapons only this code takes part in collisions, and only when fired from a
  // player's aircraft.
  if (code == kRocketCode && isPlayerAircraft(_launcher)) enableCollision();
}

void FixedWeapon::afterDetonation(const SimTime& t) {
  const int32_t code = typeCode();
  if (code == kRocketCode) removeTrails();
  if (code == kGun && typeCodeOf(_launcher) != kLauncherWithoutGunImpact && _control) {
    // A recorded hit puts the explosion on the struck target. targetAt returns null for an index
    // outside the list, and then no explosion is made; the ground case is tried only without a
    // recorded hit.
    if (_control->recordedHit()) {
      if (CEntity* hit = targetAt(_control->hitIndex())) makeExplosion(poseOf(hit, t, _statePose), kGun);
    } else if (_control->groundImpact()) {
      makeExplosion(_statePose, kGun);
    }
  }
  if (code == kRocketCode) detachCollision();
}

void WpnExplodeEvent::execute() {
  if (!_weapon) return;
  const SimTime now = currentSimTime();
  // Not forced, so on a machine without authority the timer has no effect and the copy waits for
  // the owner's message. Without a motion the last stored pose is used.
  _weapon->detonate(now, _motion ? _motion->location(now) : _weapon->statePose(), false);
}
