/*
 * Tracks who has the aircraft locked and which missiles fly at it, and drives the threat lamps and
 * warning sounds from that. Lock and launch events enter through the cockpit's handlers, which
 * update the list first and then read it to choose lamp and sound. Entries fill the first _count
 * slots without gaps, while the missiles stand in a separate queue ordered by distance. An entry
 * whose missiles still fly outlives its unlock and goes with the last of them. Locks noticed here
 * are sent to the peers, those received from a peer are not.
 */
#include "cockpit/contact_list.h"

#include <algorithm>
#include <cmath>

#include "cockpit/cockpit_gauges.h"
#include "cockpit/mcockpit.h"
#include "cockpit/sensor_base.h"
#include "cockpit/store_stations.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "net/aircraft_messages.h"
#include "net/net_communicator.h"
#include "net/net_game.h"

namespace {

// Lockers that are never listed: the type codes of friendly support aircraft.
constexpr std::int32_t kIgnoredLockers[] = {220, 250, 270};
// A locker's status once it is destroyed for good.
constexpr std::int32_t kFinalStatus = 5;
// The failure of the warning receiver.
constexpr int kRwrFailure = 14;
// The warning sounds: a lock, a missile, and the voice call of a launch.
constexpr int kWarnings = 24;
constexpr int kLockWarning = 2;
constexpr int kMissileWarning = 3;
constexpr int kVoice = 44;
constexpr int kLaunchCall = 2;
// The slot of the cockpit's sound handles that holds the missile warning.
constexpr std::size_t kMissileWarningSlot = 1;

bool positionOf(CEntity* entity, Vector3* out) {
  SensorWorld* world = sensorWorld();
  SixDegFreedom pose;
  // Fails for a null entity, a missing world or a non-finite coordinate and leaves the output
  // untouched, so callers can keep an older position.
  if (!entity || !world || !world->pose(*entity, currentSimTime(), &pose)) return false;
  if (!std::isfinite(pose.linVec.x) || !std::isfinite(pose.linVec.y) || !std::isfinite(pose.linVec.z)) return false;
  *out = pose.linVec;
  return true;
}

std::uint32_t keyOf(const CEntity* entity) {
  SensorWorld* world = sensorWorld();
  // 0 means no key; the missile queue then compares pointers only.
  return entity && world ? world->key(*entity) : 0;
}

bool networked() { return multiplayerSessionPtr && multiplayerSessionPtr->isNetworked(); }

}  // namespace

// Decides two things: these types are threats at any bearing within range, and they light the
// weapon lamp instead of the other one.
bool ContactList::isGroundType(std::int32_t objectType) {
  return objectType == 5 || objectType == 8 || objectType == 9 || objectType == 10 || objectType == 16;
}

std::int32_t ContactList::objectTypeOf(const CEntity* entity) const {
  SensorWorld* world = sensorWorld();
  return entity && world ? world->objectType(*entity) : 0;
}

// Null yields -1, so an empty launcher or locker never matches a slot.
int ContactList::slotOf(const CEntity* entity) const {
  if (!entity) return -1;
  for (std::uint32_t i = 0; i < _count; ++i)
    if (_entries[i].entity == entity) return static_cast<int>(i);
  return -1;
}

void ContactList::clearSlots() {
  _entries.fill(ThreatEntry{});
  _count = 0;
  _missiles.clear();
  _missiles.shrink_to_fit();
}

// Closes the gap and keeps the order: freeing slot 0 of three moves slots 1 and 2 down to 0 and 1,
// then clears slot 2. References to entries from the freed slot on no longer mean the same locker.
void ContactList::freeSlot(int slot) {
  const auto first = _entries.begin() + slot;
  std::move(first + 1, _entries.begin() + _count, first);
  --_count;
  _entries[_count] = ThreatEntry{};
}

void ContactList::reset() {
  clearSlots();
  setState(kReset);
}

// Unlike reset(), this marks a change, so the next update shows the empty list.
void ContactList::clearAll() {
  clearSlots();
  setChanged();
}

std::int32_t ContactList::update() {
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) {
    std::array<ContactDisplayEntry, kSlots> shown{};
    for (std::uint32_t i = 0; i < _count; ++i) {
      const ThreatEntry& e = _entries[i];
      shown[i] = {e.typeCode, {e.x, e.y, e.z}, e.missileInFlight, e.threat};
    }
    cockpitDisplayDataPtr->setContacts(shown.data(), static_cast<std::int32_t>(_count));
  }
  return 1;
}

