/*
 * Builds an armed entity's racks of reusable weapons and decides when, at what and from which pose
 * one is launched. Racks must be added first, since changing the safe flag does nothing without
 * them; clearing the flag schedules a periodic event that runs combatFire. Combat fire, after its
 * own checks of target and range, and both scenario routines end in fire. That routine aims the
 * turret, applies the truce shared by all handlers, takes the next weapon and launches it if the
 * line of sight is open.
 */
#include "entity/weapon_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "entity/effect_terrain.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/net_receiver.h"
#include "entity/status.h"
#include "entity/subpart_motion.h"
#include "kernel/message_stream.h"
#include "kernel/sim_unit.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "net/net_game.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "sound/entity_sound.h"
#include "sound/sim_sound_manager.h"

namespace {

constexpr std::size_t kMaxNameCharacters = 20;
// Added to z at both ends of the line-of-sight test and to the launch point, so test and launch
// agree.
constexpr float kLaunchHeight = 1.5f;
constexpr int32_t kGun = 565;
constexpr int32_t kCannon = 660;
constexpr int32_t kSingleTurretLauncher = 250;
constexpr int32_t kFirstHullTurretLauncher = 290;
constexpr int32_t kLastHullTurretLauncher = 340;
constexpr int kGunFireSoundCode = 20;
constexpr uint8_t kSafeTag = 6;
constexpr uint8_t kIndexTag = 7;
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

CEntity* ownerBrainTarget(const CEntity* owner) {
  const MBrain* brain = owner ? owner->brain() : nullptr;
  return brain ? brain->currentTarget() : nullptr;
}

Vector3 positionOf(CEntity* entity, const SimTime& t) {
  MMotion* motion = entity ? entity->motion() : nullptr;
  return motion ? motion->position(t) : Vector3();
}

ModelMotion* currentModel(CEntity* entity) {
  MMotion* motion = entity ? entity->motion() : nullptr;
  return motion ? motion->currentMotion() : nullptr;
}

}  // namespace

FireTruce& fireTruce() {
  // One instance serves the whole program, so a shot from one handler can hold back the others.
  // With start at 10000000 the window is closed for earlier clock times until a shot moves it.
  static FireTruce truce;
  return truce;
}

// ---- racks ----

bool WeaponRack::create(const EntityId& ownerId, ObjectType objectType, int32_t typeCode, const char* name,
                        uint32_t* sequence, uint32_t count) {
  _weapons.clear();
  _next = 0;
  if (!sequence) return false;
  const std::size_t nameLength = name ? std::min(std::strlen(name), kMaxNameCharacters) : 0;
  auto make = [&](uint32_t seqNm) -> bool {
    std::unique_ptr<CEntity> entity = CEntity::Creator::createEntity(EntityId(ownerId, objectType, seqNm), 0);
    MWeapon* weapon = entity ? entity->asWeapon() : nullptr;
    if (!weapon) return false;
    // Released only once asWeapon has succeeded; until then the unique_ptr deletes an entity that
    // turns out to be no weapon.
    entity.release();
    _weapons.emplace_back(weapon);
    if (EntityName* n = weapon->entityName()) {
      n->setTypeCode(typeCode);
      if (name) n->setName(name, nameLength);
    }
    if (EntitySound* s = weapon->sound()) s->initEngineSoundKey();
    return true;
  };
  // Every weapon's SeqNm must fit its 10 bits, or network keys of two weapons collide.
  const uint32_t first = *sequence + 1;
  // A type the weapon motion table does not know cannot fly: it gets no rack.
  if (!weaponMotionServices().record(typeCode)) {
    WeaponMotionTable::instance().paramsOrNeutral(typeCode);
    return false;
  }
  // The first weapon is made before the rack size is known, because with count 0 the size is read
  // from that weapon.
  if (first > kMaxSequence || !make(first)) {
    _weapons.clear();
    return false;
  }
  const int wanted = count != 0 ? static_cast<int>(count) : _weapons.front()->rackSize();
  // With *sequence at 1020 a rack of 3 ends at 1023 and fits; a rack of 4 would reach 1024 and is
  // refused, and the weapon already made goes with it.
  if (wanted <= 0 || *sequence + static_cast<uint32_t>(wanted) > kMaxSequence) {
    _weapons.clear();
    return false;
  }
  for (uint32_t i = 1; i < static_cast<uint32_t>(wanted); ++i) {
    if (!make(first + i)) {
      _weapons.clear();
      return false;
    }
  }
  *sequence += static_cast<uint32_t>(wanted);
  _next = 0;
  return true;
}

