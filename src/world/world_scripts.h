// The world's answer to the mission's script entries and scenario events: the entities'
// motions, scripts, weapons, status, visuals and turrets, the player's cockpit messages and
// the scenario event announcement to the peers.
#pragma once

#include "mission/script_entries.h"

class WorldScriptLink final : public ScriptWorld {
 public:
  MMotion* motionOf(CEntity& entity) override;
  CEntity* findEntity(std::uint32_t key) override;
  int typeCodeOf(const CEntity& entity) override;
  void advanceScript(CEntity& entity, int kind) override;
  void jumpScripts(CEntity& entity, std::int32_t motionEntry, std::int32_t triggerEntry) override;
  void fireAtPoint(CEntity& entity, const Vector3& point) override;
  void fireAtObject(CEntity& entity, const RecordEntityId& target, std::int32_t sureKill) override;
  void destroyByScript(CEntity& entity) override;
  void postCockpitMessage(const std::string& text) override;
  void applyPlayerFailure(std::int32_t code) override;
  void killScenario(CEntity& entity) override;
  void setIndestructible(CEntity& entity, bool on) override;
  void setVisible(CEntity& entity, bool visible) override;
  void setEventReporting(CEntity& entity, bool on) override;
  void switchToBrainControl(CEntity& entity) override;
  void setModeValue(CEntity& entity, std::int32_t value) override;
  bool turretAngles(CEntity& entity, std::array<float, 3>& out) override;
  void setTurretAngles(CEntity& entity, const std::array<float, 3>& angles) override;
  void announceScenarioEvent(std::int32_t eventId) override;
  bool networkSession() override;
  bool sessionHost() override;
};