// 1 for a threat, otherwise 0, also when either position is unknown. Range is tested first; then
// ground types count at once, while others must lie at a bearing beyond kRearBearing to either
// side.
std::int32_t ContactList::classify(CEntity* entity) const {
  MCockpit* own = cockpit();
  Vector3 at;
  Vector3 self;
  if (!entity || !own || !positionOf(entity, &at) || !positionOf(own->owner(), &self)) return 0;
  if (distance(at, self) > kThreatRange) return 0;
  if (isGroundType(objectTypeOf(entity))) return 1;
  return std::fabs(own->relativeBearing(entity, nullptr)) > kRearBearing ? 1 : 0;
}

bool ContactList::addLocker(CEntity* entity) {
  // False for null, a full list or a locker already listed. onRadarLock relies on this to send and
  // sound a lock just once.
  if (!entity || _count >= kSlots || slotOf(entity) >= 0) return false;
  SensorWorld* world = sensorWorld();
  ThreatEntry& e = _entries[_count];
  e = ThreatEntry{};
  e.entity = entity;
  e.typeCode = world ? world->typeCode(*entity) : 0;
  Vector3 at;
  if (positionOf(entity, &at)) e.x = at.x, e.y = at.y, e.z = at.z;
  e.threat = classify(entity);
  // Marks the entry for takeFresh(), through which updateThreatLamps learns of new threats.
  e.fresh = true;
  ++_count;
  setChanged();
  return true;
}

bool ContactList::removeLocker(CEntity* entity) {
  const int slot = slotOf(entity);
  if (slot < 0) return false;
  ThreatEntry& e = _entries[static_cast<std::size_t>(slot)];
  // With missiles still counted, the entry is only marked; missileGone() removes it when the count
  // reaches 0.
  if (e.missileCount != 0) {
    e.removePending = 1;
  } else {
    freeSlot(slot);
  }
  setChanged();
  return true;
}

void ContactList::refresh() {
  SensorWorld* world = sensorWorld();
  // Backwards: a removal moves only the slots already refreshed.
  for (int i = static_cast<int>(_count) - 1; i >= 0; --i) {
    ThreatEntry& e = _entries[static_cast<std::size_t>(i)];
    Vector3 at;
    // If the position cannot be read, the last known one stays on display.
    if (positionOf(e.entity, &at)) e.x = at.x, e.y = at.y, e.z = at.z;
    // A launcher with a missile in flight stays a threat whatever its range or bearing.
    e.threat = classify(e.entity) != 0 || e.missileInFlight != 0 ? 1 : 0;
    // Must come last in the pass, since the removal can move another entry into the slot that e
    // refers to.
    if (world && world->status(*e.entity) == kFinalStatus) removeLocker(e.entity);
  }
  setChanged();
}

void ContactList::addMissile(CEntity* launcher, CEntity* missile) {
  int slot = slotOf(launcher);
  if (slot < 0) {
    // A launcher need not have locked first; it is listed now. If the list is full, the missile is
    // not recorded either.
    if (!addLocker(launcher)) return;
    slot = static_cast<int>(_count) - 1;
  }
  ThreatEntry& e = _entries[static_cast<std::size_t>(slot)];
  e.missileInFlight = 1;
  // Stops at 65535, since a wrap to 0 would look like no missiles left.
  if (e.missileCount < 0xFFFF) ++e.missileCount;
  e.threat = 1;
  e.fresh = true;
  setChanged();
  if (!missile) return;
  StoreWeapons* weapons = UpLink<StoreWeapons>::get();
  // A missile chasing a decoy still counts for its launcher but is not queued as incoming.
  if (weapons && weapons->chasesDecoy(*missile)) return;
  const std::uint32_t key = keyOf(missile);
  // The same missile may be reported twice, so it is matched by pointer or by a nonzero key.
  const bool queued = std::any_of(_missiles.begin(), _missiles.end(), [&](const IncomingMissile& m) {
    return m.missile == missile || (key != 0 && m.key == key);
  });
  if (queued) return;
  MCockpit* own = cockpit();
  Vector3 at;
  Vector3 self;
  // An unknown position counts as distance 0 and puts the missile at the front.
  const float d = own && positionOf(missile, &at) && positionOf(own->owner(), &self) ? distance(at, self) : 0.0f;
  // Insertion keeps the queue nearest first, by the distance measured now: 2000 goes between 1000
  // and 3000, and an equal distance goes behind the earlier one.
  const auto place = std::upper_bound(_missiles.begin(), _missiles.end(), d,
                                      [](float value, const IncomingMissile& m) { return value < m.distance; });
  _missiles.insert(place, IncomingMissile{d, missile, key});
}

