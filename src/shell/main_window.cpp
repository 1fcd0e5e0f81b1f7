#include "shell/main_window.h"

#include <cstdio>

#include "entity/effect_terrain_brix.h"
#include "menu/credits_wnd.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "menu/mission_weapons.h"
#include "net/chat_line.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/bmp.h"
#include "platform/display.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "shell/direct_input.h"
#include "shell/flight_wnd.h"
#include "shell/message_box.h"
#include "shell/shell_globals.h"
#include "shell/shell_services.h"
#include "shell/text_table.h"
#include "shell/window_messages.h"
#include "terrain/brix_api.h"

namespace plat = kov::platform;
using plat::LPARAM;
using plat::LRESULT;
using plat::WPARAM;

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr float kDefaultFieldOfView = 50.0f;

// Weapon type codes a loadout change may carry (0: the station is emptied).
bool validWeaponId(int id) { return id == 0 || (id >= 500 && id <= 660); }

std::string underMenuRoot(const char* tail) { return plat::resolvePath(shellPaths().menuRoot + tail); }

}  // namespace

CMainWindow::CMainWindow(std::unique_ptr<SimulationLink> link, std::function<int()> parseCommandLine)
    : link_(std::move(link)), parseCommandLine_(std::move(parseCommandLine)) {
  const ShellPaths& paths = shellPaths();
  // 1. The display settings.
  const int deviceDetect = plat::profileInt("RENDER", "DeviceDetect ", 1, paths.brixIni);
  const int doNotFlip = plat::profileInt("RENDER", "DoNotFlip", 0, paths.brixIni);
  const int fullScreen = plat::profileInt("RENDER", "FullScreen", 1, paths.brixIni);

  // 2. - 3. The singletons, in their order.
  mainWindowPtr = this;
  plat::traceMessage("Creating direct2DMngPtr...");
  direct2D_ = std::make_unique<Direct2DMng>(deviceDetect);
  direct2DMngPtr = direct2D_.get();
  plat::traceMessage("Creating menuWndPtr...");
  menu_ = std::make_unique<CMenuWnd>(0);
  menu_->setDisplay(direct2D_.get(), paths.menuRoot);
  menuWndPtr = menu_.get();
  plat::traceMessage("Creating inputMngrPtr...");
  input_ = std::make_unique<CDirectInput>();
  inputMngrPtr = input_.get();
  plat::traceMessage("Creating soundMngrPtr...");
  sound_ = std::make_unique<SoundUnit>(100);
  soundMngrPtr = sound_.get();
  plat::traceMessage("Creating renderWndPtr...");
  flight_ = std::make_unique<CFlightWnd>();
  renderWndPtr = flight_.get();
  plat::traceMessage("Creating trnMngrPtr...");
  terrain_ = std::make_unique<BrixAPI>();
  trnMngrPtr = terrain_.get();
  effectTerrain_ = std::make_unique<BrixEffectTerrain>(terrain_.get());
  setEffectTerrain(effectTerrain_.get());
  plat::traceMessage("Creating chat line...");
  chat_ = std::make_unique<CChatInputEdit>();
  chatLinePtr = chat_.get();

  // 4. The text tables.
  messageTable().load(underMenuRoot("\\Txt\\msgs.trx"));
  keyNameTable().load(underMenuRoot("\\Txt\\keys.trx"));

  // 5. The 640 x 480 popup, centred on the screen.
  plat::DisplayMode desktop{1024, 768, 32};
  if (plat::Display* display = plat::activeDisplay()) desktop = display->desktopMode();
  const int x = (desktop.width - kScreenWidth) / 2, y = (desktop.height - kScreenHeight) / 2;
  if (!create(kClassName, kTitle, plat::WS_POPUP | plat::WS_VISIBLE, {x, y, x + kScreenWidth, y + kScreenHeight},
              nullptr)) {
    fatalGraphicsError("Direct2D");
    return;
  }
  // Our popup has no frame, so its client area is already 640 x 480.

  // 6. - 7. The display.
  direct2D_->init(this);
  if (!direct2D_->isInitialised()) {
    fatalGraphicsError("Direct2D");
    return;
  }
  direct2D_->doNotFlip = doNotFlip;
  direct2D_->switchScreenMode(kScreenWidth, kScreenHeight, 16, fullScreen);
  direct2D_->flipToGDI(1);

  // 8. - 9. The two terrain views and the engine.
  mainView_ = terrain_->AddView();
  secondView_ = terrain_->AddView();
  const int scene = terrain_->InitScene(mainView_, direct2D_->directDraw(), direct2D_->backSurface(), paths.brixIni,
                                        direct2D_->separateDevice());
  terrain_->SetFieldOfView(mainView_, kDefaultFieldOfView);
  terrain_->SetFieldOfView(secondView_, kDefaultFieldOfView);
  if (!scene) {
    fatalGraphicsError("Terrain Manager");
    return;
  }
  startedUp_ = true;

  // 10. - 11. The movies or the second stage at once.
  if (!paths.playMovies) {
    runStartupStage(1);
    return;
  }
  char movie[64];
  std::snprintf(movie, sizeof movie, "%c:\\Resource\\Avi\\morsk.avi", paths.secondDrive);
  if (!queueMovie(movie, 1)) runStartupStage(1);
}

