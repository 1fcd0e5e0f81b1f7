// Routing of game events (SimUnit::handleGameEvent) and the simulation's start, stop,
// pause and mission-load sequences.
#include "world/game_event_routing.h"

#include <cmath>
#include <new>

#include "cockpit/mcockpit.h"
#include "entity/animation_manager.h"
#include "entity/collision_manager.h"
#include "entity/entity.h"
#include "entity/shape_registry.h"
#include "entity/smoke_trail_list.h"
#include "entity/status.h"
#include "flight/aircraft_motion.h"
#include "kernel/game_events.h"
#include "kernel/math_types.h"
#include "kernel/real_time_source.h"
#include "kernel/sim_unit.h"
#include "kernel/simulation_clock.h"
#include "kernel/uplink.h"
#include "mission/formation_manager.h"
#include "mission/scenario_manager.h"
#include "motion/mmotion.h"
#include "motion/weapon_motion_table.h"
#include "net/net_game.h"
#include "platform/trace.h"
#include "sound/radio.h"
#include "sound/sim_sound_manager.h"
#include "view/camera_manager.h"
#include "world/sim_services.h"

namespace {

// Looked up anew on each use and null while nothing is installed, so callers test the result
// before using it.
EntityServices* entityServices() { return UpLink<EntityServices>::get(); }
ShellServices* shellServices() { return UpLink<ShellServices>::get(); }

// Two words, because some handlers read data[1] as well as data[0]. A SIM_FREEZE sent with these
// zeros also pauses the sounds.
constexpr std::int32_t kZeroData[2] = {0, 0};

// The index of the look camera in the camera set (the hat's look directions).
constexpr std::int32_t kLookCamera = 2;
constexpr std::int32_t kMainCamera = 0;

// The codes the player cockpit's command handler takes as they stand (the table of them).
bool isCockpitCode(int code) {
  // routeGameEvent() tests this before its switch and returns at once for these codes, so a case
  // written there for a code in this table would not run. 18 is not in the table, for instance,
  // while 17 and 19 are.
  return (code >= 1 && code <= 17) || code == 19 || (code >= 32 && code <= 57) || code == 60 || code == 62 ||
         (code >= 64 && code <= 76) || code == 87 || (code >= 90 && code <= 103) || code == 105 || code == 106 ||
         code == 111 || code == 123 || code == 124 || code == 138;
}

void visualRefresh(CEntity* entity) {
  if (entity && entityServices()) entityServices()->refreshVisuals(*entity);
}

int cameraMode(const CameraManager& camera) { return camera.currentState()._mode; }

// Applies view mode m: the hat directions go to the third camera, VIEW_LOOK_CENTRED
// returns to the main camera, everything else goes to the main camera.
void applyViewMode(int mode, const SimTime& now) {
  // The range test needs VIEW_LOOK_0 to VIEW_LOOK_315 to stay consecutive in the enum. Only the
  // look modes and VIEW_LOOK_CENTRED change which camera is current; any other mode sets up the
  // main camera and leaves the current one as it is.
  if (!cameraSetPtr) return;
  if (mode >= VIEW_LOOK_0 && mode <= VIEW_LOOK_315) {
    cameraSetPtr->third().setViewMode(&now, mode, playerAircraftPtr);
    cameraSetPtr->_current = kLookCamera;
  } else if (mode == VIEW_LOOK_CENTRED) {
    cameraSetPtr->_current = kMainCamera;
  } else {
    cameraSetPtr->main().setViewMode(&now, mode, playerAircraftPtr);
  }
}

// Only exact multiples of 45 from 0 to 315 are directions. Any other value, such as 360 or a
// negative one, gives VIEW_LOOK_CENTRED, with which applyViewMode() returns to the main camera.
int lookDirectionMode(std::int32_t degrees) {
  switch (degrees) {
    case 0:
      return VIEW_LOOK_0;
    case 45:
      return VIEW_LOOK_45;
    case 90:
      return VIEW_LOOK_90;
    case 135:
      return VIEW_LOOK_135;
    case 180:
      return VIEW_LOOK_180;
    case 225:
      return VIEW_LOOK_225;
    case 270:
      return VIEW_LOOK_270;
    case 315:
      return VIEW_LOOK_315;
    default:
      return VIEW_LOOK_CENTRED;
  }
}

// The hat's direction value (2 down, 4 left, 6 right, 8 up; negative on release) as a
// camera key.
int lookMoveAction(std::int32_t direction) {
  // Only the four straight directions have a key. Diagonals and 0 give -1, which the caller must
  // test for before it moves the camera.
  switch (direction) {
    case 2:
      return CAM_DOWN;
    case 4:
      return CAM_LEFT;
    case 6:
      return CAM_RIGHT;
    case 8:
      return CAM_UP;
    case -8:
      return CAM_STOP_UP;
    case -6:
      return CAM_STOP_RIGHT;
    case -4:
      return CAM_STOP_LEFT;
    case -2:
      return CAM_STOP_DOWN;
    default:
      return -1;
  }
}

void zoom(int code, const std::int32_t* data, const SimTime& now) {
  if (!cameraSetPtr) return;
  bool in = code == GEV_ZOOMIN;
  CameraManager& second = cameraSetPtr->second();
  // With the second camera on a weapon, the zoom moves on the release (data[0] is 0) and uses the
  // plain zoom key, not the stop key. The shell's window is then told the new zoom.
  if (data[0] == 0 && cameraMode(second) == VIEW_WEAPON) {
    second.moveCamera(&now, in ? CAM_ZOOM_IN : CAM_ZOOM_OUT);
    followSecondViewZoom();
  }
  // For the main camera a press starts the zoom and the release stops it, so both events must
  // arrive. In the player-to-target view neither is passed on.
  if (cameraSetPtr->currentState()._mode != VIEW_PLAYER_TO_TARGET) {
    cameraSetPtr->main().moveCamera(&now, in ? (data[0] ? CAM_ZOOM_IN : CAM_STOP_ZOOM_IN)
                                             : (data[0] ? CAM_ZOOM_OUT : CAM_STOP_ZOOM_OUT));
  }
}

void viewModeRequest(int request, const SimTime& now) {
  CEntity* player = playerAircraftPtr;
  EntityServices* entities = entityServices();
  if (!player || !entities || !cameraSetPtr) return;
  // View requests count only while the player flies the aircraft, and not while the look camera is
  // current.
  if (entities->controlMode(*player) != PLAYER_CONTROLLED || cameraSetPtr->_current == kLookCamera) return;
  GameEventRoutingState& routing = gameEventRoutingState();
  MCockpit* cockpit = playerCockpitPtr;
  if (cockpit) cockpit->clearDisplayToggle();
  // A repeated request can mean something else than a first one: the threat and wingman cases
  // switch between two views on it.
  bool isNew = request != routing.lastViewModeRequest;
  CameraManager& main = cameraSetPtr->main();
  int currentMode = cameraSetPtr->currentState()._mode;
  CEntity* designated = cockpit ? cockpit->designatedTarget() : nullptr;

  switch (request) {
    case VREQ_COCKPIT:
      // From VIEW_COCKPIT this goes to the eye view and from the eye view back to VIEW_COCKPIT.
      // From any other view it returns to whichever of the two was used last: leaving the eye view
      // for a chase view keeps the toggle at 1, so the next request gives the eye view again.
      if (currentMode == VIEW_COCKPIT || (currentMode != VIEW_COCKPIT_EYE && routing.altCockpitViewToggle)) {
        main.setViewMode(&now, VIEW_COCKPIT_EYE, player);
        visualRefresh(player);
        routing.altCockpitViewToggle = 1;
      } else {
        main.setViewMode(&now, VIEW_COCKPIT, player);
        routing.altCockpitViewToggle = 0;
      }
      break;
    case VREQ_FLY_BY_TARGET:
      if (designated) {
        main.setFlyByView(&now, designated, VIEW_CHASE_FLY_IN);
        visualRefresh(player);
      }
      break;
    case VREQ_PLAYER_TO_TARGET:
      // A designated target replaces the remembered view target. With none designated, the one
      // remembered from an earlier request is shown again.
      if (cockpit && designated) cockpit->_viewTarget = designated;
      if (cockpit && cockpit->_viewTarget) main.setPlayerToTargetView(&now, cockpit->_viewTarget);
      break;
    case VREQ_THREAT: {
      if (!cockpit) break;
      CEntity* threat = cockpit->contacts().nearestThreat();
      if (!threat) break;
      // The first request sets the target view with player and threat, and a repeat the
      // player-to-target view. A further repeat made while that second view is current goes back
      // to the first.
      if (isNew || currentMode == VIEW_PLAYER_TO_TARGET) {
        main.setTargetView(&now, player, threat);
        visualRefresh(player);
      } else {
        main.setPlayerToTargetView(&now, threat);
        if (cockpit) cockpit->_viewTarget = threat;
      }
      break;
    }
    case VREQ_WINGMAN: {
      if (!frmtnMngrPtr) break;
      // A player who has no wingman is shown the leader instead, so the same key works from either
      // place in the flight.
      CEntity* other = frmtnMngrPtr->getWingman(player);
      if (!other) other = frmtnMngrPtr->getLeaderOf(player);
      if (!other || other == player) break;
      // A partner that is destroyed, killed or uncontrolled is not shown, and the view stays as it
      // was.
      int status = entities->lifeStatus(*other);
      if (status == LifeStatus::kDestroyed || status == LifeStatus::kKilled ||
          entities->controlMode(*other) == UNCONTROLLED)
        break;
      if (isNew || currentMode == VIEW_PLAYER_TO_TARGET) {
        main.setTargetView(&now, player, other);
        visualRefresh(player);
      } else {
        main.setPlayerToTargetView(&now, other);
        if (cockpit) cockpit->_viewTarget = other;
        entities->setVisualsTracked(*other);
      }
      break;
    }
    case VREQ_PLAYER_AND_TARGET:
      if (designated) {
        main.setTargetView(&now, player, designated);
        visualRefresh(player);
      }
      break;
    case VREQ_TARGET_AND_PLAYER:
      if (designated) {
        main.setTargetView(&now, designated, player);
        visualRefresh(player);
      }
      break;
    case VREQ_WEAPON_CAMERA: {
      CEntity* weapon = cockpit ? cockpit->weaponCameraTarget() : nullptr;
      if (weapon) {
        ChaseParams params;
        params.offset[0] = 300.0f;
        params.offset[1] = 700.0f;
        params.offset[2] = 300.0f;
        // The angles are written in degrees and converted here: 10 degrees is about 0.175 radians.
        params.elevation = AngleDeg(10.0f).toRadians();
        params.unusedAngle = AngleDeg(0.0f).toRadians();
        params.azimuth = AngleDeg(10.0f).toRadians();
        main.attachToEntity(&now, weapon, &params, 6.0f, VIEW_CHASE_FLY_IN, true);
        visualRefresh(player);
      }
      break;
    }
    default:
      // A request without a case of its own is taken as a view mode number and applied as it
      // stands.
      applyViewMode(request, now);
      visualRefresh(player);
      break;
  }
  // The player-to-target request is left out, so threat, player-to-target, threat still counts the
  // last one as a repeat. Requests that found nothing to show are remembered too, because their
  // break also ends here.
  if (request != VREQ_PLAYER_TO_TARGET) routing.lastViewModeRequest = request;
}

// GEV_WEAPON_DETONATED and GEV_WEAPON_ANNOUNCED carry the weapon's packed id (a 32-bit word cannot hold a pointer).
void weaponCameraHandOver(std::uint32_t weaponKey, const SimTime& now) {
  GameEventRoutingState& routing = gameEventRoutingState();
  // The second event for a weapon whose camera was already handed over only clears the record. A
  // weapon that is announced and then detonates therefore moves the camera once, not twice.
  if (weaponKey == routing.weaponCameraEntity) {
    routing.weaponCameraEntity = 0;
    return;
  }
  EntityServices* entities = entityServices();
  if (!entities || !cameraSetPtr || cameraSetPtr->_current == kLookCamera) return;
  CEntity* weapon = entities->findByPackedId(weaponKey);
  if (!weapon) return;
  const CameraState& state = cameraSetPtr->currentState();
  // The handover happens only when the view is one of the chase or fly-by kinds and is tracking
  // this very weapon, so other views are not disturbed.
  bool weaponView = state._mode == VIEW_CHASE || state._mode == VIEW_FLY_BY || state._mode == VIEW_CHASE_FLY_IN;
  if (!weaponView || !(state._trackedEntity == weapon->id()) || !entities->hasNullParentId(*weapon)) return;

  CEntity* target = entities->weaponTarget(*weapon);
  // Stays true when the target or either motion is missing, so the camera then keeps to the
  // weapon.
  bool farFromTarget = true;
  MMotion* weaponMotion = entities->motion(*weapon);
  MMotion* targetMotion = target ? entities->motion(*target) : nullptr;
  if (target && weaponMotion && targetMotion) {
    // At 999 m from the target the camera goes over to the target; at 1000 m or more it stays with
    // the weapon.
    farFromTarget = distance(weaponMotion->position(now), targetMotion->position(now)) >= 1000.0f;
  }
  CameraManager& main = cameraSetPtr->main();
  if (!target || farFromTarget) {
    main.setFollowView(&now, weapon, 600.0f);
    // The event gets the weapon's id and not its pointer, since the weapon may no longer exist six
    // seconds later.
    scheduleSimEvent(std::make_unique<ChangeCameraModeEvent>(weapon->id()), now + 6.0, 0.0);
  } else {
    main.setFollowView(&now, target, 300.0f);
  }
  visualRefresh(playerAircraftPtr);
  // Remembered so that the next event with the same key is recognised at the top of this function.
  routing.weaponCameraEntity = weaponKey;
}

void cheat(const std::int32_t* data) {
  // data[0] is the number of the command. The first group goes to the cockpit with the whole data
  // array; numbers without a case are ignored.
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
      // The debug flag exists only on aircraft motion, so both the motion type and the cast are
      // checked. Command 20 sets the flag and 21 clears it.
      if (current && current->motionType() == MT_AIRCRAFT) {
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

// Copies the second camera's zoom to the shell's window for that camera's view. Call it after a
// change of that zoom, as zoom() does, or the window keeps the old value.
void followSecondViewZoom() {
  if (!cameraSetPtr || !shellServices()) return;
  CameraManager& second = cameraSetPtr->second();
  shellServices()->setFlightWindowZoom(second._view, second.currentState()._zoom);
}

// One state for the whole program, created on first use. It outlives a single mission, so the last
// view request and the cockpit toggle carry over unless something resets them.
GameEventRoutingState& gameEventRoutingState() {
  static GameEventRoutingState state;
  return state;
}

void RevivalEvent::execute() {
  if (!entityServices()) return;
  // The entity is looked up only when the event runs, so one that was deleted during the delay is
  // skipped.
  if (CEntity* entity = entityServices()->findByPackedId(_entityKey)) entityServices()->revivePlayer(*entity);
}

// Handles one game event at once and returns 0 whatever the code. The cockpit's own codes are
// passed on first and the rest go through the switch. The data must hold at least two words for
// the hat and SIM_START, which read data[1].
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
    case GEV_LOOK_DIRECTION:
      if (!cameraSetPtr) break;
      {
        // In the cockpit and player-to-target views the hat turns the pilot's look by the degrees
        // in data[0]. In other views it moves the main camera by the direction in data[1].
        int mode = cameraSetPtr->currentState()._mode;
        if (mode != VIEW_COCKPIT && mode != VIEW_COCKPIT_FREE_LOOK && mode != VIEW_PLAYER_TO_TARGET &&
            mode != VIEW_COCKPIT_EYE) {
          int action = lookMoveAction(data[1]);
          if (action >= 0) cameraSetPtr->main().moveCamera(&now, action);
        } else {
          applyViewMode(lookDirectionMode(data[0]), now);
        }
      }
      break;
    case GEV_CAMERA_RIGHT:
      // A nonzero data[0] is the press, which starts the movement, and 0 the release, which stops
      // it. The next three cases work the same way.
      if (cameraSetPtr) cameraSetPtr->main().moveCamera(&now, data[0] ? CAM_RIGHT : CAM_STOP_RIGHT);
      break;
    case GEV_CAMERA_LEFT:
      if (cameraSetPtr) cameraSetPtr->main().moveCamera(&now, data[0] ? CAM_LEFT : CAM_STOP_LEFT);
      break;
    case GEV_INC_CAM_HEIGHT:
      if (cameraSetPtr) cameraSetPtr->main().moveCamera(&now, data[0] ? CAM_UP : CAM_STOP_UP);
      break;
    case GEV_DEC_CAM_HEIGHT:
      if (cameraSetPtr) cameraSetPtr->main().moveCamera(&now, data[0] ? CAM_DOWN : CAM_STOP_DOWN);
      break;
    case GEV_SET_VIEW_MODE:
      viewModeRequest(data[0], now);
      break;
    case GEV_REAPPLY_VIEW_MODE:
      if (cameraSetPtr) applyViewMode(cameraSetPtr->currentState()._mode, now);
      break;
    case GEV_COCKPIT_VIEW:
      MCockpit::handleCommand(cockpit, code, data, 0);
      if (cameraSetPtr) {
        // Returns to whichever cockpit view viewModeRequest() used last, without flipping the
        // toggle.
        cameraSetPtr->main().setViewMode(
            &now, gameEventRoutingState().altCockpitViewToggle ? VIEW_COCKPIT_EYE : VIEW_COCKPIT, playerAircraftPtr);
      }
      break;
    case GEV_WEAPON_DETONATED:
    case GEV_WEAPON_ANNOUNCED:
      MCockpit::handleCommand(cockpit, code, data, 0);
      weaponCameraHandOver(static_cast<std::uint32_t>(data[0]), now);
      break;
    case GEV_TOWER_CALL:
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
      // The start time is read only after MissionMode() has been given the new mission number;
      // earlier it could still be the previous mission's.
      if (scnMngrPtr) setMissionStartTime(scnMngrPtr->_missionStartTime);
      break;
    case GEV_CHEAT:
      cheat(data);
      break;
    case SIM_START:
      if (scnMngrPtr) scnMngrPtr->resetForFlight();
      if (shellServices()) shellServices()->deleteMissionProgressBar();
      unit.run();
      // A nonzero data[1] starts the flight paused: the unit is run first and then frozen, and the
      // flight sound below is likewise begun and then paused.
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
      if (towersManagerPtr) {
        // The demo missions name no wind: each flight draws one.
        towersManagerPtr->setWind(-1);
        towersManagerPtr->start();
      }
      if (flightControllerPtr) flightControllerPtr->start();
      if (cameraSetPtr) {
        // The time taken on entry dates from before the unit ran, so it is read again for the
        // camera set-up.
        now = currentSimTime();
        cameraSetPtr->second().setViewMode(&now, VIEW_COCKPIT, nullptr);
        cameraSetPtr->main().setViewMode(&now, VIEW_COCKPIT, playerAircraftPtr);
      }
      if (shellServices()) shellServices()->createAllForceEffects();
      // Entity messages are let through last, once the managers above have been started. SIM_STOP
      // shuts them off first, in the reverse order.
      if (network && netCommunicatorPtr) netCommunicatorPtr->setEntityMessagesEnabled(true);
      break;
    case SIM_STOP:
      if (network && netCommunicatorPtr) netCommunicatorPtr->setEntityMessagesEnabled(false);
      // The unit stops before endMission() and before the managers are cleared, so the simulation
      // is no longer running while the mission is taken down.
      unit.stop();
      if (simSoundManagerPtr) simSoundManagerPtr->endFlightSound();
      MCockpit::handleCommand(cockpit, SIM_STOP, data, 0);
      if (scnMngrPtr) scnMngrPtr->endMission();
      if (animationManagerPtr) animationManagerPtr->clear();
      if (shapeRegistryPtr) shapeRegistryPtr->clear();
      if (smokeTrailListPtr) smokeTrailListPtr->disable();
      if (collisionManagerPtr) collisionManagerPtr->stop();
      if (towersManagerPtr) towersManagerPtr->stop();
      if (flightControllerPtr) flightControllerPtr->stop();
      if (shellServices()) shellServices()->stopAllForceEffects();
      break;
    case SIM_FREEZE:
      // A nonzero data[0] freezes the simulation but lets the sounds go on.
      if (data[0] == 0 && simSoundManagerPtr) simSoundManagerPtr->pauseAll();
      if (shellServices()) shellServices()->stopAllForceEffects();
      unit.freeze();
      break;
    case SIM_RESUME: {
      unit.run();
      if (simSoundManagerPtr) simSoundManagerPtr->resumeAll();
      SimulationClock* clock = simulationClock();
      // In a network session the clock master sends its time after a resume; the other machines do
      // not.
      if (network && clock && clock->isMaster()) clock->sendTime();
      break;
    }
    case GEV_COMPRESSTIME:
      if (SimulationClock* clock = simulationClock()) {
        int n = clock->intScale();
        // Below 4 the current scale is itself the argument: at 1 the call is changeScale(1), at 2
        // changeScale(2). From 4 on, the next request resets the scale, so one key goes round.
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
    case GEV_MISSION_END_NOTICE:
      // The stop is posted to the unit, not handled in place as the pause toggle does with its
      // events.
      unit.postGameEvent(SIM_STOP, kZeroData);
      sendToWindows(GEV_RESTART_STATE, data[0]);
      break;
    case GEV_PLAYER_OUT: {
      CEntity* player = playerAircraftPtr;
      EntityServices* entities = entityServices();
      if (!player || !entities) break;
      std::uint32_t key = static_cast<std::uint32_t>(data[0]);
      if (network && isTeamGame()) {
        CEntity* entity = entities->findByPackedId(key);
        // Only the machine with local authority over the entity schedules its revival, so the
        // others do not schedule it as well.
        if (!entity || !entities->hasLocalAuthority(*entity)) break;
        int limit = shellServices() ? shellServices()->revivalLimit() : 4;
        int delay = shellServices() ? shellServices()->revivalDelay() : 0;
        // A limit of 4 means no limit, and it is also the default without a shell. With a limit of
        // 2, an entity destroyed twice is still revived, but not after the third time.
        if (limit == 4 || limit >= entities->timesDestroyed(*entity)) {
          // The delay counts in steps of ten seconds: a setting of 3 revives the entity 30 seconds
          // from now.
          scheduleSimEvent(std::make_unique<RevivalEvent>(key), now + 10.0 * delay, 0.0);
        }
      } else if (key == entities->packedId(*player)) {
        // Outside team games the windows are told only about the player's own aircraft, and only
        // if it really is destroyed, killed or uncontrolled.
        int status = entities->lifeStatus(*player);
        if (status == LifeStatus::kDestroyed || status == LifeStatus::kKilled ||
            entities->controlMode(*player) == UNCONTROLLED)
          sendToWindows(GEV_PLAYER_OUT, 0);
      }
      break;
    }
    case GEV_MISSION_RESULT:
    case GEV_MISSION_RESULT_EXIT:
    case GEV_END_FLIGHT:
      sendToWindows(code, 0);
      break;
    case GEV_PAUSE_TOGGLE:
      // In a network session the toggle is ignored, so one player cannot pause with it. Otherwise
      // it acts only on a running or paused unit and does nothing in other states.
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