MWeapon* WeaponRack::takeNext() {
  if (_weapons.empty()) return nullptr;
  // The index moves on whether or not the caller then launches. In a rack of 3 it runs 0, 1, 2, 0.
  MWeapon* weapon = _weapons[_next].get();
  _next = (_next + 1) % count();
  return weapon;
}

// ---- arm state message ----

void ArmStateMessage::packFields(NetBitStream& stream) const {
  NetMessage::packFields(stream);
  stream.putBits(static_cast<uint32_t>(_safe), 1);
  stream.putBits(_nextIndex, 16);
}

void ArmStateMessage::unpackFields(NetBitStream& stream) {
  NetMessage::unpackFields(stream);
  _safe = static_cast<int32_t>(stream.getBits(1));
  _nextIndex = stream.getBits(16);
}

// ---- handler ----

MWeaponHandler::MWeaponHandler(CEntity* owner, const EntityId& ownerId, int rackCapacity)
    : _owner(owner),
      _launcher(EntityDirectory::find(ownerId)),
      _ownerId(ownerId),
      _rackCapacity(rackCapacity > 0 ? static_cast<uint32_t>(rackCapacity) : 0u),
      _racks(_rackCapacity) {}

MWeaponHandler::~MWeaponHandler() {
  // The scheduled event holds a bare pointer to this handler, so it must be gone before the
  // handler is.
  cancelSimEvent(_combatFireEventId);
}

EntityNetReceiver* MWeaponHandler::networkReceiver() const { return _launcher ? _launcher->netReceiver() : nullptr; }

void MWeaponHandler::handleWpnExplosion(const EntityId& weaponId, const SimTime& t) {
  std::ostringstream text;
  text << "MWeaponHandler::handleWpnExplosion" << "By weapon: " << weaponId << " At time: " << t;
  kov::platform::traceMessage(text.str());
}

bool MWeaponHandler::addWeapon(ObjectType objectType, int32_t typeCode, const char* name, float p1, float p2, float p3,
                               float p4, float p5, int32_t modelId) {
  // Racks fill from index 0 up. _rackCount grows only after create and load, so a refused rack
  // leaves its slot for the next call.
  if (_rackCount >= _rackCapacity) return false;
  WeaponRack& rack = _racks[_rackCount];
  if (!rack.create(_ownerId, objectType, typeCode, name, &_weaponSequence, 0)) {
    kov::platform::traceFormat("MWeaponHandler::addWeapon - rack of type %d code %d refused", objectType, typeCode);
    return false;
  }
  for (uint32_t i = 0; i < rack.count(); ++i) rack.at(i)->load(p1, p2, p3, p4, p5, modelId, this);
  rack.setNextIndex(0);
  ++_rackCount;
  return true;
}

WeaponRack* MWeaponHandler::currentRackPtr() { return _currentRack < _rackCount ? &_racks[_currentRack] : nullptr; }

const WeaponRack* MWeaponHandler::currentRackPtr() const {
  return _currentRack < _rackCount ? &_racks[_currentRack] : nullptr;
}

int32_t MWeaponHandler::currentWeaponType() const {
  // peek gives the rack's first weapon, not the next to fire; that is enough here because a rack
  // holds a single type.
  const WeaponRack* rack = currentRackPtr();
  return rack && rack->peek() ? rack->peek()->typeCode() : 0;
}

