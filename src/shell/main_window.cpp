/*
 * Owns the shell's long-lived objects and steers the program between start-up movies, menu and
 * flight. The constructor builds the display, menu, input, sound, flight and terrain objects,
 * publishes them through global pointers and UpLink slots, and then opens the window; the
 * destructor withdraws them in a fixed order. From then on control arrives through windowProc: a
 * closed menu can lead to a flight, a closed flight to a menu state, and box answers come back as
 * messages. Simulation events and network relays go through the SimulationLink, which the menu
 * adapter shares by reference.
 */
#include "shell/main_window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "entity/effect_terrain_brix.h"
#include "kernel/game_events.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "menu/avi_player_wnd.h"
#include "menu/chat_line.h"
#include "menu/credits_wnd.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "menu/mission_weapons.h"
#include "menu/model_viewer.h"
#include "menu/skin_button.h"
#include "motion/motion_terrain.h"
#include "net/multiplayer_session.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "shell/direct_input.h"
#include "shell/flight_wnd.h"
#include "shell/message_box.h"
#include "shell/overlay_style.h"
#include "shell/shell_globals.h"
#include "shell/shell_services.h"
#include "shell/text_table.h"
#include "shell/window_message_relay.h"
#include "shell/window_messages.h"
#include "terrain/brix_api.h"
#include "view/camera_manager.h"
using kov::platform::LPARAM;
using kov::platform::LRESULT;
using kov::platform::WPARAM;

namespace {

// The settings' volumes (0..1) as the sound link's percentages.
int volumePercent(float volume) { return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * 100.0f + 0.5f); }

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr float kDefaultFieldOfView = 50.0f;

// Weapon type codes a loadout change may carry (0: the station is emptied).
std::string underMenuRoot(const char* tail) { return kov::platform::resolvePath(shellPaths().menuRoot + tail); }

}  // namespace

namespace {

// The menu's calls into the shell: the game events go the way of every other window's, the
// aircraft load and warm-up go to the flight window.
// The skinned buttons' press and release clicks: the interface click sounds.
class MainWindowClickSounds final : public SkinClickSounds {
 public:
  explicit MainWindowClickSounds(CMainWindow& main) : _main(main) {}
  void playClick(bool down) override { _main.playInterfaceClick(down); }
  float clickSeconds(bool down) override { return _main.interfaceClickSeconds(down); }

 private:
  // A plain reference, so the main window must outlive this object; its destructor takes the
  // object out of its UpLink slot first.
  CMainWindow& _main;
};

// The chat line holds the game input while it types and hands its lines to the session.
class MainWindowChatHost final : public ChatLineHost {
 public:
  // The delta is passed on unchanged, so calls that hold and release the input have to balance.
  // The pointer test covers the time before the input object is made and after it is gone.
  void enableGameInput(int delta) override {
    if (inputMngrPtr) inputMngrPtr->enableInput(delta);
  }
  void sendChatText(std::string_view text, int mode) override {
    if (multiplayerSessionPtr) multiplayerSessionPtr->sendChatText(text, mode);
  }
  void sendPredefinedChat(int index, int mode) override {
    if (multiplayerSessionPtr) multiplayerSessionPtr->sendPredefinedChat(index, mode);
  }
};

// Also the cameras of the menus' 3D views that follow a live entity, and the loadout's way
// to the other machines.
class MainWindowMenuShell final : public MenuShell, public ModelViewCameras, public LoadoutNetwork {
 public:
  // Keeps a reference to the link owned by CMainWindow, so the adapter must not be used after that
  // link is gone.
  explicit MainWindowMenuShell(SimulationLink& link) : _link(link) {}
  void relayWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
    _link.relayWindowMessage(message, wParam, lParam);
  }
  // The host applies (and passes on) its own changes; a client asks the host.
  void sendLoadoutStation(WPARAM wParam, LPARAM lParam) override {
    // The host sends the change to its own main window, where onLoadoutChange both relays and
    // applies it. The other branch only relays: nothing is applied locally at this point.
    if (_link.hosting()) {
      if (mainWindowPtr) mainWindowPtr->sendMessage(MSG_LOADOUT_CHANGE, wParam, lParam);
    } else {
      _link.relayWindowMessage(MSG_LOADOUT_CHANGE, wParam, lParam);
    }
  }
  // Returns -1 when there is no manage unit to take the event, otherwise whatever the link's
  // handler answers.
  int postGameEvent(int code, std::int32_t word1, std::int32_t word2) override {
    if (!_link.manageUnitExists()) return -1;
    const std::int32_t data[2] = {word1, word2};
    return _link.handleGameEvent(code, data);
  }
  bool loadAircraft() override { return renderWndPtr && renderWndPtr->loadAircraft(); }
  void startFlight() override {
    if (renderWndPtr) renderWndPtr->startFlight();
  }
  bool bindPlayerAircraft() override { return _link.bindPlayerAircraft(); }
  bool networked() const override { return _link.networked(); }
  bool hosting() const override { return _link.hosting(); }
  // Without a session the count is 1, the local player.
  int sessionPlayers() const override { return multiplayerSessionPtr ? multiplayerSessionPtr->playerCount() : 1; }
  void beginGame() override {
    if (multiplayerSessionPtr) multiplayerSessionPtr->beginGame();
  }
  void leaveSession() override { _link.leaveSession(); }
  // The answer does not come back from this call: it is sent to the given window as the given
  // message with param. The result only says whether the box could be created.
  bool showBox(int boxId, int buttons, kov::platform::WindowHandle window, unsigned message,
               kov::platform::WPARAM param) override {
    const MsgBoxNotify answer{window, message, param, 0};
    return showMsgBox(boxId, &answer, BoxMode::kFlightOpening, buttons >= 3 ? BoxType::kYesNoCancel : BoxType::kYesNo) !=
           CMsgBoxHolder::kNotCreated;
  }
  void setSoundMuted(bool muted) override { _link.setMuted(muted); }
  void setCategoryVolume(int category, float volume) override { _link.setCategoryVolume(category, volumePercent(volume)); }
  void setClickVolume(float volume) override {
    if (mainWindowPtr) mainWindowPtr->setInterfaceClickVolume(volume);
  }
  void enableAxes(bool stick, bool throttle, bool rudder) override {
    if (inputMngrPtr) inputMngrPtr->enableAxes(stick, throttle, rudder);
  }
  // A missing main window and a terrain that reports 0 or less both give 5, so the menu always
  // gets a usable upper limit.
  int maxTerrainDetail() const override {
    const int max = mainWindowPtr ? mainWindowPtr->maxTerrainDetail() : 0;
    return max > 0 ? max : 5;
  }
  bool keyboardState(std::array<std::uint8_t, 256>* state) override {
    return inputMngrPtr && inputMngrPtr->getKeyboardState(state);
  }
  std::string keyActionName(int entry) const override {
    return entry >= 0 ? keyNameTable().line(static_cast<std::size_t>(entry)) : std::string();
  }
  int askBox(int boxId, int type) override {
    // Over the menu a single-player box runs modally and returns its answer.
    const int answer = showMsgBox(boxId, nullptr, 0, type);
    // Zero and negative results of showMsgBox are folded into 0, so a caller needs one test for
    // "no answer".
    return answer > 0 ? answer : 0;
  }
  void dismissBoxes() override {
    if (mainWindowPtr) msgBoxHolder().dismissForMode(mainWindowPtr->getMessageBoxMode(false));
  }
  void askEndFlight(int exitState) override {
    if (mainWindowPtr) mainWindowPtr->askEndFlight(exitState);
  }
  bool paused() const override { return isFlightPaused(); }
  void setPaused(bool paused) override { setFlightPaused(paused); }
  bool viewedEntityIsFlyable() const override { return _link.viewedEntityIsFlyable(); }
  BrixAPI* terrainFacade() override { return trnMngrPtr; }

