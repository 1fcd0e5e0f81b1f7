/*
 * Finds, ranks and follows contacts for the radar-like sensors. A scan filters the entities around
 * the owner and stores the survivors in the back array of a ContactQueue; publishing swaps the
 * arrays, and after that the current track moves to its new record and the lock messages go out.
 * Between scans, the selection methods work on the published records and move the queue's cursor
 * along with the current track. List nodes are numbered like the records they stand for, so one
 * node number serves in either array. The display sweep is separate state, one for the whole
 * program.
 */
#include "cockpit/sensor_base.h"

#include <algorithm>
#include <cmath>

#include "cockpit/mcockpit.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"

SensorWorld* sensorWorld() { return UpLink<SensorWorld>::get(); }

// ---- ContactQueue ----

ContactQueue::ContactQueue(std::uint32_t capacity)
    : _capacity(capacity),
      _nodes(capacity),
      _records{std::vector<ContactRecord>(capacity), std::vector<ContactRecord>(capacity)} {}

// The records and the published count are left alone, so copyPublished can still serve the last
// scan's contacts while the list is rebuilt.
void ContactQueue::clear() {
  _count = 0;
  _head = _tail = _cursor = kNone;
}

// Swapping the index exchanges the arrays without moving a record, so pointers into either one
// stay valid. The links and the cursor are kept and from now on refer to the front array.
void ContactQueue::publish() {
  _frontIndex = 1 - _frontIndex;
  _publishedCount = _count;
  _scanning = 0;
}

ContactRecord* ContactQueue::record(int node) {
  // The limit is the list's count, not the published one. kNone is negative and gives null, which
  // is why cursorRecord() may be called without a cursor.
  if (node < 0 || static_cast<std::uint32_t>(node) >= _count) return nullptr;
  // The list's nodes point into the array it was built in, the back one while scanning.
  std::vector<ContactRecord>& array = _scanning ? backArray() : _records[static_cast<std::size_t>(_frontIndex)];
  return &array[static_cast<std::size_t>(node)];
}

int ContactQueue::nextNode(int node) const {
  if (node == kNone) return kNone;
  const int next = _nodes[static_cast<std::size_t>(node)].next;
  // In a list of three, the step from the tail leads back to the head; a single node is its own
  // neighbour.
  return next == kNone ? _head : next;
}

int ContactQueue::previousNode(int node) const {
  if (node == kNone) return kNone;
  const int previous = _nodes[static_cast<std::size_t>(node)].previous;
  return previous == kNone ? _tail : previous;
}

int ContactQueue::findKey(std::uint32_t key) const {
  const std::vector<ContactRecord>& array =
      _scanning ? _records[static_cast<std::size_t>(1 - _frontIndex)] : _records[static_cast<std::size_t>(_frontIndex)];
  // Follows the links rather than the array, so if a key occurs twice the node of higher priority
  // is found.
  for (int node = _head; node != kNone; node = _nodes[static_cast<std::size_t>(node)].next)
    if (array[static_cast<std::size_t>(node)].key == key) return node;
  return kNone;
}

std::uint32_t ContactQueue::copyPublished(ContactRecord* out, std::uint32_t max) const {
  const std::vector<ContactRecord>& array = _records[static_cast<std::size_t>(_frontIndex)];
  const std::uint32_t n = std::min({_publishedCount, _capacity, max});
  std::uint32_t copied = 0;
  // While a scan runs or after a bare clear, the links no longer describe the front array, and the
  // records are copied in the order they were stored.
  if (!_scanning && _count == _publishedCount) {
    // The list still describes the published array: its order is nearest first.
    for (int node = _head; node != kNone && copied < n; node = _nodes[static_cast<std::size_t>(node)].next)
      out[copied++] = array[static_cast<std::size_t>(node)];
    // A list that ends before n records is not trusted for the order; the copy starts over from
    // the array.
    if (copied == n) return copied;
    copied = 0;
  }
  for (; copied < n; ++copied) out[copied] = array[copied];
  return copied;
}

