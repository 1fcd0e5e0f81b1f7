/*
 * Turns fire, gun and jettison requests of the pilot or the AI into launches from the store
 * stations, and keeps the aircraft's weight and balance inputs in step. A request enters through
 * fire, which chooses a ripple, a gun burst or a single release by the kind of the current
 * station. Ripples and bursts go on through repeating sim events that call back into this class.
 * Meanwhile _releaseBusy holds off weapon selection and further fire requests. The player and the
 * AI have separate programmes and round counters, and update publishes the resulting stores state
 * to the cockpit display.
 */
#include "cockpit/sms_subsystem.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "cockpit/designation.h"
#include "cockpit/mcockpit.h"
#include "kernel/force_feedback.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "motion/motion_geometry.h"
#include "net/net_game.h"
#include "platform/random.h"

namespace {

// The preference words of the infinite-ammunition and simple-missiles options.
constexpr int kInfiniteAmmoOption = 6;
constexpr int kSimpleMissilesOption = 16;

StoreWeapons* weapons() { return UpLink<StoreWeapons>::get(); }

constexpr float kPoundsToKg = 0.45359f;
// Side loads are kept divided by this and multiplied back before a released round is taken off.
constexpr float kLoadScale = 10000.0f;
// Input types for sendInput, which keeps a copy of the last value sent for the two loads and the
// store mass, but not for the fuel.
constexpr std::int32_t kStoreLoadB = 16;
constexpr std::int32_t kStoreLoadA = 17;
constexpr std::int32_t kStoreMass = 19;
constexpr std::int32_t kFuelMass = 24;

bool nameHas(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

void startEffect(ForceFeedbackEffect effect) {
  if (ForceFeedback* stick = UpLink<ForceFeedback>::get()) stick->startForceEffect(effect);
}

// The fraction that the decoy, jamming and missile quality code compares with its chances.
float draw() { return static_cast<float>(kov::platform::randomNext()) / static_cast<float>(kov::platform::kRandMax); }

// One round of the gun every 0.2 s while the trigger is held or the AI burst lasts.
class HandleGunUsingEvent final : public SimEvent {
 public:
  HandleGunUsingEvent(SmsSubsystem* sms, CEntity* target, bool ai) : _sms(sms), _target(target), _ai(ai) {}
  // The result is not needed: a burst that is over or out of rounds cancels this event itself
  // through stopGun.
  void execute() override { _sms->fireGunBurst(_target, _ai); }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<HandleGunUsingEvent>(*this); }
  std::string describe() const override { return describeEventClass("cockpit/sms_subsystem.h", "HandleGunUsingEvent"); }

 private:
  // Not owned. The subsystem's destructor cancels both the ripple and the gun event, so a pending
  // event does not outlive this pointer.
  SmsSubsystem* _sms;
  CEntity* _target;
  bool _ai;
};

// One round of a ripple at each period.
class HandleBombUsingEvent final : public SimEvent {
 public:
  HandleBombUsingEvent(SmsSubsystem* sms, CEntity* target, bool ai) : _sms(sms), _target(target), _ai(ai) {}
  void execute() override {
    // The kind is read again at each period, not kept from the start of the ripple, which is why
    // selection must not move while a release is busy.
    StoreStation* s = _sms->stations().currentStation();
    _sms->releaseWeapon(s ? s->kind() : 0, _target, _ai);
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<HandleBombUsingEvent>(*this); }
  std::string describe() const override { return describeEventClass("cockpit/sms_subsystem.h", "HandleBombUsingEvent"); }

 private:
  SmsSubsystem* _sms;
  CEntity* _target;
  bool _ai;
};

}  // namespace

// Station offsets have x and y reversed against the aircraft's frame, so an offset of (1, 2, -3)
// enters the pose transform as (-1, -2, -3).
Vector3 stationPointToWorld(const Vector3& offset, const SixDegFreedom& pose) {
  return transformPoint(Vector3(-offset.x, -offset.y, offset.z), poseTransform(pose));
}

// Pending events hold a raw pointer to this object, so both must be cancelled before it goes.
SmsSubsystem::~SmsSubsystem() {
  if (_rippleEvent) cancelSimEvent(_rippleEvent);
  _rippleLeft = _aiRippleLeft = 0;
  _releaseBusy = false;
  stopGun();
  _guidedMissiles.clear();
}

CEntity* SmsSubsystem::owner() const { return cockpit() ? cockpit()->owner() : nullptr; }

bool SmsSubsystem::armStation(const StoresRecord& record, int index) {
  CEntity* own = owner();
  if (!own) return false;
  const bool armed = _stations.armStation(record, *own, index);
  if (index == StoreStations::kGunStation) syncGun20mm();
  storesWeight();  // notes whether tanks are carried
  setChanged();
  return armed;
}

// Raises the flag and never lowers it; a gun with another name leaves it as it was.
void SmsSubsystem::syncGun20mm() {
  if (StoreStation* gun = _stations.station(StoreStations::kGunStation))
    if (nameHas(gun->weaponName(), "20 MM")) _stations.gun20mm = true;
}

void SmsSubsystem::start() {
  if (_releaseBusy) {
    stopRelease();
    stopGun();
  }
  _flirPodWeapon = nullptr;
  // The mission's armament is racked on the first start of the flight.
  bool empty = true;
  // One occupied station is enough to skip the racking, so a later start keeps the stores that are
  // left.
  for (int i = 0; i < StoreStations::kStations; ++i) empty = empty && !_stations.station(i);
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (empty && link && owner()) {
    link->rackWeapons(*owner());
    applyLoadout();
  }
  // The player's options hold in single player only: a network session flies with finite
  // ammunition and full missile solutions.
  const bool options = !isNetworkSession();
  // Switching the option on also refills the stations, unless something has been jettisoned.
  setInfiniteAmmo(options && SimPreferences::instance().word(kInfiniteAmmoOption) != 0);
  _simpleMissiles = options && SimPreferences::instance().word(kSimpleMissilesOption) != 0;
  setState(kStarted);
}

void SmsSubsystem::stop() {
  if (_releaseBusy || _gunFiring) {
    stopRelease();
    stopGun();
  }
  setInfiniteAmmo(false);
  _guidedMissiles.clear();
  setState(kStopped);
}