  // ModelViewCameras: the main camera of the camera set shows the followed entity.
  void setStaticView(CEntity* entity, float distance) override {
    const SimTime now = currentSimTime();
    // Without a camera set or an entity the call does nothing, and the camera keeps the view it
    // had.
    if (cameraSetPtr && entity) cameraSetPtr->main().setStaticView(&now, entity, distance);
  }
  void setFollowView(CEntity* entity, float distance) override {
    const SimTime now = currentSimTime();
    if (cameraSetPtr && entity) cameraSetPtr->main().setFollowView(&now, entity, distance);
  }
  bool renderFirstCamera(BrixAPI& terrain, int view) override {
    if (!renderWndPtr || !cameraSetPtr) return false;
    // The terrain data for this view has to be prepared before Render draws it. The time goes in
    // as whole thousandths: a simulation time of 2.5 is passed as 2500.
    renderWndPtr->prepareTerrainData(0, view, nullptr);
    return terrain.Render(view, static_cast<int>(currentSimTime() * 1000.0)) != 0;
  }
  // Required by the interface; this implementation keeps no active state for the first camera.
  void setFirstCameraActive(bool /*active*/) override {}
  void showNotice(const std::string& caption, const std::string& text) override {
    kov::platform::userNotice(caption + ": " + text);
  }

 private:
  SimulationLink& _link;
};

// The menu has its own constant for the closing message. If the two values drifted apart,
// windowProc would no longer reach onMenuClosed, so the build stops instead.
static_assert(CMenuWnd::kClosedMessage == MSG_MENU_CLOSED, "the menu ends a state with the main window's message");

}  // namespace

