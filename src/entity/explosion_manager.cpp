/*
 * Sets off explosions along two paths. The queue takes records with a time: due ones explode at
 * once, the others wait while a single check event stands for the earliest, sets off what is due
 * and schedules its successor. The manager handles an explosion immediately, choosing effect
 * flags, sound and crater from the object type, the type code and the terrain below. Both paths
 * play their sound through playAt and place craters through the weapon motion services, the queue
 * at once and the manager after a delay.
 */
#include "entity/explosion_manager.h"

#include <cmath>
#include <cstdint>

#include "entity/animation_manager.h"
#include "entity/effect_terrain.h"
#include "entity/weapon_motion.h"
#include "kernel/sim_unit.h"
#include "platform/checked_number.h"
#include "platform/random.h"
#include "sound/sim_sound_manager.h"

ExplosionManager* explosionManagerPtr = nullptr;

namespace {

constexpr float kCraterDelay = 1.0f;
constexpr float kQueuedEffectDuration = 0.8f;
constexpr int32_t kRandomSizeClass = 10;
constexpr int32_t kLargeEffectCode = 38;
constexpr float kLargeEffectSoundParameter = 50.0f;

// Terrain kinds that count as water.
constexpr int kSeaKind = 1;
constexpr int kLakeKind = 2;

bool isWater(float x, float y) {
  EffectTerrain& terrain = effectTerrain();
  // The place may come from a peer: it is converted through the checked cast.
  using kov::platform::OutOfRange;
  // A coordinate outside the int range is clamped to its limit, and one that yields no integer
  // counts as 0.
  const int ix = kov::platform::floatToInt<int>(x, INT32_MIN, INT32_MAX, OutOfRange::kClamp).value_or(0);
  const int iy = kov::platform::floatToInt<int>(y, INT32_MIN, INT32_MAX, OutOfRange::kClamp).value_or(0);
  return terrain.IsTerrainOfKind(ix, iy, kSeaKind) != 0 || terrain.IsTerrainOfKind(ix, iy, kLakeKind) != 0;
}

// One sound-parameter object serves every explosion.
SoundParams& explosionSoundParams() {
  static SoundParams params;
  return params;
}

// The shared parameter object is refilled on each call, so it holds only the latest explosion's
// position and parameter.
void playAt(uint32_t soundKey, const Vector3& position, float parameter) {
  SoundParams& params = explosionSoundParams();
  params.setPositionAndMode(position, parameter);
  if (simSoundManagerPtr) simSoundManagerPtr->playSound(soundKey, &params);
}

// The defaults are what a case gets by not choosing: an effect with sound 17/0 and no crater.
// Vehicles, buildings and boats keep them.
struct ExplosionChoice {
  bool explode = true;
  bool crater = false;
  uint32_t soundCategory = 17;
  uint32_t soundIndex = 0;
};

}  // namespace

// ---- queue ----

ExplosionQueue::~ExplosionQueue() {
  if (_pendingCheck) {
    // Detached before the cancel, because the event's destructor calls checkDiscarded on the queue
    // it still points to, and this queue is going away.
    _pendingCheck->detach();
    _pendingCheck = nullptr;
    cancelSimEvent(_checkEventId);
  }
}

void ExplosionQueue::cancelCheck() {
  // Forgotten first, so that the deletion of the cancelled event is not taken for a stop.
  _pendingCheck = nullptr;
  cancelSimEvent(_checkEventId);
}

void ExplosionQueue::rescheduleCheck(const SimTime& t) {
  cancelCheck();
  auto event = std::make_unique<CheckExplosionQueueEv>(this);
  CheckExplosionQueueEv* raw = event.get();
  _checkEventId = scheduleSimEvent(std::move(event), t, 0.0);
  // An id of 0 means nothing was scheduled. The pending pointer then stays null, and the next add
  // that has to wait tries again.
  if (_checkEventId != 0) _pendingCheck = raw;
}

// Reached from the destructor of each check event that still has its queue. Only the pending one
// matters: it was dropped without running, so nothing would set off the waiting records and they
// are discarded. Events that ran or were cancelled no longer match the pointer.
void ExplosionQueue::checkDiscarded(const CheckExplosionQueueEv* event) {
  if (event != _pendingCheck) return;
  _pendingCheck = nullptr;
  _checkEventId = 0;
  _queue.clear();
}

