// Weapon entities: every missile, bomb, rocket, gun burst and mine in flight is an
// MWeapon, made in advance through the creator registry by ObjectType (22 ballistic,
// 23 fixed (guns), 24 homing, 25 guided, 26 mine). A weapon waits hidden on its pylon,
// takes a target, is launched and flown by its motion, detonates on impact, on a timer
// or by message, makes its explosion, damages what it hit, tells its listener, and can
// be launched again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "entity/entity.h"
#include "entity/fire_request.h"
#include "entity/net_message.h"
#include "entity/net_receiver.h"
#include "entity/weapon_motion.h"
#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class EntityCollector;
class ModelMotion;

// Told when a weapon it loaded detonates (the weapon handler, the cockpit's stations).
class WeaponExplosionListener {
 public:
  virtual ~WeaponExplosionListener() = default;
  virtual void handleWpnExplosion(const EntityId& weaponId, const SimTime& t) = 0;
};

struct WeaponMsg {
  static constexpr int kLaunch = 5;
  static constexpr int kDetonate = 6;
  static constexpr int kArmState = 7;
};

// Effect modes of a launch.
struct WeaponEffect {
  static constexpr int kInert = 0;  // no explosion, no damage
  static constexpr int kNormal = 1;
  static constexpr int kSureKill = 2;
};

// Type 5: the target's key (32 bits, 0 without target) and the aim position, each
// coordinate as metres x 1.0485755 in 22 signed bits.
class WeaponLaunchNetMessage : public NetMessage {
 public:
  explicit WeaponLaunchNetMessage(const EntityId& id = nullEntityId(), uint32_t targetKey = 0,
                                  const Vector3& aim = Vector3());
  uint32_t targetKey() const { return _targetKey; }
  int32_t coordinate(int i) const { return i >= 0 && i < 3 ? _coordinates[i] : 0; }
  // The aim position as decoded.
  Vector3 aimPoint() const;

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;

 private:
  uint32_t _targetKey;
  int32_t _coordinates[3] = {0, 0, 0};
};

// Type 6: the weapon detonated on the machine that owns it; no fields.
class WeaponDetonateNetMessage : public NetMessage {
 public:
  explicit WeaponDetonateNetMessage(const EntityId& id = nullEntityId())
      : NetMessage(WeaponMsg::kDetonate, NetMsg::kAllPlayers, id.pack()) {}
};

// The receiver of a weapon: the owner's launch (5) starts the remote copy, its
// detonation (6) sets the copy off by force; the common entity messages go on to the
// base.
class WeaponNetReceiver : public EntityNetReceiver {
 public:
  using EntityNetReceiver::EntityNetReceiver;
  int handleMessage(NetBitStream& stream, int type, int sender) override;
};

// The cockpit's guidance update of a gun: the aim request, a target count and up to
// ten targets.
struct FixedWeaponGuidance {
  FireRequest aim;
  int32_t count = 0;
  std::array<CEntity*, WeaponMotionControl::kMaxTargets> targets{};
};

class MWeapon : public CEntity {
 public:
  ~MWeapon() override;

  MWeapon* asWeapon() override { return this; }
  const MWeapon* asWeapon() const override { return this; }

  // Stores the mount values (p1 blast power, p2 blast radius), keeps the model id
  // hidden, sets the hit radius p2 + 20 m, chooses the motion for the weapon's kind and
  // keeps the listener.
  void load(float p1, float p2, float p3, float p4, float p5, int32_t modelId, WeaponExplosionListener* listener);
  void launch(const SimTime& t, const SixDegFreedom& pose, const Vector3& launcherVelocity, int32_t launchWord,
              int32_t effectMode);
  void detonate(const SimTime& t, const SixDegFreedom& pose, bool forced);

  // While launched only the guided weapon copies the request (without re-aiming).
  virtual void setTarget(const FireRequest& request, const SimTime& t) = 0;
  virtual void spareOperation() {}
  // Fills the list with the entities the blast reaches (each once).
  virtual void collectHits(EntityCollector& hits) = 0;
  // Posts game event 78 once per flight: 1 the first time, 0 after.
  virtual int announce();
  // The engagement ranges of the current motion for the target; returns the maximum.
  virtual float fireEnvelope(float& maxRange, float& middle, float& minRange, CEntity* target);
  // 5: the weapon flies; 6: it stopped.
  virtual void handleEntityEvent(int code, const int32_t* data);
  // The cockpit's guidance update; only guns take it.
  virtual void updateGuidance(const FixedWeaponGuidance& guidance) { (void)guidance; }

  // The current motion's time to go: 0 when negative, 60 when above 300 s.
  SimTime timeToImpact();
  Vector3 aimPoint() const { return _target.aim.linVec; }
  bool targetTypeIs540or550() const;
  void dropGuidance();
  // The cockpit's weapon category of a type code: 0 the gun, 1 and 2 the listed
  // groups, 3 any other.
  static int weaponCategory(int typeCode);

  // The weapon-motion record of the weapon's type.
  float firePeriod() const;
  int rackSize() const;
  float firstFireDelay() const;
  Vector3 paramVector() const;