// Takes ownership of the link and keeps the command line parser for the end of start-up stage 2. A
// graphics failure does not throw: it posts a quit message and returns early, leaving an object
// whose _startedUp was not set here and whose destructor still has to work.
CMainWindow::CMainWindow(std::unique_ptr<SimulationLink> link, std::function<int()> parseCommandLine)
    : _link(std::move(link)), _parseCommandLine(std::move(parseCommandLine)) {
  const ShellPaths& paths = shellPaths();
  // 1. The display settings.
  const int deviceDetect = kov::platform::profileInt("RENDER", "DeviceDetect ", 1, paths.brixIni);
  const int doNotFlip = kov::platform::profileInt("RENDER", "DoNotFlip", 0, paths.brixIni);
  const int fullScreen = kov::platform::profileInt("RENDER", "FullScreen", 1, paths.brixIni);
  // Presents wait for the vertical sync unless the player switches it off.
  const int vsync = kov::platform::profileInt("RENDER", "VSync", 1, paths.brixIni);

  // 2. - 3. The singletons, in their order.
  mainWindowPtr = this;
  kov::platform::traceMessage("Creating direct2DMngPtr...");
  _direct2D = std::make_unique<Direct2DMng>(deviceDetect);
  direct2DMngPtr = _direct2D.get();
  kov::platform::traceMessage("Creating menuWndPtr...");
  _menu = std::make_unique<CMenuWnd>(0);
  _menu->setDisplay(_direct2D.get(), paths.menuRoot);
  menuWndPtr = _menu.get();
  // One adapter object serves three UpLink slots. The stored pointer has to be cast to reach its
  // two other base classes, and the destructor repeats the same casts so that it removes the same
  // addresses it installed.
  _menuShell = std::make_unique<MainWindowMenuShell>(*_link);
  UpLink<MenuShell>::install(_menuShell.get());
  UpLink<ModelViewCameras>::install(static_cast<MainWindowMenuShell*>(_menuShell.get()));
  UpLink<LoadoutNetwork>::install(dynamic_cast<LoadoutNetwork*>(_menuShell.get()));
  _clickSounds = std::make_unique<MainWindowClickSounds>(*this);
  UpLink<SkinClickSounds>::install(_clickSounds.get());
  _netMessages = std::make_unique<MainWindowNetMessages>();
  UpLink<NetWindowReceiver>::install(_netMessages.get());
  _sessionEvents = std::make_unique<MainWindowSessionEvents>();
  UpLink<NetSessionEvents>::install(_sessionEvents.get());
  kov::platform::traceMessage("Creating inputMngrPtr...");
  _input = std::make_unique<CDirectInput>();
  inputMngrPtr = _input.get();
  kov::platform::traceMessage("Creating soundMngrPtr...");
  _sound = std::make_unique<SoundUnit>(100);
  soundMngrPtr = _sound.get();
  kov::platform::traceMessage("Creating renderWndPtr...");
  _flight = std::make_unique<CFlightWnd>();
  renderWndPtr = _flight.get();
  kov::platform::traceMessage("Creating trnMngrPtr...");
  _terrain = std::make_unique<BrixAPI>();
  trnMngrPtr = _terrain.get();
  // The effect terrain and the motion code receive the raw pointer of _terrain, so both must be
  // detached before _terrain is destroyed.
  _effectTerrain = std::make_unique<BrixEffectTerrain>(_terrain.get());
  UpLink<EffectTerrain>::install(_effectTerrain.get());
  setMotionTerrain(_terrain.get());
  kov::platform::traceMessage("Creating chat line...");
  _chat = std::make_unique<CChatInputEdit>();
  chatLinePtr = _chat.get();
  _chatHost = std::make_unique<MainWindowChatHost>();
  UpLink<ChatLineHost>::install(_chatHost.get());

  // 4. The text tables.
  messageTable().load(underMenuRoot("\\Txt\\msgs.trx"));
  keyNameTable().load(underMenuRoot("\\Txt\\keys.trx"));

  // 5. The 640 x 480 popup, centred on the screen.
  kov::platform::DisplayMode desktop{1024, 768, 32};
  // Without an active display the default of 1024 x 768 is used, which puts the window at x =
  // (1024 - 640) / 2 = 192 and y = (768 - 480) / 2 = 144.
  if (kov::platform::Display* display = kov::platform::activeDisplay()) {
    desktop = display->desktopMode();
    display->setVSync(vsync != 0);
  }
  const int x = (desktop.width - kScreenWidth) / 2, y = (desktop.height - kScreenHeight) / 2;
  // The window comes after the singletons because its messages may use them at once: onActivate,
  // for one, calls _input, _chat and _flight without null tests.
  if (!create(kClassName, kTitle, kov::platform::WS_POPUP | kov::platform::WS_VISIBLE, {x, y, x + kScreenWidth, y + kScreenHeight},
              nullptr)) {
    fatalGraphicsError("Direct2D");
    return;
  }
  // Our popup has no frame, so its client area is already 640 x 480.

  // 6. - 7. The display.
  _direct2D->init(this);
  // init needs the window made above, and the mode switch and terrain scene below need an
  // initialised display, so a failure ends the constructor here.
  if (!_direct2D->isInitialised()) {
    fatalGraphicsError("Direct2D");
    return;
  }
  _direct2D->doNotFlip = doNotFlip;
  _direct2D->switchScreenMode(kScreenWidth, kScreenHeight, 16, fullScreen);
  _direct2D->flipToGDI(1);

  // 8. - 9. The two terrain views and the engine.
  _mainView = _terrain->AddView();
  _secondView = _terrain->AddView();
  // The scene draws to the display's back surface, so the screen mode is set before this call. Its
  // result is examined only after both fields of view are set.
  const int scene = _terrain->InitScene(_mainView, _direct2D->directDraw(), _direct2D->backSurface(), paths.brixIni,
                                        _direct2D->separateDevice());
  _terrain->SetFieldOfView(_mainView, kDefaultFieldOfView);
  _terrain->SetFieldOfView(_secondView, kDefaultFieldOfView);
  if (!scene) {
    fatalGraphicsError("Terrain Manager");
    return;
  }
  _startedUp = true;

  // 10. - 11. The movies or the second stage at once.
  if (!paths.playMovies) {
    // Stage 1 sees that movies are off and goes straight on to stage 2, so this path ends in the
    // same set-up as the one with movies.
    runStartupStage(1);
    return;
  }
  _movie = std::make_unique<CMovieWnd>(this, 0, 0, 0, kScreenWidth, kScreenHeight);
  // On a real display the movies play in time with their sound; the memory display only
  // decodes them, a picture per idle pass.
  const kov::platform::Display* display = _direct2D->directDraw();
  const bool shown = display && !display->isHeadless();
  MovieScreen screen;
  screen.back = _direct2D->backSurface();
  // The callback captures this window and uses _direct2D, so the movie window must go before the
  // display; stage 2 and the destructor both keep that order. Without a shown picture the callback
  // stays empty.
  if (shown) screen.present = [this] { _direct2D->present(0); };
  screen.paced = shown;
  screen.sound = shown;
  _movie->setScreen(std::move(screen));
  _movie->setFocus();
  char movie[64];
  std::snprintf(movie, sizeof movie, "%c:\\Resource\\Avi\\morsk.avi", paths.secondDrive);
  // If the first movie cannot be queued, no message would arrive to continue the start-up, so the
  // next stage is run directly.
  if (!queueMovie(movie, 1)) runStartupStage(1);
}