void ExplosionQueue::clear() {
  cancelCheck();
  _queue.clear();
}

void ExplosionQueue::add(const QueuedExplosion& record) {
  // A record that is already due keeps its own sound key; one that waits gets
  // kQueuedExplosionSound in check.
  if (record.time <= currentSimTime()) {
    explode(record);
    return;
  }
  const bool wasEmpty = _queue.empty();
  bool beforeHead = false;
  _queue.lock();
  if (const Entry* head = _queue.front()) beforeHead = record.time < head->_time;
  _queue.unlock();
  auto entry = std::make_unique<Entry>();
  entry->record = record;
  entry->_time = record.time;
  _queue.insert(std::move(entry));
  const bool checkPending = _pendingCheck != nullptr;
  // With the head at 12.0, a record for 11.5 moves the check forward, while one for 13.0 or for
  // exactly 12.0 leaves it alone.
  if (wasEmpty || !checkPending || beforeHead) rescheduleCheck(record.time);
}

void ExplosionQueue::check() {
  if (_queue.empty()) return;
  const SimTime now = currentSimTime();
  // Relies on the head being the earliest entry, since the loop stops at the first one not yet
  // due. At 12.0, entries for 11.5 and 12.0 go off and one for 12.3 gets the next check. The entry
  // is taken out of the queue before it explodes, so the local pointer owns it.
  while (const Entry* head = _queue.front()) {
    if (head->_time > now) break;
    std::unique_ptr<Entry> due = _queue.popFront();
    due->record.soundKey = kQueuedExplosionSound;
    explode(due->record);
  }
  if (const Entry* head = _queue.front()) rescheduleCheck(head->_time);
}

void ExplosionQueue::explode(const QueuedExplosion& record) const {
  const Vector3& position = record.pose.linVec;
  const float ground = effectTerrain().GetHeight(position.x, position.y);
  // The distance is absolute, so a position slightly below the ground counts as near it too.
  const float height = std::fabs(position.z - ground);
  if (height < kNearGroundHeight) weaponMotionServices().placeCrater(position.x, position.y);

  // The size class is added to a given code as well as to a default one. Without a code, class 1
  // gives 27 + 1 = 28 at height 2 and 30 + 1 = 31 at height 50; class 10 adds the remainder of a
  // random number divided by 3 instead.
  int32_t code = record.effectCode != 0 ? record.effectCode : (height < 4.0f ? 27 : 30);
  code += record.sizeClass == kRandomSizeClass ? kov::platform::randomNext() % 3 : record.sizeClass;

  if (animationManagerPtr) {
    AnimationRequest request;
    request.kind = code;
    request.pose = record.pose;
    request.duration = kQueuedEffectDuration;
    animationManagerPtr->add(request);
  }

  uint32_t soundKey = record.soundKey;
  float parameter = record.soundParameter;
  // Tested after the size class was added, so code 36 with class 2 counts as large. A sound key of
  // 0 is left at 0.
  if (code == kLargeEffectCode) {
    parameter = kLargeEffectSoundParameter;
    if (soundKey != 0) soundKey = kLargeQueuedExplosionSound;
  }
  playAt(soundKey, position, parameter);
}

CheckExplosionQueueEv::~CheckExplosionQueueEv() {
  if (_queue) _queue->checkDiscarded(this);
}

void CheckExplosionQueueEv::execute() {
  if (!_queue) return;
  // Running now, so no longer pending: what check schedules next is a new event.
  if (_queue->_pendingCheck == this) {
    _queue->_pendingCheck = nullptr;
    _queue->_checkEventId = 0;
  }
  _queue->check();
}

// The event carries only coordinates, so it needs neither the explosion nor its manager to still
// exist.
void CreateCraterEv::execute() { weaponMotionServices().placeCrater(_x, _y); }

// ---- immediate explosions ----

ExplosionManager::~ExplosionManager() {
  // The pointer is cleared only if it still names this manager; another one that has taken its
  // place stays registered.
  if (explosionManagerPtr == this) explosionManagerPtr = nullptr;
}