void SmsSubsystem::selectType() {
  // The fore and aft spacing of a six-bomb rack; a value that is not a sensible length keeps
  // the default.
  const float length = getProfileFloat("Misc", "BombStationLength", 2.0f);
  // A zero length is accepted, while a negative, non-finite or larger than 20 one falls back to 2.
  _stations.bombStationLength = std::isfinite(length) && length >= 0.0f && length <= 20.0f ? length : 2.0f;
  syncGun20mm();
  _ecmAvailable = false;
  setState(kReset);
}

void SmsSubsystem::reset() {
  _infiniteAmmo = _ecmFailed = _gunFailed = _weaponsFailed = _releaseBusy = _gunFiring = false;
  _tanksJettisoned = _bombsJettisoned = _ecmActive = _ecmAvailable = false;
  _simpleMissiles = true;
  _rippleLeft = 0;
  _player = Programme{};
  _flirPodWeapon = nullptr;
  // Must follow the clearing of the two jettison flags above, because reloadStores refuses to
  // refill while either is set.
  reloadStores();
  setState(kReset);
}

// Gathers target, aim and station data for the display and drops finished missiles from the
// guidance list. The jettison methods call it directly too, so that the display shows the loss at
// once.
std::int32_t SmsSubsystem::update() {
  const SimTime now = currentSimTime();
  MCockpit* cp = cockpit();
  StoreWeapons* link = weapons();
  CEntity* target = cp ? cp->sensorTarget() : nullptr;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setWeaponReady(target ? 1 : 0);
  // Null when there is no weapon to select; the display then gets an empty name, kind 0 and
  // station 0.
  CEntity* current = _stations.selectNext();
  if (target && link && owner()) {
    SixDegFreedom pose;
    Vector3 at;
    if (link->ownerState(*owner(), now, &pose, nullptr) && link->position(*target, now, &at)) {
      // The last released weapon's time to impact; none for countermeasures, gun rounds and
      // mines.
      double impact = 0.0;
      StoreStation* last = _stations.lastReleasedStation();
      if (CEntity* released = last ? last->lastReleased() : nullptr) {
        const std::int32_t k = link->kind(*released);
        if (k != StoreKind::kChaff && k != StoreKind::kFlare && k != StoreKind::kGun && k != StoreKind::kMine)
          impact = link->timeToImpact(*released);
      }
      // The envelope of the current weapon, kept while there is none.
      if (current) {
        // Read into a local array first, so that a refused or non-finite envelope leaves the last
        // good one in _envelope.
        float e[3] = {0.0f, 0.0f, 0.0f};
        if (link->envelope(*current, target, e) && std::isfinite(e[0]) && std::isfinite(e[1]) && std::isfinite(e[2]))
          std::copy_n(e, 3, _envelope.begin());
      }
      const float p[3] = {at.x, at.y, at.z};
      if (cockpitDisplayDataPtr)
        cockpitDisplayDataPtr->setStoresAim(_envelope.data(), 1, impact, distance(pose.linVec, at) / 1854.0f, p);
    }
  }
  StoreStation* cur = _stations.currentStation();
  const std::string name = current && cur ? cur->weaponName() : std::string();
  const std::int32_t kind = current && cur ? cur->kind() : 0;
  // A general weapons failure clears the ready mark for all kinds, a gun failure just while the
  // gun is selected.
  const bool ready = !_weaponsFailed && !(_gunFailed && kind == StoreKind::kGun);
  std::array<StationDisplayEntry, CockpitDisplayData::kStations> entries{};
  // Bounded by both counts, since the stations and the display entries are sized by different
  // constants.
  for (int i = 0; i < StoreStations::kStations && i < CockpitDisplayData::kStations; ++i) {
    StoreStation* s = _stations.station(i);
    if (!s) continue;
    auto& e = entries[static_cast<std::size_t>(i)];
    e.weaponModel = s->kind();
    e.count = s->displayCount();
    const std::string n = s->weaponName();
    // At most one character less than the field is copied; the entries start zeroed, so the name
    // stays terminated even when it is cut.
    std::copy_n(n.begin(), std::min(n.size(), e.name.size() - 1), e.name.begin());
  }
  if (cockpitDisplayDataPtr) {
    cockpitDisplayDataPtr->setStoresState(name.c_str(), kind, currentStationCount(), ready ? 1 : 0, entries.data(),
                                          StoreStations::kStations, _stations.countOfKind(StoreKind::kChaff),
                                          _stations.countOfKind(StoreKind::kFlare), _player.quantity,
                                          _player.spacing, current ? _stations.current() : 0);
  }
  // Missiles that have landed or been removed leave the list here, so dropMissileGuidance deals
  // with those still flying. Without the weapons link their state is unknown and the list stays.
  if (link)
    std::erase_if(_guidedMissiles, [&](CEntity* m) { return !m || !link->inFlight(*m); });
  setState(kPublished);
  return 1;
}

// Gives 0 without a weapon, 4 for the gun, 5 for weapons of category 2 and 1 for the rest. The
// fire method tests this value before it lets the player release.
std::int32_t SmsSubsystem::displayMode() {
  if (!_stations.selectNext()) return 0;
  const std::int32_t kind = _stations.currentStation()->kind();
  if (kind == StoreKind::kGun) return 4;
  return StoreKind::category(kind) == 2 ? 5 : 1;
}

// Refused during a release or burst, because the ripple event reads the current station at each
// period and would go on with another weapon.
void SmsSubsystem::selectNextAirToAir() {
  if (_releaseBusy || _gunFiring) return;
  _stations.stepSelection(1, true);
  setChanged();
}

void SmsSubsystem::selectNextAirToGround() {
  if (_releaseBusy || _gunFiring) return;
  _stations.stepSelection(2, true);
  setChanged();
}