// Takes the UpLink slots down first, while the adapters behind them still exist, then the boxes,
// and then the owned objects. Most global pointers are cleared just after their object is
// destroyed, so they still hold the old address during its destructor. The main window and chat
// line pointers are cleared beforehand.
CMainWindow::~CMainWindow() {
  UpLink<ModelViewCameras>::remove(static_cast<MainWindowMenuShell*>(_menuShell.get()));
  UpLink<MenuShell>::remove(_menuShell.get());
  UpLink<LoadoutNetwork>::remove(dynamic_cast<LoadoutNetwork*>(_menuShell.get()));
  UpLink<SkinClickSounds>::remove(_clickSounds.get());
  UpLink<NetWindowReceiver>::remove(_netMessages.get());
  UpLink<NetSessionEvents>::remove(_sessionEvents.get());
  UpLink<ChatLineHost>::remove(_chatHost.get());
  // The boxes are children of this window and reach it while they go.
  msgBoxHolder().reset();
  mainWindowPtr = nullptr;
  chatLinePtr = nullptr;
  _chat.reset();
  kov::platform::traceMessage("Deleting mngUnitPtr...");
  _link->destroyManageUnit();
  kov::platform::traceMessage("Deleting inputMngrPtr...");
  _input.reset();
  inputMngrPtr = nullptr;
  kov::platform::traceMessage("Deleting menuWndPtr...");
  _menu.reset();
  menuWndPtr = nullptr;
  kov::platform::traceMessage("Deleting soundMngrPtr...");
  _sound.reset();
  soundMngrPtr = nullptr;
  kov::platform::traceMessage("Deleting renderWndPtr...");
  _flight.reset();
  renderWndPtr = nullptr;
  if (_movie) {
    kov::platform::traceMessage("Deleting pAVIPlayer...");
    _movie.reset();
  }
  kov::platform::traceMessage("Deleting trnMngrPtr...");
  // The effect terrain was built on _terrain's raw pointer. Its slot, the motion code's pointer
  // and the adapter itself therefore go before the terrain.
  UpLink<EffectTerrain>::remove(_effectTerrain.get());
  setMotionTerrain(nullptr);
  _effectTerrain.reset();
  _terrain.reset();
  trnMngrPtr = nullptr;
  kov::platform::traceMessage("Deleting direct2DMngPtr...");
  // The display goes after the menu, movie and terrain, which were handed its pointer or surfaces.
  _direct2D.reset();
  direct2DMngPtr = nullptr;
  kov::platform::traceMessage("CMainWindow::~CMainWindow() - KOVJets signing off...");
  destroy();
}

// Reports the failure in the notice, the trace and, if there is a display, an error box. It only
// posts the quit message and then returns, so the caller has to return as well. The code -1 has
// 255 as its low eight bits, the value the usage text lists for this case.
void CMainWindow::fatalGraphicsError(const char* caption) {
  static constexpr const char* kText = "Graphics display initialization error";
  kov::platform::userNotice(std::string(caption) + ": " + kText);
  kov::platform::traceFormat("%s: %s", caption, kText);
  if (kov::platform::Display* display = kov::platform::activeDisplay()) display->showErrorBox(caption, kText);
  kov::platform::postQuitMessage(-1);
}

CAVIPlayerWnd* CMainWindow::movieWindow() const { return _movie.get(); }

// The request carries this window's handle and the next stage as the message's wParam, so the
// player's answer comes back through windowProc into runStartupStage. False means that no such
// answer will follow and the caller must go on by itself.
bool CMainWindow::queueMovie(const std::string& file, int nextStage) {
  if (!_movie) return false;
  AVIPlayRequest request;
  request.file = file;
  request.width = kScreenWidth;
  request.height = kScreenHeight;
  request.answer = {handle(), MSG_STARTUP_STAGE, static_cast<WPARAM>(nextStage), 0, {}};
  return _movie->addToQueue(request) != 0;
}