CMainWindow::~CMainWindow() {
  mainWindowPtr = nullptr;
  chatLinePtr = nullptr;
  chat_.reset();
  plat::traceMessage("Deleting mngUnitPtr...");
  link_->destroyManageUnit();
  plat::traceMessage("Deleting inputMngrPtr...");
  input_.reset();
  inputMngrPtr = nullptr;
  plat::traceMessage("Deleting menuWndPtr...");
  menu_.reset();
  menuWndPtr = nullptr;
  plat::traceMessage("Deleting soundMngrPtr...");
  sound_.reset();
  soundMngrPtr = nullptr;
  plat::traceMessage("Deleting renderWndPtr...");
  flight_.reset();
  renderWndPtr = nullptr;
  if (movieWindow_) {
    plat::traceMessage("Deleting pAVIPlayer...");
    movieWindow_ = false;
  }
  plat::traceMessage("Deleting trnMngrPtr...");
  setEffectTerrain(nullptr);
  effectTerrain_.reset();
  terrain_.reset();
  trnMngrPtr = nullptr;
  plat::traceMessage("Deleting direct2DMngPtr...");
  direct2D_.reset();
  direct2DMngPtr = nullptr;
  plat::traceMessage("CMainWindow::~CMainWindow() - KOVJets signing off...");
  destroy();
}

void CMainWindow::fatalGraphicsError(const char* caption) {
  static constexpr const char* kText = "Graphics display initialization error";
  std::fprintf(stderr, "%s: %s\n", caption, kText);
  plat::traceFormat("%s: %s", caption, kText);
  if (plat::Display* display = plat::activeDisplay()) display->showErrorBox(caption, kText);
  plat::postQuitMessage(-1);
}

bool CMainWindow::queueMovie(const std::string& file, int) {
  // The movie player window comes with its own build: a movie is skipped for now.
  plat::traceFormat("Movie %s skipped", file.c_str());
  return false;
}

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
  movieWindow_ = false;
  // 2. The background picture.
  if (direct2D_ && direct2D_->backSurface()) {
    plat::Surface& back = *direct2D_->backSurface();
    auto picture =
        plat::loadBmpSurface(underMenuRoot("\\Bmp\\Back0.bmp"), back.format(), plat::ColorReduction::OrderedDither);
    if (picture) {
      const plat::Rect area{0, 0, std::min(picture->width(), back.width()), std::min(picture->height(), back.height())};
      back.bltFast(0, 0, *picture, &area);
      direct2D_->present(0);
    }
  }
  // 3. - 4. Sound and input.
  sound_->init(this, 100);
  input_->DirectInputCreate();
  // 5. The player preferences.
  CGameSettings& settings = gameSettings();
  settings.loadPreferences(plat::resolvePath("prefs.dat"));
  // 6. The interface clicks.
  clickIn_ = sound_->loadSample(underMenuRoot("\\Wav\\ButtonIn.wav"), 0, 1, 0);
  clickOut_ = sound_->loadSample(underMenuRoot("\\Wav\\ButtonOut.wav"), 0, 1, 0);
  clickParams_ = SoundPlayParams{};
  clickParams_.volume = settings.categoryVolume[2];
  clickParams_.pitch = 1.0f;
  // 7. The simulation.
  link_->createManageUnit();
  // 8. The sound settings.
  for (int category = 1; category <= 3; ++category)
    link_->setCategoryVolume(category, settings.categoryVolume[static_cast<std::size_t>(category)]);
  link_->setMuted(settings.muted);
  // 9. The cockpit message list.
  link_->resetCockpitMessageList();
  // 10. The chat line above the picture.
  chat_->createWindow(this, {0, -20, kScreenWidth, 0}, 1);
  // 11. The axes.
  input_->enableAxes(settings.stickAxis == 1, settings.throttleAxis == 1, settings.rudderAxis == 1);
  // 12. The first menu state.
  const int jump = plat::profileInt("MENU", "JumpToMission ", 0, paths.brixIni);
  if (jump != 0) {
    settings.missionId = jump;
    openMenuState(39);
    return;
  }
  const int parsed = parseCommandLine_ ? parseCommandLine_() : 0;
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
  if (menu_) menu_->createWindow(state, this);
}

