// The world's answer to the brains: their entities' motions, status, names, weapon handlers
// and scenario links. The cockpit's AI stores entry points and the brain sensor are not
// reached yet: the weapon and sensor actions find them missing and do nothing.
#pragma once

#include "mission/brain_world.h"

class WorldBrainLink final : public BrainWorld {
 public:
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
  BrainWeaponState currentWeapon(CEntity&, CEntity*) override { return {}; }
  float relativeBearing(CEntity&, CEntity&) override { return 0.0f; }
  int fireForBrain(CEntity&, CEntity*) override { return 0; }
  void releaseCountermeasure(CEntity&, int) override {}
  bool selectStationGroup(CEntity&, int, int, int) override { return false; }
  bool selectBrainWeapon(CEntity&, int, int, int) override { return false; }
  bool hasStoresToJettison(CEntity&) override { return false; }
  void jettisonStores(CEntity&) override {}
  bool createSensor(CEntity&, const BrainSensorSizing&) override { return false; }
  bool hasSensor(const CEntity&) override { return false; }
  CEntity* acquireAirTarget(CEntity&) override { return nullptr; }
  CEntity* acquireGroundTarget(CEntity&) override { return nullptr; }
  CEntity* takeLeaderTarget(CEntity&) override { return nullptr; }
  CEntity* nearestThreat(CEntity&) override { return nullptr; }
  bool hasWeaponHandler(const CEntity& owner) override;
  bool weaponHandlerSafe(const CEntity& owner) override;
  void setArmed(CEntity& owner, int state) override;
  void enterCombat(CEntity& owner, CEntity* target, SimTime now) override;
  void combatScripts(CEntity& owner, bool entering) override;
  bool networkGame() override;
};
