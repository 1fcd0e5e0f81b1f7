// The world's answer to the brains: their entities' motions, status, names, weapon handlers
// and scenario links, the cockpit's stores entry points an AI aircraft fires through, its
// threat list and sensors, and the brain sensor each brain of a sensor-carrying type owns.
#pragma once

#include <map>
#include <memory>

#include "mission/brain_world.h"

// A forward declaration is enough here because the map below holds the sensors through unique_ptr;
// only the source file needs the full type.
class BrainSensor;

// WorldLinks owns the one object it installs as BrainWorld. Except for the sensor calls, the
// methods keep nothing between calls, so their answers follow the entity's components as they are
// at that moment.
class WorldBrainLink final : public BrainWorld {
 public:
  WorldBrainLink();
  // Defined in the source file, where BrainSensor is complete, since destroying the map deletes
  // the sensors. Defaulting it here would not compile for users that see only the forward
  // declaration.
  ~WorldBrainLink() override;
  // Copying is ruled out because the sensors have a single owner and the installed link is known
  // by its address.
  WorldBrainLink(const WorldBrainLink&) = delete;
  WorldBrainLink& operator=(const WorldBrainLink&) = delete;

  MBrain* brainOf(const CEntity& entity) override;
  void sendAiCommand(CEntity& owner, int command, CEntity* parameter, const BrainPose& pose) override;
  bool flownByFlightModel(const CEntity& owner) override;
  bool poseOf(const CEntity& entity, BrainPose& out) override;
  int statusOf(const CEntity& entity) override;
  int objectTypeOf(const CEntity& entity) override;
  bool hostileToPlayer(const CEntity& entity) override;
  bool hasLocalAuthority(const CEntity& entity) override;
  std::string nameOf(const CEntity& entity) override;
  bool hasCockpit(const CEntity& owner) override;
  BrainWeaponState currentWeapon(CEntity& owner, CEntity* target) override;
  float relativeBearing(CEntity& owner, CEntity& target) override;
  int fireForBrain(CEntity& owner, CEntity* target) override;
  void releaseCountermeasure(CEntity& owner, int kind) override;
  bool selectStationGroup(CEntity& owner, int group, int quantity, int spacing) override;
  bool selectBrainWeapon(CEntity& owner, int weaponClass, int quantity, int spacing) override;
  bool hasStoresToJettison(CEntity& owner) override;
  void jettisonStores(CEntity& owner) override;
  void setSteerpoint(CEntity& owner, int index) override;
  // Call this before the acquire and notify methods: without a sensor they return null or do
  // nothing, and give no other sign that it is missing. False means the sizing was refused and an
  // earlier sensor, if there was one, is kept.
  bool createSensor(CEntity& owner, const BrainSensorSizing& sizing) override;
  bool hasSensor(const CEntity& owner) override;
  void destroySensor(CEntity& owner) override;
  CEntity* acquireAirTarget(CEntity& owner) override;
  CEntity* acquireGroundTarget(CEntity& owner) override;
  CEntity* takeLeaderTarget(CEntity& owner) override;
  CEntity* nearestThreat(CEntity& owner) override;
  void notifyLocked(CEntity& owner, CEntity* target) override;
  void notifyUnlocked(CEntity& owner, CEntity* target) override;
  bool hasWeaponHandler(const CEntity& owner) override;
  bool weaponHandlerSafe(const CEntity& owner) override;
  void setArmed(CEntity& owner, int state) override;
  void enterCombat(CEntity& owner, CEntity* target, SimTime now) override;
  void combatScripts(CEntity& owner, bool entering) override;
  bool networkGame() override;
  void sendBrainAudio(CEntity& leader, std::int32_t audioId) override;

  bool velocityOf(const CEntity& entity, std::array<float, 3>& out) override;
  float motionParameter(CEntity& entity, int index) override;
  bool dogChasing(CEntity& entity) override;
  int controlModeOf(const CEntity& entity) override;
  float damageFraction(const CEntity& entity) override;
  float modelSize(const CEntity& entity) override;
  float terrainHeight(float x, float y) override;
  bool noStoresLeft(CEntity& owner) override;
  int currentStationCount(CEntity& owner) override;
  float closureRate(CEntity& owner, CEntity& target) override;
  float bingoRatio(CEntity& owner) override;
  bool hasThreats(CEntity& owner) override;
  bool hasMissiles(CEntity& owner) override;
  CEntity* radarTarget(CEntity& owner) override;
  bool isFriend(const CEntity& a, const CEntity& b) override;
  bool isEnemy(const CEntity& a, const CEntity& b) override;
  std::vector<CEntity*> entitiesNear(CEntity& owner, float radius) override;
  void sayPhrase(const std::string& templateKey, const std::string& argument) override;
  void sendWingmanCommand(CEntity& wingman, CEntity* target, int command) override;

 private:
  // The pointer is borrowed from the map and ends with destroySensor, a repeated createSensor or
  // this object.
  BrainSensor* sensorOf(const CEntity& owner) const;

  // Keyed by entity address; the sensors are owned here, the entities are not.
  std::map<const CEntity*, std::unique_ptr<BrainSensor>> _sensors;
};
