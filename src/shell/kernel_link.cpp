// The shell's link to the simulation kernel and the network layer.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "cockpit/mcockpit.h"
#include "cockpitview/cockpit_render.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "mission/scenario_manager.h"
#include "net/comm_session.h"
#include "net/net_game.h"
#include "shell/flight_wnd.h"
#include "shell/shell_globals.h"
#include "shell/simulation_link.h"
#include "shell/window_message_relay.h"
#include "sound/sim_sound_manager.h"
#include "view/camera_manager.h"
#include "world/manage_unit.h"

namespace {

// The cockpit model reads its MFD count from the cockpit renderer's descriptions.
class RendererCockpitDescriptions final : public CockpitDescriptions {
 public:
  // Fails without writing to out when getCockpitInfo has no answer for the type.
  bool describe(std::int32_t cockpitType, CockpitDescription* out) override {
    CockpitInfo info;
    const int type = cockpitType;
    if (!out || !CFlightWnd::getCockpitInfo(&info, &type)) return false;
    out->mfdCount = info.mfdCount;
    return true;
  }
};

// The cockpit model's questions about the screen, answered by the open flight window.
class FlightWindowScreen final : public CockpitScreen {
 public:
  bool pointInView(std::int32_t x, std::int32_t y) override {
    // Outside the cockpit views the whole screen is the view.
    const int mode = cameraSetPtr ? cameraSetPtr->main().currentState()._mode : 0;
    // Without a camera set the mode is 0, so the point counts as in view even when no flight
    // window is open. In the four listed modes a missing or closed window gives false.
    if (mode != 1 && mode != 5 && mode != 18 && mode != 22) return true;
    return window() && window()->isPointInCockpitView(toShort(x), toShort(y));
  }
  bool pointInOutsideView(std::int32_t x, std::int32_t y) override {
    return window() && window()->isPointInOutsideView(toShort(x), toShort(y));
  }
  ScreenPoint referencePoint() override {
    // Without an open window the answer is whatever values a new CockpitPoint starts with.
    CockpitPoint p;
    if (window()) window()->getCockpitPoint(&p);
    return ScreenPoint{p.x, p.y};
  }
  ScreenPoint cursor() override {
    CockpitPoint p;
    if (window()) window()->getPanelPoint(&p);
    return ScreenPoint{p.x, p.y};
  }
  // The second view's centre on the terrain; none before that view was first drawn.
  bool aimPoint(Vector3* out) override {
    if (!window() || !out) return false;
    const auto& p = window()->lookPoint();
    // Three coordinates of exactly zero stand for "not set"; a point such as (0, 0, 5) is
    // accepted.
    if (p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f) return false;
    *out = Vector3(p[0], p[1], p[2]);
    return true;
  }

 private:
  // A window that exists but is not open counts as none, so the questions above fall back in the
  // same way for both cases.
  static CFlightWnd* window() { return renderWndPtr && renderWndPtr->isOpen() ? renderWndPtr : nullptr; }
  // Clamps before narrowing: 40000 becomes 32767, still far to the right, where a bare cast would
  // wrap it to -25536 on the other side of the screen.
  static short toShort(std::int32_t v) { return static_cast<short>(std::clamp<std::int32_t>(v, -32768, 32767)); }
};

// Passes the shell's calls on to the kernel, network and sound objects behind the global pointers.
// The pointers are looked up at each call, so those objects may come and go while the link lives;
// when one is absent, commands do nothing and questions get a fixed answer. The link owns just the
// ManageUnit, the cockpit message list and the two helpers it installs.
class KernelLink final : public SimulationLink {
 public:
  KernelLink() {
    UpLink<CockpitDescriptions>::install(&_descriptions);
    UpLink<CockpitScreen>::install(&_screen);
  }
  ~KernelLink() override {
    // The helpers are taken out before they are destroyed as members, so no UpLink keeps a dead
    // address. The ManageUnit is deleted here and not left to member destruction, which would
    // delete the message list before it.
    UpLink<CockpitScreen>::remove(&_screen);
    UpLink<CockpitDescriptions>::remove(&_descriptions);
    destroyManageUnit();
    // Clears the global only while it still points at this link's list; a list that someone else
    // has put there stays.
    if (cockpitMessageListPtr == _messages.get()) cockpitMessageListPtr = nullptr;
  }