// Keeps quantity in 1..14 and spacing in 10..200. The period is a thousandth of the spacing but at
// least 0.1 s: a spacing of 150 gives 0.15 s, one of 50 would give 0.05 s and is raised to 0.1 s.
SmsSubsystem::Programme SmsSubsystem::clampProgramme(std::int32_t quantity, std::int32_t spacing) {
  Programme p;
  p.quantity = std::clamp(quantity, 1, 14);
  p.spacing = std::clamp(spacing, 10, 200);
  p.period = std::max(static_cast<float>(p.spacing) * 0.001f, 0.1f);
  return p;
}

void SmsSubsystem::setReleaseProgram(std::int32_t quantity, std::int32_t spacing) {
  _player = clampProgramme(quantity, spacing);
  setChanged();
}

void SmsSubsystem::setInfiniteAmmo(bool on) {
  // Switching the option off clears the stations' flags too, so it never outlasts the flight.
  _stations.setInfinite(on);
  _infiniteAmmo = on;
  // The refill has no effect once tanks or bombs have been jettisoned.
  if (on) reloadStores();
  setChanged();
}

void SmsSubsystem::setWeaponsNetActive(bool on) {
  for (int i = 0; i < StoreStations::kStations; ++i)
    if (StoreStation* s = _stations.station(i)) s->setNetReceiversEnabled(on);
}

// Cancels the running burst first; from then on startGun refuses until reset clears the flag.
void SmsSubsystem::setGunFailed() {
  stopGun();
  _gunFailed = true;
  setChanged();
}

bool SmsSubsystem::hasFlirPod() {
  for (int i = 0; i < StoreStations::kWingStations; ++i)
    if (StoreStation* s = _stations.station(i); s && s->currentWeapon() && nameHas(s->weaponName(), "FLIR")) return true;
  return false;
}

// The first pod found is remembered and the stations are not searched again until start or reset
// clears the pointer.
CEntity* SmsSubsystem::flirPod() {
  for (int i = 0; !_flirPodWeapon && i < StoreStations::kWingStations; ++i)
    if (StoreStation* s = _stations.station(i); s && s->currentWeapon() && nameHas(s->weaponName(), "FLIR"))
      _flirPodWeapon = s->currentWeapon();
  return _flirPodWeapon;
}

// A positive answer is cached and holds until selectType or reset clears it, while a negative one
// is worked out again at each call.
bool SmsSubsystem::hasEcm() {
  if (_ecmAvailable) return true;
  bool found = false;
  for (int i = 0; i < StoreStations::kWingStations && !found; ++i)
    if (StoreStation* s = _stations.station(i); s && nameHas(s->weaponName(), "ECM")) found = true;
  StoreWeapons* link = weapons();
  const std::int32_t type = link && owner() ? link->ownerType(*owner()) : -1;
  // Aircraft of these two types count as equipped without any ECM store on a wing station.
  if (type == 100 || type == 140) found = true;
  if (found) _ecmAvailable = true;
  return found;
}

// ---- release ----

int SmsSubsystem::fire(CEntity* target, bool ai) {
  if (_weaponsFailed) return 0;
  const std::int32_t mode = displayMode();
  // The AI is not bound to the display mode; the player needs a selected weapon, since displayMode
  // gives 0 without one.
  if (!ai && (mode < 1 || mode > 8)) return 0;
  if (_releaseBusy || currentStationCount() == 0 || !_stations.selectNext()) return 0;
  const std::int32_t kind = _stations.currentStation()->kind();
  // Set before the branches below. A single release clears it again in releaseWeapon, a ripple
  // when its last round has gone, and stopRelease clears it at any time.
  _releaseBusy = true;
  if (StoreKind::isRipple(kind)) {
    if (!ai && mode != 5 && mode != 6) return 0;
    if (_rippleEvent) return 1;
    // The programme is taken as the ripple starts: a change mid-ripple waits for the next.
    _running = ai ? _ai : _player;
    // The AI's counter serves its gun bursts as well, where startGun loads it from the AI
    // programme.
    if (ai) _aiRippleLeft = _running.quantity;
    else _rippleLeft = _running.quantity;
    // The first round falls at the current time and the others follow at the programme's period. A
    // player's ripple carries no target, as its aim comes from the weapons link's aimPoint.
    _rippleEvent = scheduleSimEvent(std::make_unique<HandleBombUsingEvent>(this, ai ? target : nullptr, ai),
                                    currentSimTime(), std::max<SimTime>(_running.period, kMinimumEventPeriod));
    return 1;
  }
  if (kind == StoreKind::kChaff || kind == StoreKind::kFlare) return releaseWeapon(kind, target, ai);
  if (kind == StoreKind::kGun) return startGun(target, ai);
  if (StoreKind::isMissile(kind) || kind == StoreKind::kDesignatedA || kind == StoreKind::kDesignatedB) {
    if (!ai) startEffect(ForceFeedbackEffect::kMissile);
    return releaseWeapon(kind, target, ai);
  }
  // A kind the stores cannot release: refused, and nothing stays busy.
  _releaseBusy = false;
  return 0;
}

// Leaves the round counters alone; stopRelease zeroes them itself. A cleared handle lets the next
// ripple be scheduled.
void SmsSubsystem::cancelRipple() {
  if (_rippleEvent) cancelSimEvent(_rippleEvent);
  _rippleEvent = 0;
}