int MWeaponHandler::currentState(const SimTime& t) const {
  double elapsed = t - _armSafeStart;
  if (elapsed <= 0.0) elapsed = 0.0;
  const double cycle = static_cast<double>(_armTime) + _safeTime;
  switch (_armSafeType) {
    case ArmSafe::kAlwaysSafe:
      return ArmSafe::kSafe;
    case ArmSafe::kCycleStartArmed: {
      // With 10 armed and 10 safe, an elapsed 25 leaves a residual of 5: armed for the cycle that
      // starts armed, safe for the one that starts safe. The test on cycle keeps a zero divisor
      // from fmod, which would return NaN.
      const double residual = cycle > 0.0 ? std::fmod(elapsed, cycle) : 0.0;
      return residual < _armTime ? ArmSafe::kArm : ArmSafe::kSafe;
    }
    case ArmSafe::kCycleStartSafe: {
      const double residual = cycle > 0.0 ? std::fmod(elapsed, cycle) : 0.0;
      return residual < _safeTime ? ArmSafe::kSafe : ArmSafe::kArm;
    }
    case ArmSafe::kToggleOnceStartArmed:
      // No residual here, so the change happens once: with _armTime 10, an elapsed 25 is safe and
      // stays so.
      return elapsed < _armTime ? ArmSafe::kArm : ArmSafe::kSafe;
    case ArmSafe::kToggleOnceStartSafe:
      return elapsed < _safeTime ? ArmSafe::kSafe : ArmSafe::kArm;
    default:
      return ArmSafe::kArm;
  }
}

int MWeaponHandler::currentStateNow() const { return currentState(currentSimTime()); }

void MWeaponHandler::setSafe(int safe) {
  // Without racks _safe keeps its value, so arming has to wait for a successful addWeapon. A
  // repeated value sends no second message.
  if (_armSafeType == ArmSafe::kAlwaysSafe || safe == _safe || _rackCount == 0) return;
  _safe = safe;
  const EntityNetReceiver* receiver = networkReceiver();
  if (netGameActive != 0 && receiver && receiver->localAuthority()) {
    const SimTime now = currentSimTime();
    ArmStateMessage message(_launcher ? _launcher->id() : _ownerId, _safe, _racks[0].nextIndex());
    sendNetMessage(&message, &now);
  }
  setCombatFire(safe == 0);
}

void MWeaponHandler::setCombatFire(bool on) {
  // Combat fire uses rack 0, so the selected rack is saved here and put back when combat fire is
  // switched off. Delay and period come from rack 0's first weapon.
  if (on && _combatFireEventId == 0) {
    _savedRack = _currentRack;
    _currentRack = 0;
    const MWeapon* weapon = _rackCount > 0 ? _racks[0].peek() : nullptr;
    const SimTime delay = weapon ? weapon->firstFireDelay() : 0.0f;
    const SimTime period = weapon ? weapon->firePeriod() : 0.0f;
    _combatFireEventId = scheduleSimEvent(std::make_unique<CombatFireEvent>(this), currentSimTime() + delay, period);
    return;
  }
  _currentRack = _savedRack;
  cancelSimEvent(_combatFireEventId);
}

