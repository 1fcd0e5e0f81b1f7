// Routing of game events (SimUnit::handleGameEvent) and the simulation's start, stop,
// pause and mission-load sequences.
#include "world/game_event_routing.h"

#include <cmath>
#include <new>

#include "cockpit/mcockpit.h"
#include "entity/animation_manager.h"
#include "entity/collision_manager.h"
#include "entity/shape_registry.h"
#include "entity/smoke_trail_list.h"
#include "flight/aircraft_motion.h"
#include "kernel/game_events.h"
#include "kernel/math_types.h"
#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "kernel/simulation_clock.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "net/net_game.h"
#include "platform/trace.h"
#include "sound/radio.h"
#include "sound/sim_sound_manager.h"
#include "view/camera_manager.h"
#include "world/sim_services.h"

namespace {

EntityServices* entityServices() { return UpLink<EntityServices>::get(); }
ShellServices* shellServices() { return UpLink<ShellServices>::get(); }

constexpr int kPlayerControlled = 3;
constexpr int kUncontrolled = 0;
constexpr std::int32_t kZeroData[2] = {0, 0};

bool isCockpitCode(int code) {
  return (code >= 1 && code <= 17) || code == 19 || (code >= 32 && code <= 57) || code == 60 || code == 62 ||
         (code >= 64 && code <= 76) || code == 87 || (code >= 90 && code <= 103) || code == 105 || code == 106 ||
         code == 111 || code == 123 || code == 124 || code == 138;
}

void visualRefresh(CEntity* entity) {
  if (entity && entityServices()) entityServices()->refreshVisuals(*entity);
}

int cameraMode(const CameraManager& camera) { return camera.currentState()._mode; }

// Applies view mode m: the hat directions go to the third camera, 36 returns to the main
// camera, everything else goes to the main camera.
void applyViewMode(int mode, const SimTime& now) {
  if (!cameraSetPtr) return;
  if (mode >= 28 && mode <= 35) {
    cameraSetPtr->third().setViewMode(&now, mode, playerAircraftPtr);
    cameraSetPtr->_current = 2;
  } else if (mode == 36) {
    cameraSetPtr->_current = 0;
  } else {
    cameraSetPtr->main().setViewMode(&now, mode, playerAircraftPtr);
  }
}

int lookDirectionMode(std::int32_t degrees) {
  switch (degrees) {
    case 0:
      return 28;
    case 45:
      return 29;
    case 90:
      return 30;
    case 135:
      return 31;
    case 180:
      return 32;
    case 225:
      return 33;
    case 270:
      return 34;
    case 315:
      return 35;
    default:
      return 36;
  }
}

int lookMoveAction(std::int32_t direction) {
  switch (direction) {
    case 2:
      return 6;
    case 4:
      return 1;
    case 6:
      return 0;
    case 8:
      return 5;
    case -8:
      return 9;
    case -6:
      return 7;
    case -4:
      return 8;
    case -2:
      return 10;
    default:
      return -1;
  }
}

void zoom(int code, const std::int32_t* data, const SimTime& now) {
  if (!cameraSetPtr) return;
  bool in = code == GEV_ZOOMIN;
  CameraManager& second = cameraSetPtr->second();
  if (data[0] == 0 && cameraMode(second) == 11) {
    second.moveCamera(&now, in ? 2 : 3);
    if (shellServices()) shellServices()->setFlightWindowZoom(1, second.currentState()._zoom);
  }
  if (cameraSetPtr->currentState()._mode != 22) {
    cameraSetPtr->main().moveCamera(&now, in ? (data[0] ? 2 : 11) : (data[0] ? 3 : 12));
  }
}

void viewModeRequest(int request, const SimTime& now) {
  CEntity* player = playerAircraftPtr;
  EntityServices* entities = entityServices();
  if (!player || !entities || !cameraSetPtr) return;
  if (entities->controlMode(*player) != kPlayerControlled || cameraSetPtr->_current == 2) return;
  GameEventRoutingState& routing = gameEventRoutingState();
  MCockpit* cockpit = playerCockpitPtr;
  if (cockpit) cockpit->clearDisplayToggle();
  bool isNew = request != routing.lastViewModeRequest;
  CameraManager& main = cameraSetPtr->main();
  int currentMode = cameraSetPtr->currentState()._mode;
  CEntity* designated = cockpit ? cockpit->designatedTarget() : nullptr;

  switch (request) {
    case 1:
      if (currentMode == 1 || (currentMode != 5 && routing.altCockpitViewToggle)) {
        main.setViewMode(&now, 5, player);
        visualRefresh(player);
        routing.altCockpitViewToggle = 1;
      } else {
        main.setViewMode(&now, 1, player);
        routing.altCockpitViewToggle = 0;
      }
      break;
    case 9:
      if (designated) {
        main.setFlyByView(&now, designated, 19);
        visualRefresh(player);
      }
      break;
    case 22:
      if (cockpit && designated) cockpit->_viewTarget = designated;
      if (cockpit && cockpit->_viewTarget) main.setPlayerToTargetView(&now, cockpit->_viewTarget);
      break;
    case 23: {
      ContactList& contacts = ContactList::instance();
      CEntity* threat = contacts.selectedThreat() ? contacts.selectedThreat() : contacts.nearestThreat();
      if (!threat) break;
      if (isNew || currentMode == 22) {
        main.setTargetView(&now, player, threat);
        visualRefresh(player);
      } else {
        main.setPlayerToTargetView(&now, threat);
        if (cockpit) cockpit->_viewTarget = threat;
      }
      break;
    }
    case 24: {
      FormationManager& formations = FormationManager::instance();
      CEntity* other = formations.getWingman(player);
      if (!other) other = formations.getLeaderOf(player);
      if (!other || other == player) break;
      int status = entities->lifeStatus(*other);
      if (status == 4 || status == 5 || entities->controlMode(*other) == kUncontrolled) break;
      if (isNew || currentMode == 22) {
        main.setTargetView(&now, player, other);
        visualRefresh(player);
      } else {
        main.setPlayerToTargetView(&now, other);
        if (cockpit) cockpit->_viewTarget = other;
        entities->setVisualsTracked(*other);
      }
      break;
    }
    case 25:
      if (designated) {
        main.setTargetView(&now, player, designated);
        visualRefresh(player);
      }
      break;
    case 26:
      if (designated) {
        main.setTargetView(&now, designated, player);
        visualRefresh(player);
      }
      break;
    case 27: {
      CEntity* weapon = cockpit ? cockpit->weaponCameraTarget() : nullptr;
      if (weapon) {
        ChaseParams params;
        params.offset[0] = 300.0f;
        params.offset[1] = 700.0f;
        params.offset[2] = 300.0f;
        params.elevation = AngleDeg(10.0f).toRadians();
        params.unusedAngle = AngleDeg(0.0f).toRadians();
        params.azimuth = AngleDeg(10.0f).toRadians();
        main.attachToEntity(&now, weapon, &params, 6.0f, 19, true);
        visualRefresh(player);
      }
      break;
    }
    default:
      applyViewMode(request, now);
      visualRefresh(player);
      break;
  }
  if (request != 22) routing.lastViewModeRequest = request;
}

// Returns the camera to the cockpit once the weapon it followed is gone.
class ChangeCameraModeEvent final : public SimEvent {
 public:
  explicit ChangeCameraModeEvent(std::uint32_t entityKey) : _entityKey(entityKey) {}
  void execute() override {
    if (!cameraSetPtr || !entityServices()) return;
    CEntity* entity = entityServices()->findByPackedId(_entityKey);
    CameraManager& main = cameraSetPtr->main();
    if (entity && main.currentState()._trackedEntity == entity) {
      SimTime now = currentSimTime();
      main.setViewMode(&now, 1, playerAircraftPtr);
    }
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<ChangeCameraModeEvent>(*this); }
  std::string describe() const override { return describeEventClass("rnd.CameraManager", "ChangeCameraModeEvent"); }