// Launches one round and returns 1, or returns 0 when nothing left the aircraft. Called directly
// by fire for single releases and by the ripple event for each round.
int SmsSubsystem::releaseWeapon(std::int32_t kind, CEntity* target, bool ai) {
  StoreWeapons* link = weapons();
  CEntity* own = owner();
  const SimTime now = currentSimTime();
  StoreStation* from = nullptr;
  int fromIndex = -1;
  if (kind == StoreKind::kChaff || kind == StoreKind::kFlare) {
    // Countermeasures come from their fixed stations whatever weapon is selected. For other kinds
    // fromIndex stays -1, which stands for the current station.
    fromIndex = kind == StoreKind::kChaff ? StoreStations::kChaffStation : StoreStations::kFlareStation;
    from = _stations.station(fromIndex);
    if (!from) {
      _releaseBusy = false;
      return 0;
    }
    if (from->displayCount() <= 0 || _weaponsFailed) return 0;
  } else if (kind == StoreKind::kMine) {
    _releaseBusy = false;
    return 0;
  } else if (currentStationCount() != 0 && !_weaponsFailed) {
    _stations.selectNext();
    from = _stations.currentStation();
    fromIndex = -1;
  } else {
    // Stores that run out or fail in mid-ripple end it here, otherwise the event would keep firing
    // with nothing to drop.
    if (StoreKind::isRipple(kind) && _rippleEvent) cancelRipple();
    stopGunForce(kind);
    _releaseBusy = false;
    return 0;
  }
  CEntity* weapon = from ? from->currentWeapon() : nullptr;
  if (!weapon || !link || !own) {
    _releaseBusy = false;
    return 0;
  }
  // A weapon that is still flying cannot be launched again. A ripple stays busy and tries again at
  // its next period, and the round is not counted because the counter is lowered further down.
  if (link->inFlight(*weapon)) {
    if (!_rippleEvent) _releaseBusy = false;
    return 0;
  }
  SixDegFreedom pose;
  Vector3 velocity;
  if (!link->ownerState(*own, now, &pose, &velocity)) return 0;
  // The record takes the ripple's rounds left before this one is counted.
  const LaunchRecord record = prepareLaunch(*weapon, kind, target, ai, now);
  if (StoreKind::isRipple(kind)) {
    std::int32_t& left = ai ? _aiRippleLeft : _rippleLeft;
    // With a quantity of 3, prepareLaunch sees 3, 2 and 1 rounds left; after the third the counter
    // reaches 0, the event is cancelled and the busy mark goes.
    left = std::max(left - 1, 0);
    if (left == 0) {
      cancelRipple();
      _releaseBusy = false;
    }
  } else {
    _releaseBusy = false;
  }
  // Busy is still set here just for a ripple with rounds to come, so the last round of a ripple
  // gives no bomb effect.
  if (_releaseBusy && !ai) startEffect(ForceFeedbackEffect::kBomb);
  const Vector3 offset = fromIndex >= 0 ? from->launchPosition() : from->releasePosition();
  SixDegFreedom launchPose = pose;
  // The position alone is moved to the station; the weapon keeps the aircraft's attitude and
  // velocity.
  launchPose.linVec = stationPointToWorld(offset, pose);
  link->launch(*weapon, record, launchPose, velocity, now);
  // Read before the round is consumed, so the station reported is the one the weapon left even if
  // the selection moves on.
  const int released = fromIndex >= 0 ? fromIndex : _stations.current();
  _stations.consumeFrom(fromIndex);
  link->released(*own, *weapon, released, now);
  // The index -1 means the last released station, so both changes come after the consumption.
  applyBalanceChange(-1);
  applyMassChange(-1);
  setChanged();
  return 1;
}

// Lays out all impact points when the first round goes and then hands them out one by one, so a
// ripple keeps its line even if the aircraft turns or the aim moves. The points are centred on the
// aim along the heading: four rounds at spacing 50 fall at -100, -50, 0 and +50, three at -50, 0
// and +50.
void SmsSubsystem::bombReleasePoint(LaunchRecord* out, const Vector3& aim, std::int32_t roundsLeft,
                                    std::int32_t quantity, std::int32_t spacing, const Vector3& heading) {
  quantity = std::clamp(quantity, 1, kRipplePoints);
  if (roundsLeft == quantity) {
    Vector3 d(heading.x, heading.y, 0.0f);
    // Climbing or diving is ignored. A heading with no horizontal part stays a zero vector, and
    // all points then fall on the aim itself.
    d = d.lengthSquared() > 0.0f ? d.normalized() : d;
    const float s = static_cast<float>(spacing);
    const Vector3 first = aim - d.scaled(static_cast<float>(quantity / 2) * s);
    StoreWeapons* link = weapons();
    for (int i = 0; i < quantity; ++i) {
      Vector3 p = first + d.scaled(static_cast<float>(i) * s);
      // Each point gets its own ground height, so the line follows the terrain; without the link
      // it is 0.
      p.z = link ? link->terrainHeight(p.x, p.y) : 0.0f;
      _ripplePoints[static_cast<std::size_t>(i)] = p;
    }
  }
  // With four rounds ordered and three left this is entry 1, the second point. The clamp keeps the
  // index inside the ripple for a counter that is out of range.
  const int entry = std::clamp(quantity - roundsLeft, 0, quantity - 1);
  *out = LaunchRecord{};
  out->pose.linVec = _ripplePoints[static_cast<std::size_t>(entry)];
}

