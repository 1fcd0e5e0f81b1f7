/*
 * Builds the simulation's program-wide objects in a fixed order and takes them down again, with
 * _initialised as the guard that makes a repeated init() or shutdown() return 0 without effect.
 * The constructor and destructor run these two. Game events take a separate static path to
 * whatever SimUnit simUnitPtr points at, and shutdown() uses that same path to stop the simulation
 * before it destroys anything.
 */
#include "world/manage_unit.h"

#include "kernel/game_events.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "net/net_game.h"
#include "platform/trace.h"
#include "sound/sim_sound_manager.h"
#include "view/camera_manager.h"
#include "view/scene.h"
#include "world/singleton_slots.h"
#include "world/world_links.h"

ManageUnit* mngUnitPtr = nullptr;

namespace {

constexpr const char* kInit = "ManageUnit::init()";
constexpr const char* kShutdown = "ManageUnit::shutdown()";

}  // namespace

ManageUnit::ManageUnit() { init(); }

ManageUnit::~ManageUnit() { shutdown(); }

int ManageUnit::init() {
  if (_initialised) return 0;
  // The links go in before the first singleton and come out after the last, so they are in place
  // for every object's whole life.
  _links = std::make_unique<WorldLinks>();
  // An object that cannot be allocated leaves its pointer null; creation goes on.
  if (RealTimeSource* realTime = createSingleton(_realTimeSource, realTimeSourcePtr, kInit, "RealTimeSource")) {
    realTime->init(0.0);
    realTime->start();
  }
  createSingleton(_netGameManager, netGameManagerPtr, kInit, "NetGameManager");
  createSingleton(_netCommunicator, netCommunicatorPtr, kInit, "NetCommunicator");
  createSingleton(_multiplayerSession, multiplayerSessionPtr, kInit, "MultiplayerSession");
  if (SimSoundManager* sound = createSingleton(_simSoundManager, simSoundManagerPtr, kInit, "SimSoundManager")) {
    sound->loadSpeechData();
  }
  createSingleton(_cameraSet, cameraSetPtr, kInit, "CameraSet");
  createSingleton(_scene, scenePtr, kInit, "Scene");
  // The SimUnit comes last: the network, sound, camera and scene objects have had their turn
  // before it creates its world managers.
  if (SimUnit* simUnit = createSingleton(_simUnit, simUnitPtr, kInit, "SimUnit")) simUnit->createWorldManagers();
  _initialised = 1;
  return 1;
}

int ManageUnit::shutdown() {
  if (!_initialised) return 0;
  _initialised = 0;
  static const std::int32_t zero[2] = {0, 0};
  // SIM_STOP has to go out while simUnitPtr is still set, since handleGameEvent() drops an event
  // when it is null.
  handleGameEvent(SIM_STOP, zero);
  // The communication thread stops before the network objects go.
  if (_netGameManager) _netGameManager->stopCommThread();
  // Not the exact reverse of init(): the camera set goes before the scene, and the communicator
  // outlives both the NetGameManager and the session.
  destroySingleton(_simUnit, simUnitPtr, kShutdown, "SimUnit");
  destroySingleton(_cameraSet, cameraSetPtr, kShutdown, "CameraSet");
  destroySingleton(_scene, scenePtr, kShutdown, "Scene");
  destroySingleton(_simSoundManager, simSoundManagerPtr, kShutdown, "SimSoundManager");
  destroySingleton(_netGameManager, netGameManagerPtr, kShutdown, "NetGameManager");
  destroySingleton(_multiplayerSession, multiplayerSessionPtr, kShutdown, "MultiplayerSession");
  destroySingleton(_netCommunicator, netCommunicatorPtr, kShutdown, "NetCommunicator");
  destroySingleton(_realTimeSource, realTimeSourcePtr, kShutdown, "RealTimeSource");
  releaseProfileTable();
  _links.reset();
  return 1;
}

int ManageUnit::handleGameEvent(int code, const std::int32_t* data) {
  if (const char* name = gameEventName(code)) {
    kov::platform::traceFormat("ManageUnit - handling %s", name);
  } else {
    kov::platform::traceFormat("ManageUnit::handleGameEvent() - handling unknown(game event #%d)", code);
  }
  if (code != GEV_NULL) {
    kov::platform::traceMessage("ManageUnit::handleGameEvent() - passing the game event to the SimUnit");
    if (simUnitPtr) simUnitPtr->postGameEvent(code, data);
  }
  return 0;
}