// Stage 1 queues the intro and leaves stage 2 to its answer message; without movies, or if
// queueing fails, it calls stage 2 itself. Stage 2 does the real set-up and opens the first menu
// state. Other numbers do nothing.
void CMainWindow::runStartupStage(int stage) {
  const ShellPaths& paths = shellPaths();
  if (stage == 1) {
    char movie[64];
    std::snprintf(movie, sizeof movie, "%c:\\Resource\\Avi\\intro.avi", paths.secondDrive);
    if (!paths.playMovies || !queueMovie(movie, 2)) runStartupStage(2);
    return;
  }
  if (stage != 2) return;
  // 1. The movie window goes.
  _movie.reset();
  // 2. The background picture.
  if (_direct2D && _direct2D->backSurface()) {
    kov::platform::Surface& back = *_direct2D->backSurface();
    const std::string file = underMenuRoot("\\Bmp\\Back0.bmp");
    auto picture = kov::platform::loadBmpSurface(file, back.format(), kov::platform::ColorReduction::OrderedDither);
    // The error code overload keeps a file system problem from throwing. A missing picture passes
    // without a report here; a regular file that could not be loaded is reported.
    std::error_code ec;
    if (!picture && std::filesystem::is_regular_file(file, ec))
      kov::platform::reportFileProblem(file, "not a picture this program reads (BMP)");
    if (picture) {
      // The copied area is the smaller of both sizes in each direction, so it stays inside both
      // surfaces: an 800 x 600 picture on a 640 x 480 surface copies 640 x 480 from its top left
      // corner.
      const kov::platform::Rect area{0, 0, std::min(picture->width(), back.width()), std::min(picture->height(), back.height())};
      back.bltFast(0, 0, *picture, &area);
      _direct2D->present(0);
    }
  }
  // 3. - 4. Sound and input.
  _sound->init(100, this);
  _input->DirectInputCreate();
  // 5. The player preferences.
  CGameSettings& settings = gameSettings();
  // Filled only when the real engine is installed and returns its view settings. Otherwise load
  // gets a null pointer and -1 instead. The settings must be read before the steps below, which
  // take the volumes, the mute state and the axes from them.
  ViewParams machineView;
  const bool haveView = _terrain && _terrain->realEngineInstalled() && _terrain->GetViewSettings(&machineView) != 0;
  settings.load(kov::platform::resolvePath("prefs.dat"), haveView ? &machineView : nullptr,
                haveView ? _terrain->IsHardware3D() : -1);
  settings.readFrontEndSettings(paths.kovIbx);
  // 6. The interface clicks.
  _clickIn = static_cast<int>(_sound->loadSample(underMenuRoot("\\Wav\\ButtonIn.wav"), 0, 1));
  // A sample number of 0 means that there is no such sound; the click methods test for it and stay
  // silent.
  _clickOut = static_cast<int>(_sound->loadSample(underMenuRoot("\\Wav\\ButtonOut.wav"), 0, 1));
  _clickParams = InterfaceSoundParams{};
  // The clicks start at the effects volume, turned into a whole percentage: 0.75 becomes 75. The
  // menu can change it later through setInterfaceClickVolume.
  _clickParams.volume = volumePercent(settings.effectsVolume);
  _clickParams.pitch = 1.0f;
  // 7. The simulation.
  _link->createManageUnit();
  // 8. The sound settings.
  _link->setCategoryVolume(1, volumePercent(settings.engineVolume));
  _link->setCategoryVolume(2, volumePercent(settings.effectsVolume));
  _link->setCategoryVolume(3, volumePercent(settings.speechVolume));
  _link->setMuted(settings.soundMuted != 0);
  // 9. The cockpit message list.
  _link->resetCockpitMessageList();
  // 10. The chat line above the picture.
  _chat->createWindow(this, {0, -20, kScreenWidth, 0}, 1);
  // 11. The axes.
  _input->enableAxes(settings.stickAxesOn == 1, settings.throttleAxisOn == 1, settings.rudderAxisOn == 1);
  // 12. The first menu state.
  const int jump = kov::platform::profileInt("MENU", "JumpToMission ", 0, paths.brixIni);
  // A mission number in the ini file wins over the command line, whose parser is then not called
  // at all.
  if (jump != 0) {
    settings.missionId = jump;
    openMenuState(39);
    return;
  }
  // The result selects the first menu state: -1 opens 22, 0 opens 0, and any other number is
  // stored as the mission and opens 39. A result of 12, for example, sets missionId to 12. Without
  // a parser the result counts as 0.
  const int parsed = _parseCommandLine ? _parseCommandLine() : 0;
  if (parsed == -1) {
    openMenuState(22);
  } else if (parsed == 0) {
    openMenuState(0);
  } else {
    settings.missionId = parsed;
    openMenuState(39);
  }
}

void CMainWindow::openMenuState(int state) {
  if (_menu) _menu->createWindow(state, this);
}

// Despite its name it calls the link's handler directly instead of posting a window message.
// Without a manage unit the event is dropped, so callers need no test of their own.
void CMainWindow::postSimEvent(int code, std::int32_t word1, std::int32_t word2) {
  if (!_link->manageUnitExists()) return;
  const std::int32_t data[2] = {word1, word2};
  _link->handleGameEvent(code, data);
}

void CMainWindow::sendGameEvent(int code, const std::int32_t* word1, const std::int32_t* word2) {
  // A null pointer stands for the value 0.
  postSimEvent(code, word1 ? *word1 : 0, word2 ? *word2 : 0);
}

// Builds a bit mask: 1 for a game without network, 2 for a stopped simulation, 4 for the caller's
// extra flag. A stopped single-player game gives 1 + 2 = 3, and a running network game without the
// flag gives 0.
int CMainWindow::getMessageBoxMode(bool extra) const {
  int mode = 0;
  if (!_link->networked()) mode |= 1;
  if (_link->simulationStopped()) mode |= 2;
  if (extra) mode |= 4;
  return mode;
}

// Returns 0 without a box when the simulation is already stopped, and 1 once it has asked. A
// client is asked whether to leave, which ends in leaveGame; the host and a single player are
// asked about ending the flight.
int CMainWindow::askEndFlight(int exitState) {
  if (_link->simulationStopped()) return 0;
  if (_link->networked() && !_link->hosting()) {
    MsgBoxNotify answer{handle(), MSG_LEAVE_ANSWER, 0, 0};
    showMsgBox(11, &answer, 1, BoxType::kYesNo);
  } else {
    // The exit state travels in the message's wParam and returns with the answer in lParam, so
    // onEndFlightAnswer gets both without this window storing anything.
    MsgBoxNotify answer{handle(), MSG_END_FLIGHT_ANSWER, static_cast<WPARAM>(exitState), 0};
    showMsgBox(8, &answer, 3, BoxType::kDebriefFlyExit);
  }
  return 1;
}

// State 32 is the one onFlightClosed opens for exit state 1, after freezing the simulation.
bool CMainWindow::isInFlightMapShown() const { return isMenuWindowOpen() && _menu->getState() == 32; }
bool CMainWindow::isFlightWindowOpen() const { return _flight && _flight->isOpen(); }
bool CMainWindow::isMenuWindowOpen() const { return _menu && _menu->isOpen(); }

// When both windows exist the menu is handled second and so asks for the focus last.
void CMainWindow::enableAppWindows(bool enable) {
  if (_flight && _flight->exists()) {
    _flight->enable(enable);
    if (enable) _flight->setFocus();
  }
  if (_menu && _menu->exists()) {
    _menu->enable(enable);
    if (enable) _menu->setFocus();
  }
}

