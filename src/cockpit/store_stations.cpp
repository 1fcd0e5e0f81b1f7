/*
 * Arms stations, chooses the one that fires next and counts what leaves it. armStation builds a
 * station, whose load asks the StoreWeapons link for a rack and works out where the rounds hang.
 * consumeFrom then records a release but defers two steps: the station advances its ring at the
 * next currentWeapon call, and the set moves to a twin station at the next selectNext. Queries
 * such as kind and weaponName can therefore change state. A release position has to be read before
 * its round is consumed, because it is derived from the remaining count.
 */
#include "cockpit/store_stations.h"

#include <cstdlib>

#include "kernel/uplink.h"

namespace {

StoreWeapons* weapons() { return UpLink<StoreWeapons>::get(); }

// Separates out the kinds that keep counting down while infinite rounds are on.
bool isDispenser(std::int32_t kind) { return kind == StoreKind::kChaff || kind == StoreKind::kFlare; }

}  // namespace

// The result is matched against the group number in stepSelection, so kinds that fall to 3, such
// as kInfraredC, kRadarC and kMine, are not reached by stepping through group 1 or 2.
int StoreKind::category(std::int32_t kind) {
  switch (kind) {
    case kGun: return 0;
    case kChaff: case kFlare: case kInfraredA: case kInfraredB: case kRadarA: case kRadarB: return 1;
    case kBombA: case kBombB: case kRocketPod: case kAntiRadiation: case kDesignatedA: case kDesignatedB:
    case kGuidedBomb: return 2;
    default: return 3;
  }
}

bool StoreKind::isRipple(std::int32_t kind) {
  return kind == kBombA || kind == kBombB || kind == kRocketPod || kind == kGuidedBomb;
}

bool StoreKind::isMissile(std::int32_t kind) {
  return kind == kInfraredA || kind == kInfraredB || kind == kInfraredC || kind == kAntiRadiation ||
         kind == kRadarA || kind == kRadarB || kind == kRadarC;
}

bool GunRoundRecord::add(CEntity* e) {
  // The count is a public field, so a negative value is refused as well as a full record before it
  // is used as an index.
  if (!e || count >= kMaxCandidates || count < 0) return false;
  candidates[static_cast<std::size_t>(count++)] = e;
  return true;
}

// ---- one station ----

bool StoreStation::load(const StoresRecord& record, CEntity& owner) {
  StoreWeapons* link = weapons();
  if (!link) return false;
  _owner = &owner;
  _record = record;
  // The counts must be set before computeRoundPositions runs, since the layout depends on how many
  // rounds are loaded.
  _rounds = _initialRounds = record.rounds;
  // Small loads get a weapon entity per round; larger ones share the type's pool, whose
  // weapons fly again once they have detonated.
  const int count = record.rounds <= 6 ? record.rounds : 0;
  _rack = link->makeRack(owner, record, _index, count);
  if (!_rack) return false;
  // Taking the first weapon already advances the ring, so _refresh starts false; otherwise the
  // first query would skip an entity.
  _currentWeapon = _rack->next();
  _lastReleased = nullptr;
  _refresh = false;
  _launchPosition = link->modelPoint(owner, 40 + _index);
  _roundPositions.clear();
  switch (record.kind) {
    case StoreKind::kBombA: case StoreKind::kBombB: case StoreKind::kInfraredA: case StoreKind::kInfraredB:
    case StoreKind::kAntiRadiation: case StoreKind::kRadarA: case StoreKind::kRadarB: case StoreKind::kDesignatedA:
    case StoreKind::kDesignatedB: case StoreKind::kGuidedBomb: case StoreKind::kMine: {
      StoreModelSize size;
      // Without a model the position list stays empty and releasePosition falls back to the pylon
      // point.
      if (link->storeModel(record.modelId, &size))
        computeRoundPositions(record.kind == StoreKind::kBombA || record.kind == StoreKind::kBombB, size);
      break;
    }
    default:
      break;
  }
  return true;
}

// Lays out the hanging points once, from the count at loading. Entries are used from the back, so
// the order of each list is the release order reversed.
void StoreStation::computeRoundPositions(bool bombRack, const StoreModelSize& size) {
  const float l = _set ? _set->bombStationLength : 2.0f;
  const float w = size.halfWidth;
  const Vector3 p = _launchPosition;
  const bool firstSide = _index <= 5;
  _roundPositions.clear();
  // A bomb load of four or more gets six places: two fore and aft pairs at the sides and one pair
  // below. The lower pair is last in the list, so with six bombs it leaves first.
  if (bombRack && displayCount() > 3) {
    const float s = firstSide ? w : -w;
    _roundPositions = {p + Vector3(s, l, 0), p + Vector3(s, -l, 0), p + Vector3(-s, l, 0), p + Vector3(-s, -l, 0),
                       p + Vector3(0, l, -w), p + Vector3(0, -l, -w)};
    return;
  }
  const Vector3 a = p + Vector3(w, 0, 0), b = p + Vector3(-w, 0, 0), c = p + Vector3(size.centreX, size.centreY, -w);
  _roundPositions = firstSide ? std::vector<Vector3>{a, b, c} : std::vector<Vector3>{b, a, c};
  // A single round uses entry 0, so the lower middle place is copied there instead of leaving the
  // round off to one side.
  if (_rounds == 1) _roundPositions[0] = c;
}

