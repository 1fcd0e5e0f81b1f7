// The weapon component of armed entities (slot 9): a small pool of weapon racks, each a
// fixed set of ready-made weapons of one type fired in turn and reused; the arm/safe
// rules and the safe flag that switch combat fire; combat fire at the brain's target
// with lead prediction; scenario fire at a place or an entity; turret aiming, line of
// sight and the program-wide fire truce; and the replicated state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entity/entity_id.h"
#include "entity/fire_request.h"
#include "entity/net_message.h"
#include "entity/weapon.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class CEntity;
class EntityNetReceiver;
class MessageStream;

// The replication side of a component whose state travels with its entity.
class ReplicationListener {
 public:
  virtual ~ReplicationListener() = default;
  virtual int replicationKind() const = 0;
  virtual void replicationIdle() {}
  virtual void insertState(MessageStream& stream) = 0;
  virtual void extractState(MessageStream& stream) = 0;
  virtual EntityNetReceiver* networkReceiver() const = 0;
};

// A fixed set of weapons of one type, fired in turn.
class WeaponRack {
 public:
  // The largest weapon sequence number the 10-bit SeqNm of an id can carry.
  static constexpr uint32_t kMaxSequence = 1023;

  // Makes count weapons (count 0: the type's rack size from its motion record) with
  // sequence numbers *sequence + 1 on, and advances *sequence. Refused, leaving the
  // rack empty and *sequence unchanged, when the type has no creator, makes no weapon,
  // asks for a rack of no weapons, or would pass the sequence range.
  bool create(const EntityId& ownerId, ObjectType objectType, int32_t typeCode, const char* name, uint32_t* sequence,
              uint32_t count);
  // The weapon at the index; the index moves on (modulo the count).
  MWeapon* takeNext();
  MWeapon* peek() const { return _weapons.empty() ? nullptr : _weapons.front().get(); }
  MWeapon* at(uint32_t i) const { return i < _weapons.size() ? _weapons[i].get() : nullptr; }
  uint32_t count() const { return static_cast<uint32_t>(_weapons.size()); }
  uint32_t nextIndex() const { return _next; }
  // Ignored when the index is not below the count.
  void setNextIndex(uint32_t index) {
    if (index < count()) _next = index;
  }
  bool empty() const { return _weapons.empty(); }

 private:
  std::vector<std::unique_ptr<MWeapon>> _weapons;
  uint32_t _next = 0;
};

// Type 7: the safe flag (1 bit) and the first rack's next index (16 bits).
class ArmStateMessage : public NetMessage {
 public:
  explicit ArmStateMessage(const EntityId& id = nullEntityId(), int safe = 0, uint32_t nextIndex = 0)
      : NetMessage(WeaponMsg::kArmState, NetMsg::kAllPlayers, id.pack()), _safe(safe != 0 ? 1 : 0), _nextIndex(nextIndex) {}
  int safe() const { return _safe; }
  uint32_t nextIndex() const { return _nextIndex; }

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;

 private:
  int32_t _safe;
  uint32_t _nextIndex;
};

// Arm/safe rule types.
struct ArmSafe {
  static constexpr int32_t kUninitialised = 0;
  static constexpr int32_t kAlwaysArmed = 1;
  static constexpr int32_t kAlwaysSafe = 2;
  static constexpr int32_t kCycleStartArmed = 3;
  static constexpr int32_t kCycleStartSafe = 4;
  static constexpr int32_t kToggleOnceStartArmed = 5;
  static constexpr int32_t kToggleOnceStartSafe = 6;
  static constexpr int kArm = 0;
  static constexpr int kSafe = 1;
};

// The one truce window of the program: no combat fire anywhere between start and end.
struct FireTruce {
  SimTime start = 10000000.0;
  SimTime end = 10000000.0;
};
FireTruce& fireTruce();

class MWeaponHandler : public ReplicationListener, public WeaponExplosionListener {
 public:
  MWeaponHandler(CEntity* owner, const EntityId& ownerId, int rackCapacity);
  // Cancels combat fire; the racks go with their weapons.
  ~MWeaponHandler() override;
  MWeaponHandler(const MWeaponHandler&) = delete;
  MWeaponHandler& operator=(const MWeaponHandler&) = delete;

  int replicationKind() const override { return 6; }
  void insertState(MessageStream& stream) override;
  void extractState(MessageStream& stream) override;
  EntityNetReceiver* networkReceiver() const override;
  void handleWpnExplosion(const EntityId& weaponId, const SimTime& t) override;

  // Fills the next rack with weapons of that type and loads them; nothing when the
  // racks are used up or the rack is refused. True when a rack was added.
  bool addWeapon(ObjectType objectType, int32_t typeCode, const char* name, float p1, float p2, float p3, float p4,
                 float p5, int32_t modelId);

  int currentState(const SimTime& t) const;
  int currentStateNow() const;
  void setSafe(int safe);
  void fireByScenarioAt(const SixDegFreedom& aim);
  void fireByScenarioAtObject(const EntityId& target, int sureKill);
  // One run of the periodic combat fire.
  void combatFire();
  // The common firing routine; effect mode 0 inert, 1 normal, 2 sure kill.
  void fire(const FireRequest& request, int effectMode);
  // The weapon type code of the current rack (the rack does not advance).
  int32_t currentWeaponType() const;

  CEntity* owner() const { return _owner; }
  CEntity* launcher() const { return _launcher; }
  const EntityId& ownerId() const { return _ownerId; }
  int safe() const { return _safe; }
  uint32_t rackCapacity() const { return _rackCapacity; }
  uint32_t rackCount() const { return _rackCount; }
  uint32_t currentRack() const { return _currentRack; }
  WeaponRack* rack(uint32_t i) { return i < _racks.size() ? &_racks[i] : nullptr; }
  SimTime lastFireTime() const { return _lastFireTime; }
  uint32_t combatFireEventId() const { return _combatFireEventId; }
  uint32_t weaponSequence() const { return _weaponSequence; }
  int32_t armSafeType() const { return _armSafeType; }
  // The arm/safe rule and its timing (scenario use).
  void setArmSafeRule(int32_t type, float armTime, float safeTime, float start) {
    _armSafeType = type;
    _armTime = armTime;
    _safeTime = safeTime;
    _armSafeStart = start;
  }

 private:
  void setCombatFire(bool on);
  WeaponRack* currentRackPtr();
  const WeaponRack* currentRackPtr() const;

  CEntity* _owner;
  CEntity* _launcher;
  EntityId _ownerId;
  int32_t _safe = 1;
  uint32_t _rackCapacity;
  uint32_t _rackCount = 0;
  uint32_t _currentRack = 0;
  uint32_t _savedRack = 0;
  std::vector<WeaponRack> _racks;
  SimTime _lastFireTime = -1.0;
  int32_t _armSafeType = ArmSafe::kAlwaysArmed;
  float _armTime = 10.0f;
  float _safeTime = 10.0f;
  float _armSafeStart = 0.0f;
  uint32_t _combatFireEventId = 0;
  uint32_t _weaponSequence = 0;
};

class CombatFireEvent final : public SimEvent {
 public:
  explicit CombatFireEvent(MWeaponHandler* handler) : _handler(handler) {}
  void execute() override {
    if (_handler) _handler->combatFire();
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<CombatFireEvent>(_handler); }
  std::string describe() const override {
    return describeEventClass("GlobalSimIncludes/wph.MWeaponHandler", "CombatFireEvent");
  }

 private:
  MWeaponHandler* _handler;
};
