// The twelve weapon stations of an armed aircraft as its stores management keeps them:
// 0-3 one wing, 4 the centre, 5-8 the other wing, 9 the gun, 10 the chaff and 11 the flare
// dispenser. Each station holds a round count and a ring of weapon entities released one
// after the other; the set decides which station is current, how the selection steps
// through the weapon types, how rounds are counted and where each round leaves the pylon.
//
// The weapon entities live in the entity layer above the cockpit: a station reaches them
// through StoreWeapons (UpLink<StoreWeapons>, installed by the world); without it no
// station can be armed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/math_types.h"
#include "kernel/sim_time.h"

class CEntity;
class MCockpit;

// Weapon kinds: the type codes of the weapon entities.
struct StoreKind {
  static constexpr std::int32_t kBombA = 500;
  static constexpr std::int32_t kBombB = 510;
  static constexpr std::int32_t kChaff = 540;
  static constexpr std::int32_t kFlare = 550;
  static constexpr std::int32_t kRocketPod = 560;
  static constexpr std::int32_t kGun = 565;
  static constexpr std::int32_t kInfraredA = 570;
  static constexpr std::int32_t kInfraredB = 580;
  static constexpr std::int32_t kInfraredC = 620;
  static constexpr std::int32_t kAntiRadiation = 590;
  static constexpr std::int32_t kRadarA = 600;
  static constexpr std::int32_t kRadarB = 610;
  static constexpr std::int32_t kRadarC = 630;
  static constexpr std::int32_t kDesignatedA = 635;
  static constexpr std::int32_t kDesignatedB = 640;
  static constexpr std::int32_t kGuidedBomb = 650;
  static constexpr std::int32_t kMine = 660;

  // 0 the gun, 1 air-to-air and countermeasures, 2 air-to-ground, 3 anything else.
  static int category(std::int32_t kind);
  static bool isRipple(std::int32_t kind);
  // The missiles the stores launch with a missile's launch record (620 and 630 included).
  static bool isMissile(std::int32_t kind);
  // The designated weapons and the guided bomb, which the weapon camera shows and steers.
  static bool isCameraGuided(std::int32_t kind) { return kind == kDesignatedA || kind == kDesignatedB || kind == kGuidedBomb; }
};

// The arming data of one station: the weapon kind, the values each weapon entity is
// loaded with (blast power and radius, weight in pounds, lateral load, the kind's own
// figure, the store's model id), the rounds and the store's name. The kind's own figure
// (`spare`) is a missile's seeker class (1 to 4) and any other store's release speed loss
// (m/s).
struct StoresRecord {
  std::int32_t kind = 0;
  float blastPower = 0.0f;
  float blastRadius = 0.0f;
  float weightLb = 0.0f;
  float lateralLoad = 0.0f;
  float spare = 0.0f;
  std::int32_t modelId = 0;
  std::int32_t rounds = 0;
  std::string name;
};

// The eight-word record a weapon receives before it is launched: the pose it flies to (for
// bombs the ground impact point with zero orientation), the target and the quality.
struct LaunchRecord {
  SixDegFreedom pose;
  CEntity* target = nullptr;
  float quality = 1.0f;
};

// A gun round's record: its aim point and up to ten entities it may hit.
struct GunRoundRecord {
  static constexpr int kMaxCandidates = 10;
  LaunchRecord launch;
  std::int32_t count = 0;
  std::array<CEntity*, kMaxCandidates> candidates{};
  // Appends a candidate; false when the record is full.
  bool add(CEntity* e);
};

// The size of a store's 3D model that places its round positions: two centre offsets and
// the half-width.
struct StoreModelSize {
  float centreX = 0.0f;
  float centreY = 0.0f;
  float halfWidth = 0.0f;
};

// The ring of weapon entities of one station, owned by the station.
class StoreRack {
 public:
  virtual ~StoreRack() = default;
  // The next entity of the ring (the ring advances); null for an empty rack.
  virtual CEntity* next() = 0;
  // Whether the rack holds the weapon.
  virtual bool holds(const CEntity* weapon) const = 0;
  // Carried weapons follow the network authority of their aircraft.
  virtual void setNetReceiversEnabled(bool enabled) = 0;
};

