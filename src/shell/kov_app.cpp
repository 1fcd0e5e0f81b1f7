#include "shell/kov_app.h"

#include <cctype>
#include <cstdio>
#include <fstream>

#include "kernel/uplink.h"
#include "menu/avi_player_wnd.h"
#include "menu/chat_line.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/trace.h"
#include "shell/direct_input.h"
#include "shell/flight_wnd.h"
#include "shell/main_window.h"
#include "shell/message_box.h"
#include "shell/shell_globals.h"
#include "shell/shell_services.h"
#include "shell/window_messages.h"
#include "sound/sound_unit.h"
#include "terrain/brix_api.h"
using kov::platform::equalsNoCase;
using kov::platform::startsWithNoCase;

namespace {

constexpr std::size_t kRootLength = 259;
constexpr const char* kSettingsRemedy = "run kovdata --force to write a new one";

bool fileOpens(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

}  // namespace

std::vector<std::string> commandLineTokens(const std::string& commandLine) {
  std::vector<std::string> tokens;
  std::string current;
  for (char c : commandLine) {
    if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) tokens.push_back(current);
  return tokens;
}

CKOVApp::CKOVApp(StartupOptions options)
    : _options(std::move(options)), _instanceLock(_options.instanceLockName, _options.instanceLockFolder) {
  if (!_options.runProgram) _options.runProgram = kov::platform::runProcessAndWait;
  if (!_options.writeProfile) {
    _options.writeProfile = [](const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file) { return kov::platform::writeProfileString(section, key, value, file); };
  }
  if (!_options.makeLink) _options.makeLink = createKernelLink;
  // The world's routing reaches the windows, force feedback and the game settings through these.
  UpLink<ShellServices>::install(&_shellServices);
}

CKOVApp::~CKOVApp() {
  _mainFrame.reset();
  UpLink<ShellServices>::remove(&_shellServices);
  if (!_mapPathWritten) kov::platform::releaseHeldProfileStrings();
  _instanceLock.release();
}

bool CKOVApp::InitInstance() {
  // 1. - 2. One copy of the program at a time.
  switch (_instanceLock.tryAcquire()) {
    case kov::platform::SingleInstanceLock::Result::Acquired: break;
    case kov::platform::SingleInstanceLock::Result::HeldElsewhere:
      kov::platform::traceMessage("KOV is already running\n");
      kov::platform::userNotice("another kovjets is running");
      return false;
    case kov::platform::SingleInstanceLock::Result::Unavailable:
      // A lock file we cannot use (another user's, a folder without room) is no reason to
      // keep the player out: the run goes on without the single-instance check.
      kov::platform::traceMessage("Couldn't create mutex\n");
      kov::platform::userNotice("cannot use the single-instance lock (" + _instanceLock.problem() +
                                "); running without it");
      break;
  }
  // 3. - 4. The configuration files of the root folder and the data roots.
  ShellPaths& paths = shellPaths();
  paths.brixIni = kov::platform::resolvePath("brix.ini");
  paths.kovIbx = kov::platform::resolvePath("KOV.ibx");
  // A damaged settings file is named before anything reads it: what it held is read as
  // missing, and the values that have defaults take them.
  const bool brixIniDamaged = kov::platform::reportDamagedSettingsFile(
      paths.brixIni, {"RENDER", "Resource", "MENU", "Terrain", "Zized"}, kSettingsRemedy);
  kov::platform::reportDamagedSettingsFile(
      paths.kovIbx,
      {"Path", "Config", "Scenario", "FlightModel", "Multiplayer", "BlueTeam", "Camera", "Cull", "Weapons",
       "Animations", "Animation", "Eject", "SFX", "Misc", "Localization", "TAXI", "DifficultyLevel"},
      kSettingsRemedy);
  paths.resourceRoot = kov::platform::profileString("Resource", "Resource", "", paths.brixIni, kRootLength);
  paths.menuRoot = kov::platform::profileString("MENU", "DataPath", "", paths.brixIni, kRootLength);
  paths.briefingRoot = kov::platform::profileString("MENU", "BriefingPath", "", paths.brixIni, kRootLength);
  paths.objectsDir = kov::platform::profileString("RENDER", "3DObjectsDir", "", paths.brixIni, kRootLength);
  const std::string drive = kov::platform::profileString("Resource", "SecondDrive", "D", paths.brixIni, 1);
  paths.secondDrive = !drive.empty() && std::isalpha(static_cast<unsigned char>(drive[0])) ? drive[0] : 'D';

  // 5. The configuration tool on the first run.
  if (kov::platform::profileInt("Config", "Done", 0, paths.kovIbx) == 0) {
    if (_options.runProgram(kov::platform::resolvePath("KOVConfig"), {"1"}) < 0)
      kov::platform::traceMessage("Couldn't start KOVConfig.exe\n");
  }

  // 6. - 7. A window of ours that already exists comes to the front.
  if (kov::platform::Window* running = kov::platform::windowSystem().findWindow(CMainWindow::kClassName, CMainWindow::kTitle)) {
    kov::platform::traceMessage("KOV window found\n");
    running->setFocus();
    if (kov::platform::Display* display = kov::platform::activeDisplay()) display->raiseWindow();
    return false;
  }

  // 9. The start of the start-up.
  const std::uint32_t startedAt = kov::platform::timeGetTime();

  // 10. Where the terrain stream finds the map.
  _mapPath = paths.resourceRoot + "\\Terrain\\MAP.PTT";
  if (!fileOpens(kov::platform::resolvePath(_mapPath))) {
    char second[64];
    std::snprintf(second, sizeof second, "%c:\\Resource\\Terrain\\MAP.PTT", paths.secondDrive);
    _mapPath = second;
  }
  // A damaged brix.ini is not written to (it was named above); a read-only world cannot
  // take the path. Either way the terrain reads the path from memory instead.
  _mapPathWritten = !brixIniDamaged && _options.writeProfile("Zized", "FileName", _mapPath, paths.brixIni);
  if (!_mapPathWritten) {
    kov::platform::holdProfileString("Zized", "FileName", _mapPath, paths.brixIni);
    if (!brixIniDamaged)
      kov::platform::reportFileProblem(paths.brixIni,
                                       "cannot be written, so [Zized] FileName is kept in memory for this run");
  }

  // 11. Movies and credits only for a plain start.
  const bool plainStart = commandLineTokens(_options.commandLine).empty();
  paths.playMovies = plainStart;
  paths.runCredits = plainStart;

  // 12. The main window.
  _mainFrame = std::make_unique<CMainWindow>(_options.makeLink(), [this] { return parseCommandLine(); });
  setMainWindow(_mainFrame.get());

  // 13. At least the minimum start-up time.
  const std::uint32_t elapsed = kov::platform::timeGetTime() - startedAt;
  if (elapsed < _options.minimumStartupMs) kov::platform::sleepMilliseconds(_options.minimumStartupMs - elapsed);
  return true;
}

int CKOVApp::parseCommandLine() {
  const std::vector<std::string> t = commandLineTokens(_options.commandLine);
  if (t.empty()) return 0;
  // A form that is not accepted opens the first menu state, after saying what was wrong.
  auto refuse = [](const std::string& what) {
    kov::platform::userNotice(what + "; starting at the main menu");
    return 0;
  };
  CMainWindow* main = _mainFrame.get() ? _mainFrame.get() : mainWindowPtr;
  SimulationLink* link = main ? &main->link() : nullptr;
  auto takeName = [&](const std::string& token) {
    _playerName = token.substr(2, kPlayerNameLength);
    CGameSettings::setText(gameSettings().callsign, _playerName);
    if (link) link->setLocalPlayerName(_playerName);
  };
  if (equalsNoCase(t[0], "/H")) {
    if (t.size() < 3 || !equalsNoCase(t[1], "TCP") || !startsWithNoCase(t[2], "/N"))
      return refuse("/H: expected /H TCP /Nname to host a game");
    _playerName = t[2].substr(2, kPlayerNameLength);
    if (link) link->hostTcpGame(_playerName);
    takeName(t[2]);
    return -1;
  }
  if (equalsNoCase(t[0], "/J")) {
    if (t.size() < 4 || !equalsNoCase(t[1], "TCP") || !startsWithNoCase(t[3], "/N"))
      return refuse("/J: expected /J TCP address /Nname to join a game");
    _hostAddress = t[2].substr(0, kHostAddressLength);
    if (link) link->joinTcpGame(_hostAddress);
    takeName(t[3]);
    return -1;
  }
  // "/G<number>": load that mission (a positive id).
  if (startsWithNoCase(t[0], "/G")) {
    if (t.size() != 1) return refuse(t[0] + ": a mission switch stands alone on the command line");
    const std::string digits = t[0].substr(2);
    if (digits.empty()) return refuse("/G: expected /G followed by a mission number");
    long long id = 0;
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return refuse(t[0] + ": not a mission number");
      id = id * 10 + (c - '0');
      if (id > 0x7FFFFFFF) return refuse(t[0] + ": mission number out of range");
    }
    if (id == 0) return refuse(t[0] + ": mission numbers start at 1");
    warnWhenMissionIsNotListed(static_cast<int>(id));
    return static_cast<int>(id);
  }
  return refuse("unknown switch " + t[0] + " (kovjets --help lists them)");
}