 private:
  std::uint32_t _entityKey;
};

// Codes 77 and 78 carry the weapon's packed id (a 32-bit word cannot hold a pointer).
void weaponCameraHandOver(std::uint32_t weaponKey, const SimTime& now) {
  GameEventRoutingState& routing = gameEventRoutingState();
  if (weaponKey == routing.weaponCameraEntity) {
    routing.weaponCameraEntity = 0;
    return;
  }
  EntityServices* entities = entityServices();
  if (!entities || !cameraSetPtr || cameraSetPtr->_current == 2) return;
  CEntity* weapon = entities->findByPackedId(weaponKey);
  if (!weapon) return;
  const CameraState& state = cameraSetPtr->currentState();
  bool weaponView = state._mode == 6 || state._mode == 9 || state._mode == 19;
  if (!weaponView || state._entity != weapon || !entities->hasNullParentId(*weapon)) return;

  CEntity* target = entities->weaponTarget(*weapon);
  bool farFromTarget = true;
  MMotion* weaponMotion = entities->motion(*weapon);
  MMotion* targetMotion = target ? entities->motion(*target) : nullptr;
  if (target && weaponMotion && targetMotion) {
    farFromTarget = distance(weaponMotion->position(now), targetMotion->position(now)) >= 1000.0f;
  }
  CameraManager& main = cameraSetPtr->main();
  if (!target || farFromTarget) {
    main.setFollowView(&now, weapon, 600.0f);
    scheduleSimEvent(std::make_unique<ChangeCameraModeEvent>(weaponKey), now + 6.0, 0.0);
  } else {
    main.setFollowView(&now, target, 300.0f);
  }
  visualRefresh(playerAircraftPtr);
  routing.weaponCameraEntity = weaponKey;
}

void cheat(const std::int32_t* data) {
  switch (data[0]) {
    case 4:
    case 12:
    case 25:
    case 27:
    case 28:
      MCockpit::cheatCommands(playerCockpitPtr, data);
      break;
    case 13: {
      SimulationClock* clock = simulationClock();
      kov::platform::traceFormat("SimUnit::handleGameEvent() - %zu events scheduled, clock time %f",
                                 simUnitPtr ? simUnitPtr->pendingCount() : std::size_t{0},
                                 clock ? clock->now() : 0.0);
      break;
    }
    case 20:
    case 21: {
      if (!playerAircraftPtr || !entityServices()) break;
      MMotion* motion = entityServices()->motion(*playerAircraftPtr);
      ModelMotion* current = motion ? motion->currentMotion() : nullptr;
      if (current && current->motionType() == kMotionAircraft) {
        if (auto* aircraft = dynamic_cast<AircraftMotion*>(current)) aircraft->setDebugFlag(data[0] == 20 ? 1 : 0);
      }
      break;
    }
    case 26:
      WeaponMotionTable::instance().load();
      break;
    default:
      break;
  }
}

void sendToWindows(int code, std::int32_t value) {
  if (shellServices()) shellServices()->sendGameEventToWindows(code, value);
}

}  // namespace