// What the stations and the stores management ask of the weapon entities and of the
// aircraft that carries them. Installed by the world.
class StoreWeapons {
 public:
  virtual ~StoreWeapons() = default;
  // A rack of count weapons (0: the weapon type's own pool) for the station, loaded from
  // the record; null when the type makes no weapons.
  virtual std::unique_ptr<StoreRack> makeRack(CEntity& owner, const StoresRecord& record, int station,
                                              int count) = 0;
  virtual std::int32_t kind(const CEntity& weapon) const = 0;
  virtual std::string name(const CEntity& weapon) const = 0;
  // The weapon is flying (launched and not yet detonated).
  virtual bool inFlight(const CEntity& weapon) const = 0;
  // Point number `point` of the owner's 3D model (zero without a point table).
  virtual Vector3 modelPoint(const CEntity& owner, int point) const = 0;
  // The model registered under id (else the default model); false when none is loaded.
  virtual bool storeModel(std::int32_t modelId, StoreModelSize* out) const = 0;
  // The weapon type's parameter vector (an offset in the aircraft's frame).
  virtual Vector3 paramVector(const CEntity& weapon) const = 0;
  // Hands the weapon its launch record, then launches it from pose with the velocity.
  virtual void launch(CEntity& weapon, const LaunchRecord& record, const SixDegFreedom& pose,
                      const Vector3& velocity, const SimTime& t) = 0;
  // Launches a gun round with its record.
  virtual void launchGunRound(CEntity& round, const GunRoundRecord& record, const SixDegFreedom& pose,
                              const Vector3& velocity, const SimTime& t) = 0;
  // The owner's pose and velocity at t; false when it has no motion.
  virtual bool ownerState(const CEntity& owner, const SimTime& t, SixDegFreedom* pose, Vector3* velocity) const = 0;
  // An entity's position at t; false when it has no motion.
  virtual bool position(const CEntity& entity, const SimTime& t, Vector3* out) const = 0;
  // The entities a gun round may hit inside the sphere, nearest first, at most max.
  virtual int hitCandidates(const Vector3& centre, float radius, CEntity** out, int max) const = 0;
  // The terrain height below a point.
  virtual float terrainHeight(float x, float y) const = 0;
  // The point the player's aiming puts the weapons on (the entity on the nose line, else a
  // point ahead), and the entity found there (null for none).
  virtual Vector3 aimPoint(const CEntity& owner, const SimTime& t, CEntity** target) const = 0;
  // Whether the owner is the player's aircraft, and whether it is an enemy of the player's.
  virtual bool isPlayer(const CEntity& owner) const = 0;
  virtual bool isEnemyOfPlayer(const CEntity& owner) const = 0;
  // The owner's aircraft type code (-1 without a name).
  virtual std::int32_t ownerType(const CEntity& owner) const = 0;
  // The weapon's engagement envelope against the target (none: no target): the maximum
  // range, a middle value and the minimum range; false when it has none.
  virtual bool envelope(CEntity& weapon, CEntity* target, float out[3]) {
    (void)weapon, (void)target, (void)out;
    return false;
  }
  // The time until a released weapon reaches its target or the ground (0 for none).
  virtual double timeToImpact(CEntity& weapon) {
    (void)weapon;
    return 0.0;
  }
  // Whether a missile chases a chaff or flare round already.
  virtual bool chasesDecoy(const CEntity& missile) const = 0;
  // Points the missile at a decoy (quality 1); drops its guidance.
  virtual void retarget(CEntity& missile, CEntity& decoy, const SimTime& t) = 0;
  virtual void dropGuidance(CEntity& missile) = 0;
  // The cockpit an entity carries (null for none).
  virtual MCockpit* cockpitOf(const CEntity& entity) const = 0;
  // The internal fuel capacity of the owner's flight model (kg).
  virtual float internalFuelKg(const CEntity& owner) const {
    (void)owner;
    return 0.0f;
  }
  // A station launched a weapon (the weapon camera and the pylons follow it).
  virtual void released(CEntity& owner, CEntity& weapon, int station, const SimTime& t) {
    (void)owner, (void)weapon, (void)station, (void)t;
  }
};

class StoreStations;

// One station: a pylon position, a round count and a ring of weapon entities.
class StoreStation {
 public:
  StoreStation(int index, StoreStations* set) : _index(index), _set(set) {}
  StoreStation(const StoreStation&) = delete;
  StoreStation& operator=(const StoreStation&) = delete;

