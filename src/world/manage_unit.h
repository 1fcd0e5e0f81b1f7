// The top object of the simulation: creating it installs the world's links, then builds
// every simulation singleton in a fixed order into its program pointer; deleting it stops
// the simulation, tears them down again and removes the links. The main window creates
// it in its second start-up stage.
#pragma once

#include <cstdint>
#include <memory>

class RealTimeSource;
class NetGameManager;
class NetCommunicator;
class MultiplayerSession;
class SimSoundManager;
class CameraSet;
class Scene;
class SimUnit;
class WorldLinks;

class ManageUnit {
 public:
  ManageUnit();
  virtual ~ManageUnit();
  ManageUnit(const ManageUnit&) = delete;
  ManageUnit& operator=(const ManageUnit&) = delete;

  // 1 after creating everything, 0 when already initialised.
  int init();
  // 1, or 0 when nothing was created.
  int shutdown();
  bool initialised() const { return _initialised != 0; }

  // Logs the code and passes every code but 0 to SimUnit::postGameEvent; returns 0.
  static int handleGameEvent(int code, const std::int32_t* data);

 private:
  int _initialised = 0;
  std::unique_ptr<WorldLinks> _links;
  std::unique_ptr<RealTimeSource> _realTimeSource;
  std::unique_ptr<NetGameManager> _netGameManager;
  std::unique_ptr<NetCommunicator> _netCommunicator;
  std::unique_ptr<MultiplayerSession> _multiplayerSession;
  std::unique_ptr<SimSoundManager> _simSoundManager;
  std::unique_ptr<CameraSet> _cameraSet;
  std::unique_ptr<Scene> _scene;
  std::unique_ptr<SimUnit> _simUnit;
};

// The program's ManageUnit (set by the main window); null when none exists.
extern ManageUnit* mngUnitPtr;