void CKOVApp::warnWhenMissionIsNotListed(int id) const {
  if (!trnMngrPtr) return;
  // The mission list names each mission's files in a section of its number.
  const std::string list = kov::platform::resolvePath(getMissionListPath(*trnMngrPtr, shellPaths().kovIbx));
  if (!kov::platform::profileString(std::to_string(id), "MISSION0", "", list).empty()) return;
  kov::platform::userNotice("/G" + std::to_string(id) + ": no mission " + std::to_string(id) + " in " +
                            kov::platform::displayPath(list) + ", so it cannot be loaded; the main menu opens instead");
}

bool CKOVApp::OnIdle(long count) {
  kov::platform::Application::OnIdle(count);
  if (!mainWindowPtr || !_mainFrame || !_mainFrame->exists()) return false;
  SimulationLink& link = _mainFrame->link();
  if (inputMngrPtr) inputMngrPtr->update();
  // The network runs on every pass: a client is not networked until the host accepts it.
  if (link.netManagerExists()) {
    link.pumpPeers();
    link.tickSessionRefresh();
  }
  if (link.sessionExists()) link.pollDisconnect();
  if (link.simUnitExists()) link.stepSimulation();
  // Headless, the program's clock pulls the mixer into its capture sink.
  if (soundMngrPtr) soundMngrPtr->followProgramClock();
  if (CAVIPlayerWnd* movie = _mainFrame->movieWindow()) movie->onIdle();
  if (menuWndPtr && menuWndPtr->exists()) {
    menuWndPtr->onIdle();
    msgBoxHolder().paintOverMenu();
  }
  const bool draw = !_options.drawPass || _options.drawPass(_idlePasses + 1);
  if (draw && renderWndPtr && renderWndPtr->exists()) renderWndPtr->render(1);
  if (chatLinePtr && chatLinePtr->exists()) chatLinePtr->keepFocus();
  ++_idlePasses;
  if (_options.afterIdlePass) _options.afterIdlePass(_idlePasses);
  // The end of a counted run, Ctrl+C and SIGTERM: the answer "yes" to the quit question.
  const bool counted = _options.frameLimit >= 0 && _idlePasses >= _options.frameLimit;
  if ((kov::platform::takeTerminationRequest() || counted) && !_shutdownRequested) {
    _shutdownRequested = true;
    _mainFrame->sendMessage(MSG_QUIT_ANSWER, 0, 6);
  }
  return _mainFrame && _mainFrame->exists();
}

int CKOVApp::ExitInstance() {
  // The framework deletes the main window object once the loop has ended.
  setMainWindow(nullptr);
  _mainFrame.reset();
  return _exitCode;
}