  void createManageUnit() override {
    if (_manageUnit) return;
    _manageUnit = std::make_unique<ManageUnit>();
    // The global is set before init() runs, so code called from there can already reach the unit
    // through mngUnitPtr.
    mngUnitPtr = _manageUnit.get();
    _manageUnit->init();
  }
  void destroyManageUnit() override {
    _manageUnit.reset();
    mngUnitPtr = nullptr;
  }
  bool manageUnitExists() const override { return _manageUnit != nullptr; }
  int handleGameEvent(int code, const std::int32_t data[2]) override {
    // Without a ManageUnit the event is not passed on and the answer is -1.
    return _manageUnit ? ManageUnit::handleGameEvent(code, data) : -1;
  }
  bool simUnitExists() const override { return simUnitPtr != nullptr; }
  void stepSimulation() override {
    if (simUnitPtr) simUnitPtr->step();
  }
  // A missing unit counts as stopped, and simulationRunning() is false for it too. The two are not
  // plain opposites: in a state that is neither kStopped nor kRunning both give false.
  bool simulationStopped() const override { return !simUnitPtr || simUnitPtr->state() == SimUnit::kStopped; }
  bool bindPlayerAircraft() override {
    if (!scnMngrPtr) return false;
    scnMngrPtr->bindPlayerAircraft();
    // Success is read from the global after the call, so true means that a player aircraft is
    // there now.
    return playerAircraftPtr != nullptr;
  }
  bool simulationRunning() const override { return simUnitPtr && simUnitPtr->state() == SimUnit::kRunning; }
  bool viewedEntityIsFlyable() const override { return scnMngrPtr && scnMngrPtr->viewedEntityIsFlyable() == 1; }

  bool netManagerExists() const override { return netGameManagerPtr != nullptr; }
  // The session step runs while the front end lists sessions and while a transport is open.
  bool sessionRefreshOn() const override {
    return netGameManagerPtr && (netGameManagerPtr->sessionListRefresh() || netGameManagerPtr->transport());
  }
  void tickSessionRefresh() override {
    if (netGameManagerPtr) netGameManagerPtr->tickSessionRefresh();
  }
  bool sessionExists() const override { return multiplayerSessionPtr != nullptr; }
  void pollDisconnect() override {
    if (multiplayerSessionPtr) multiplayerSessionPtr->pollDisconnect();
  }
  bool networked() const override { return multiplayerSessionPtr && multiplayerSessionPtr->isNetworked(); }
  bool hosting() const override { return multiplayerSessionPtr && multiplayerSessionPtr->isHost(); }
  void pumpPeers() override {
    if (netGameManagerPtr) netGameManagerPtr->peerGroup().pump();
  }
  bool hostTcpGame(const std::string& playerName) override {
    if (!netGameManagerPtr) return false;
    // The communication settings are read from the file again for each attempt, and the transport
    // must be configured before the game is hosted on it. joinTcpGame() keeps the same order.
    netGameManagerPtr->configureTransport(kov::net::readCommSettings(shellPaths().kovIbx), 0);
    return netGameManagerPtr->hostTcpGame(playerName);
  }
  bool joinTcpGame(const std::string& hostAddress) override {
    if (!netGameManagerPtr) return false;
    netGameManagerPtr->configureTransport(kov::net::readCommSettings(shellPaths().kovIbx), 0);
    return netGameManagerPtr->joinTcpGame(hostAddress);
  }
  void setLocalPlayerName(const std::string& name) override {
    if (multiplayerSessionPtr) multiplayerSessionPtr->setLocalPlayerName(name);
  }
  void leaveSession() override {
    if (multiplayerSessionPtr) multiplayerSessionPtr->leaveSession();
  }
  void onSocketMessage(kov::platform::WindowHandle window, unsigned message, kov::platform::WPARAM socket,
                       kov::platform::LPARAM event) override {
    if (netGameManagerPtr)
      netGameManagerPtr->onSocketMessage(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)), message, socket,
                                         static_cast<std::uintptr_t>(event));
  }
  void relayWindowMessage(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM lParam) override {
    WindowMessageRelay relay(message, wParam, lParam);
    const SimTime zero = 0.0;
    sendNetMessage(&relay, &zero);
  }

  // A volume of 75 reaches the sound manager as 0.75; the cast to float comes before the division,
  // which in integers would give 0.
  void setCategoryVolume(int category, int volume) override {
    // The settings keep percentages.
    if (simSoundManagerPtr) simSoundManagerPtr->setCategoryVolume(category, static_cast<float>(volume) / 100.0f);
  }
  void setMuted(bool muted) override {
    if (simSoundManagerPtr) simSoundManagerPtr->setMuted(muted ? 1 : 0);
  }
  void resetCockpitMessageList() override {
    // The new list is built first, then the assignment deletes the old one. The global may still
    // hold the old address at that moment, so it has to be set again right after.
    _messages = std::make_unique<CockpitMessageList>();
    cockpitMessageListPtr = _messages.get();
  }

 private:
  std::unique_ptr<ManageUnit> _manageUnit;
  std::unique_ptr<CockpitMessageList> _messages;
  RendererCockpitDescriptions _descriptions;
  FlightWindowScreen _screen;
};

}  // namespace

// Creating the link installs its two helpers at once, and they stay installed until the caller's
// pointer lets the link go.
std::unique_ptr<SimulationLink> createKernelLink() { return std::make_unique<KernelLink>(); }
