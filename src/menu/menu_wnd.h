// CMenuWnd, the front end's window: 640 x 480 over the main window, with the numbered menu
// states 0 to 40. Entering a state reads its data file "Dat\<name>.trx", slides the old
// palettes out, builds the state's screen in the work area and slides the new palettes in;
// palette buttons, Back and Main/Quit move between the states. The window also pauses the
// in-flight map, takes screenshots and ends with an exit code that the main window reads
// from message 1345.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menu/menu_screen.h"
#include "menu/menu_state_format.h"
#include "menu/skin_button.h"
#include "platform/font.h"
#include "platform/surface.h"
#include "platform/window.h"

class BrixAPI;
class CChatFrame;
class Direct2DMng;
class MissionProgressBar;

// What the menu asks of the shell above it. Installed by the main window
// (UpLink<MenuShell>); without it no mission starts and no box is shown.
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
  virtual bool hosting() const { return false; }
  virtual int sessionPlayers() const { return 1; }
  virtual void beginGame() {}
  // A window message to every other machine of the network game.
  virtual void relayWindowMessage(unsigned /*message*/, kov::platform::WPARAM /*wParam*/, kov::platform::LPARAM /*lParam*/) {}
  virtual void leaveSession() {}
  virtual void startCommThread() {}
  // A message box of the message table with 2 or 3 buttons whose answer comes to window as
  // message (param, answer); false when none can be shown.
  virtual bool showBox(int /*boxId*/, int /*buttons*/, kov::platform::WindowHandle /*window*/, unsigned /*message*/,
                       kov::platform::WPARAM /*param*/) {
    return false;
  }
  // The box types and answers of askBox.
  static constexpr int kOkBox = 0, kYesNoCancelBox = 3, kYesNoBox = 4;
  static constexpr int kOk = 1, kCancel = 2, kYes = 6, kNo = 7;
  // A message box of the message table answered before the call returns (kYes, kNo,
  // kCancel or kOk); 0 when none could be shown.
  virtual int askBox(int /*boxId*/, int /*type*/) { return 0; }
  // Takes down the boxes that belong to the game's present mode (the host is leaving).
  virtual void dismissBoxes() {}
  // The sound settings heard at once (the preferences): the simulation's mute, its
  // category volumes 1 engine, 2 effects, 3 speech (0..1), the interface click volume.
  virtual void setSoundMuted(bool /*muted*/) {}
  virtual void setCategoryVolume(int /*category*/, float /*volume*/) {}
  virtual void setClickVolume(float /*volume*/) {}
  virtual void enableAxes(bool /*stick*/, bool /*throttle*/, bool /*rudder*/) {}
  // The terrain detail ceiling of the machine, 1..5.
  virtual int maxTerrainDetail() const { return 5; }
  // The keyboard's state by scan code; false without an input device.
  virtual bool keyboardState(std::array<std::uint8_t, 256>* /*state*/) { return false; }
  // The action name of a key-table entry (line i of Txt\keys.trx).
  virtual std::string keyActionName(int /*entry*/) const { return {}; }
  // A yes/no question answered before the call returns: 6 Yes, 7 No.
  virtual int askYesNo(const std::string& /*caption*/, const std::string& /*text*/) { return 7; }
  // The end-flight question of the main window.
  virtual void askEndFlight(int /*exitState*/) {}
  // The pause flag the flight window shares.
  virtual bool paused() const { return false; }
  virtual void setPaused(bool /*paused*/) {}
  virtual bool simulationRunning() const { return false; }
  virtual bool viewedEntityIsFlyable() const { return true; }
  // The terrain facade the menus' 3D views render through; null without one.
  virtual BrixAPI* terrainFacade() { return nullptr; }
  // A box with a caption and a text and only an OK button.
  virtual void showNotice(const std::string& /*caption*/, const std::string& /*text*/) {}
};

// Where the menu places its parts, in window coordinates.
struct MenuLayout {
  static constexpr int kWidth = 640, kHeight = 480;
  static constexpr int kWorkX = 155, kWorkY = 42, kWorkWidth = 453, kWorkHeight = 357;
  static constexpr int kTitleX = 485, kTitleY = 16;
  static constexpr int kLeftX = 0, kLeftY = 35;
  static constexpr int kBottom1X = 115, kBottom2X = 494, kBottomY = 418;
};

// How far a slide has come: from -> to over durationMs; a slide of no length is at its end.
int slideOffset(std::uint32_t elapsedMs, std::uint32_t durationMs, int from, int to);
// The length of a slide sound in milliseconds (a negative length counts as 0).
std::uint32_t slideDurationMs(double seconds);

class CMenuWnd : public kov::platform::Window {
 public:
  static constexpr int kNoState = 40;
  enum Palette { kLeft = 0, kBottom1 = 1, kBottom2 = 2 };
  // The message that tells the main window the menu window went (entry state, exit code).
  static constexpr unsigned kClosedMessage = 1345;
  static constexpr unsigned kGameEventMessage = 1330;
  static constexpr unsigned kStateEnteredMessage = 1353;
  static constexpr unsigned kLeaveAnswerMessage = 1367;
  static constexpr unsigned kStopMissionAnswerMessage = 1372;

  explicit CMenuWnd(int flags = 0);
  ~CMenuWnd() override;

  // Where the screens are drawn and the menu data root their files lie under.
  void setDisplay(Direct2DMng* display, std::string menuRoot);
  Direct2DMng* display() const { return _display; }