void ContactList::missileGone(CEntity* launcher, CEntity* missile) {
  const int slot = slotOf(launcher);
  if (slot >= 0) {
    ThreatEntry& e = _entries[static_cast<std::size_t>(slot)];
    // More endings than launches must not wrap the count and keep the warning going.
    if (e.missileCount > 0) --e.missileCount;
    if (e.missileCount == 0) {
      e.missileInFlight = 0;
      // The count is 0 here, so removeLocker really frees the slot; e must not be used afterwards.
      if (e.removePending) removeLocker(launcher);
    }
  }
  // The queue is cleaned even when the launcher is no longer listed.
  if (missile) {
    const std::uint32_t key = keyOf(missile);
    std::erase_if(_missiles, [&](const IncomingMissile& m) { return m.missile == missile || (key != 0 && m.key == key); });
    if (_missiles.empty()) _missiles.shrink_to_fit();
  }
  setChanged();
}

// Refreshes the list first, so the call can drop destroyed lockers and marks a change. It weighs
// every remaining locker, whatever its threat flag, and returns null when none is nearer than
// kNearestRange.
CEntity* ContactList::nearestThreat() {
  refresh();
  MCockpit* own = cockpit();
  Vector3 self;
  if (!own || !positionOf(own->owner(), &self)) return nullptr;
  float best = kNearestRange;
  CEntity* nearest = nullptr;
  for (std::uint32_t i = 0; i < _count; ++i) {
    Vector3 at;
    if (!positionOf(_entries[i].entity, &at)) continue;
    const float d = distance(at, self);
    if (d < best) {
      best = d;
      nearest = _entries[i].entity;
    }
  }
  return nearest;
}

std::int32_t ContactList::isThreat(const CEntity* entity) const {
  const int slot = slotOf(entity);
  return slot < 0 ? 0 : _entries[static_cast<std::size_t>(slot)].threat;
}

// Reads the launchers' flags, not the queue, so missiles chasing a decoy or reported without an
// entity count too.
bool ContactList::hasMissiles() const {
  return std::any_of(_entries.begin(), _entries.begin() + _count, [](const ThreatEntry& e) { return e.missileInFlight != 0; });
}

bool ContactList::anyThreatFlag() const {
  return std::any_of(_entries.begin(), _entries.begin() + _count, [](const ThreatEntry& e) { return e.threat != 0; });
}

bool ContactList::hasGroundThreat() const {
  return std::any_of(_entries.begin(), _entries.begin() + _count,
                     [&](const ThreatEntry& e) { return e.threat != 0 && isGroundType(objectTypeOf(e.entity)); });
}

bool ContactList::hasAirThreat() const {
  return std::any_of(_entries.begin(), _entries.begin() + _count,
                     [&](const ThreatEntry& e) { return e.threat != 0 && !isGroundType(objectTypeOf(e.entity)); });
}

std::vector<CEntity*> ContactList::incomingMissiles() const {
  std::vector<CEntity*> out;
  out.reserve(_missiles.size());
  for (const IncomingMissile& m : _missiles) out.push_back(m.missile);
  return out;
}

std::vector<CEntity*> ContactList::lockers() const {
  std::vector<CEntity*> out;
  for (std::uint32_t i = 0; i < _count; ++i) out.push_back(_entries[i].entity);
  return out;
}

// Reading clears the marks, so a second call returns false until a locker or launch arrives. The
// loop runs to the end because all marks must be cleared.
bool ContactList::takeFresh() {
  bool any = false;
  for (std::uint32_t i = 0; i < _count; ++i) {
    any = any || _entries[i].fresh;
    _entries[i].fresh = false;
  }
  return any;
}

// ---- the cockpit's threat handlers ----

namespace {

bool ignoredLocker(CEntity* locker) {
  SensorWorld* world = sensorWorld();
  if (!locker) return true;
  // Without a world the type is 0, which is not among the ignored codes, so the locker is
  // accepted.
  const std::int32_t type = world ? world->typeCode(*locker) : 0;
  return std::find(std::begin(kIgnoredLockers), std::end(kIgnoredLockers), type) != std::end(kIgnoredLockers);
}

void sendLock(CEntity* own, CEntity* locker, bool lock) {
  if (!networked()) return;
  RadarLockMessage message(keyOf(own), keyOf(locker), lock ? 1 : 0);
  const SimTime now = currentSimTime();
  sendNetMessage(&message, &now);
}

}  // namespace