float CMainWindow::interfaceClickSeconds(bool in) const {
  const int sample = in ? _clickIn : _clickOut;
  if (!_sound || !sample) return 0.0f;
  const double seconds = _sound->getSampleLength(static_cast<std::uint32_t>(sample));
  // A length of zero or less is reported as 0 seconds, the same result as for a missing sound.
  return seconds > 0.0 ? static_cast<float>(seconds) : 0.0f;
}

void CMainWindow::setInterfaceClickVolume(float volume) { _clickParams.volume = volumePercent(volume); }

int CMainWindow::maxTerrainDetail() const { return _terrain ? _terrain->GetMaxTerrainDetail() : 0; }

void CMainWindow::playInterfaceClick(bool in) {
  const int sample = in ? _clickIn : _clickOut;
  if (!_sound || !sample) return;
  SoundPlayParams params;
  params.once = _clickParams.flag;
  // The stored percentage is clamped and turned back into the range 0 to 1, so 75 becomes 0.75.
  params.volume = static_cast<float>(std::clamp(_clickParams.volume, 0, 100)) / 100.0f;
  params.frequencyFactor = _clickParams.pitch;
  params.minimumDistance = _clickParams.minimumDistance;
  params.maximumDistance = _clickParams.maximumDistance;
  _sound->play(static_cast<std::uint32_t>(sample), &params);
}

// The simulation is resumed before it gets the end notice. Only the host of a network game then
// tells the other machines, whose onHostEndedFlight does the matching work. Both parameters are 0
// because deliverRelayedMessage refuses this message with other values.
void CMainWindow::endFlight() {
  postSimEvent(SIM_RESUME);
  postSimEvent(GEV_MISSION_END_NOTICE);
  if (_link->networked() && _link->hosting()) _link->relayWindowMessage(MSG_HOST_ENDED_FLIGHT, 0, 0);
}

void CMainWindow::leaveGame() {
  // Both branches aim at menu state 38: without a flight it is set as the menu's pending state,
  // otherwise exit state 7 is used, which onFlightClosed maps to 38.
  if (!_flight->exists()) {
    _menu->deleteChatFrame();
    _menu->pendingState = 38;
  } else {
    _flight->exitState = 7;
  }
  if (_link->networked()) _link->leaveSession();
  _chat->close();
  _link->resetCockpitMessageList();
  postSimEvent(SIM_RESUME);
  postSimEvent(GEV_MISSION_END_NOTICE);
}

// Handles the codes meant for the windows and hands the rest to the simulation. A client must not
// end the common flight by itself, so several cases separate host, client and single player.
void CMainWindow::onGameEvent(int code, std::int32_t low, std::int32_t high) {
  CGameSettings& settings = gameSettings();
  const bool networked = _link->networked();
  // True only in a network game, so a false value alone does not tell a client from a single
  // player; the cases below test networked as well.
  const bool host = networked && _link->hosting();
  switch (code) {
    case GEV_NULL:
    case GEV_PLAYER_OUT: return;
    case GEV_RESTART_STATE:
      // A flight is destroyed with argument 1; failing that, the menu builds its current state
      // again, except that state 40 goes back to 34.
      if (_flight->exists()) _flight->destroy(1);
      else if (_menu->exists()) _menu->create(_menu->getState() == 40 ? 34 : _menu->getState());
      return;
    case GEV_MISSION_RESULT:
    case GEV_MISSION_RESULT_EXIT: {
      const bool withExit = code == GEV_MISSION_RESULT_EXIT;
      // Missions that count as network missions use boxes 53 and 54 in place of 13 and 14, the
      // higher of each pair being the one with the exit choice. Without a network the choice is
      // always 13 or 14.
      const int netBox = (settings.missionId == 531 || settings.isNetMission()) ? (withExit ? 54 : 53) : (withExit ? 14 : 13);
      const int type = withExit ? BoxType::kDebriefFlyExit : BoxType::kDebriefFly;
      // The 3 is the exit state for onEndFlightAnswer, and onFlightClosed turns it into menu state
      // 34. A client gets no answer address and only an OK button, so its box cannot end the
      // flight.
      MsgBoxNotify answer{handle(), MSG_END_FLIGHT_ANSWER, 3, 0};
      if (!networked) showMsgBox(withExit ? 14 : 13, &answer, 0, type);
      else if (host) showMsgBox(netBox, &answer, 1, type);
      else showMsgBox(netBox, nullptr, 1, BoxType::kOk);
      return;
    }
    case GEV_END_FLIGHT:
      // In this mission each networked player, host or client, is asked, and the answer goes to
      // the flight window instead of this one.
      if (settings.missionId == 541 && networked) {
        MsgBoxNotify answer{_flight->handle(), MSG_FLIGHT_BOX_ANSWER, 0, 0};
        showMsgBox(12, &answer, 3, BoxType::kYesNo);
      } else if (networked && !host) {
        // A client does nothing here; the host's end of the flight reaches it as
        // MSG_HOST_ENDED_FLIGHT.
        return;
      } else {
        if (_flight->exists()) _flight->exitState = 3;
        endFlight();
      }
      return;
    case GEV_ASK_END_FLIGHT: askEndFlight(low); return;
    case GEV_TOGGLE_MUTE:
      // Any value other than 0 counts as muted and turns into 0, so the stored setting is 0 or 1
      // after a toggle.
      settings.soundMuted = settings.soundMuted != 0 ? 0 : 1;
      _link->setMuted(settings.soundMuted != 0);
      return;
    case GEV_OPEN_CHAT:
      if (networked && _chat->exists()) {
        _chat->open(low);
        _chat->setFocus();
      }
      return;
    default:
      // The window codes the simulation hands to the windows are all kept above.
      if (_link->manageUnitExists()) {
        const std::int32_t data[2] = {low, high};
        _link->handleGameEvent(code, data);
      }
      return;
  }
}