// Works out where the weapon is aimed and, for missiles, its target and quality. Without the link,
// an owner or the owner's state the record is returned with its defaults.
LaunchRecord SmsSubsystem::prepareLaunch(CEntity& weapon, std::int32_t kind, CEntity* target, bool ai,
                                         const SimTime& t) {
  StoreWeapons* link = weapons();
  CEntity* own = owner();
  LaunchRecord record;
  SixDegFreedom pose;
  Vector3 velocity;
  if (!link || !own || !link->ownerState(*own, t, &pose, &velocity)) return record;
  // The first guess at the aim; a missile that finds no target keeps it.
  record.pose.linVec = transformPoint(link->paramVector(weapon), poseTransform(pose));
  const Vector3 heading = forwardVector(pose.angVec);
  CEntity* sighted = nullptr;
  if (kind == StoreKind::kBombA || kind == StoreKind::kBombB || kind == StoreKind::kRocketPod ||
      kind == StoreKind::kGuidedBomb) {
    Vector3 aim = link->aimPoint(*own, t, &sighted);
    if (ai && target) {
      Vector3 at;
      if (link->position(*target, t, &at)) {
        aim = at;
        // Bombs lead a moving target by the time the aircraft needs to reach it.
        SixDegFreedom targetPose;
        Vector3 targetVelocity;
        // Guided bombs skip the lead and aim at the target's present position.
        if (kind != StoreKind::kGuidedBomb && link->ownerState(*target, t, &targetPose, &targetVelocity)) {
          const float range = distance(pose.linVec, at);
          const float speed = velocity.length();
          // At range 2000 and speed 250 the lead is 8 s, so a target moving at 20 is aimed at 160
          // ahead. An aircraft without speed uses 0.005 s for each unit of range, here 10 s.
          const float lead = speed > 0.0f ? range / speed : range * 0.005f;
          aim = at + targetVelocity.scaled(lead);
        }
      }
    }
    const Programme& p = _running;
    // The aim matters for the first round of the programme, when the points are laid out; later
    // rounds pass it too but take the stored points.
    bombReleasePoint(&record, aim, ai ? _aiRippleLeft : _rippleLeft, p.quantity, p.spacing, heading);
    return record;
  }
  if (kind == StoreKind::kChaff || kind == StoreKind::kFlare) {
    decoyMissiles(kind, weapon, pose, t);
    return record;
  }
  if (StoreKind::isMissile(kind)) {
    if (ai) {
      record.target = target;
      MCockpit* theirs = target ? link->cockpitOf(*target) : nullptr;
      if (theirs && theirs->sms().ecmActive()) {
        const float r = draw();
        // Against an active jammer half of the draws keep full quality and the rest lose it: a
        // draw of 0.7 leaves 0.3, and one of 0.95 is held at 0.1.
        record.quality = r <= 0.5f ? 1.0f : std::max(1.0f - r, 0.1f);
      }
    } else {
      float q = 1.0f;
      CEntity* aimed = nullptr;
      if (_simpleMissiles) {
        // Called for the entity it reports as sighted, not for the returned point; that entity
        // serves when the sensors have no target.
        link->aimPoint(*own, t, &sighted);
        aimed = cockpit() && cockpit()->sensorTarget() ? cockpit()->sensorTarget() : sighted;
      } else if (MCockpit* cp = cockpit()) {
        // Without simple missiles a missile leaves only on the HUD's launch solution.
        auto* handler = dynamic_cast<DesignationHandler*>(cp->modeHandlers().handler(cp->currentMode()));
        aimed = handler ? handler->launchSolution(&q) : nullptr;
      }
      if (aimed) {
        record.target = aimed;
        Vector3 at;
        if (link->position(*aimed, t, &at)) record.pose.linVec = at;
        MCockpit* theirs = link->cockpitOf(*aimed);
        // Jamming takes a random part off the solution's quality: 1.0 with a draw of 0.4 leaves
        // 0.6. The next line keeps at least 0.1.
        if (theirs && theirs->sms().ecmActive()) q -= draw();
        record.quality = std::max(q, 0.1f);
        // Missiles of this kind are remembered so that dropMissileGuidance can reach them in
        // flight. The search keeps a missile from being listed twice.
        if (kind == StoreKind::kRadarB &&
            std::find(_guidedMissiles.begin(), _guidedMissiles.end(), &weapon) == _guidedMissiles.end())
          _guidedMissiles.push_back(&weapon);
      }
    }
  }
  setChanged();
  return record;
}

// Walks the missiles coming at this aircraft and turns some of them onto the decoy that is about
// to leave. Called from prepareLaunch, so pose is the aircraft's at the moment of release.
void SmsSubsystem::decoyMissiles(std::int32_t kind, CEntity& decoy, const SixDegFreedom& pose, const SimTime& t) {
  StoreWeapons* link = weapons();
  MCockpit* cp = cockpit();
  CockpitAircraft* aircraft = UpLink<CockpitAircraft>::get();
  if (!link || !cp || !owner()) return;
  const bool chaff = kind == StoreKind::kChaff;
  const float p0 = aircraft ? aircraft->motionParameter(*owner(), 0, t) : 0.0f;
  const bool high = p0 > 4.0f;
  const bool afterburner = cp->engineGauges().afterburnerStage() > 0;
  const Vector3 nose = forwardVector(pose.angVec);
  // Walks a copy, so a change to the contact list caused by retargeting cannot upset the loop.
  for (CEntity* missile : std::vector<CEntity*>(cp->contacts().incomingMissiles())) {
    if (!missile) continue;
    if (link->chasesDecoy(*missile)) continue;
    const std::int32_t k = link->kind(*missile);
    const bool radar = k == StoreKind::kRadarA || k == StoreKind::kRadarB || k == StoreKind::kRadarC;
    const bool infrared = k == StoreKind::kInfraredA || k == StoreKind::kInfraredB || k == StoreKind::kInfraredC;
    // Chaff works on the radar kinds alone and flares on the infrared kinds alone.
    if (chaff ? !radar : !infrared) continue;
    // The missile's bearing off the nose decides the chance.
    Vector3 at;
    if (!link->position(*missile, t, &at)) continue;
    const Vector3 to = at - pose.linVec;
    // A missile at the aircraft's own position counts as dead ahead. The clamp keeps rounding
    // errors from taking acos out of its domain.
    const float cosine = to.lengthSquared() > 0.0f ? std::clamp(to.normalized().dot(nose), -1.0f, 1.0f) : 1.0f;
    const float bearing = std::acos(cosine);
    float chance = 0.0f;
    bool certain = false;
    if (chaff) {
      // Chaff is certain with the missile roughly abeam, from 70 to 110 degrees off the nose.
      // Behind that the chance is 0.5 or 0.2, ahead of it 0.3 or 0.1.
      if (bearing >= 1.9199f) chance = high ? 0.5f : 0.2f;
      else if (bearing >= 1.2217f) certain = true;
      else chance = high ? 0.3f : 0.1f;
    } else if (bearing >= 1.5708f) {
      // From 90 degrees back a flare works better with the afterburner off: 0.7 or 0.4 against 0.3
      // or 0.15.
      chance = afterburner ? (high ? 0.3f : 0.15f) : (high ? 0.7f : 0.4f);
    } else {
      if (afterburner) return;  // the hot engine holds the first seeker ahead of the flare
      chance = high ? 0.5f : 0.33f;
    }
    // One failed draw ends the whole walk, so missiles further down the list get no draw from this
    // decoy. Those passed over earlier do not end it.
    if (!certain && draw() > chance) return;
    link->retarget(*missile, decoy, t);
  }
}