  // Creates the window over the main window and enters the state; false when the window
  // exists already or the state cannot be entered.
  bool createWindow(int state, kov::platform::Window* mainWindow);
  // Enters a state while the window exists; false when it cannot be entered.
  bool create(int state);
  // Ends a pause, slides the palettes out and destroys the window.
  bool close();
  void onIdle();
  int getState() const { return _state; }
  int previousState() const { return _previous; }
  bool isOpen() const { return _open; }
  void onNetworkEvent(int code, int value);
  void leaveMultiplayer();
  // The menu chat window (game event 137 in a network game); null when none is open.
  CChatFrame* chatFrame() const { return _chatFrame.get(); }
  // Opens it in the work area at its place unless one is open; false without a work area.
  bool openChatFrame();
  void deleteChatFrame();
  // Shows box 11 and waits: false when the player answered No, else leaves the session.
  bool confirmLeaveSession();
  // Leaves the session and goes back to the session screen of the open transport kind
  // (the main menu without one); "Join" can be pressed again.
  void returnToConnection();
  // Loads and starts the mission of the game settings' mission id in the frozen simulation.
  bool launchMission();
  bool launchMission(int missionId);
  void pause();
  void resume();
  bool isPaused() const { return _paused; }
  // "KovJetsMenu%03d.bmp" under the first unused number; false when nothing was written.
  bool takeScreenshot();

  // Palette buttons by name (case ignored; left, then first and second bottom palette).
  bool setButtonState(const std::string& name, int value);
  bool setButtonDisabled(const std::string& name, int value);
  bool setButtonEnabled(const std::string& name, int value);
  bool isButton(int palette, int index, const std::string& name) const;
  const MenuButton* button(const std::string& name) const;

  int exitCode = 7;
  int endOfFlightState = kNoState;
  // A state entered at the next idle pass (the main window queues one).
  int pendingState = -1;

  CMenuScreen* screen() const { return _screen.get(); }
  kov::platform::Window* workArea() const { return _workArea.get(); }
  const CMenuPalette* palette(int which) const { return _palettes[static_cast<std::size_t>(which)].get(); }
  int hoveredIndex() const { return _hoverIndex; }
  int hoveredPalette() const { return _hoverPalette; }
  CSkinButton& backButton() { return _back; }
  CSkinButton& mainButton() { return _main; }
  // The window's picture as last shown.
  const Picture& frame() const { return _frame; }
  long framesDrawn() const { return _framesDrawn; }
  int titleAnimations() const { return _titleAnimations; }
  const std::string& menuRoot() const { return _menuRoot; }
  // The records of the current state's data file.
  const MenuStateRecord& stateData() const { return _stateData; }
  // The data name of a state's file "Dat\<name>.trx" (empty: the state has none).
  static std::string stateDataName(int state, bool networked);
  // Where Back leads from a state (kNoState: nowhere).
  static int backTarget(int state, int previous, bool networked, int missionId);
  // The menu music's volume (0..1) while it plays.
  static void setMusicVolume(float volume);
  // The window's drawing copied to the display and presented.
  void present();
  void invalidate() { _dirty = true; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  bool networked() const;
  bool hosting() const;
  bool readStateData();
  // The flight just ended goes into the logged-in pilot's history.
  void recordFlight();
  void createScreen(const MenuStateRecord& record);
  void slidePalettes(bool out);
  void slideLeft(bool in);
  void slideBottom(int which, bool in);
  void animateTitle(bool in);
  void animateButton(int palette, int index, bool animate);
  void drawFrame();
  void composePalette(kov::platform::Surface& target, int which, int dx, int dy, int offsetY, int visible);
  void flushInput();
  int paletteAt(int x, int y) const;
  int buttonAt(int palette, int x, int y, bool pushOnly = false) const;
  void onMouseMove(int x, int y, bool leftDown);
  void onLButtonDown(int x, int y);
  void onLButtonUp(int x, int y);
  void runPaletteButton(int palette, int index);
  void onPaletteButton(int palette, int index);
  void jumpIn();
  void onBack();
  void onMainOrQuit();
  void onGameEvent(int code);
  void onStopMissionAnswer(int target, int answer);
  void onLeaveAnswer(int answer);
  void sendToScreen(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM lParam);
  void pauseBlink();
  void showProgress(int percent);
  void endProgress();
  std::uint32_t soundLengthMs(std::uint32_t sample) const;
  void playSample(std::uint32_t sample) const;
  void startMusic();
  void stopMusic(int fadeMs);
  MenuButton* findButton(const std::string& name, int* palette, int* index);

  Direct2DMng* _display = nullptr;
  std::string _menuRoot;
  kov::platform::Window* _mainWindow = nullptr;
  bool _open = false;
  bool _paused = false;
  bool _pausedTheGame = false;
  bool _ready = false;
  bool _dirty = true;
  // The state reads 0 until the window is first created.
  int _entry = kNoState, _state = 0, _previous = kNoState;
  long _framesDrawn = 0;
  int _titleAnimations = 0;
  MenuStateRecord _stateData;
  Picture _background, _frame;
  std::array<Picture, 3> _masks{};
  std::array<Picture, 5> _lowClips{}, _upClips{};
  std::array<Picture, 3> _titleFrames{};
  std::uint32_t _paletteIn = 0, _paletteOut = 0, _buttonIn = 0, _buttonOut = 0;
  std::array<std::unique_ptr<CMenuPalette>, 3> _palettes{};
  int _pressPalette = -1, _pressIndex = CMenuPalette::kNoButton;
  int _hoverPalette = -1, _hoverIndex = CMenuPalette::kNoButton;
  std::unique_ptr<CMenuScreen> _screen;
  std::unique_ptr<kov::platform::Window> _workArea;
  CSkinButton _main, _back;
  Picture _pausePicture;
  std::shared_ptr<kov::platform::Font> _pauseFont;
  bool _blinkOn = false;
  std::uint32_t _lastBlink = 0;
  std::unique_ptr<MissionProgressBar> _progress;
  std::unique_ptr<CChatFrame> _chatFrame;
};