  // Loads the station from the record for the owner: false when no rack could be made.
  bool load(const StoresRecord& record, CEntity& owner);
  // The weapon the next release uses (the ring moves on after each release); null while
  // the next one is still flying.
  CEntity* currentWeapon();
  std::int32_t kind();
  std::string weaponName();
  // Counts one released round (never with infinite rounds; an enemy's gun in single player
  // never runs out).
  void consumeRound();
  void reload() { _rounds = _initialRounds; }
  // The rounds shown: the gun shows four shells per round with the 20 mm gun, else two.
  std::int32_t displayCount() const;
  // The release position of the next round in the aircraft's frame: the round positions
  // of the store's model (in turn, last entries first), else the pylon point.
  Vector3 releasePosition() const;
  bool holdsWeapon(const CEntity* weapon) const { return _rack && _rack->holds(weapon); }
  void setNetReceiversEnabled(bool enabled) {
    if (_rack) _rack->setNetReceiversEnabled(enabled);
  }

  int index() const { return _index; }
  std::int32_t rounds() const { return _rounds; }
  std::int32_t initialRounds() const { return _initialRounds; }
  bool infinite() const { return _infinite; }
  void setInfinite(bool on) { _infinite = on; }
  const Vector3& launchPosition() const { return _launchPosition; }
  const std::vector<Vector3>& roundPositions() const { return _roundPositions; }
  CEntity* lastReleased() const { return _lastReleased; }
  CEntity* owner() const { return _owner; }
  const StoresRecord& record() const { return _record; }
  std::int32_t recordKind() const { return _record.kind; }

 private:
  void computeRoundPositions(bool bombRack, const StoreModelSize& size);

  int _index;
  StoreStations* _set;
  Vector3 _launchPosition;
  std::int32_t _rounds = 0;
  std::int32_t _initialRounds = 0;
  bool _infinite = false;
  std::unique_ptr<StoreRack> _rack;
  CEntity* _lastReleased = nullptr;
  CEntity* _currentWeapon = nullptr;
  std::vector<Vector3> _roundPositions;
  CEntity* _owner = nullptr;
  bool _refresh = false;
  StoresRecord _record;
};

class StoreStations {
 public:
  static constexpr int kStations = 12;
  static constexpr int kWingStations = 9;
  static constexpr int kGunStation = 9;
  static constexpr int kChaffStation = 10;
  static constexpr int kFlareStation = 11;

  StoreStations() = default;
  StoreStations(const StoreStations&) = delete;
  StoreStations& operator=(const StoreStations&) = delete;

  // Arms station index from the record (0 rounds: the station stays empty); false for an
  // index outside 0..11 or a rack that could not be made.
  bool armStation(const StoresRecord& record, CEntity& owner, int index);
  void clear();
  StoreStation* station(int index) const;
  StoreStation* currentStation() const { return station(_current); }
  StoreStation* lastReleasedStation() const { return station(_lastReleased); }
  // Makes the current index valid (applying a pending twin alternation) and returns the
  // current station's current weapon, or null.
  CEntity* selectNext();
  // Steps the selection within group 1 (air-to-air) or 2 (air-to-ground); the gun ends a
  // cycle when allowGun is set.
  void stepSelection(int group, bool allowGun);
  // 0 when index is current, empty, out of range or a mine station; else selects it.
  int selectStation(int index);
  // Counts a round of the station (-1 the current one) and arms the twin alternation.
  void consumeFrom(int index);
  // The rounds of the current weapon over all stations (0 when there is none).
  std::int32_t currentGroupCount();
  // The rounds of a kind over all stations, only those of the named weapon when name is given.
  std::int32_t countOfKind(std::int32_t kind, const std::string* name = nullptr);
  void reloadAll();
  // Infinite rounds on every station except the dispensers.
  void setInfinite(bool on);
  bool isVisited(const std::string& name) const;
  // The station holding the weapon: its pylon position and index; -1 when none holds it.
  int stationOfWeapon(const CEntity* weapon, Vector3* position) const;

  int current() const { return _current; }
  int lastReleased() const { return _lastReleased; }
  int lastAirToAir() const { return _lastAirToAir; }
  int lastOther() const { return _lastOther; }
  bool alternatePending() const { return _alternatePending; }
  bool infiniteFlag() const { return _infiniteFlag; }

  // Whether the owner's gun is the 20 mm gun (four shells per shown round).
  bool gun20mm = false;
  // Network games that keep the loaded rounds (no reload).
  bool noReload = false;
  // [Misc] BombStationLength: the length between the rack's fore and aft bombs (m).
  float bombStationLength = 2.0f;

 private:
  std::array<std::unique_ptr<StoreStation>, kStations> _slots;
  int _current = 0;
  int _lastAirToAir = 0;
  int _lastOther = 0;
  int _lastReleased = 0;
  bool _alternatePending = false;
  std::array<std::string, kStations> _visitedNames;
  int _visitedCount = 0;
  int _lastGroup = 0;
  bool _infiniteFlag = false;
};