// Any answer but Yes leaves the program running. The simulation stops before the flight and menu
// windows go, and the credits come before the sound shutdown and destroy, because they still draw
// through _direct2D.
void CMainWindow::onQuitAnswer(int answer) {
  if (answer != BoxAnswer::kYes) return;
  postSimEvent(SIM_STOP);
  _flight->destroy(0);
  _menu->close();
  _sound->stopAll();
  if (shellPaths().runCredits) {
    CCreditsWnd credits(this, underMenuRoot("\\Txt\\credits.trx"), 9, shellPaths().menuRoot + "\\Bmp\\Screens\\cr",
                        _direct2D.get());
    credits.run(50, 8, 5000, 0);
  }
  _sound->shutdown();
  destroy();
}

// Yes and Debrief end the flight in the normal way. Exit instead leaves the multiplayer game and
// goes to menu state 1, through exit state 8 if a flight exists or directly in the menu. Other
// answers change nothing.
void CMainWindow::onEndFlightAnswer(int exitState, int answer) {
  if (answer == BoxAnswer::kYes || answer == BoxAnswer::kDebrief) {
    if (_flight->exists()) _flight->exitState = exitState;
    endFlight();
  } else if (answer == BoxAnswer::kExit) {
    _menu->leaveMultiplayer();
    if (_flight->exists()) {
      _flight->exitState = 8;
      _flight->destroy(1);
    } else if (_menu->exists()) {
      _menu->create(1);
    }
  }
}

// Exit states 1 and 2 load the aircraft before creating the flight window, while 4 and 5 go back
// into a flight without loading. Unlisted values open nothing.
void CMainWindow::onMenuClosed(int exitState) {
  switch (exitState) {
    case 1:
    case 2:
      _flight->loadAircraft();
      _flight->create(this);
      postSimEvent(SIM_RESUME);
      return;
    case 4:
      _flight->create(this);
      postSimEvent(SIM_RESUME);
      return;
    case 5:
      // Back from the in-flight menu screen to the overlay menu, which freezes again.
      _flight->create(this);
      postSimEvent(SIM_RESUME);
      // This must follow SIM_RESUME: the overlay menu freezes the simulation, and a later resume
      // would undo that.
      _flight->openOverlayMenu();
      return;
    default: return;
  }
}

// Maps the flight's exit state to the next menu state: 1 to 7 give 32 to 38, and 8 gives 1. The
// simulation is frozen or stopped before the menu opens where the case asks for it. Other values
// leave state at -1, which opens no menu.
void CMainWindow::onFlightClosed(int exitState) {
  _input->StopAllEffects();
  int state = -1;
  switch (exitState) {
    case 1:
      postSimEvent(SIM_FREEZE, 1, 0);
      state = 32;
      break;
    case 2:
      postSimEvent(SIM_FREEZE, 0, 0);
      state = 33;
      break;
    case 3: state = 34; break;
    case 4: state = 35; break;
    case 5: state = 36; break;
    case 6: state = 37; break;
    case 7: state = 38; break;
    case 8:
      postSimEvent(SIM_STOP);
      state = 1;
      break;
    default: break;
  }
  if (state >= 0) openMenuState(state);
  // A box that was drawn over the flight moves over the menu.
  msgBoxHolder().rehost();
}

void CMainWindow::onSessionEvent(int code, int value) {
  // During a flight without a menu, code 0 matters only with value 34, which ends the flight with
  // exit state 3 and so leads to menu state 34. Other values of this code are dropped.
  if (code == 0 && !_menu->exists() && _flight->exists()) {
    if (value == 34) {
      _flight->exitState = 3;
      _flight->destroy(1);
    }
    return;
  }
  if (_menu->exists()) _menu->onNetworkEvent(code, value);
  else if (_flight->exists()) _flight->onNetworkEvent(code, value);
}

// Unpacks one loadout change: bits 0 to 7 hold the flight, bits 8 to 15 the station and bits 16 to
// 31 a third number. For 0x00050203 these are 3, 2 and 5. The host passes the packed words on
// before applying them. The weapon id goes through 32 unsigned bits, so 0xFFFFFFFF arrives as -1.
void CMainWindow::onLoadoutChange(WPARAM loadout, LPARAM weaponId) {
  if (_link->networked() && _link->hosting()) _link->relayWindowMessage(MSG_LOADOUT_CHANGE, loadout, weaponId);
  missionWeapons().setAircraftWeapon(static_cast<int>(loadout & 0xFF), static_cast<int>((loadout >> 8) & 0xFF),
                                     static_cast<std::int32_t>((loadout >> 16) & 0xFFFF),
                                     static_cast<std::int32_t>(static_cast<std::uint32_t>(weaponId)));
}

void CMainWindow::onHostEndedFlight() {
  // Menu state 34 is where the end of a flight leads, so a machine already there ignores the
  // notice. Elsewhere the events match those of endFlight, but nothing is relayed again.
  if (_menu->exists() && _menu->getState() == 34) return;
  if (!_menu->exists() && _flight->exists()) _flight->exitState = 3;
  postSimEvent(SIM_RESUME);
  postSimEvent(GEV_MISSION_END_NOTICE);
}

