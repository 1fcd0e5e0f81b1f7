// The entities of a mission file: each entity record of the mission document becomes a
// live entity of its kind with its start state, identity, models, weapons, collision,
// scenario link and control mode. The builder owns them until the mission ends. Also the
// facts the mission side reads of an entity (its debriefing and roster).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mission/mission_entity_facts.h"
#include "mission/scenario_manager.h"

class CEntity;

class MissionEntityBuilder {
 public:
  MissionEntityBuilder() = default;
  ~MissionEntityBuilder();
  MissionEntityBuilder(const MissionEntityBuilder&) = delete;
  MissionEntityBuilder& operator=(const MissionEntityBuilder&) = delete;

  CEntity* create(const EntityInfo& info, const ObjectInfo& object, const NumberKeyedMap<WeaponInfo>& weapons);
  static void loadGraphicRep(const GraphicRepInfo& rep);
  // SIM_START: every entity revived (without forcing, so a destroyed one stays destroyed).
  void start();
  // Deletes every entity it built; the player globals that point at one are cleared.
  void clear();
  std::size_t size() const { return _entities.size(); }
  const std::vector<std::unique_ptr<CEntity>>& entities() const { return _entities; }

  // The mission list file of the demo world's settings (native path).
  static std::string missionListPath();

 private:
  std::vector<std::unique_ptr<CEntity>> _entities;
};

class WorldMissionEntityFacts final : public MissionEntityFacts {
 public:
  EntityFacts factsOf(const CEntity& entity) override;
  void placeOf(const CEntity& entity, EntityFacts& facts) override;
  bool isFriend(std::int32_t side, std::int32_t otherSide) override;
  std::vector<CEntity*> registeredEntities() override;
  void reportNotDestroyed(CEntity& entity) override;
  int revivalLimit() override;
  void switchControl(CEntity& entity, int mode) override;
};

// The mission side's view of the program's cameras: the camera set's main camera.
class WorldMissionCameras final : public MissionCameras {
 public:
  bool exist() override;
  CEntity* viewedEntity() override;
  void viewFromCockpit() override;
  void flyByView(CEntity& entity) override;
  void showExterior(CEntity& entity) override;
};