void CMainWindow::postSimEvent(int code, std::int32_t word1, std::int32_t word2) {
  if (!link_->manageUnitExists()) return;
  const std::int32_t data[2] = {word1, word2};
  link_->handleGameEvent(code, data);
}

void CMainWindow::sendGameEvent(int code, const std::int32_t* word1, const std::int32_t* word2) {
  postSimEvent(code, word1 ? *word1 : 0, word2 ? *word2 : 0);
}

int CMainWindow::getMessageBoxMode(bool extra) const {
  int mode = 0;
  if (!link_->networked()) mode |= 1;
  if (link_->simulationStopped()) mode |= 2;
  if (extra) mode |= 4;
  return mode;
}

int CMainWindow::askEndFlight(int exitState) {
  if (link_->simulationStopped()) return 0;
  if (link_->networked() && !link_->hosting()) {
    MsgBoxNotify answer{handle(), shellmsg::kLeaveAnswer, 0, 0};
    showMsgBox(11, &answer, 1, boxtype::kYesNo);
  } else {
    MsgBoxNotify answer{handle(), shellmsg::kEndFlightAnswer, static_cast<WPARAM>(exitState), 0};
    showMsgBox(8, &answer, 3, boxtype::kDebriefFlyExit);
  }
  return 1;
}

bool CMainWindow::isInFlightMapShown() const { return isMenuWindowOpen() && menu_->getState() == 32; }
bool CMainWindow::isFlightWindowOpen() const { return flight_ && flight_->isOpen(); }
bool CMainWindow::isMenuWindowOpen() const { return menu_ && menu_->isOpen(); }

void CMainWindow::enableAppWindows(bool enable) {
  if (flight_ && flight_->exists()) {
    flight_->enable(enable);
    if (enable) flight_->setFocus();
  }
  if (menu_ && menu_->exists()) {
    menu_->enable(enable);
    if (enable) menu_->setFocus();
  }
}

void CMainWindow::playInterfaceClick() {
  if (sound_ && clickIn_) sound_->play(clickIn_, &clickParams_, 0);
}

void CMainWindow::endFlight() {
  postSimEvent(shellevent::kSimResume);
  postSimEvent(shellevent::kEndOfMission);
  if (link_->networked() && link_->hosting()) link_->relayWindowMessage(shellmsg::kHostEndedFlight, 0, 0);
}

void CMainWindow::leaveGame() {
  if (!flight_->exists()) {
    menu_->currentScreen = nullptr;
    menu_->pendingState = 38;
  } else {
    flight_->exitState = 7;
  }
  if (link_->networked()) link_->leaveSession();
  chat_->close();
  link_->resetCockpitMessageList();
  postSimEvent(shellevent::kSimResume);
  postSimEvent(shellevent::kEndOfMission);
}