// Gate for messages from other machines: just three kinds pass, each with its own limits, and
// false means the message was dropped. Accepted ones go through windowProc like local messages, so
// a client's loadout change reaches onLoadoutChange on the host and is relayed from there.
bool CMainWindow::deliverRelayedMessage(unsigned message, WPARAM wParam, LPARAM lParam, int sender) {
  // The parameters may be wider than 32 bits here, while the handlers work with 32-bit values, so
  // anything outside 0 to 0xFFFFFFFF is refused.
  if (wParam > 0xFFFFFFFFu || lParam < 0 || lParam > 0xFFFFFFFF) return false;
  switch (message) {
    case MSG_HOST_ENDED_FLIGHT:
      if (wParam != 0 || lParam != 0) return false;
      break;
    case MSG_CHAT_FRAME:
      if (lParam != 0) return false;
      break;
    case MSG_LOADOUT_CHANGE: {
      const int flight = static_cast<int>(wParam & 0xFF);
      const int station = static_cast<int>((wParam >> 8) & 0xFF);
      if (flight > 10 || station > 8) return false;
      // A client speaks only for the flight it leads: leader seat 2 x flight - 2 (flights 1
      // to 8 have seats).
      if (_link->hosting() && sender > 1 &&
          (flight < 1 || flight > 8 || !multiplayerSessionPtr ||
           multiplayerSessionPtr->seat(2 * flight - 2).owner != sender))
        return false;
      break;
    }
    default: return false;
  }
  sendMessage(message, wParam, lParam);
  return true;
}

void CMainWindow::onActivate(WPARAM wParam) {
  const unsigned state = static_cast<unsigned>(kov::platform::loWord(wParam));
  // The high word of WM_ACTIVATE is not zero for a minimised window. Such a window counts as
  // inactive even if the low word says active, so 0x00010001 gives false.
  const bool minimised = kov::platform::hiWord(wParam) != 0;
  const bool active = !minimised && (state == kov::platform::WA_ACTIVE || state == kov::platform::WA_CLICKACTIVE);
  _input->setActive(active);
  _chat->onActivateApp(active);
  _flight->checkSurfaces();
  if (active && _movie) _movie->setFocus();
}

void CMainWindow::onClose() {
  // While neither menu nor flight exists, as during the start-up movies, a close request is
  // ignored. Otherwise the window closes only after a Yes, which comes back as MSG_QUIT_ANSWER.
  if (!_menu->exists() && !_flight->exists()) return;
  MsgBoxNotify answer{handle(), MSG_QUIT_ANSWER, 0, 0};
  showMsgBox(7, &answer, 0, BoxType::kYesNo);
}

void CMainWindow::onDestroy() {
  // Both members are tested because the destructor empties them before its own call to destroy.
  if (_chat && _chat->exists()) _chat->destroy();
  if (_terrain) _terrain->Shutdown();
  kov::platform::postQuitMessage(0);
}

// Unpacks each message and hands it to its method. Box answers carry the answer in lParam and the
// value given when the box was opened in wParam. Messages handled here return 0; unknown ones go
// to the default procedure.
LRESULT CMainWindow::windowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kov::platform::WM_CREATE:
    case kov::platform::WM_ERASEBKGND: return 0;
    case kov::platform::WM_CLOSE: onClose(); return 0;
    case kov::platform::WM_SETFOCUS:
      // The focus goes to one window only: a movie comes before the flight, and the flight before
      // the menu.
      if (_movie) _movie->setFocus();
      else if (_flight && _flight->exists()) _flight->setFocus();
      else if (_menu && _menu->exists()) _menu->setFocus();
      return 0;
    case kov::platform::WM_ACTIVATE: onActivate(wParam); return 0;
    case kov::platform::WM_DESTROY: onDestroy(); return 0;
    case MSG_MESSAGE_BOX_ANSWER: return 0;
    case kov::platform::WM_MOUSEMOVE:
      overlay::noteCursor(kov::platform::signedLoWord(static_cast<std::uintptr_t>(lParam)),
                          kov::platform::signedHiWord(static_cast<std::uintptr_t>(lParam)));
      return 0;
    case MSG_SOCKET: _link->onSocketMessage(handle(), MSG_SOCKET, wParam, lParam); return 0;
    case MSG_SESSION_EVENT: onSessionEvent(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case MSG_GAME_EVENT:
      // The two words of a game event share lParam as signed 16-bit halves, so each can carry
      // -32768 to 32767. An lParam of 0x0002FFFF gives low = -1 and high = 2.
      onGameEvent(static_cast<int>(wParam), kov::platform::signedLoWord(static_cast<std::uintptr_t>(lParam)),
                  kov::platform::signedHiWord(static_cast<std::uintptr_t>(lParam)));
      return 0;
    case MSG_MENU_CLOSED: onMenuClosed(static_cast<int>(lParam)); return 0;
    case MSG_LOADOUT_CHANGE: onLoadoutChange(wParam, lParam); return 0;
    case MSG_CHAT_FRAME:
      // The host's message for the current screen (the creator's changes).
      if (_menu->exists() && _menu->screen() && _menu->screen()->exists()) _menu->screen()->sendMessage(message, wParam, lParam);
      return 0;
    case MSG_HOST_ENDED_FLIGHT: onHostEndedFlight(); return 0;
    case MSG_STARTUP_STAGE: runStartupStage(static_cast<int>(wParam)); return 0;
    case MSG_QUIT_ANSWER: onQuitAnswer(static_cast<int>(lParam)); return 0;
    case MSG_END_FLIGHT_ANSWER: onEndFlightAnswer(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case MSG_LEAVE_ANSWER:
      if (lParam == BoxAnswer::kYes) leaveGame();
      return 0;
    case MSG_FLIGHT_CLOSED: onFlightClosed(static_cast<int>(lParam)); return 0;
    default: return defWindowProc(message, wParam, lParam);
  }
}