  int32_t typeCode() const;
  const EntityId& weaponId() const { return _id; }
  CEntity* launcher() const { return _launcher; }
  CEntity* targetEntity() const { return _target.target; }
  const FireRequest& targetRecord() const { return _target; }
  bool launched() const { return _launched != 0; }
  bool inAir() const { return _inAir != 0; }
  int32_t effectMode() const { return _effectMode; }
  const SimTime& stateTime() const { return _stateTime; }
  const SixDegFreedom& statePose() const { return _statePose; }
  const SixDegFreedom& launchPose() const { return _launchPose; }
  const SimTime& launchTime() const { return _launchTime; }
  float blastPower() const { return _mount[0]; }
  float blastRadius() const { return _mount[4]; }
  // The variant of its type the weapon flies: the fifth load value (p5) truncated toward
  // zero. The value comes from the mission's weapon record, so one that is no finite
  // number or lies beyond any variant key names none (0).
  int subId() const;
  float hitRadius() const { return _hitRadius; }
  int32_t modelId() const { return _modelId; }
  WeaponExplosionListener* listener() const { return _listener; }
  // The current model of the weapon's motion unit (looked up each time: the unit may
  // change its model while the weapon lives).
  ModelMotion* currentMotion() const;
  WeaponMotionControl* motionControl() const { return _control.get(); }

 protected:
  explicit MWeapon(const EntityId& id);

  virtual void onLaunch(const SimTime& t) = 0;
  virtual void afterDetonation(const SimTime& t) = 0;

  bool holdsModel() const;
  void showModel();
  void hideModel();
  // The near query around the weapon's position: every registered shape that meets the
  // hit sphere, except parachutes and type 31.
  void collectNear(EntityCollector& hits) const;
  void copyTarget(const FireRequest& request) { _target = request; }
  void makeExplosion(const SixDegFreedom& pose, int32_t typeCode) const;
  // Cancels the scheduled explode event of a gun burst, if any.
  void cancelExplodeEvent();
  void removeTrails();
  void detachCollision();
  void enableCollision();

  std::unique_ptr<WeaponMotionControl> _control;
  int32_t _launched = 0;
  int32_t _inAir = 0;
  SimTime _stateTime = 0.0;
  SixDegFreedom _statePose;
  // p1, p3, p4, p5, p2.
  std::array<float, 5> _mount{};
  float _hitRadius = 0.0f;
  Vector3 _hitCentre;
  FireRequest _target;
  int32_t _launchWord = 0;
  SixDegFreedom _launchPose;
  SimTime _launchTime = 0.0;
  EntityId _id;
  CEntity* _launcher = nullptr;
  int32_t _effectMode = WeaponEffect::kNormal;
  int32_t _announced = 0;
  WeaponExplosionListener* _listener = nullptr;
  int32_t _modelId = 0;
};

class BallisticWeapon final : public MWeapon {
 public:
  explicit BallisticWeapon(const EntityId& id) : MWeapon(id) {}
  void setTarget(const FireRequest& request, const SimTime& t) override;
  void collectHits(EntityCollector& hits) override;

 protected:
  void onLaunch(const SimTime& t) override;
  void afterDetonation(const SimTime& t) override;
};

class FixedWeapon final : public MWeapon {
 public:
  explicit FixedWeapon(const EntityId& id) : MWeapon(id) {}
  void setTarget(const FireRequest& request, const SimTime& t) override;
  void collectHits(EntityCollector& hits) override;
  // Unless launched: takes the aim request and the target list (at most ten entries)
  // and re-aims the motion.
  void updateGuidance(const FixedWeaponGuidance& guidance) override;

  const FireRequest& aimRequest() const { return _aim; }
  int targetCount() const { return _targetCount; }
  CEntity* targetAt(int i) const { return i >= 0 && i < _targetCount ? _targets[static_cast<std::size_t>(i)] : nullptr; }

 protected:
  void onLaunch(const SimTime& t) override;
  void afterDetonation(const SimTime& t) override;

 private:
  FireRequest _aim;
  int32_t _targetCount = 0;
  std::array<CEntity*, WeaponMotionControl::kMaxTargets> _targets{};
};

class HomingWeapon final : public MWeapon {
 public:
  explicit HomingWeapon(const EntityId& id) : MWeapon(id) {}
  void setTarget(const FireRequest& request, const SimTime& t) override;
  void collectHits(EntityCollector& hits) override;

 protected:
  void onLaunch(const SimTime& t) override;
  void afterDetonation(const SimTime& t) override;
};

class GuidedWeapon final : public MWeapon {
 public:
  explicit GuidedWeapon(const EntityId& id) : MWeapon(id) {}
  void setTarget(const FireRequest& request, const SimTime& t) override;
  void collectHits(EntityCollector& hits) override;
  // Forwards the three words to the current motion.
  void guidanceUpdate(int32_t a, int32_t b, int32_t c);
  // 3 when the current motion's guidance word is set, else 2.
  int guidanceState() const;

 protected:
  void onLaunch(const SimTime& t) override;
  void afterDetonation(const SimTime& t) override;
};

class MineWeapon final : public MWeapon {
 public:
  explicit MineWeapon(const EntityId& id) : MWeapon(id) {}
  void setTarget(const FireRequest& request, const SimTime& t) override;
  void collectHits(EntityCollector& hits) override;

 protected:
  void onLaunch(const SimTime&) override {}
  void afterDetonation(const SimTime&) override {}
};

// Registers the creators of the five weapon kinds (done once at start-up; repeating it
// changes nothing).
void registerWeaponCreators();

// Sets the weapon off at its motion's current pose when a gun burst's time of flight
// has passed.
class WpnExplodeEvent final : public SimEvent {
 public:
  WpnExplodeEvent(MWeapon* weapon, MMotion* motion) : _weapon(weapon), _motion(motion) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<WpnExplodeEvent>(_weapon, _motion); }
  std::string describe() const override { return describeEventClass("GlobalSimIncludes/wpn.MWeapon", "WpnExplodeEvent"); }

 private:
  MWeapon* _weapon;
  MMotion* _motion;
};