// The node must be in the list: a loose node has no neighbours, looks like the only member, and
// would reset both head and tail.
void ContactQueue::unlink(int node) {
  Node& n = _nodes[static_cast<std::size_t>(node)];
  if (n.previous != kNone)
    _nodes[static_cast<std::size_t>(n.previous)].next = n.next;
  else
    _head = n.next;
  if (n.next != kNone)
    _nodes[static_cast<std::size_t>(n.next)].previous = n.previous;
  else
    _tail = n.previous;
  n.previous = n.next = kNone;
}

void ContactQueue::insertSorted(int node) {
  const std::vector<ContactRecord>& array = backArray();
  const float priority = array[static_cast<std::size_t>(node)].priority;
  // Before the first node of lower priority: equal priorities keep their arrival order.
  int after = kNone;
  int at = _head;
  // With priorities 10, 5 and 2 in the list, a new 5 passes the 10 and the old 5 and stops before
  // the 2.
  while (at != kNone && !(array[static_cast<std::size_t>(at)].priority < priority)) {
    after = at;
    at = _nodes[static_cast<std::size_t>(at)].next;
  }
  Node& n = _nodes[static_cast<std::size_t>(node)];
  // Either neighbour may be missing: without one before it the node becomes the head, without one
  // after it the tail, and in an empty list both.
  n.previous = after;
  n.next = at;
  if (after != kNone)
    _nodes[static_cast<std::size_t>(after)].next = node;
  else
    _head = node;
  if (at != kNone)
    _nodes[static_cast<std::size_t>(at)].previous = node;
  else
    _tail = node;
}

int ContactQueue::store(const ContactRecord& record, bool force) {
  std::vector<ContactRecord>& array = backArray();
  // Slots are handed out in sequence while any are free, so the node number is also the arrival
  // number until the table is full.
  if (_count < _capacity) {
    const int node = static_cast<int>(_count++);
    array[static_cast<std::size_t>(node)] = record;
    insertSorted(node);
    return node;
  }
  if (_tail == kNone) return kNone;  // a table of capacity 0
  const int node = _tail;
  // In a full table whose tail has priority 2, a new 3 replaces it and a new 2 is refused; force
  // skips the comparison.
  if (!force && !(array[static_cast<std::size_t>(node)].priority < record.priority)) return kNone;
  // The slot is about to hold another contact, so a cursor left on it would silently change
  // target.
  if (_cursor == node) _cursor = kNone;
  unlink(node);
  array[static_cast<std::size_t>(node)] = record;
  insertSorted(node);
  return node;
}

// ---- ranges and the sweep ----

float rangeMetres(std::int32_t rangeIndex) {
  // 5, 10, 20, 40, 80 and 160 nautical miles of 1851.8744 m.
  static constexpr float kRanges[6] = {9259.372f, 18518.744f, 37037.49f, 74074.98f, 148149.95f, 296299.9f};
  return rangeIndex >= 1 && rangeIndex <= 6 ? kRanges[rangeIndex - 1] : 0.0f;
}

