// CMainWindow, the program's one top-level window: it creates and owns the display
// manager, the menu window, the input manager, the sound unit, the flight window, the
// terrain facade, the start-up movies' window and the chat line; runs the start-up stages;
// receives the game events and the window-level notifications; switches between menu and
// flight; and at the end asks, shuts down and deletes everything in a fixed order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/window.h"
#include "shell/simulation_link.h"
#include "sound/sound_unit.h"

class Direct2DMng;
class CMenuWnd;
class CDirectInput;
class CFlightWnd;
class BrixAPI;
class CChatInputEdit;
class ChatLineHost;
class BrixEffectTerrain;
class CAVIPlayerWnd;
class CMovieWnd;
class MenuShell;
class MainWindowNetMessages;
class MainWindowSessionEvents;

// The play parameters the shell fills for interface sounds (the clicks); they are turned
// into the sound unit's own when a click plays.
struct InterfaceSoundParams {
  std::int32_t flag = 1;
  std::int32_t volume = 0;  // the game settings' category volume, 0..100
  float pitch = 1.0f;
  float minimumDistance = 50.0f;
  float maximumDistance = 500.0f;
  std::int32_t lastFlag = 1;
};

class CMainWindow : public kov::platform::Window {
 public:
  static constexpr const char* kClassName = "KOVJetsMainWindow";
  static constexpr const char* kTitle = "KOVJets";

  // parseCommandLine: the application's command-line parser (CKOVApp::parseCommandLine).
  CMainWindow(std::unique_ptr<SimulationLink> link, std::function<int()> parseCommandLine);
  ~CMainWindow() override;

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  // False when the constructor met a fatal graphics error (a quit with -1 is posted).
  bool startedUp() const { return _startedUp; }

  int askEndFlight(int exitState);
  int getMessageBoxMode(bool extra) const;
  bool isInFlightMapShown() const;
  bool isFlightWindowOpen() const;
  bool isMenuWindowOpen() const;
  void enableAppWindows(bool enable);
  void sendGameEvent(int code, const std::int32_t* word1, const std::int32_t* word2);
  // The press click (in) or the release click, and how long it lasts.
  void playInterfaceClick(bool in = true);
  void setInterfaceClickVolume(float volume);
  // The terrain engine's detail ceiling (0 without the engine).
  int maxTerrainDetail() const;
  float interfaceClickSeconds(bool in) const;

  // Handles a window message relayed by a peer: only the messages of the network game,
  // with parameters in their ranges, are delivered. True when delivered.
  // sender: the peer it came from (0: not known). On the host a client's loadout change
  // counts only for the flight whose leader seat that client holds.
  bool deliverRelayedMessage(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM lParam,
                             int sender = 0);

  SimulationLink& link() { return *_link; }
  // The start-up movies' window while they play, else null.
  CAVIPlayerWnd* movieWindow() const;
  int mainView() const { return _mainView; }
  int secondView() const { return _secondView; }
  int interfaceClickIn() const { return _clickIn; }
  int interfaceClickOut() const { return _clickOut; }
  const InterfaceSoundParams& interfaceSoundParams() const { return _clickParams; }

 private:
  void runStartupStage(int stage);
  void onGameEvent(int code, std::int32_t low, std::int32_t high);
  void endFlight();
  void leaveGame();
  void onQuitAnswer(int answer);
  void onEndFlightAnswer(int exitState, int answer);
  void onMenuClosed(int exitState);
  void onFlightClosed(int exitState);
  void onSessionEvent(int code, int value);
  void onLoadoutChange(kov::platform::WPARAM loadout, kov::platform::LPARAM weaponId);
  void onHostEndedFlight();
  void onActivate(kov::platform::WPARAM wParam);
  void onClose();
  void onDestroy();
  void postSimEvent(int code, std::int32_t word1 = 0, std::int32_t word2 = 0);
  void openMenuState(int state);
  bool queueMovie(const std::string& file, int nextStage);
  void fatalGraphicsError(const char* caption);

  std::unique_ptr<SimulationLink> _link;
  std::function<int()> _parseCommandLine;
  std::unique_ptr<Direct2DMng> _direct2D;
  std::unique_ptr<CMenuWnd> _menu;
  std::unique_ptr<CDirectInput> _input;
  std::unique_ptr<SoundUnit> _sound;
  std::unique_ptr<CFlightWnd> _flight;
  std::unique_ptr<BrixAPI> _terrain;
  // The entities' effects and terrain queries reach the facade through this.
  std::unique_ptr<BrixEffectTerrain> _effectTerrain;
  std::unique_ptr<CChatInputEdit> _chat;
  std::unique_ptr<ChatLineHost> _chatHost;
  std::unique_ptr<CMovieWnd> _movie;
  // What the menu asks of the shell (installed for the menu while this window lives).
  std::unique_ptr<MenuShell> _menuShell;
  std::unique_ptr<class SkinClickSounds> _clickSounds;
  std::unique_ptr<MainWindowNetMessages> _netMessages;
  std::unique_ptr<MainWindowSessionEvents> _sessionEvents;
  bool _startedUp = false;
  int _mainView = -1;
  int _secondView = -1;
  int _clickIn = 0;
  int _clickOut = 0;
  InterfaceSoundParams _clickParams;
};
