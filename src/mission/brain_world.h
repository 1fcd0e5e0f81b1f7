// What an AI brain asks of its entity and the world: the flight model's autopilot, the
// stores management, the brain sensor, the threat list, the weapon handler and the
// scenario link. The brain lives below the entity and cockpit layers, so the world answers
// (UpLink<BrainWorld>); without it every action finds its component missing and does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/sim_time.h"

class CEntity;
class MBrain;

// Position (x, y, z) and orientation (heading, pitch, roll) of an entity.
using BrainPose = std::array<float, 6>;

// The brain's sensor, made by the world for the owner at brain start.
struct BrainSensorSizing {
  int queueCapacity = 0;
  int rangeIndex = 0;
};

// The weapon the owner has selected, with its engagement ranges for a target.
struct BrainWeaponState {
  bool present = false;
  int kind = 0;  // weapon type code: 565 the gun, 580 a rear-aspect infrared missile
  float minimumRange = 0.0f;
  float maximumRange = 0.0f;
};

class BrainWorld {
 public:
  virtual ~BrainWorld() = default;
  // The entity's brain (component 11); null without one.
  virtual MBrain* brainOf(const CEntity& entity) = 0;

  // Autopilot command to the owner's current motion (only fixed-wing flight models act).
  virtual void sendAiCommand(CEntity& owner, int command, CEntity* parameter, const BrainPose& pose) = 0;
  // The owner is a fixed-wing aircraft whose flight model takes autopilot commands.
  virtual bool flownByFlightModel(const CEntity& /*owner*/) { return false; }
  virtual bool poseOf(const CEntity& entity, BrainPose& out) = 0;
  // Life status of the entity (4 and 5 destroyed).
  virtual int statusOf(const CEntity& entity) = 0;
  // ObjectType of the entity's identity.
  virtual int objectTypeOf(const CEntity& entity) = 0;
  // The entity's side and name, for the difficulty's hostility test and diagnostics.
  virtual bool hostileToPlayer(const CEntity& entity) = 0;
  virtual bool hasLocalAuthority(const CEntity& /*entity*/) { return true; }
  virtual std::string nameOf(const CEntity& /*entity*/) { return {}; }

  // Cockpit and stores management (the brain fires through the stores' AI entry points).
  virtual bool hasCockpit(const CEntity& owner) = 0;
  virtual BrainWeaponState currentWeapon(CEntity& owner, CEntity* target) = 0;
  // Bearing of the target off the owner's nose in radians.
  virtual float relativeBearing(CEntity& owner, CEntity& target) = 0;
  virtual int fireForBrain(CEntity& owner, CEntity* target) = 0;
  // Releases one round of the kind (550 flare, 540 chaff).
  virtual void releaseCountermeasure(CEntity& owner, int kind) = 0;
  // Station group 1 or 2; true when it reports rounds.
  virtual bool selectStationGroup(CEntity& owner, int group, int quantity, int spacing) = 0;
  // Weapon class 350..380; true when a weapon is ready.
  virtual bool selectBrainWeapon(CEntity& owner, int weaponClass, int quantity, int spacing) = 0;
  virtual bool hasStoresToJettison(CEntity& owner) = 0;
  virtual void jettisonStores(CEntity& owner) = 0;
  virtual void setSteerpoint(CEntity& /*owner*/, int /*index*/) {}

  // Brain sensor.
  virtual bool createSensor(CEntity& owner, const BrainSensorSizing& sizing) = 0;
  virtual bool hasSensor(const CEntity& owner) = 0;
  virtual void destroySensor(CEntity& /*owner*/) {}
  virtual CEntity* acquireAirTarget(CEntity& owner) = 0;
  virtual CEntity* acquireGroundTarget(CEntity& owner) = 0;
  virtual CEntity* takeLeaderTarget(CEntity& owner) = 0;
  // The nearest threat of the owner's cockpit threat list; null when none.
  virtual CEntity* nearestThreat(CEntity& owner) = 0;
  virtual void notifyLocked(CEntity& /*owner*/, CEntity* /*target*/) {}
  virtual void notifyUnlocked(CEntity& /*owner*/, CEntity* /*target*/) {}

  // Weapon handler: false without one; safe reports the SAFE state.
  virtual bool hasWeaponHandler(const CEntity& owner) = 0;
  virtual bool weaponHandlerSafe(const CEntity& /*owner*/) { return false; }
  virtual void setArmed(CEntity& owner, int state) = 0;  // 0 weapons free, 1 SAFE
  virtual void enterCombat(CEntity& /*owner*/, CEntity* /*target*/, SimTime /*now*/) {}
  virtual void combatScripts(CEntity& /*owner*/, bool /*entering*/) {}

  // Network: a game is running, and the brain audio message (type 34) to the peer that owns
  // the leader.
  virtual bool networkGame() { return false; }
  virtual void sendBrainAudio(CEntity& /*leader*/, std::int32_t /*audioId*/) {}

  // What the trigger conditions read of an entity; each answers false, 0 or null when the
  // entity lacks the component.
  virtual bool velocityOf(const CEntity& /*entity*/, std::array<float, 3>& /*out*/) { return false; }
  // The current motion's parameter at the current time (0 the flight model's state value,
  // 26 its ground state).
  virtual float motionParameter(CEntity& /*entity*/, int /*index*/) { return 0.0f; }
  virtual bool dogChasing(CEntity& /*entity*/) { return false; }
  virtual int controlModeOf(const CEntity& /*entity*/) { return 0; }
  virtual float damageFraction(const CEntity& /*entity*/) { return 0.0f; }
  virtual float modelSize(const CEntity& /*entity*/) { return 0.0f; }
  virtual float terrainHeight(float /*x*/, float /*y*/) { return 0.0f; }
  // The cockpit's values; hasCockpit tells whether they mean anything.
  virtual bool noStoresLeft(CEntity& /*owner*/) { return false; }
  virtual int currentStationCount(CEntity& /*owner*/) { return 0; }
  virtual float closureRate(CEntity& /*owner*/, CEntity& /*target*/) { return 0.0f; }
  virtual bool hasThreats(CEntity& /*owner*/) { return false; }
  virtual bool hasMissiles(CEntity& /*owner*/) { return false; }
  virtual float bingoRatio(CEntity& /*owner*/) { return 0.0f; }

  // Wingman commands: the player's radar target (null without a lock), friend and enemy
  // tests of two entities' sides, the entities whose shapes meet a sphere round the owner,
  // the radio phrase spoken and shown in the cockpit, and message 33 to the wingman's peer.
  virtual CEntity* radarTarget(CEntity& /*owner*/) { return nullptr; }
  virtual bool isFriend(const CEntity& /*a*/, const CEntity& /*b*/) { return false; }
  virtual bool isEnemy(const CEntity& /*a*/, const CEntity& /*b*/) { return false; }
  virtual std::vector<CEntity*> entitiesNear(CEntity& /*owner*/, float /*radius*/) { return {}; }
  virtual void sayPhrase(const std::string& /*templateKey*/, const std::string& /*argument*/) {}
  virtual void sendWingmanCommand(CEntity& /*wingman*/, CEntity* /*target*/, int /*command*/) {}
};