// Advances the ring on the first query after a release, so repeated queries between two releases
// return the same entity.
CEntity* StoreStation::currentWeapon() {
  if (_refresh && _rack) {
    _refresh = false;
    CEntity* next = _rack->next();
    StoreWeapons* link = weapons();
    if (next && !(link && link->inFlight(*next))) _currentWeapon = next;
  }
  return _currentWeapon;
}

std::int32_t StoreStation::kind() {
  CEntity* w = currentWeapon();
  StoreWeapons* link = weapons();
  return w && link ? link->kind(*w) : 0;
}

std::string StoreStation::weaponName() {
  CEntity* w = currentWeapon();
  StoreWeapons* link = weapons();
  // Names are held in 20 characters: at most 19 take part in the comparisons.
  return w && link ? link->name(*w).substr(0, 19) : std::string();
}

// The released entity is remembered and the ring is marked for advance before the early returns,
// because infinite rounds must still move on to another entity.
void StoreStation::consumeRound() {
  _lastReleased = _currentWeapon;
  _refresh = true;
  if (_infinite || _rounds <= 0) return;
  StoreWeapons* link = weapons();
  if (_index == StoreStations::kGunStation && link && _owner && link->isEnemyOfPlayer(*_owner)) return;
  --_rounds;
}

// For the gun, 100 rounds show as 400 with gun20mm set and as 200 without it; other kinds show the
// plain count.
std::int32_t StoreStation::displayCount() const {
  if (_record.kind != StoreKind::kGun) return _rounds;
  const std::int32_t shells = (_set && _set->gun20mm) ? 4 : 2;
  return _rounds > 0 ? _rounds * shells : 0;
}

Vector3 StoreStation::releasePosition() const {
  if (_roundPositions.empty()) return _launchPosition;
  // The last entries leave first; a load larger than the rack's positions goes round them
  // again rather than reading past them.
  const std::int32_t shown = displayCount();
  const std::size_t n = _roundPositions.size();
  // With six positions and eight rounds left the entry is 7 % 6 = 1, then 0, then 5 down to 0. A
  // count of zero gives entry 0.
  const std::size_t entry = shown > 0 ? static_cast<std::size_t>(shown - 1) % n : 0;
  return _roundPositions[entry];
}

// ---- the set ----

StoreStation* StoreStations::station(int index) const {
  return index >= 0 && index < kStations ? _slots[static_cast<std::size_t>(index)].get() : nullptr;
}

// The old station is dropped first, so a failed load leaves the slot empty rather than holding the
// previous weapon. A new station takes over the infinite setting already in force.
bool StoreStations::armStation(const StoresRecord& record, CEntity& owner, int index) {
  if (index < 0 || index >= kStations) return false;
  auto& slot = _slots[static_cast<std::size_t>(index)];
  slot.reset();
  if (record.rounds <= 0) return true;
  auto s = std::make_unique<StoreStation>(index, this);
  if (!s->load(record, owner)) return false;
  s->setInfinite(_infiniteFlag && !isDispenser(record.kind));
  slot = std::move(s);
  return true;
}

// Resets the stations and the selection state; the infinite flag and the public settings survive
// and apply to stations armed afterwards.
void StoreStations::clear() {
  for (auto& slot : _slots) slot.reset();
  _current = _lastAirToAir = _lastOther = _lastReleased = 0;
  _alternatePending = false;
  _visitedNames.fill({});
  _visitedCount = 0;
  _lastGroup = 0;
}

CEntity* StoreStations::selectNext() {
  if (!station(_current)) {
    int first = -1;
    // The search stops at the chaff station, so the flare dispenser is not picked as a default.
    for (int i = 0; i <= kChaffStation && first < 0; ++i)
      if (station(i)) first = i;
    if (first < 0) return nullptr;
    _current = first;
  }
  StoreStation* cur = station(_current);
  if (_current == kChaffStation || _current == kFlareStation) return cur->currentWeapon();
  // Alternation applies only if the selection still stands on the station that last released. The
  // farthest loaded station with the same kind and name wins: after a release from 0 with twins at
  // 1 and 8, the distances are 1 and 8, so 8 is next. On a tie the lower index stays.
  if (_alternatePending && _lastReleased == _current) {
    const std::int32_t kind = cur->kind();
    const std::string name = cur->weaponName();
    int best = -1;
    int bestDistance = 0;
    for (int j = 0; j <= kGunStation; ++j) {
      StoreStation* s = station(j);
      if (!s || j == _lastReleased || s->displayCount() == 0 || s->kind() != kind || s->weaponName() != name) continue;
      const int d = std::abs(_lastReleased - j);
      if (d > bestDistance) {
        bestDistance = d;
        best = j;
      }
    }
    if (best >= 0) _current = best;
  }
  _alternatePending = false;
  cur = station(_current);
  if (StoreKind::category(cur->kind()) == 1) _lastAirToAir = _current;
  else _lastOther = _current;
  return cur->currentWeapon();
}

