// CMenuWnd, the front end's window and its numbered menu states. This build shows one
// screen for every state: the menu background with the program's title and the state, and
// ends its state with an exit state through message 1345 to the main window. State 39
// launches the mission of the game settings' mission id and flies it at once, as the
// arming screen's Fly will.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menu/menu_state_format.h"
#include "platform/font.h"
#include "platform/surface.h"
#include "platform/window.h"

class Direct2DMng;

// What the menu asks of the shell above it: the simulation's game events, the flight
// window's aircraft load and warm-up, and the player binding after a mission load.
// Installed by the main window (UpLink<MenuShell>); without it no mission can start.
class MenuShell {
 public:
  virtual ~MenuShell() = default;
  // ManageUnit::handleGameEvent; -1 when the simulation does not exist.
  virtual int postGameEvent(int code, std::int32_t word1, std::int32_t word2) = 0;
  virtual bool loadAircraft() = 0;
  virtual void startFlight() = 0;
  // Binds the player aircraft of the loaded mission; false when the mission has none.
  virtual bool bindPlayerAircraft() = 0;
  virtual bool networked() const = 0;
};

class CMenuWnd : public kov::platform::Window {
 public:
  explicit CMenuWnd(int flags = 0);
  ~CMenuWnd() override;

  // Where the screens are drawn and the menu data root their files lie under.
  void setDisplay(Direct2DMng* display, std::string menuRoot);

  // Creates the window over the main window's client area and enters the state.
  bool createWindow(int state, kov::platform::Window* mainWindow);
  // Switches to another state.
  void create(int state);
  // Ends a menu pause and closes the window.
  void close();
  // Draws the current screen when it changed and presents it.
  void onIdle();
  int getState() const { return _state; }
  void onNetworkEvent(int code, int value);
  void leaveMultiplayer();
  // Loads and starts the mission: the aircraft, GEV_LOADMISSION, the player binding,
  // SIM_START and SIM_FREEZE. False without a window, a shell or a player aircraft.
  bool launchMission(int missionId);

  // The message that tells the main window a state ended (lParam the exit state).
  static constexpr unsigned kClosedMessage = 1345;

  bool isOpen() const { return _open; }
  int pendingState = -1;
  // The current screen object (none in this build).
  void* currentScreen = nullptr;

  long framesDrawn() const { return _framesDrawn; }
  // The records of the current state's data file (empty names when it has none).
  const MenuStateRecord& stateData() const { return _stateData; }
  // The data name of a state's file "Dat\<name>.trx" (empty: the state has none).
  static std::string stateDataName(int state, bool networked);
  // Repaints the screen at the next idle pass (a control changed).
  void invalidate() { _dirty = true; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void drawScreen(kov::platform::Surface& back);
  // Reads the state's data file; false (and the records cleared) when there is none.
  bool readStateData(int state);
  void drawPalettes(kov::platform::Surface& back);
  // The progress bar over the loading picture, moved on as the mission loads.
  void showProgress(int percent);
  // State 39 on its first idle pass: launch, warm up and hand over to the flight window.
  void flyMission();

  Direct2DMng* _display = nullptr;
  std::string _menuRoot;
  kov::platform::Window* _mainWindow = nullptr;
  int _state = 0;
  bool _open = false;
  bool _dirty = true;
  long _framesDrawn = 0;
  bool _launchPending = false;
  std::string _notice;
  std::unique_ptr<kov::platform::Surface> _background;
  MenuStateRecord _stateData;
  std::shared_ptr<kov::platform::Surface> _screenPicture;
  std::shared_ptr<kov::platform::Surface> _titlePicture;
  std::vector<std::shared_ptr<kov::platform::Surface>> _palettePictures;
  std::unique_ptr<class MissionProgressBar> _progress;
  std::shared_ptr<kov::platform::Font> _titleFont;
  std::shared_ptr<kov::platform::Font> _textFont;
};