void CMainWindow::onGameEvent(int code, std::int32_t low, std::int32_t high) {
  CGameSettings& settings = gameSettings();
  const bool networked = link_->networked();
  const bool host = networked && link_->hosting();
  switch (code) {
    case 0:
    case 127: return;
    case shellevent::kRestartState:
      if (flight_->exists()) flight_->destroy(1);
      else if (menu_->exists()) menu_->create(menu_->getState() == 40 ? 34 : menu_->getState());
      return;
    case shellevent::kMissionResult:
    case shellevent::kMissionResultExit: {
      const bool withExit = code == shellevent::kMissionResultExit;
      const int netBox = (settings.missionId == 531 || settings.isNetMission()) ? (withExit ? 54 : 53) : (withExit ? 14 : 13);
      const int type = withExit ? boxtype::kDebriefFlyExit : boxtype::kDebriefFly;
      MsgBoxNotify answer{handle(), shellmsg::kEndFlightAnswer, 3, 0};
      if (!networked) showMsgBox(withExit ? 14 : 13, &answer, 0, type);
      else if (host) showMsgBox(netBox, &answer, 1, type);
      else showMsgBox(netBox, nullptr, 1, boxtype::kOk);
      return;
    }
    case shellevent::kEndFlight:
      if (settings.missionId == 541 && networked) {
        MsgBoxNotify answer{flight_->handle(), shellmsg::kFlightBoxAnswer, 0, 0};
        showMsgBox(12, &answer, 3, boxtype::kYesNo);
      } else if (networked && !host) {
        return;
      } else {
        if (flight_->exists()) flight_->exitState = 3;
        endFlight();
      }
      return;
    case shellevent::kAskEndFlight: askEndFlight(low); return;
    case shellevent::kToggleMute:
      settings.muted = !settings.muted;
      link_->setMuted(settings.muted);
      return;
    case shellevent::kOpenChat:
      if (networked && chat_->exists()) {
        chat_->open(low);
        chat_->setFocus();
      }
      return;
    default:
      // A code the simulation itself handed to the windows does not go back to it.
      if (link_->manageUnitExists() && !gameEventFromSimulation()) {
        const std::int32_t data[2] = {low, high};
        link_->handleGameEvent(code, data);
      }
      return;
  }
}

void CMainWindow::onQuitAnswer(int answer) {
  if (answer != boxanswer::kYes) return;
  postSimEvent(shellevent::kSimStop);
  flight_->destroy(0);
  menu_->close();
  sound_->stopAll();
  if (shellPaths().runCredits) {
    CCreditsWnd credits(this, underMenuRoot("\\Txt\\credits.trx"), 9, shellPaths().menuRoot + "\\Bmp\\Screens\\cr",
                        direct2D_.get());
    credits.run(1, 50, 8, 5000, 0);
  }
  sound_->shutdown();
  destroy();
}

void CMainWindow::onEndFlightAnswer(int exitState, int answer) {
  if (answer == boxanswer::kYes || answer == boxanswer::kDebrief) {
    if (flight_->exists()) flight_->exitState = exitState;
    endFlight();
  } else if (answer == boxanswer::kExit) {
    menu_->leaveMultiplayer();
    if (flight_->exists()) {
      flight_->exitState = 8;
      flight_->destroy(1);
    } else if (menu_->exists()) {
      menu_->create(1);
    }
  }
}

void CMainWindow::onMenuClosed(int exitState) {
  switch (exitState) {
    case 1:
    case 2:
      flight_->loadAircraft();
      flight_->create(this);
      postSimEvent(shellevent::kSimResume);
      return;
    case 4:
    case 5:
      // State 5 also opens the in-flight overlay menu, which comes with the flight window.
      flight_->create(this);
      postSimEvent(shellevent::kSimResume);
      return;
    default: return;
  }
}

void CMainWindow::onFlightClosed(int exitState) {
  input_->StopAllEffects();
  int state = -1;
  switch (exitState) {
    case 1:
      postSimEvent(shellevent::kSimFreeze, 1, 0);
      state = 32;
      break;
    case 2:
      postSimEvent(shellevent::kSimFreeze, 0, 0);
      state = 33;
      break;
    case 3: state = 34; break;
    case 4: state = 35; break;
    case 5: state = 36; break;
    case 6: state = 37; break;
    case 7: state = 38; break;
    case 8:
      postSimEvent(shellevent::kSimStop);
      state = 1;
      break;
    default: break;
  }
  if (state >= 0) openMenuState(state);
}

void CMainWindow::onSessionEvent(int code, int value) {
  if (code == 0 && !menu_->exists() && flight_->exists()) {
    if (value == 34) {
      flight_->exitState = 3;
      flight_->destroy(1);
    }
    return;
  }
  if (menu_->exists()) menu_->onNetworkEvent(code, value);
  else if (flight_->exists()) flight_->onNetworkEvent(code, value);
}