namespace {

// One state for all sensors, so displays that ask at the same moment see the same sweep.
struct SweepState {
  bool started = false;
  double start = 0.0;
  int forward = 1;
  float barPosition = 0.0f;
  float barStep = 0.25f;
};
SweepState sweep;

// The query spheres of the six range indexes, shared by all sensors: half the range.
struct SensorQueryRecord {
  float radius = 0.0f;
  Vector3 offset;
  Vector3 centre;
};
std::array<SensorQueryRecord, 6> queryRecords = [] {
  std::array<SensorQueryRecord, 6> records{};
  for (int i = 0; i < 6; ++i) records[static_cast<std::size_t>(i)].radius = rangeMetres(i + 1) * 0.5f;
  return records;
}();

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void sensorSweep(double period, float* horizontal, float* bar) {
  const double now = currentSimTime();
  if (!sweep.started) {
    sweep.started = true;
    sweep.start = now;
  }
  const double elapsed = now - sweep.start;
  // The clock has gone back, for instance after a restart. The sweep begins again and the outputs
  // keep the caller's values for this call.
  if (elapsed < 0.0) {
    sweep = SweepState{true, now, 1, 0.0f, 0.25f};
    return;
  }
  // With a period of 4 s, one second into a sweep gives 0.25 on a forward pass and 0.75 on a
  // return pass.
  if (horizontal) *horizontal = static_cast<float>(sweep.forward ? elapsed / period : 1.0 - elapsed / period);
  if (sweep.start + period < now) {
    sweep.barPosition += sweep.barStep;
    sweep.start = now;
    sweep.forward = sweep.forward ? 0 : 1;
    // The bar climbs 0.25, 0.5, 0.75, 1.0, then the step changes sign and it descends to 0 the
    // same way. Quarters are exact in a float, so both ends are met precisely.
    if ((sweep.barPosition >= 1.0f && sweep.barStep > 0.0f) || (sweep.barPosition <= 0.0f && sweep.barStep < 0.0f))
      sweep.barStep = -sweep.barStep;
  }
  if (bar) *bar = sweep.barPosition;
}

// ---- Sensor ----

Sensor::Sensor(ContactQueue* table, std::uint32_t capacity, bool centreOnOwner)
    : _table(table), _centreOnOwner(centreOnOwner ? 1 : 0) {
  if (!_table) {
    _table = new ContactQueue(capacity);  // NOLINT: owned when ownsTable is set
    _ownsTable = 1;
  }
}

Sensor::~Sensor() {
  if (_ownsTable) delete _table;  // NOLINT
}

// A larger cosine means a narrower sector: 60 degrees gives 0.5, the value both fields start with.
void Sensor::setHalfAngle(float degrees) { _halfAngleCosA = _halfAngleCos = std::cos(degrees * kPiF / 180.0f); }

// A track that is merely current does not count; it must have been designated.
bool Sensor::hasTrack() const { return _currentTrack && _currentTrack->designated; }

// The returned block is a member that the next call overwrites. Blanking it first keeps old
// contacts out of the slots that the copy does not reach.
const TrackTableBlock& Sensor::trackTable() {
  // Only as many records as the table holds: a brain's table has 5 or 10.
  _block.records.fill(ContactRecord{});
  _table->copyPublished(_block.records.data(), TrackTableBlock::kRecords);
  _block.count = _table->publishedCount();
  return _block;
}

bool Sensor::positionOf(CEntity& entity, const SimTime& t, Vector3* out, float* heading) {
  SensorWorld* world = sensorWorld();
  SixDegFreedom pose;
  // On failure neither output is written; a position that is not finite counts as no pose, so it
  // cannot spread into distances and priorities.
  if (!world || !world->pose(entity, t, &pose) || !finite(pose.linVec)) return false;
  *out = pose.linVec;
  if (heading) *heading = pose.angVec.yaw;
  return true;
}

bool Sensor::destroyed(SensorWorld& world, const CEntity& entity) {
  const std::int32_t status = world.status(entity);
  return status == 4 || status == 5;
}

void Sensor::updateLookGeometry() {
  SensorWorld* world = sensorWorld();
  SixDegFreedom pose;
  // Without a pose the previous directions stay in use.
  if (!world || !_owner || !world->pose(*_owner, currentSimTime(), &pose)) return;
  _ownOrientation = pose.angVec;
  const float yaw = pose.angVec.yaw;
  // The body's forward axis on the horizontal plane: north at yaw 0, east at yaw pi/2.
  _lookDirection = {std::sin(yaw), std::cos(yaw), 0.0f};
  _rightDirection = {std::cos(yaw), -std::sin(yaw), 0.0f};
}

// Tests a contact against the sector, the height rule and the terrain, and measures its angles on
// the way. The sector limits azimuth only; elevation is reported but not bounded. Both outputs are
// written only when every test passes.
bool Sensor::inCoverage(const ContactRecord& record, float* azimuth, float* elevation) {
  SensorWorld* world = sensorWorld();
  Vector3 own;
  if (!world || !_owner || !positionOf(*_owner, currentSimTime(), &own)) return false;
  const Vector3 target{record.x, record.y, record.z};
  if (_airFlag && target.z - world->terrainHeight(target.x, target.y) < kMinimumAirHeight) return false;
  const Vector3 v = target - own;
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negation so that a NaN length is refused too.
  if (!(length >= 1.0f)) return false;
  const float flat = std::sqrt(v.x * v.x + v.y * v.y);
  // A target straight above or below has no horizontal direction; the scale of 1 avoids a division
  // by zero and leaves the cosine at 0.
  const float scale = flat > 0.0f ? 1.0f / flat : 1.0f;
  const float ux = v.x * scale;
  const float uy = v.y * scale;
  const float c = ux * _lookDirection.x + uy * _lookDirection.y;
  if (c < halfAngleCos()) return false;
  float az = std::acos(std::clamp(c, -1.0f, 1.0f));
  // The arc cosine has no sign, so the right axis supplies it. At yaw 0, a target to the
  // north-east gives c = 0.707 and a positive azimuth of 0.785; one to the north-west gives
  // -0.785.
  if (ux * _rightDirection.x + uy * _rightDirection.y < 0.0f) az = -az;
  const float el = std::asin(std::clamp(v.z / length, -1.0f, 1.0f)) - _ownOrientation.pitch;
  // The terrain query comes last, so contacts outside the sector never reach it.
  const Vector3 raise{0.0f, 0.0f, kSightRaise};
  if (!world->lineOfSight(own + raise, target + raise)) return false;
  if (azimuth) *azimuth = az;
  if (elevation) *elevation = el;
  return true;
}

// A target with a cockpit is told through that cockpit; any other goes to the world's brain call.
void Sensor::notifyLocked(CEntity* entity) {
  SensorWorld* world = sensorWorld();
  if (!entity || !_owner || !world) return;
  if (MCockpit* cockpit = world->cockpit(*entity))
    cockpit->onRadarLock(_owner, false);
  else
    world->brainLock(*entity, *_owner, true);
}

void Sensor::notifyUnlocked(CEntity* entity) {
  SensorWorld* world = sensorWorld();
  if (!entity || !_owner || !world) return;
  if (MCockpit* cockpit = world->cockpit(*entity))
    cockpit->onRadarUnlock(_owner, false);
  else
    world->brainLock(*entity, *_owner, false);
}

void Sensor::advanceToTrackable() {
  ContactQueue& t = *_table;
  const int start = t.cursor();
  if (start == ContactQueue::kNone) return;
  int node = start;
  // The cursor must be a node of the current list, since the record is used without a null test.
  // The wrap in nextNode brings the loop back to its start when nothing passes.
  while (!canTrack(*t.record(node))) {
    node = t.nextNode(node);
    if (node == start) {
      t.setCursor(ContactQueue::kNone);
      return;
    }
  }
  t.setCursor(node);
}

void Sensor::scan() {
  SensorWorld* world = sensorWorld();
  // Comes first because the sphere's centre and the coverage test both use the look direction.
  updateLookGeometry();
  ContactQueue& t = *_table;
  const SimTime now = currentSimTime();
  Vector3 own;
  const bool haveOwner = world && _owner && positionOf(*_owner, now, &own);
  const float h = rangeMetres(_rangeIndex) * 0.5f;

  std::vector<CEntity*> candidates;
  if (haveOwner) {
    Vector3 centre = own;
    if (!_centreOnOwner) {
      // Half the range ahead with half the range as radius, the sphere reaches from the owner to
      // full range: at index 3 it is 18518.7 m in both cases, reaching 37037.5 m.
      centre = own + scaleVector(h, _lookDirection);
      centre.z = _airFlag ? own.z : world->terrainHeight(centre.x, centre.y) + own.z;
    }
    if (_rangeIndex >= 1 && _rangeIndex <= 6) queryRecords[static_cast<std::size_t>(_rangeIndex - 1)].centre = centre;
    std::vector<CEntity*> near;
    world->entitiesNear(centre, h, near);
    candidates.reserve(near.size());
    for (CEntity* e : near)
      if (e && accept(*e) && std::find(candidates.begin(), candidates.end(), e) == candidates.end())
        candidates.push_back(e);
  }

  // Runs even without an owner or a world, so that an empty table is published and the old track
  // released.
  t.beginScan();
  // A copy: with a table shared by several sensors the current record may lie in the array
  // this scan writes.
  const bool hadTrack = _currentTrack != nullptr;
  const ContactRecord oldRecord = hadTrack ? *_currentTrack : ContactRecord{};
  const ContactRecord* const old = hadTrack ? &oldRecord : nullptr;
  CEntity* const oldEntity = oldRecord.entity;
  bool oldStillCandidate = false;
  const MCockpit* ownCockpit = haveOwner ? world->cockpit(*_owner) : nullptr;
  const bool ownJam = haveOwner && world->ecmActive(*_owner);
  const float detection = static_cast<float>(detectionRangeNm()) * kDetectionNm;
  const CEntity* player = playerCockpitPtr ? playerCockpitPtr->owner() : nullptr;
  const bool playerSilent = playerCockpitPtr && playerCockpitPtr->sensors().mode() <= 1;

  for (CEntity* e : candidates) {
    if (e == _owner) continue;
    const std::int32_t status = world->status(*e);
    if (status < 0 || status == 4 || status == 5 || !world->visible(*e)) continue;
    // Noted before the range and jamming rules, so a track that fails only those can still be kept
    // below. Without an old track oldEntity is null and matches nothing, as null candidates were
    // dropped.
    if (e == oldEntity) oldStillCandidate = true;
    ContactRecord r;
    r.entity = e;
    Vector3 at;
    if (!positionOf(*e, now, &at, &r.heading)) continue;
    r.x = at.x;
    r.y = at.y;
    r.z = at.z;
    if (e == oldEntity) {
      // The flags live in the record, which is built anew each scan; without this copy the
      // selection would be lost.
      r.designated = old->designated;
      r.locked = old->locked;
    }
    r.enemy = world->isEnemy(*e, *_owner) ? 1 : 0;
    const float d = distance(own, at);
    // This precedes the jamming rule, so beyond 70 percent of the detection range the player is
    // dropped even with ECM working.
    if (e == player && playerSilent && d > 0.7f * detection) continue;
    const bool targetJam = world->ecmActive(*e);
    // With a detection range of 40 nm (74160 m), a jamming owner keeps jamming targets up to 59328
    // m and others up to 37080 m. An owner that is not jamming keeps a jamming target at any
    // distance the query returned, and others up to the full 74160 m.
    const bool keep =
        ownJam ? (targetJam ? d <= 0.8f * detection : d <= 0.5f * detection) : (targetJam || d <= detection);
    if (!keep) continue;
    r.distance = d;
    if (!inCoverage(r, &r.azimuth, &r.elevation)) continue;
    r.bearing = ownCockpit ? ownCockpit->relativeBearing(e, nullptr) : 0.0f;
    r.priority = d > 0.0f ? 100.0f / d : 1.0e8f;
    r.key = world->key(*e);
    if (_owner == player) world->markDetectedByPlayer(*e);
    t.store(r, false);
  }

  // Keep the current track when it can be kept.
  if (old && oldStillCandidate && world->status(*oldEntity) != 5) {
    // The table is still scanning, so this searches the array just built.
    const int node = t.findKey(old->key);
    if (node != ContactQueue::kNone) {
      t.setCursor(node);
    } else {
      // Out of range or jammed: the track is kept while it stays in coverage (no range or
      // jamming rule), with the values of where it is now.
      ContactRecord kept = *old;
      Vector3 at;
      bool covered = positionOf(*oldEntity, now, &at, &kept.heading);
      if (covered) {
        kept.x = at.x;
        kept.y = at.y;
        kept.z = at.z;
        kept.distance = distance(own, at);
        kept.priority = kept.distance > 0.0f ? 100.0f / kept.distance : 1.0e8f;
        kept.bearing = ownCockpit ? ownCockpit->relativeBearing(oldEntity, nullptr) : 0.0f;
        covered = inCoverage(kept, &kept.azimuth, &kept.elevation);
      }
      // The store is forced because a distant track may rank below everything in a full table and
      // would be refused; it then takes the place of the farthest contact.
      if (covered && canTrack(kept))
        t.setCursor(t.store(kept, true));
      else
        t.setCursor(ContactQueue::kNone);
    }
  } else {
    // With no track to keep, the nearest contact that can be tracked becomes current; an empty
    // list leaves no cursor.
    t.setCursor(t.head());
    advanceToTrackable();
  }
  const int cursor = t.cursor();
  // The cursor is a node number, so after the swap it finds the same record, now in the front
  // array.
  t.publish();
  t.setCursor(cursor);

  ContactRecord* fresh = t.cursorRecord();
  // A replaced target is released only if it was locked, a lost one in either case. This comes
  // before the new lock is sent.
  if (old && fresh && fresh->entity != oldEntity) {
    if (old->locked) notifyUnlocked(oldEntity);
  } else if (old && !fresh) {
    notifyUnlocked(oldEntity);
  }
  // Points into the front array, which the next scan of this table leaves alone until it
  // publishes.
  _currentTrack = fresh;
  if (fresh) {
    // Every scan sends the current track's lock again.
    fresh->locked = 1;
    notifyLocked(fresh->entity);
  }
}

// The index stays between 1 and maxRangeIndex(), which a derived sensor may override; a step
// beyond either end does nothing.
void Sensor::rangeStep(bool up) {
  if (up) {
    if (_rangeIndex < maxRangeIndex()) ++_rangeIndex;
  } else if (_rangeIndex > 1) {
    --_rangeIndex;
  }
}

void Sensor::nextTarget(bool forward) {
  ContactQueue& t = *_table;
  // With fewer than two contacts there is nothing to step to.
  if (t.publishedCount() < 2) return;
  if (!t.cursorRecord() && t.head() != ContactQueue::kNone) {
    t.setCursor(t.head());
    advanceToTrackable();
  } else {
    const int start = t.cursor();
    int node = start;
    // Steps at least once, then on past contacts that cannot be tracked. If no other one passes,
    // the walk ends at the start and the track stays. Going forward from the farthest contact
    // leads to the nearest.
    do {
      node = forward ? t.nextNode(node) : t.previousNode(node);
    } while (node != start && !canTrack(*t.record(node)));
    t.setCursor(node);
  }
  ContactRecord* fresh = t.cursorRecord();
  ContactRecord* old = _currentTrack;
  if (old && fresh && fresh->entity != old->entity) {
    notifyUnlocked(old->entity);
    old->locked = 0;
    notifyLocked(fresh->entity);
    fresh->locked = 1;
  }
  _currentTrack = fresh;
}

bool Sensor::selectTrack(ContactRecord* record, bool designate) {
  ContactQueue& t = *_table;
  if (!record || !canTrack(*record) || t.publishedCount() == 0) return false;
  ContactRecord* at = t.cursorRecord();
  // Selecting the target that is already designated succeeds without sending its lock again.
  if (at && at->designated && at->entity == record->entity) return true;
  if (at && at->locked) {
    at->locked = 0;
    at->designated = 0;
    notifyUnlocked(at->entity);
  }
  // Set after the old record was cleared: both may be the same record, and in the other order it
  // would end up unlocked.
  record->designated = designate ? 1 : 0;
  record->locked = 1;
  notifyLocked(record->entity);
  const int node = t.findKey(record->key);
  if (node != ContactQueue::kNone) t.setCursor(node);
  // The pointer itself is kept, so the record must outlive the call, as a record of the table
  // does.
  _currentTrack = record;
  return true;
}

bool Sensor::selectByKey(std::uint32_t key, bool designate) {
  ContactQueue& t = *_table;
  const int node = t.findKey(key);
  if (node == ContactQueue::kNone) return false;
  return selectTrack(t.record(node), designate);
}

void Sensor::sweepPosition(float* horizontal, float* bar) { sensorSweep(sweepPeriod(), horizontal, bar); }

void Sensor::clearTracks() {
  // The release needs the entity from the current record, so it goes out before the pointer is
  // dropped.
  if (_currentTrack) notifyUnlocked(_currentTrack->entity);
  _currentTrack = nullptr;
  // Two swaps bring the front index back to where it was. The records are not erased; the zero
  // counts and the empty list keep them out of reach.
  for (int i = 0; i < 2; ++i) {
    _table->clear();
    _table->publish();
  }
}

// The track stays current, so the next scan that keeps it sends the lock again, now without the
// designation.
void Sensor::releaseDesignation() {
  if (_currentTrack && _currentTrack->designated) {
    notifyUnlocked(_currentTrack->entity);
    _currentTrack->designated = 0;
  }
}

void Sensor::designateCurrent() {
  // The flag test keeps a repeated call from sending a second lock message.
  if (_currentTrack && !_currentTrack->designated) {
    notifyLocked(_currentTrack->entity);
    _currentTrack->designated = 1;
  }
}