void MWeaponHandler::combatFire() {
  if (_armSafeType == ArmSafe::kAlwaysSafe) return;
  CEntity* target = ownerBrainTarget(_owner);
  const MStatus* targetStatus = target ? target->status() : nullptr;
  if (!target || (targetStatus && (targetStatus->status() == LifeStatus::kDestroyed ||
                                   targetStatus->status() == LifeStatus::kKilled))) {
    // Ends the periodic event but leaves _safe at 0. As setSafe ignores an unchanged value, it
    // takes a safe call and then an arm call to start combat fire again.
    setCombatFire(false);
    return;
  }
  const SimTime now = currentSimTime();
  FireRequest request;
  request.target = target;
  const WeaponRack* rack = currentRackPtr();
  MWeapon* weapon = rack ? rack->peek() : nullptr;
  if (!weapon) return;
  const ObjectType type = weapon->objectType();
  const int32_t code = weapon->typeCode();

  if (type == ObjectTypes::FixedWeapon) {
    const WeaponMotionParams record = weaponMotionParams(code);
    const float speed = record._limitVel;
    float range = record._limitDist;
    if (code == kGun) range *= 0.5f;
    const Vector3 targetPosition = positionOf(target, now);
    const float d2 = distanceSquared(positionOf(_owner, now), targetPosition);
    if (d2 > range * range) return;
    // Lead the target by the time of flight (none for a motion record without speed).
    const float flight = speed > 0.0f ? std::sqrt(d2 / (speed * speed)) : 0.0f;
    ModelMotion* model = currentModel(target);
    const Vector3 v = model ? model->linVelocity(now) : Vector3();
    const Vector3 a = model ? model->linAcceleration(now) : Vector3();
    // Position plus v*t plus half a*t squared. At distance 3000 and speed 1000 the flight is 3, so
    // a target moving steadily at 20 is led by 60. The flight time is measured to the present
    // position.
    request.aim.linVec = targetPosition + (v + a.scaled(0.5f * flight)).scaled(flight);
    request.aim.angVec = Orientation();
  } else if (type == ObjectTypes::HomingWeapon) {
    CEntity* weaponLauncher = weapon->launcher();
    float maxRange = 0.0f, middle = 0.0f, minRange = 0.0f;
    weapon->fireEnvelope(maxRange, middle, minRange, target);
    if (!weaponLauncher) return;
    const float d = distance(positionOf(weaponLauncher, now), positionOf(target, now));
    if (d < minRange || d > maxRange) return;
  }

  MMotion* launcherMotion = _launcher ? _launcher->motion() : nullptr;
  // Only combat fire asks for these conditions; scenario fire goes straight to fire.
  if (!launcherMotion || weaponMotionServices().goodFireConditions(*launcherMotion, request) == 0) return;
  fire(request, WeaponEffect::kNormal);
  // Records the attempt: fire returns nothing, so the time is set even when a truce or blocked
  // sight stopped the shot.
  _lastFireTime = now;
}

void MWeaponHandler::fireByScenarioAt(const SixDegFreedom& aim) {
  if (_armSafeType == ArmSafe::kAlwaysSafe) return;
  FireRequest request;
  request.aim = aim;
  fire(request, WeaponEffect::kNormal);
}

void MWeaponHandler::fireByScenarioAtObject(const EntityId& targetId, int sureKill) {
  // An always-safe handler does not fire, so it records no fire at the player either.
  if (_armSafeType == ArmSafe::kAlwaysSafe) return;
  CEntity* target = EntityDirectory::find(targetId);
  FireRequest request;
  request.target = target;
  const WeaponRack* rack = currentRackPtr();
  const MWeapon* weapon = rack ? rack->peek() : nullptr;
  const SimTime now = currentSimTime();
  if (target && (!weapon || weapon->objectType() != ObjectTypes::HomingWeapon)) {
    if (MMotion* motion = target->motion()) request.aim = motion->location(now);
  }
  if (target && target == playerAircraftPtr) _lastFireTime = now;
  fire(request, sureKill != 0 ? WeaponEffect::kSureKill : WeaponEffect::kInert);
}