void ExplosionManager::createExplosion(const SixDegFreedom& pose, const ExplosionInfo& info) {
  const int32_t T = info.typeCode;
  const auto K = static_cast<ObjectType>(info.id.ObjTyp);

  EffectEventDesc d = makeEffectEventDesc(pose, info.id, 4.0f, 30.0f, zeroVector(), 0, 0.0f);
  const float ground = effectTerrain().GetHeight(d.x, d.y);
  const bool near = d.z < ground + kNearGroundHeight;
  // Terrain kind is asked only near the ground, so an explosion high above the sea takes the
  // branches for no water.
  const bool water = near && isWater(d.x, d.y);
  ExplosionChoice c;
  d.duration = 95.0f;
  if (near && d.z < ground) d.z = ground;

  // The width goes into speedFactor, which startEffect also passes on as the sound parameter.
  auto splash = [&](float width) {
    c.soundCategory = 13;
    c.soundIndex = 0;
    d.flags = 0x60000;
    d.speedFactor = width;
  };

  switch (K) {
    case ObjectTypes::Radid:
    case ObjectTypes::Helicopter:
    case ObjectTypes::Aircraft:
    case ObjectTypes::ControlledAircraft:
      if (near && water) {
        d.flags = 0x640BA;
      } else if (near) {
        d.flags = 0x58BA;
        c.crater = true;
      } else {
        d.flags = 0x407A;
      }
      break;
    case ObjectTypes::ArmedVehicle:
    case ObjectTypes::GunDish:
      d.flags = 0x58BA;
      break;
    case ObjectTypes::Vehicle:
    case ObjectTypes::RadarSam:
    case ObjectTypes::IrSam:
    case ObjectTypes::GroundRadar:
      d.flags = 0x188A;
      break;
    case ObjectTypes::Building:
    case ObjectTypes::TgtBuilding:
      if (T == 410) {
        d.flags = 0x4810;
      } else if (T == 420) {
        d.flags = 0x1892;
        d.speedFactor = 2.0f;
      } else {
        d.flags = 0x800;
      }
      break;
    case ObjectTypes::Boat:
    case ObjectTypes::ArmedBoat:
      d.flags = 0x640BA;
      d.speedFactor = 1.5f;
      break;
    case ObjectTypes::BallisticWeapon:
    case ObjectTypes::GuidedWeapon:
      // This only asks for a crater; the test after the switch drops it in the air and over water.
      c.crater = T != 510;
      if (water) {
        splash(3.0f);
      } else {
        c.soundCategory = 10;
        c.soundIndex = static_cast<uint32_t>(T);
        if (T == 510) {
          d.flags = 0x2000;
          d.scale = 100.0f;
          d.duration = 3.0f;
        } else {
          d.flags = 0x4008;
        }
      }
      break;
    case ObjectTypes::FixedWeapon:
      if (water) {
        splash(1.0f);
      } else {
        c.soundCategory = 10;
        c.soundIndex = static_cast<uint32_t>(T);
        if (T == 540 || T == 550) {
          // No effect here also means no sound, since startEffect produces both. Near water the
          // splash above applies to these codes as well.
          c.explode = false;
        } else if (T == 560) {
          d.flags = near ? 0x98 : 0x10;
        } else if (T == 565) {
          d.flags = 0x10000000;
          d.speedFactor = 1.0f;
        }
      }
      break;
    case ObjectTypes::HomingWeapon:
      if (water) {
        splash(3.0f);
      } else {
        c.soundCategory = 10;
        c.soundIndex = static_cast<uint32_t>(T);
        d.flags = 0x10;
      }
      break;
    default:
      // Types not named above produce neither effect nor sound nor crater.
      c.explode = false;
      break;
  }

  // The crater appears one second after the effect begins, and its event is scheduled
  // independently of whether an effect starts.
  if (near && !water && c.crater) scheduleSimEvent(std::make_unique<CreateCraterEv>(d.x, d.y), currentSimTime() + kCraterDelay, 0.0);
  if (c.explode) startEffect(d, 0, makeSoundKey(c.soundCategory, c.soundIndex));
}

void ExplosionManager::startEffect(const EffectEventDesc& desc, int32_t, uint32_t soundKey) {
  effectTerrain().StartEvent(&desc);
  playAt(soundKey, Vector3(desc.x, desc.y, desc.z), desc.speedFactor);
}
