// Sensor: the engine shared by every radar-like sensor (the cockpit's radar modes, its
// ground-emitter sensor and the AI brains' sensors). A scan gathers the entities near a
// query sphere, keeps those that pass the class filter, the detection range, the jamming
// rules and the coverage test, ranks them nearest first in a double-buffered track table
// (ContactQueue) and keeps one current track, whose entity it tells that it is locked.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;
class MCockpit;

// What a sensor asks of the entities around it: the entity layer sits above the cockpit,
// so the world installs it (UpLink<SensorWorld>); without it a sensor sees nothing.
class SensorWorld {
 public:
  virtual ~SensorWorld() = default;
  // The entity's pose at t; false when it has no motion.
  virtual bool pose(CEntity& entity, const SimTime& t, SixDegFreedom* out) = 0;
  // Every entity whose shape lies near the sphere, each once.
  virtual void entitiesNear(const Vector3& centre, float radius, std::vector<CEntity*>& out) = 0;
  // The ObjectType of the entity's identity, its type code and its name ("" without).
  virtual std::int32_t objectType(const CEntity& entity) = 0;
  virtual std::int32_t typeCode(const CEntity& entity) = 0;
  virtual std::string_view name(const CEntity& entity) = 0;
  // The life status (4 and 5: destroyed); -1 without a status.
  virtual std::int32_t status(const CEntity& entity) = 0;
  // Whether the entity's visuals are shown (false without visuals).
  virtual bool visible(const CEntity& entity) = 0;
  // Whether the candidate is an enemy of the owner's side.
  virtual bool isEnemy(const CEntity& candidate, const CEntity& owner) = 0;
  // The entity's packed identity key.
  virtual std::uint32_t key(const CEntity& entity) = 0;
  // The entity's cockpit, null without one.
  virtual MCockpit* cockpit(CEntity& entity) = 0;
  // A lock (locked true) or release of the target by the owner, for a target with a brain.
  virtual void brainLock(CEntity& target, CEntity& owner, bool locked) = 0;
  // The entity's speed and velocity at t (m/s).
  virtual float speed(CEntity& entity, const SimTime& t) = 0;
  virtual Vector3 velocity(CEntity& entity, const SimTime& t) = 0;
  // Whether the entity's ECM pod is working.
  virtual bool ecmActive(CEntity& entity) = 0;
  // The mark the player's sensor leaves on an entity it detects.
  virtual void markDetectedByPlayer(CEntity& entity) = 0;
  virtual float terrainHeight(float x, float y) = 0;
  // True when the terrain does not block the segment.
  virtual bool lineOfSight(const Vector3& from, const Vector3& to) = 0;
};

SensorWorld* sensorWorld();

// One track: the entity and what the scan found of it.
struct ContactRecord {
  CEntity* entity = nullptr;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float heading = 0.0f;
  std::int32_t designated = 0;
  std::int32_t locked = 0;
  std::int32_t enemy = 0;
  // 100 / distance (1.0e8 at distance 0); the lock sensor keeps the distance itself.
  float priority = 0.0f;
  std::uint32_t key = 0;
  float bearing = 0.0f;
  float azimuth = 0.0f;
  float elevation = 0.0f;
  float distance = 0.0f;
};

// The track table: a list sorted by priority (nearest first) over two record arrays. A
// scan writes the array that is not published and publishes it at its end, so a record of
// the last scan stays valid while the next one runs.
class ContactQueue {
 public:
  static constexpr int kNone = -1;

  explicit ContactQueue(std::uint32_t capacity);

  std::uint32_t capacity() const { return _capacity; }
  std::uint32_t count() const { return _count; }
  std::uint32_t publishedCount() const { return _publishedCount; }
  bool scanning() const { return _scanning != 0; }
  // The published records, publishedCount of them.
  const ContactRecord* published() const { return _records[static_cast<std::size_t>(_frontIndex)].data(); }

  // Copies at most max published records, nearest first; the number copied.
  std::uint32_t copyPublished(ContactRecord* out, std::uint32_t max) const;
  // Empties the list; the next stores go to the array that is not published.
  void clear();
  void beginScan() {
    clear();
    _scanning = 1;
  }
  // Publishes the array the list was built in.
  void publish();
  // Stores a record: into the next free slot, else over the tail when the tail's priority
  // is lower (force: always over the tail); then sorts it in. The node, or kNone.
  int store(const ContactRecord& record, bool force);

  int head() const { return _head; }
  int tail() const { return _tail; }
  int cursor() const { return _cursor; }
  void setCursor(int node) { _cursor = node; }
  // The neighbours of a node in the list, wrapping at both ends.
  int nextNode(int node) const;
  int previousNode(int node) const;
  ContactRecord* record(int node);
  ContactRecord* cursorRecord() { return record(_cursor); }
  ContactRecord* tailRecord() { return record(_tail); }
  // The node of the record with this key, kNone when none.
  int findKey(std::uint32_t key) const;

 private:
  struct Node {
    int previous = kNone;
    int next = kNone;
  };
  std::vector<ContactRecord>& backArray() { return _records[static_cast<std::size_t>(1 - _frontIndex)]; }
  void unlink(int node);
  void insertSorted(int node);