void SmsSubsystem::stopRelease() {
  StoreStation* s = _stations.currentStation();
  const std::int32_t kind = s ? s->kind() : 0;
  // The pending event is tested as well, so a ripple is stopped even if another kind of station is
  // current by now.
  if (StoreKind::isRipple(kind) || _rippleEvent) {
    cancelRipple();
    _rippleLeft = _aiRippleLeft = 0;
  }
  _releaseBusy = false;
  if (kind == StoreKind::kGun) stopGun();
  setChanged();
}

// Fires the first round at once and leaves the following ones to the repeating event. Returns 0
// when the gun is already firing, has failed or cannot fire that first round.
int SmsSubsystem::startGun(CEntity* target, bool ai) {
  if (_weaponsFailed || _gunFailed || _gunFiring) return 0;
  _gunFiring = true;
  if (ai) _aiRippleLeft = _ai.quantity;
  // A refused start leaves nothing running: an AI that never stops the gun can fire again.
  if (!_stations.station(StoreStations::kGunStation) || fireGunBurst(target, ai) == 0) {
    stopGun();
    if (ai) _releaseBusy = false;
    return 0;
  }
  // The first period is added to the start time because one round has already gone.
  if (_gunEvent == 0)
    _gunEvent = scheduleSimEvent(std::make_unique<HandleGunUsingEvent>(this, target, ai), currentSimTime() + kGunPeriod,
                                 kGunPeriod);
  return 1;
}

int SmsSubsystem::fireGunBurst(CEntity* target, bool ai) {
  if (ai) {
    // An AI burst of 5 fires once from startGun and four times from the event; the next event
    // finds 0, stops the gun and ends the release.
    if (_aiRippleLeft <= 0) {
      stopGun();
      _releaseBusy = false;
      return 0;
    }
    // Counted before the checks below, so a turn in which no round can leave still shortens the
    // burst.
    --_aiRippleLeft;
  }
  StoreStation* gun = _stations.station(StoreStations::kGunStation);
  StoreWeapons* link = weapons();
  CEntity* own = owner();
  if (!gun || gun->displayCount() <= 0) {
    stopGun();
    stopGunForce(StoreKind::kGun);
    return 0;
  }
  CEntity* round = gun->currentWeapon();
  const SimTime now = currentSimTime();
  // These refusals leave the event running, and the next period tries again. On the first round
  // startGun sees the 0 and stops the gun.
  if (!round || !link || !own || link->inFlight(*round)) return 0;
  SixDegFreedom pose;
  Vector3 velocity;
  if (!link->ownerState(*own, now, &pose, &velocity)) return 0;
  GunRoundRecord record;
  aimGunRound(&record, target, ai, pose, now);
  SixDegFreedom launchPose = pose;
  launchPose.linVec = stationPointToWorld(gun->launchPosition(), pose);
  link->launchGunRound(*round, record, launchPose, velocity, now);
  // Gun rounds are taken straight from the gun station, and no weight or balance input is sent for
  // them.
  gun->consumeRound();
  link->released(*own, *round, StoreStations::kGunStation, now);
  setChanged();
  return 1;
}

void SmsSubsystem::aimGunRound(GunRoundRecord* record, CEntity* target, bool ai, const SixDegFreedom& pose,
                               const SimTime& t) {
  const Transform4x4 frame = poseTransform(pose);
  const Vector3 forward = forwardVector(pose.angVec);
  Vector3 up = frame.row(2);
  if (up.lengthSquared() > 0.0f) up = up.normalized();
  // The player's rounds leave one degree above the boresight, as the gunsight assumes.
  constexpr float kRaise = 0.017453f;
  // The AI fires along the nose. For the player forward and up are mixed by cosine and sine, which
  // lifts the aim point by about 17 for each 1000 of distance.
  const Vector3 d = ai ? forward : (forward.scaled(std::cos(kRaise)) + up.scaled(std::sin(kRaise))).normalized();
  const Vector3 aim = pose.linVec + d.scaled(kGunAimDistance);
  *record = GunRoundRecord{};
  record->launch.pose.linVec = aim;
  if (!ai) {
    scanGunHits(pose.linVec, aim, t, record);
    return;
  }
  StoreWeapons* link = weapons();
  Vector3 at;
  // Squared distances are compared, so the factor 2 admits a target out to about 1.41 times the
  // aim distance. Beyond that the AI's round carries no candidate.
  if (target && link && link->position(*target, t, &at) &&
      distanceSquared(pose.linVec, at) < 2.0f * distanceSquared(pose.linVec, aim))
    record->add(target);
}

void SmsSubsystem::scanGunHits(const Vector3& own, const Vector3& aim, const SimTime& t, GunRoundRecord* record) {
  // The search runs when its timer is due; rounds fired in between carry no candidates.
  if (!_hitScanTimer.due(t)) return;
  StoreWeapons* link = weapons();
  if (!link) return;
  const float reach = distance(own, aim);
  // One slot more than a record holds, since the firing aircraft may be among the results and is
  // skipped.
  std::array<CEntity*, GunRoundRecord::kMaxCandidates + 1> near{};
  const int n = std::clamp(link->hitCandidates(own, 10.0f * reach, near.data(), static_cast<int>(near.size())), 0,
                           static_cast<int>(near.size()));
  MCockpit* cp = cockpit();
  if (CEntity* target = cp ? cp->sensorTarget() : nullptr) {
    Vector3 at;
    // The sensor target goes in first, and it may be up to twice the reach away (four times the
    // squared distance).
    if (link->position(*target, t, &at) && distanceSquared(own, at) < 4.0f * reach * reach) record->add(target);
  }
  for (int i = 0; i < n; ++i) {
    CEntity* e = near[static_cast<std::size_t>(i)];
    // Comparing with the first entry is enough to avoid adding the sensor target twice, as it is
    // the one entry made before this loop.
    if (e == owner() || (record->count > 0 && record->candidates[0] == e)) continue;
    if (!record->add(e)) break;
  }
}

void SmsSubsystem::stopGunForce(std::int32_t kind) {
  StoreWeapons* link = weapons();
  ForceFeedback* stick = UpLink<ForceFeedback>::get();
  // Does nothing unless the gun has stopped on the player's own aircraft, so other aircraft leave
  // the stick alone.
  if (kind != StoreKind::kGun || !link || !stick || !owner() || !link->isPlayer(*owner())) return;
  stick->stopForceEffect(gunEffect());
}

