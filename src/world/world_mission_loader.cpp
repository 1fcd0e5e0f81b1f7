#include "world/world_mission_loader.h"

#include "autopilot/airbase_towers.h"
#include "entity/entity.h"
#include "entity/scenario_link.h"
#include "entity/status.h"
#include "kernel/uplink.h"
#include "sound/airbase_towers.h"
#include "view/scene.h"

void WorldMissionLoader::startMission() {
  // SIM_START comes once a flight; a second one (the flight restarted) keeps what happened.
  if (_started || _entities.size() == 0) return;
  _started = true;
  _entities.start();
}

void WorldMissionLoader::unloadMission() {
  _entities.clear();
  _started = false;
  // The next mission finds every hangar free again.
  if (AirbaseTowerDirectory* towers = UpLink<AirbaseTowerDirectory>::get()) towers->resetForMission();
  if (scenePtr) scenePtr->removeAllObjects();
}

void WorldMissionLoader::playerBound(CEntity* aircraft) {
  MStatus* status = aircraft ? aircraft->status() : nullptr;
  if (status && status->controlMode() != PLAYER_CONTROLLED) status->switchControlStatus(PLAYER_CONTROLLED);
}

void WorldMissionLoader::setTowersWind(std::int32_t windCode) {
  // Codes 0 to 3 are the towers' fixed strengths in knots; any other asks for a random one.
  static constexpr int kKnots[4] = {0, 10, 15, 20};
  if (towersManagerPtr) towersManagerPtr->setWind(windCode >= 0 && windCode < 4 ? kKnots[windCode] : -1);
}

void WorldMissionLoader::addScriptEntry(CEntity& entity, int kind, std::unique_ptr<ScriptEntry> entry) {
  EntityScenarioLink* link = entity.scenarioLink();
  if (!link) return;
  (kind == EntityScript::kMotion ? link->motionScript() : link->triggerScript()).addEntry(std::move(entry));
}