GameEventRoutingState& gameEventRoutingState() {
  static GameEventRoutingState state;
  return state;
}

void RevivalEvent::execute() {
  if (!entityServices()) return;
  if (CEntity* entity = entityServices()->findByPackedId(_entityKey)) entityServices()->revivePlayer(*entity);
}

int routeGameEvent(SimUnit& unit, int code, const std::int32_t* data) {
  SimTime now = currentSimTime();
  MCockpit* cockpit = playerCockpitPtr;
  bool network = isNetworkSession();

  if (isCockpitCode(code)) {
    MCockpit::handleCommand(cockpit, code, data, 0);
    return 0;
  }
  switch (code) {
    case GEV_EJECT:
      MCockpit::handleCommand(cockpit, code, data, 1);
      break;
    case GEV_ZOOMIN:
    case GEV_ZOOMOUT:
      zoom(code, data, now);
      break;
    case 22:
      if (!cameraSetPtr) break;
      {
        int mode = cameraSetPtr->currentState()._mode;
        if (mode != 1 && mode != 18 && mode != 22 && mode != 5) {
          int action = lookMoveAction(data[1]);
          if (action >= 0) cameraSetPtr->main().moveCamera(&now, action);
        } else {
          applyViewMode(lookDirectionMode(data[0]), now);
        }
      }
      break;
    case GEV_CAMERA_RIGHT:
      if (cameraSetPtr) cameraSetPtr->main().moveCamera(&now, data[0] ? 0 : 7);
      break;
    case GEV_CAMERA_LEFT:
      if (cameraSetPtr) cameraSetPtr->main().moveCamera(&now, data[0] ? 1 : 8);
      break;
    case GEV_INC_CAM_HEIGHT:
      if (cameraSetPtr) cameraSetPtr->main().moveCamera(&now, data[0] ? 5 : 9);
      break;
    case GEV_DEC_CAM_HEIGHT:
      if (cameraSetPtr) cameraSetPtr->main().moveCamera(&now, data[0] ? 6 : 10);
      break;
    case GEV_SET_VIEW_MODE:
      viewModeRequest(data[0], now);
      break;
    case 30:
      if (cameraSetPtr) applyViewMode(cameraSetPtr->currentState()._mode, now);
      break;
    case 31:
      MCockpit::handleCommand(cockpit, code, data, 0);
      if (cameraSetPtr) {
        cameraSetPtr->main().setViewMode(&now, gameEventRoutingState().altCockpitViewToggle ? 5 : 1, playerAircraftPtr);
      }
      break;
    case kGameEventWeaponDetonated:
    case kGameEventWeaponAnnounced:
      MCockpit::handleCommand(cockpit, code, data, 0);
      weaponCameraHandOver(static_cast<std::uint32_t>(data[0]), now);
      break;
    case kGameEventTowerCall:
      if (towersManagerPtr) towersManagerPtr->handlePlayerCall();
      break;
    case GEV_CMD_WINGMAN:
      MCockpit::handleCommand(cockpit, code, data, 0);
      if (playerAircraftPtr && entityServices()) {
        MBrain::issueWingmanCommand(entityServices()->brain(*playerAircraftPtr), data[0]);
      }
      break;
    case GEV_LOADMISSION:
      if (realTimeSourcePtr) static_cast<void>(realTimeSourcePtr->now());
      MissionMode(scnMngrPtr, data[0]);
      selectSimulationClock();
      if (scnMngrPtr) setMissionStartTime(scnMngrPtr->_missionStartTime);
      break;
    case GEV_CHEAT:
      cheat(data);
      break;
    case SIM_START:
      if (scnMngrPtr) scnMngrPtr->resetForFlight();
      if (shellServices()) shellServices()->deleteMissionProgressBar();
      unit.run();
      if (data[1]) unit.freeze();
      if (animationManagerPtr) animationManagerPtr->setupDebug();
      MCockpit::handleCommand(cockpit, SIM_START, data, 0);
      if (smokeTrailListPtr) smokeTrailListPtr->enable();
      if (simSoundManagerPtr) {
        simSoundManagerPtr->beginFlightSound();
        if (data[1]) simSoundManagerPtr->pauseAll();
      }
      if (playerAircraftPtr && entityServices()) entityServices()->enableCollision(*playerAircraftPtr);
      if (collisionManagerPtr) collisionManagerPtr->start();
      if (towersManagerPtr) towersManagerPtr->start();
      if (flightControllerPtr) flightControllerPtr->start();
      if (cameraSetPtr) {
        now = currentSimTime();
        cameraSetPtr->second().setViewMode(&now, 1, nullptr);
        cameraSetPtr->main().setViewMode(&now, 1, playerAircraftPtr);
      }
      if (shellServices()) shellServices()->createAllForceEffects();
      if (network && netCommunicatorPtr) netCommunicatorPtr->_inFlight = 1;
      break;
    case SIM_STOP:
      if (network && netCommunicatorPtr) netCommunicatorPtr->_inFlight = 0;
      unit.stop();
      if (simSoundManagerPtr) simSoundManagerPtr->endFlightSound();
      MCockpit::handleCommand(cockpit, SIM_STOP, data, 0);
      if (scnMngrPtr) scnMngrPtr->endMission();
      if (animationManagerPtr) animationManagerPtr->clear();
      if (shapeRegistryPtr) shapeRegistryPtr->clear();
      if (smokeTrailListPtr) smokeTrailListPtr->disable();
      if (collisionManagerPtr) collisionManagerPtr->stop();
      if (shellServices()) shellServices()->stopAllForceEffects();
      break;
    case SIM_FREEZE:
      if (data[0] == 0 && simSoundManagerPtr) simSoundManagerPtr->pauseAll();
      if (shellServices()) shellServices()->stopAllForceEffects();
      unit.freeze();
      break;
    case SIM_RESUME: {
      unit.run();
      if (simSoundManagerPtr) simSoundManagerPtr->resumeAll();
      SimulationClock* clock = simulationClock();
      if (network && clock && clock->isMaster()) clock->sendTime();
      break;
    }
    case GEV_COMPRESSTIME:
      if (SimulationClock* clock = simulationClock()) {
        int n = clock->intScale();
        if (n < 4) {
          clock->changeScale(n);
        } else {
          clock->resetScale();
        }
      }
      break;
    case GEV_RESTORETIME:
      if (SimulationClock* clock = simulationClock()) clock->resetScale();
      break;
    case kGameEventMissionEndNotice:
      unit.postGameEvent(SIM_STOP, kZeroData);
      sendToWindows(125, data[0]);
      break;
    case kGameEventPlayerOut: {
      CEntity* player = playerAircraftPtr;
      EntityServices* entities = entityServices();
      if (!player || !entities) break;
      std::uint32_t key = static_cast<std::uint32_t>(data[0]);
      if (network && isTeamGame()) {
        CEntity* entity = entities->findByPackedId(key);
        if (!entity || !entities->hasLocalAuthority(*entity)) break;
        int limit = shellServices() ? shellServices()->revivalLimit() : 4;
        int delay = shellServices() ? shellServices()->revivalDelay() : 0;
        if (limit == 4 || limit >= entities->timesDestroyed(*entity)) {
          scheduleSimEvent(std::make_unique<RevivalEvent>(key), now + 10.0 * delay, 0.0);
        }
      } else if (key == entities->packedId(*player)) {
        int status = entities->lifeStatus(*player);
        if (status == 4 || status == 5 || entities->controlMode(*player) == kUncontrolled) sendToWindows(127, 0);
      }
      break;
    }
    case 128:
    case 129:
    case 130:
      sendToWindows(code, 0);
      break;
    case kGameEventPauseToggle:
      if (network) break;
      if (unit.state() == SimUnit::kRunning) {
        unit.handleGameEvent(SIM_FREEZE, kZeroData);
      } else if (unit.state() == SimUnit::kPaused) {
        unit.handleGameEvent(SIM_RESUME, kZeroData);
      }
      break;
    default:
      break;
  }
  return 0;
}