void StoreStations::stepSelection(int group, bool allowGun) {
  const bool changed = group != _lastGroup;
  _lastGroup = group;
  int i = _current + 1;
  // Stepping covers stations 0 to 9, which leaves out the dispensers. Passing the end or changing
  // group starts a new cycle with no names visited.
  if (i >= 10 || changed) {
    i = 0;
    _visitedNames.fill({});
    _visitedCount = 0;
  }
  StoreStation* cur = station(_current);
  const std::int32_t curKind = cur ? cur->kind() : 0;
  const std::string curName = cur ? cur->weaponName() : std::string();
  StoreWeapons* link = weapons();
  int found = -1;
  int fallback = -1;
  for (int n = 0; n < 10 && found < 0; ++n, i = (i + 1) % 10) {
    StoreStation* s = station(i);
    if (!s) continue;
    const std::int32_t kind = s->kind();
    if (kind == StoreKind::kMine) continue;
    const std::string name = s->weaponName();
    // Stations with the weapon already selected are skipped, so a step changes the weapon type
    // rather than the pylon.
    if (cur && kind == curKind && name == curName) continue;
    if (isVisited(name)) continue;
    const int category = StoreKind::category(kind);
    if (category != group && !(category == 0 && allowGun)) continue;
    // Remembers an empty match in case no loaded one turns up; if nothing matches at all, the
    // selection stays as it was.
    fallback = i;
    if (s->displayCount() != 0) {
      found = i;
      if (_visitedCount < kStations) _visitedNames[static_cast<std::size_t>(_visitedCount++)] = name;
      break;
    }
    // An empty station of the player's aircraft is taken only when no other station of
    // the same weapon has rounds left; other aircraft look further.
    if (link && s->owner() && link->isPlayer(*s->owner())) {
      bool others = false;
      for (int j = 0; j < kStations && !others; ++j) {
        StoreStation* o = station(j);
        others = o && o != s && o->displayCount() > 0 && o->kind() == kind && o->weaponName() == name;
      }
      if (others) continue;
      if (_visitedCount < kStations) _visitedNames[static_cast<std::size_t>(_visitedCount++)] = name;
      break;
    }
  }
  const int pick = found >= 0 ? found : fallback;
  if (pick < 0) return;
  _current = pick;
  if (group == 1) _lastAirToAir = _current;
  if (group == 2) _lastOther = _current;
  _alternatePending = false;
}

// Clears the pending alternation so that the next selectNext keeps the station chosen here.
int StoreStations::selectStation(int index) {
  StoreStation* s = station(index);
  if (index == _current || !s || s->kind() == StoreKind::kMine) return 0;
  _current = index;
  _alternatePending = false;
  return 1;
}

// The move to a twin waits for selectNext. Releasing from a station other than the current one
// also overwrites _lastReleased, and selectNext then stays where it is.
void StoreStations::consumeFrom(int index) {
  const int i = index < 0 ? _current : index;
  StoreStation* s = station(i);
  if (!s) return;
  s->consumeRound();
  _lastReleased = i;
  _alternatePending = true;
}

std::int32_t StoreStations::currentGroupCount() {
  StoreStation* s = currentStation();
  if (!s || !s->currentWeapon()) return 0;
  const std::string name = s->weaponName();
  return countOfKind(s->kind(), &name);
}

// Sums displayed counts, so the gun contributes shells. Without a name, differently named weapons
// of the same kind are added together.
std::int32_t StoreStations::countOfKind(std::int32_t kind, const std::string* name) {
  std::int32_t sum = 0;
  for (int i = 0; i < kStations; ++i) {
    StoreStation* s = station(i);
    if (!s || s->kind() != kind) continue;
    if (name && s->weaponName() != *name) continue;
    sum += s->displayCount();
  }
  return sum;
}

// Restores the counts alone; the ring and the selection keep their place.
void StoreStations::reloadAll() {
  if (noReload) return;
  for (auto& slot : _slots)
    if (slot) slot->reload();
}

void StoreStations::setInfinite(bool on) {
  for (auto& slot : _slots)
    if (slot && !isDispenser(slot->recordKind())) slot->setInfinite(on);
  // Stored for stations armed later, which read it in armStation.
  _infiniteFlag = on;
}

bool StoreStations::isVisited(const std::string& name) const {
  for (int i = 0; i < _visitedCount; ++i)
    if (_visitedNames[static_cast<std::size_t>(i)] == name) return true;
  return false;
}

// The lowest index holding the weapon wins. If none does, the position is overwritten with a
// default vector, so callers must check for -1.
int StoreStations::stationOfWeapon(const CEntity* weapon, Vector3* position) const {
  for (int i = 0; i < kStations; ++i) {
    StoreStation* s = station(i);
    if (!s || !s->holdsWeapon(weapon)) continue;
    if (position) *position = s->launchPosition();
    return i;
  }
  if (position) *position = Vector3();
  return -1;
}