void MCockpit::onRadarLock(CEntity* locker, bool fromNetwork) {
  if (_failures.isSet(kRwrFailure) || ignoredLocker(locker)) return;
  if (!_contacts.addLocker(locker)) return;
  // A lock that came from a peer is not sent on, or the machines would pass it back and forth.
  if (!fromNetwork) sendLock(_owner, locker, true);
  // The locker must be listed by now, as isThreat() answers 0 for an unlisted one. A lock that is
  // no threat stays listed without lamp or sound.
  if (!_contacts.isThreat(locker)) return;
  SensorWorld* world = sensorWorld();
  const bool ground = world && ContactList::isGroundType(world->objectType(*locker));
  _lights.turnOn(ground ? IndicatorLights::kWeaponThreat : IndicatorLights::kOtherThreat, 0.0);
  if (_threatWarningTimer.due(currentSimTime())) playSound(kWarnings, kLockWarning);
}

void MCockpit::onRadarUnlock(CEntity* locker, bool fromNetwork) {
  if (_failures.isSet(kRwrFailure) || ignoredLocker(locker)) return;
  if (!_contacts.removeLocker(locker)) return;
  if (!fromNetwork) sendLock(_owner, locker, false);
  // While other threats remain the lamps are left alone; updateThreatLamps sorts out which should
  // stay lit.
  if (_contacts.hasThreats()) return;
  SensorWorld* world = sensorWorld();
  const bool ground = world && ContactList::isGroundType(world->objectType(*locker));
  _lights.turnOff(ground ? IndicatorLights::kWeaponThreat : IndicatorLights::kOtherThreat);
}

std::vector<CEntity*> MCockpit::radarLocks() const { return _contacts.lockers(); }

void MCockpit::onMissileLaunch(CEntity* launcher, CEntity* missile) {
  if (_failures.isSet(kRwrFailure) || !launcher) return;
  _contacts.addMissile(launcher, missile);
  // One warning serves all missiles: it starts only while the slot is 0. If playSound returns 0,
  // the slot stays free and the next launch tries again.
  if (_sounds[kMissileWarningSlot] == 0) _sounds[kMissileWarningSlot] = static_cast<int>(playSound(kWarnings, kMissileWarning));
  if (_bettyCalls) playSound(kVoice, kLaunchCall);
}

void MCockpit::onMissileGone(CEntity* launcher, CEntity* missile) {
  if (_failures.isSet(kRwrFailure) || !launcher) return;
  _contacts.missileGone(launcher, missile);
  // The warning ends with the last missile of the last launcher, not with the first one gone.
  if (!_contacts.hasMissiles()) stopMissileWarning();
}

void MCockpit::stopMissileWarning() {
  auto& slot = _sounds[kMissileWarningSlot];
  if (slot == 0) return;
  if (CockpitSounds* sounds = UpLink<CockpitSounds>::get()) sounds->stop(static_cast<std::uint32_t>(slot));
  // Clearing the handle lets the next launch start the warning again.
  slot = 0;
}

void MCockpit::updateThreatLamps() {
  constexpr int kWeapon = IndicatorLights::kWeaponThreat;
  constexpr int kOther = IndicatorLights::kOtherThreat;
  // Returning before takeFresh() keeps the marks, so a locker that becomes a threat later can
  // still light its lamp.
  if (!_contacts.hasThreats()) {
    if (_lights.light(kWeapon)) _lights.turnOff(kWeapon);
    if (_lights.light(kOther)) _lights.turnOff(kOther);
    return;
  }
  const bool weaponThreat = _contacts.hasGroundThreat();
  const bool otherThreat = _contacts.hasAirThreat();
  if (_contacts.takeFresh()) {
    const SimTime now = currentSimTime();
    for (const auto& [on, lamp] : {std::pair{weaponThreat, kWeapon}, std::pair{otherThreat, kOther}}) {
      // Lamps already lit are passed over, so a further locker of the same kind brings no new
      // sound here.
      if (!on || _lights.light(lamp)) continue;
      _lights.turnOn(lamp, 0.0);
      // Both lamps share one timer, which limits how often the lock warning sounds; the lamp
      // lights regardless.
      if (_threatWarningTimer.due(now)) playSound(kWarnings, kLockWarning);
    }
  }
  // Runs with or without new entries, so a lamp goes out as soon as its own kind of threat is
  // gone, even while the other remains.
  if (!weaponThreat && _lights.light(kWeapon)) _lights.turnOff(kWeapon);
  if (!otherThreat && _lights.light(kOther)) _lights.turnOff(kOther);
}
