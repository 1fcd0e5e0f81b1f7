// The world's side of a mission start: the entities of the mission file built one by one,
// their scripts' entries, the 3D objects of the mission's library, the player aircraft
// handed to the player and the towers' wind. It owns the entities until the mission ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mission/scenario_manager.h"
#include "world/mission_entities.h"

class CEntity;

class WorldMissionLoader final : public MissionLoader {
 public:
  WorldMissionLoader() = default;
  WorldMissionLoader(const WorldMissionLoader&) = delete;
  WorldMissionLoader& operator=(const WorldMissionLoader&) = delete;

  void startMission() override;
  void unloadMission() override;
  CEntity* createMissionEntity(const EntityInfo& info, const ObjectInfo& object,
                               const NumberKeyedMap<WeaponInfo>& weapons) override {
    return _entities.create(info, object, weapons);
  }
  void loadGraphicRep(const GraphicRepInfo& rep) override { MissionEntityBuilder::loadGraphicRep(rep); }
  std::string missionListPath() override { return MissionEntityBuilder::missionListPath(); }
  void playerBound(CEntity* aircraft) override;
  void setTowersWind(std::int32_t windCode) override;
  void addScriptEntry(CEntity& entity, int kind, std::unique_ptr<ScriptEntry> entry) override;

  // The running mission's entities, in the order of the file.
  const MissionEntityBuilder& entities() const { return _entities; }

 private:
  MissionEntityBuilder _entities;
  bool _started = false;
};