void MWeaponHandler::fire(const FireRequest& request, int effectMode) {
  if (_armSafeType == ArmSafe::kAlwaysSafe) return;
  MMotion* launcherMotion = _launcher ? _launcher->motion() : nullptr;
  if (!launcherMotion) return;
  const SimTime now = currentSimTime();
  SixDegFreedom launchPose = launcherMotion->location(now);
  const Vector3 p = launchPose.linVec;

  // t serves only the turret pitch and the line-of-sight test; the weapon receives the request
  // unchanged. While armed, the brain's target replaces the requested one for t.
  Vector3 t = request.aim.linVec;
  if (request.target) {
    CEntity* aimed = request.target;
    if (_safe == 0)
      if (CEntity* brainTarget = ownerBrainTarget(_owner)) aimed = brainTarget;
    t = positionOf(aimed, now);
  }

  if (_launcher->objectType() != ObjectTypes::ControlledAircraft) {
    if (SubpartMotion* subparts = _launcher->subpartMotion()) subparts->clearState();
    const int32_t launcherCode = typeCodeOf(_launcher);
    WeaponMotionServices& services = weaponMotionServices();
    if (launcherCode == kSingleTurretLauncher) {
      // Here the turret angle replaces the yaw, while the hull launchers below add theirs to it:
      // hull 30 degrees and turret 15 give 45.
      launchPose.angVec.yaw = AngleDeg(services.turretAngleDegrees(*_launcher)).toRadians();
    } else if (launcherCode >= kFirstHullTurretLauncher && launcherCode <= kLastHullTurretLauncher) {
      launchPose.angVec.yaw =
          Angle(launchPose.angVec.yaw.value() + services.hullTurretAngleDegrees(*_launcher) * kDegreesToRadians);
      const Vector3 toTarget = t - p;
      const float length = toTarget.length();
      const Vector3 u = length > 0.0f ? toTarget.scaled(1.0f / length) : toTarget;
      // The z part of a unit vector is the sine of the pitch: an offset of (3, 0, 4) gives 0.8,
      // about 53 degrees. The clamp guards asin against rounding just past 1, which would yield
      // NaN.
      launchPose.angVec.pitch = Angle(static_cast<float>(std::asin(std::clamp(u.z, -1.0f, 1.0f))));
    }
  }

  FireTruce& truce = fireTruce();
  // Only an armed handler obeys the window; scenario fire from a safe one passes, yet still opens
  // a new window below.
  if (_safe == 0 && truce.start <= now && now <= truce.end) {
    kov::platform::traceMessage("Entities in truce - aborting fire!");
    return;
  }
  const double r = static_cast<double>(kov::platform::randomNext()) / kov::platform::kRandMax;
  truce.start = now;
  // The window lasts 0.1 to 1.0; r at 0.5 gives 0.55. It is set before a weapon is chosen, so a
  // shot dropped further down holds others back too.
  truce.end = now + 0.1 + 0.9 * r;

  WeaponRack* rack = currentRackPtr();
  MWeapon* weapon = rack ? rack->takeNext() : nullptr;
  if (!weapon) return;
  // Weapons are reused, so one still flying cannot be launched again. takeNext has already moved
  // on, and the next shot tries the following weapon.
  if (weapon->inAir()) {
    kov::platform::traceMessage("Weapon state is IN_AIR");
    return;
  }

  float hx = 0.0f, hy = 0.0f, hz = 0.0f;
  if (effectTerrain().LineOfSight(p.x, p.y, p.z + kLaunchHeight, t.x, t.y, t.z + kLaunchHeight, &hx, &hy, &hz) == 0)
    return;

  launchPose.linVec.z += kLaunchHeight;
  weapon->setTarget(request, now);
  ModelMotion* model = launcherMotion->currentMotion();
  const Vector3 velocity = model ? model->linVelocity(now) : Vector3();
  weapon->launch(now, launchPose, velocity, 0, effectMode);

  const int32_t code = weapon->typeCode();
  if ((code == kGun || code == kCannon) && simSoundManagerPtr) {
    const SoundParams defaults;
    simSoundManagerPtr->playSoundCode(kGunFireSoundCode, &defaults);
  }
}

void MWeaponHandler::insertState(MessageStream& stream) {
  const uint32_t safe = static_cast<uint32_t>(_safe);
  const uint32_t index = _rackCount > 0 ? _racks[0].nextIndex() : 0;
  stream.writeTag(kSafeTag).writeRaw(&safe, 4).writeTag(kIndexTag).writeRaw(&index, 4);
}

void MWeaponHandler::extractState(MessageStream& stream) {
  uint32_t tag = 0, safe = 0, index = 0;
  // The tags are stepped past but not compared, so the order must match insertState. Nothing is
  // assigned until all four reads succeed, so a short stream leaves the old state.
  if (!stream.readRaw(1, tag) || !stream.readRaw(4, safe) || !stream.readRaw(1, tag) || !stream.readRaw(4, index))
    return;
  // Set directly and not through setSafe, so received state neither sends a message nor switches
  // combat fire. The index is taken over only when the received flag is safe.
  _safe = static_cast<int32_t>(safe);
  if (_safe != 0 && _rackCount > 0) _racks[0].setNextIndex(index);
}