ForceFeedbackEffect SmsSubsystem::gunEffect() const {
  StoreWeapons* link = weapons();
  // An unknown type becomes -1 and so gets the Vulcan effect.
  const std::int32_t type = link && owner() ? link->ownerType(*owner()) : -1;
  return type == 190 || type == 130 || type == 160 ? ForceFeedbackEffect::kDefa : ForceFeedbackEffect::kVulcan;
}

int SmsSubsystem::dropMissileGuidance() {
  StoreWeapons* link = weapons();
  for (CEntity* missile : _guidedMissiles)
    if (missile && link && link->inFlight(*missile)) link->dropGuidance(*missile);
  // The list is emptied in any case, so a missile whose guidance was dropped is not dealt with
  // again.
  _guidedMissiles.clear();
  return 1;
}

// Clears the handle so that startGun can schedule a new event. The release mark is not touched;
// callers that end the release clear it themselves.
void SmsSubsystem::stopGun() {
  if (_gunEvent) cancelSimEvent(_gunEvent);
  _gunEvent = 0;
  _gunFiring = false;
}

// Sets the AI's programme and leaves the player's alone. The result tells whether the station
// reached has any rounds.
int SmsSubsystem::selectStationGroup(int group, std::int32_t quantity, std::int32_t spacing) {
  if (_releaseBusy) return 0;
  _ai = clampProgramme(quantity, spacing);
  _stations.stepSelection(group, group == 0);
  return currentStationCount() > 0 ? 1 : 0;
}

int SmsSubsystem::selectBrainWeapon(int classCode, std::int32_t quantity, std::int32_t spacing) {
  if (_releaseBusy) return 0;
  _ai = clampProgramme(quantity, spacing);
  std::int32_t wanted = 0;
  int group = 0;
  switch (classCode) {
    case 350: wanted = StoreKind::kRadarA, group = 1; break;
    case 360: wanted = StoreKind::kInfraredA, group = 1; break;
    case 370: wanted = StoreKind::kGun, group = 0; break;
    case 380: wanted = StoreKind::kBombA, group = 2; break;
    case 390: wanted = StoreKind::kGuidedBomb, group = 2; break;
    default: return 0;
  }
  if (group == 0) {
    // The gun has a station of its own, so no stepping is needed.
    _stations.selectStation(StoreStations::kGunStation);
    return currentStationCount() > 0 ? 1 : 0;
  }
  // Steps through the group at most ten times, which ends the search when nothing matches. The
  // selection then stays where the last step left it.
  for (int i = 0; i < 10; ++i) {
    _stations.stepSelection(group, false);
    StoreStation* s = _stations.currentStation();
    const std::int32_t kind = s ? s->kind() : 0;
    // A request for the first infrared kind accepts the second too; the other requests need an
    // exact match.
    const bool match = kind == wanted || (wanted == StoreKind::kInfraredA && kind == StoreKind::kInfraredB);
    if (match && currentStationCount() > 0) return 1;
  }
  return 0;
}

// ---- countermeasures, jettison, weight ----

void SmsSubsystem::pulseEcm() {
  if (_ecmFailed || !hasEcm()) return;
  StoreWeapons* link = weapons();
  MCockpit* cp = cockpit();
  if (link && cp) {
    // Copied for the same reason as in decoyMissiles: dropping guidance may change the contact
    // list.
    for (CEntity* missile : std::vector<CEntity*>(cp->contacts().incomingMissiles())) {
      if (!missile || !link->inFlight(*missile)) continue;
      if (link->chasesDecoy(*missile)) continue;
      const std::int32_t k = link->kind(*missile);
      if (k != StoreKind::kRadarA && k != StoreKind::kRadarB) continue;
      // Each missile has its own 60 percent chance, and a failed draw moves on to the next
      // missile, unlike the walk in decoyMissiles.
      if (draw() < 0.6f) link->dropGuidance(*missile);
    }
  }
  // Set even when no missile is near. Other aircraft read it through ecmActive when they launch at
  // this one, and it lowers their missiles' quality.
  _ecmActive = true;
  setChanged();
}

// The copies at the end change only when the input has gone to the flight model. A missing link or
// a non-finite value leaves them as they were.
void SmsSubsystem::sendInput(std::int32_t type, float value, const SimTime& t) {
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  if (!link || !owner() || !std::isfinite(value)) return;
  MotionInput in;
  in.type = type;
  in.time = t;
  in.value1 = value;
  link->motionInput(*owner(), in);
  if (type == kStoreMass) _storeMassKg = value;
  if (type == kStoreLoadA) _sideALoad = value / kLoadScale;
  if (type == kStoreLoadB) _sideBLoad = value / kLoadScale;
}

SmsSubsystem::Weights SmsSubsystem::storesWeight() {
  Weights w;
  for (int i = 0; i < StoreStations::kWingStations; ++i) {
    StoreStation* s = _stations.station(i);
    if (!s) continue;
    // What a station weighs is its rounds left times the weight of one.
    const float weight = s->record().weightLb * static_cast<float>(std::max(s->rounds(), 0));
    // Stores with LB in their name count as fuel tanks and stay out of the weapon weight. The tank
    // mark set here is not cleared again in this method.
    if (nameHas(s->weaponName(), "LB")) {
      w.tankLb += weight;
      _hasFuelTanks = true;
    } else {
      w.weaponLb += weight;
    }
    const float load = s->record().lateralLoad * static_cast<float>(std::max(s->rounds(), 0));
    // Stations 0 to 3 load side A and those above 4 side B, while station 4 gives half to each.
    if (i <= 3) w.sideA += load;
    else if (i == 4) w.sideA += load * 0.5f, w.sideB += load * 0.5f;
    else w.sideB += load;
  }
  return w;
}

