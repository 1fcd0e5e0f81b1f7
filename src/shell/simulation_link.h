// What the shell asks of the simulation kernel and the network layer: ManageUnit's
// lifetime and game events, SimUnit::step, the network manager's idle work, the session,
// the sound manager's settings and the cockpit message list. One implementation drives the
// real kernel; tests install a recording one to observe orders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window.h"

class SimulationLink {
 public:
  virtual ~SimulationLink() = default;

  // ManageUnit (and with it SimUnit and the simulation singletons).
  virtual void createManageUnit() = 0;
  virtual void destroyManageUnit() = 0;
  virtual bool manageUnitExists() const = 0;
  // ManageUnit::handleGameEvent; -1 when it does not exist.
  virtual int handleGameEvent(int code, const std::int32_t data[2]) = 0;
  virtual bool simUnitExists() const = 0;
  virtual void stepSimulation() = 0;
  // True while the simulation is stopped (or does not exist).
  virtual bool simulationStopped() const = 0;
  // The loaded mission's player aircraft bound as the player's; false when there is none.
  virtual bool bindPlayerAircraft() { return false; }
  // The flight may go on from the menus (the camera's entity is intact and flyable).
  virtual bool viewedEntityIsFlyable() const { return false; }
  // True while the simulation runs (neither stopped nor frozen).
  virtual bool simulationRunning() const { return !simulationStopped(); }

  // The network manager and the session.
  virtual bool netManagerExists() const = 0;
  virtual bool sessionRefreshOn() const = 0;
  virtual void tickSessionRefresh() = 0;
  virtual bool sessionExists() const = 0;
  virtual void pollDisconnect() = 0;
  virtual bool networked() const = 0;
  virtual bool hosting() const = 0;
  virtual void pumpPeers() = 0;
  virtual bool hostTcpGame(const std::string& playerName) = 0;
  virtual bool joinTcpGame(const std::string& hostAddress) = 0;
  virtual void setLocalPlayerName(const std::string& name) = 0;
  virtual void leaveSession() = 0;
  virtual void onSocketMessage(kov::platform::WindowHandle window, unsigned message, kov::platform::WPARAM socket,
                               kov::platform::LPARAM event) = 0;
  // Sends a window message to every peer (the window-message relay).
  virtual void relayWindowMessage(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM lParam) = 0;

  // The sound manager's settings.
  virtual void setCategoryVolume(int category, int volume) = 0;
  virtual void setMuted(bool muted) = 0;

  // The cockpit message list: freed and made afresh (40 empty lines of 128 characters).
  virtual void resetCockpitMessageList() = 0;
};

// The link to the kernel the program is built with.
std::unique_ptr<SimulationLink> createKernelLink();
