// The status component of an entity (slot 7): its life state with damage and killer, and
// its control mode. Every hit, kill, crash and revival goes through it and fans out to
// motion, explosion, smoke, visuals, sound, radio, force feedback, scenario, scores,
// debriefing, cameras and the network peers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "entity/entity_id.h"
#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"

class CEntity;

struct LifeStatus {
  static constexpr int kIntact = 1;
  static constexpr int kNotInPlay = 2;
  static constexpr int kHit = 3;
  static constexpr int kDestroyed = 4;
  static constexpr int kKilled = 5;
};

enum ControlMode : int32_t {
  UNCONTROLLED = 0,
  BRAIN_CONTROLLED = 1,
  MISSION_CONTROLLED = 2,
  PLAYER_CONTROLLED = 3,
  MASTER_CONTROLED = 4,
};

// What a detonating weapon hands to the entities in its blast.
struct ExplosionRecord {
  SixDegFreedom pose;
  SimTime time = 0.0;
  float power = 0.0f;
  float radius = 0.0f;
};

class MStatus {
 public:
  MStatus(CEntity* owner, int initialStatus);
  // Takes the owner out of the shape registry and cancels every event the status left
  // on the scheduler (smoke end, final status, radio report).
  virtual ~MStatus();
  MStatus(const MStatus&) = delete;
  MStatus& operator=(const MStatus&) = delete;

  void setStatus(float damage, int status, const EntityId& killer);
  void requestStatus(float damage, int status);
  void switchControlStatus(int mode);
  void revive(int force, const SixDegFreedom* pose);
  void revivePlayer();
  void handleExplosion(const EntityId& weaponId, const ExplosionRecord& record);
  void applyDamage(const EntityId& weaponId, int destroyed, float damage);
  void setRespawnPose(const SixDegFreedom& pose) { _respawnPose = pose; }
  SixDegFreedom nextRespawnPose();

  CEntity* owner() const { return _owner; }
  int status() const { return _status; }
  float damage() const { return _damage; }
  // Sets the damage fraction directly (the damage assessment clears it for immune
  // entities).
  void setDamage(float damage) { _damage = damage; }
  int controlMode() const { return _controlMode; }
  int32_t missionWord(int i) const { return _missionWords[i & 1]; }
  // The mode value the mission's trigger scripts set (0 to 3; 3 at creation).
  int32_t modeValue() const { return _modeValue; }
  void setModeValue(int32_t value) { _modeValue = value; }
  void setMissionWord(int i, int32_t value) { _missionWords[i & 1] = value; }
  int deaths() const { return _deaths; }
  int kills() const { return _kills; }
  int requestedStatus() const { return _requestedStatus; }
  const EntityId& killerId() const { return _killerId; }
  uint32_t smokeEventId() const { return _smokeEventId; }
  const SixDegFreedom& respawnPose() const { return _respawnPose; }
  // The player's radar saw the entity once; the mark stays.
  bool detectedByPlayer() const { return _detectedByPlayer != 0; }
  void markDetectedByPlayer() { _detectedByPlayer = 1; }

  // The smoke-end event ran: the trail goes unless the damage is at least 0.5.
  void endSmokeTrail();

 private:
  void onHit();
  void onDestroyedOrKilled(bool killed, const EntityId& killer);
  void finishDestruction();
  void updateVisualState();
  void checkDamageSmoke(const EntityId& killer);
  void scheduleRadioReport(const EntityId& killer);
  void restoreControl(const SixDegFreedom* pose);
  void playerHitEffects(const EntityId& weaponId, int destroyed, float damage);
  void showPlayerAfterHit();
  void clearThrowFlag();
  void stopCockpit();
  void switchMotionToAircraft(const SixDegFreedom* pose);

  CEntity* _owner;
  int32_t _status;
  float _damage = 0.0f;
  int32_t _controlMode = UNCONTROLLED;
  int32_t _missionWords[2] = {2, 3};
  int32_t _modeValue = 3;
  int32_t _deaths = 0;
  int32_t _kills = 0;
  int32_t _requestedStatus;
  EntityId _killerId;
  uint32_t _smokeEventId = 0;
  SixDegFreedom _respawnPose;
  uint32_t _finalStatusEventId = 0;
  uint32_t _radioReportEventId = 0;
  int32_t _detectedByPlayer = 0;
};

// Posts game event 127 with the entity's packed key (leads to the player's revival in a
// network game).
class SetFinalStatusEvent final : public SimEvent {
 public:
  explicit SetFinalStatusEvent(CEntity* entity) : _entity(entity) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<SetFinalStatusEvent>(_entity); }
  std::string describe() const override { return describeEventClass("MStatus/MStatus", "SetFinalStatusEvent"); }

 private:
  CEntity* _entity;
};

// Ends the smoke trail of a lightly damaged entity 20 s after it started.
class EndSmokeTrailEvent final : public SimEvent {
 public:
  explicit EndSmokeTrailEvent(CEntity* entity) : _entity(entity) {}
  void execute() override;
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<EndSmokeTrailEvent>(_entity); }
  std::string describe() const override { return describeEventClass("MStatus/MStatus", "EndSmokeTrailEvent"); }

 private:
  CEntity* _entity;
};

// Network authority: no network game is set up, or the entity's receiver holds the
// local-authority flag.
bool hasAuthority(const CEntity* entity);
// A network session exists (the multiplayer session reports a network game).
bool isNetworkedGame();
// The entity whose identity equals the player entity's (four fields compared).
bool isPlayerEntity(const CEntity* entity);
// The player's entity while the invulnerability option (preferences word 7) is on and
// applies: always in single player, in a network game only when the preferences apply.
// Blasts and collisions then leave it alone.
bool playerImmunityApplies(const CEntity* entity);
// The program's copy of the player's id (null id without a player).
EntityId& playerEntityIdCopy();
// Whether the player's force-feedback injured effect runs.
bool playerInjuredEffectRunning();