void SmsSubsystem::applyLoadout() {
  const Weights w = storesWeight();
  const SimTime t = currentSimTime();
  const float internalFuelKg = weapons() && owner() ? weapons()->internalFuelKg(*owner()) : 0.0f;
  // These three inputs set the base from which applyBalanceChange and applyMassChange later
  // subtract single rounds.
  sendInput(kStoreLoadA, w.sideA, t);
  sendInput(kStoreLoadB, w.sideB, t);
  sendInput(kStoreMass, w.weaponLb * kPoundsToKg, t);
  // The fuel is set only for a load with tanks, and only with a flight model to fill: the
  // model reads the stores itself when it prepares its mass.
  if (internalFuelKg > 0.0f && w.tankLb > 0.0f) sendInput(kFuelMass, internalFuelKg + w.tankLb * 0.45359087f, t);
}

// Takes one round's load off the side it hung on. A negative index means the station released
// last, and with infinite ammunition the loads stay as they are.
void SmsSubsystem::applyBalanceChange(int index) {
  if (_infiniteAmmo) return;
  StoreStation* s = index < 0 ? _stations.lastReleasedStation() : _stations.station(index);
  if (!s) return;
  const int i = s->index();
  if (i >= StoreStations::kWingStations) return;
  // Station 4 was split evenly, so both blocks below run for it and each takes off half.
  const float w = s->record().lateralLoad * (i == 4 ? 0.5f : 1.0f);
  const SimTime t = currentSimTime();
  if (i <= 4) {
    // The stored load is scaled back first: 0.5 is 5000, less a round of 300 makes 4700, and 0.47
    // is stored. A result below zero is not sent.
    const float v = _sideALoad * kLoadScale - w;
    if (v >= 0.0f) sendInput(kStoreLoadA, v, t);
  }
  if (i >= 4) {
    const float v = _sideBLoad * kLoadScale - w;
    if (v >= 0.0f) sendInput(kStoreLoadB, v, t);
  }
}

void SmsSubsystem::applyMassChange(int index) {
  if (_infiniteAmmo) return;
  StoreStation* s = index < 0 ? _stations.lastReleasedStation() : _stations.station(index);
  if (!s || s->index() >= StoreStations::kWingStations) return;
  // Worked in pounds because the record's weight is in pounds: 453.59 kg is 1000 lb, less a 500 lb
  // round leaves 500 lb, sent as about 226.8 kg.
  const float v = _storeMassKg / kPoundsToKg - s->record().weightLb;
  if (v >= 0.0f) sendInput(kStoreMass, v * kPoundsToKg, currentSimTime());
}

void SmsSubsystem::reloadStores() {
  // After a jettison the refill would bring the dropped stores back, so it is refused until reset.
  if (!_tanksJettisoned && !_bombsJettisoned) _stations.reloadAll();
  setChanged();
}

// Drops one round unguided, aimed at the ground height under its aim point. On false nothing has
// been consumed, and the weight is left to the caller.
bool SmsSubsystem::dropRound(int index, const SimTime& t) {
  StoreStation* s = _stations.station(index);
  StoreWeapons* link = weapons();
  CEntity* own = owner();
  CEntity* weapon = s ? s->currentWeapon() : nullptr;
  if (!s || s->rounds() <= 0 || !weapon || !link || !own || link->inFlight(*weapon)) return false;
  SixDegFreedom pose;
  Vector3 velocity;
  if (!link->ownerState(*own, t, &pose, &velocity)) return false;
  LaunchRecord record;
  record.pose.linVec = transformPoint(link->paramVector(*weapon), poseTransform(pose));
  record.pose.linVec.z = link->terrainHeight(record.pose.linVec.x, record.pose.linVec.y);
  SixDegFreedom launchPose = pose;
  launchPose.linVec = stationPointToWorld(s->releasePosition(), pose);
  link->launch(*weapon, record, launchPose, velocity, t);
  _stations.consumeFrom(index);
  return true;
}

// Drops the tanks, once until reset; a second call returns 0.
int SmsSubsystem::jettisonStores() {
  if (_tanksJettisoned) return 0;
  const SimTime t = currentSimTime();
  // Dropped stores count whatever the infinite-ammunition option says.
  if (_infiniteAmmo) _stations.setInfinite(false);
  for (int i = 0; i < StoreStations::kWingStations; ++i) {
    StoreStation* s = _stations.station(i);
    if (!s || !nameHas(s->weaponName(), "LB")) continue;
    // The station is named by index because it is not yet the one released last.
    applyBalanceChange(i);
    dropRound(i, t);
  }
  CockpitAircraft* link = UpLink<CockpitAircraft>::get();
  MCockpit* cp = cockpit();
  if (link && owner() && cp) {
    const float internalKg = weapons() ? weapons()->internalFuelKg(*owner()) : 0.0f;
    // Fuel above the internal capacity goes with the tanks: with 2000 kg internal, a gauge at or
    // above about 4409 lb is set back to 2000 kg. A lower level is left alone.
    if (internalKg > 0.0f && cp->engineGauges().fuelPounds() >= internalKg * 2.20463f) sendInput(kFuelMass, internalKg, 0.0);
  }
  if (_infiniteAmmo) _stations.setInfinite(true);
  _tanksJettisoned = true;
  update();
  return 1;
}

int SmsSubsystem::jettisonBombs() {
  if (_bombsJettisoned) return 0;
  const SimTime t = currentSimTime();
  if (_infiniteAmmo) _stations.setInfinite(false);
  for (int i = 0; i < StoreStations::kWingStations; ++i) {
    StoreStation* s = _stations.station(i);
    const std::int32_t kind = s ? s->kind() : 0;
    // Free-fall and guided bombs go; rocket pods, missiles and tanks stay on.
    if (kind != StoreKind::kBombA && kind != StoreKind::kBombB && kind != StoreKind::kGuidedBomb) continue;
    // Every round of the rack goes; a round whose weapon is still flying is counted off.
    for (int guard = s->rounds(); guard > 0 && s->rounds() > 0; --guard) {
      // The guard starts at the rounds carried, so the loop ends even if a count should fail to
      // fall. Weight and balance are adjusted by index before each drop.
      applyBalanceChange(i);
      applyMassChange(i);
      if (!dropRound(i, t)) _stations.consumeFrom(i);
    }
  }
  if (_infiniteAmmo) _stations.setInfinite(true);
  // Blocks a second jettison and, through reloadStores, any refill until reset.
  _bombsJettisoned = true;
  update();
  return 1;
}