  std::uint32_t _capacity;
  std::uint32_t _count = 0;
  std::vector<Node> _nodes;
  int _head = kNone;
  int _tail = kNone;
  int _cursor = kNone;
  std::array<std::vector<ContactRecord>, 2> _records;
  std::int32_t _frontIndex = 0;
  std::uint32_t _publishedCount = 0;
  std::int32_t _scanning = 0;
};

// The copy of a table that the displays read: always 15 records and a count.
struct TrackTableBlock {
  static constexpr int kRecords = 15;
  std::array<ContactRecord, kRecords> records{};
  std::uint32_t count = 0;
};

// Range index 1..6 to metres (5 to 160 nautical miles of 1851.8744 m); 0 for any other.
float rangeMetres(std::int32_t rangeIndex);

class Sensor {
 public:
  // Detection ranges are nautical miles of this length.
  static constexpr float kDetectionNm = 1854.0f;
  // Air search sees only targets this high above the terrain.
  static constexpr float kMinimumAirHeight = 30.0f;
  // Lines of sight run between points raised this much.
  static constexpr float kSightRaise = 1.5f;

  // With a table the sensor shares it; with null it owns one of that capacity.
  Sensor(ContactQueue* table, std::uint32_t capacity, bool centreOnOwner);
  virtual ~Sensor();
  Sensor(const Sensor&) = delete;
  Sensor& operator=(const Sensor&) = delete;

  virtual std::int32_t maxRangeIndex() const { return _maxRangeIndex; }
  virtual std::int32_t detectionRangeNm() const { return _detectionRangeNm; }
  virtual std::int32_t kind() const = 0;
  virtual std::int32_t rangeIndex() const { return _rangeIndex; }
  virtual float halfAngleCosA() const { return _halfAngleCosA; }
  virtual float halfAngleCos() const { return _halfAngleCos; }
  virtual bool hasTrack() const;
  virtual const TrackTableBlock& trackTable();
  virtual void scan();
  virtual void rangeStep(bool up);
  virtual void nextTarget(bool forward);
  virtual void auxCommand() {}
  virtual bool selectTrack(ContactRecord* record, bool designate);
  virtual bool selectByKey(std::uint32_t key, bool designate);
  virtual bool accept(CEntity& entity) {
    (void)entity;
    return true;
  }
  virtual void notifyLocked(CEntity* entity);
  virtual void notifyUnlocked(CEntity* entity);
  virtual bool inCoverage(const ContactRecord& record, float* azimuth, float* elevation);
  virtual bool canTrack(const ContactRecord& record) {
    (void)record;
    return true;
  }
  virtual void sweepPosition(float* horizontal, float* bar);
  virtual double sweepPeriod() const { return 4.0; }
  virtual void onStart() {}
  virtual void clearTracks();

  void updateLookGeometry();
  void releaseDesignation();
  void designateCurrent();

  CEntity* owner() const { return _owner; }
  void setOwner(CEntity* owner) { _owner = owner; }
  ContactRecord* currentTrack() const { return _currentTrack; }
  CEntity* currentEntity() const { return _currentTrack ? _currentTrack->entity : nullptr; }
  ContactQueue& table() { return *_table; }
  const ContactQueue& table() const { return *_table; }
  std::int32_t airFlag() const { return _airFlag; }
  void setAirFlag(std::int32_t flag) { _airFlag = flag; }
  const Vector3& lookDirection() const { return _lookDirection; }

 protected:
  // Both sector cosines from the half-angle in degrees.
  void setHalfAngle(float degrees);
  void setRanges(std::int32_t rangeIndex, std::int32_t maxRangeIndex, std::int32_t detectionNm) {
    _rangeIndex = rangeIndex;
    _maxRangeIndex = maxRangeIndex;
    _detectionRangeNm = detectionNm;
  }
  void setRangeIndex(std::int32_t index) { _rangeIndex = index; }
  void setCurrentTrack(ContactRecord* record) { _currentTrack = record; }
  // From the cursor: while the record fails canTrack, step forward (wrapping) until one
  // passes or the start comes round again, which leaves no cursor.
  void advanceToTrackable();
  // The entity's position at t; false without a pose.
  bool positionOf(CEntity& entity, const SimTime& t, Vector3* out, float* heading = nullptr);
  // Whether the entity has destroyed status (4 or 5).
  static bool destroyed(SensorWorld& world, const CEntity& entity);

  TrackTableBlock _block;

 private:
  Vector3 _lookDirection{0.0f, 1.0f, 0.0f};
  Orientation _ownOrientation;
  Vector3 _rightDirection{1.0f, 0.0f, 0.0f};
  std::int32_t _airFlag = 1;
  ContactQueue* _table;
  ContactRecord* _currentTrack = nullptr;
  float _halfAngleCosA = 0.5f;
  float _halfAngleCos = 0.5f;
  std::int32_t _rangeIndex = 1;
  std::int32_t _maxRangeIndex = 1;
  std::int32_t _detectionRangeNm = 0;
  CEntity* _owner = nullptr;
  std::int32_t _ownsTable = 0;
  std::int32_t _centreOnOwner = 0;
};

// The display sweep shared by all sensors: the scan line's position (0..1) over a period
// and the bar that moves a quarter each sweep.
void sensorSweep(double period, float* horizontal, float* bar);
