/*
 * Builds and tears down the long-lived units of the program and passes game events on to the
 * simulation. The constructor runs init() and the destructor runs shutdown(), with _initialised
 * guarding both against a second run. The unique_ptr members own the units; the global pointers
 * are plain views of them, which shutdown() clears. An event takes one path: handleGameEvent()
 * traces its code and posts it to the SimUnit.
 */
#include "kernel/manage_unit.h"

#include "kernel/game_events.h"
#include "kernel/real_time_source.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "net/net_game.h"
#include "platform/trace.h"
#include "shell/camera_manager.h"
#include "shell/scene.h"
#include "sound/sim_sound_manager.h"

ManageUnit* mngUnitPtr = nullptr;

namespace {

void noteCreate(const char* name) { kov::platform::traceFormat("ManageUnit::init() - creating %s", name); }
void noteDelete(const char* name) { kov::platform::traceFormat("ManageUnit::shutdown() - deleting %s", name); }

}  // namespace

ManageUnit::ManageUnit() { init(); }

ManageUnit::~ManageUnit() { shutdown(); }

int ManageUnit::init() {
  // Returns 0 when the units already exist, so a repeated call neither replaces them nor restarts
  // the clock.
  if (_initialised) return 0;
  noteCreate("RealTimeSource");
  _realTimeSource = std::make_unique<RealTimeSource>();
  realTimeSourcePtr = _realTimeSource.get();
  _realTimeSource->init(0.0);
  // init(0.0) leaves the clock stopped at zero; start() makes it count from there before the other
  // units are built.
  _realTimeSource->start();

  noteCreate("NetGameManager");
  _netGameManager = std::make_unique<NetGameManager>();
  netGameManagerPtr = _netGameManager.get();
  noteCreate("NetCommunicator");
  _netCommunicator = std::make_unique<NetCommunicator>();
  netCommunicatorPtr = _netCommunicator.get();
  noteCreate("MultiplayerSession");
  _multiplayerSession = std::make_unique<MultiplayerSession>();
  multiplayerSessionPtr = _multiplayerSession.get();

  noteCreate("SimSoundManager");
  _simSoundManager = std::make_unique<SimSoundManager>();
  simSoundManagerPtr = _simSoundManager.get();
  _simSoundManager->loadSpeechData();

  noteCreate("CameraSet");
  _cameraSet = std::make_unique<CameraSet>();
  cameraSetPtr = _cameraSet.get();
  noteCreate("Scene");
  _scene = std::make_unique<Scene>();

  noteCreate("SimUnit");
  _simUnit = std::make_unique<SimUnit>();
  simUnitPtr = _simUnit.get();
  _simUnit->createWorldManagers();
  _initialised = 1;
  return 1;
}

int ManageUnit::shutdown() {
  if (!_initialised) return 0;
  // Cleared first, so that a second shutdown(), such as the destructor's after an explicit call,
  // returns at once.
  _initialised = 0;
  static const std::int32_t zero[2] = {0, 0};
  // SIM_STOP goes out while the SimUnit still exists, because handleGameEvent() drops events once
  // simUnitPtr is null. The communication thread is stopped next, before the teardown of the units
  // begins.
  handleGameEvent(SIM_STOP, zero);
  if (_netGameManager) _netGameManager->stopCommThread();

  noteDelete("SimUnit");
  _simUnit.reset();
  simUnitPtr = nullptr;
  noteDelete("CameraSet");
  _cameraSet.reset();
  cameraSetPtr = nullptr;
  noteDelete("Scene");
  _scene.reset();
  scenePtr = nullptr;
  noteDelete("SimSoundManager");
  _simSoundManager.reset();
  simSoundManagerPtr = nullptr;
  noteDelete("NetGameManager");
  _netGameManager.reset();
  netGameManagerPtr = nullptr;
  noteDelete("MultiplayerSession");
  _multiplayerSession.reset();
  multiplayerSessionPtr = nullptr;
  noteDelete("NetCommunicator");
  _netCommunicator.reset();
  netCommunicatorPtr = nullptr;
  noteDelete("RealTimeSource");
  _realTimeSource.reset();
  realTimeSourcePtr = nullptr;
  // Ends the indexes given out by registerProfileFile(): a later profile read builds a new table
  // that holds just the default file.
  releaseProfileTable();
  return 1;
}

int ManageUnit::handleGameEvent(int code, const std::int32_t* data) {
  // Names are looked up for codes 0 to 121. Another code, or one without a name, is traced by its
  // number and still posted.
  const char* name = code >= 0 && code <= 121 ? gameEventName(code) : nullptr;
  if (name) {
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