void CMainWindow::onLoadoutChange(WPARAM loadout, LPARAM count) {
  if (link_->networked() && link_->hosting()) link_->relayWindowMessage(shellmsg::kLoadoutChange, loadout, count);
  missionWeapons().setAircraftWeapon(static_cast<int>(loadout & 0xFF), static_cast<int>((loadout >> 8) & 0xFF),
                                     static_cast<int>((loadout >> 16) & 0xFFFF), static_cast<int>(count));
}

void CMainWindow::onHostEndedFlight() {
  if (menu_->exists() && menu_->getState() == 34) return;
  if (!menu_->exists() && flight_->exists()) flight_->exitState = 3;
  postSimEvent(shellevent::kSimResume);
  postSimEvent(shellevent::kEndOfMission);
}

bool CMainWindow::deliverRelayedMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
  if (wParam > 0xFFFFFFFFu || lParam < 0 || lParam > 0xFFFFFFFF) return false;
  switch (message) {
    case shellmsg::kHostEndedFlight:
      if (wParam != 0 || lParam != 0) return false;
      break;
    case shellmsg::kLoadoutChange: {
      const int member = static_cast<int>(wParam & 0xFF);
      const int station = static_cast<int>((wParam >> 8) & 0xFF);
      const int weapon = static_cast<int>((wParam >> 16) & 0xFFFF);
      if (member > 31 || station > 8 || !validWeaponId(weapon) || lParam > 999) return false;
      break;
    }
    default: return false;
  }
  sendMessage(message, wParam, lParam);
  return true;
}

void CMainWindow::onActivate(WPARAM wParam) {
  const unsigned state = static_cast<unsigned>(plat::loWord(wParam));
  const bool minimised = plat::hiWord(wParam) != 0;
  const bool active = !minimised && (state == plat::WA_ACTIVE || state == plat::WA_CLICKACTIVE);
  input_->acquire(active);
  chat_->onActivateApp(active);
  flight_->checkSurfaces();
}

void CMainWindow::onClose() {
  if (!menu_->exists() && !flight_->exists()) return;
  MsgBoxNotify answer{handle(), shellmsg::kQuitAnswer, 0, 0};
  showMsgBox(7, &answer, 0, boxtype::kYesNo);
}

void CMainWindow::onDestroy() {
  if (chat_ && chat_->exists()) chat_->destroy();
  if (terrain_) terrain_->Shutdown();
  plat::postQuitMessage(0);
}

LRESULT CMainWindow::windowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case plat::WM_CREATE:
    case plat::WM_ERASEBKGND: return 0;
    case plat::WM_CLOSE: onClose(); return 0;
    case plat::WM_SETFOCUS:
      if (flight_ && flight_->exists()) flight_->setFocus();
      else if (menu_ && menu_->exists()) menu_->setFocus();
      return 0;
    case plat::WM_ACTIVATE: onActivate(wParam); return 0;
    case plat::WM_DESTROY: onDestroy(); return 0;
    case shellmsg::kMessageBoxAnswer: return 0;
    case shellmsg::kSocket: link_->onSocketMessage(handle(), shellmsg::kSocket, wParam, lParam); return 0;
    case shellmsg::kSessionEvent: onSessionEvent(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case shellmsg::kGameEvent:
      onGameEvent(static_cast<int>(wParam), plat::signedLoWord(static_cast<std::uintptr_t>(lParam)),
                  plat::signedHiWord(static_cast<std::uintptr_t>(lParam)));
      return 0;
    case shellmsg::kMenuClosed: onMenuClosed(static_cast<int>(lParam)); return 0;
    case shellmsg::kLoadoutChange: onLoadoutChange(wParam, lParam); return 0;
    case shellmsg::kChatFrame: return 0;  // no chat frame in the menu of this build
    case shellmsg::kHostEndedFlight: onHostEndedFlight(); return 0;
    case shellmsg::kStartupStage: runStartupStage(static_cast<int>(wParam)); return 0;
    case shellmsg::kQuitAnswer: onQuitAnswer(static_cast<int>(lParam)); return 0;
    case shellmsg::kEndFlightAnswer: onEndFlightAnswer(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case shellmsg::kLeaveAnswer:
      if (lParam == boxanswer::kYes) leaveGame();
      return 0;
    case shellmsg::kFlightClosed: onFlightClosed(static_cast<int>(lParam)); return 0;
    default: return defWindowProc(message, wParam, lParam);
  }
}
