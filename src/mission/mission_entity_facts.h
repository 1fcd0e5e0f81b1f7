// What the mission side reads of an entity: the debriefing unit and the mission roster
// see the entities through these facts, answered by the world (UpLink<MissionEntityFacts>).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mission/scenario_document.h"

class CEntity;

struct EntityFacts {
  bool hasStatus = false;
  int status = 0;       // life status: 4 and 5 destroyed
  int controlMode = 0;  // 0 uncontrolled
  int debriefRole = 2;  // 0: its loss fails the mission, 1: a target, 2: neither
  bool onMap = true;    // the status module lets the briefing map show it
  bool hasName = false;
  std::uint32_t typeCode = 0;
  std::uint32_t objectClass = 0;  // the ObjectType of its identity
  std::int32_t side = 0;
  int deaths = 0;  // status word 8: compared with the revival limit
  int kills = 0;   // status word 9
  RecordEntityId id;
  float x = 0.0f, y = 0.0f, z = 0.0f, heading = 0.0f;
  std::string name;
  std::int32_t model = 0;  // the visuals' model reference, 0 without one
  bool hasScenarioLink = false;

  bool destroyed() const { return status == 4 || status == 5; }
  bool active() const { return hasStatus && !destroyed() && controlMode != 0; }
};

class MissionEntityFacts {
 public:
  virtual ~MissionEntityFacts() = default;
  // The facts without the place (asking a motion for its pose may move its model on).
  virtual EntityFacts factsOf(const CEntity& entity) = 0;
  // The entity's place now: x, y, z and heading of the facts.
  virtual void placeOf(const CEntity& /*entity*/, EntityFacts& /*facts*/) {}
  virtual bool isFriend(std::int32_t side, std::int32_t otherSide) = 0;
  // The entities of the shape registry, in its order.
  virtual std::vector<CEntity*> registeredEntities() = 0;
  // The entity's scenario link reports its not-destroyed debriefing text.
  virtual void reportNotDestroyed(CEntity& /*entity*/) {}
  // The game settings' revival limit of team games; 4: no limit.
  virtual int revivalLimit() { return 4; }
  // The entity's status module switches its control mode (0 uncontrolled, 1 brain, 3 player).
  virtual void switchControl(CEntity& /*entity*/, int /*mode*/) {}
};

// What the mission side asks of the program's cameras (answered by the world,
// UpLink<MissionCameras>); without it there are no cameras.
class MissionCameras {
 public:
  virtual ~MissionCameras() = default;
  // False while the camera set does not exist.
  virtual bool exist() = 0;
  // The entity the current camera follows; null when it follows nothing.
  virtual CEntity* viewedEntity() = 0;
  // The main camera looks from the cockpit (view mode 1) of the player aircraft, now.
  virtual void viewFromCockpit() = 0;
  // The main camera flies by the entity (mode 9), now.
  virtual void flyByView(CEntity& entity) = 0;
  // The entity is drawn from outside: its visuals show their levels of detail and, for an
  // entity with a cockpit, its sub-part display flag is cleared.
  virtual void showExterior(CEntity& entity) = 0;
};
