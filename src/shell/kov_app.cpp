#include "shell/kov_app.h"

#include <cctype>
#include <cstdio>
#include <fstream>

#include "kernel/uplink.h"
#include "menu/game_settings.h"
#include "menu/menu_wnd.h"
#include "net/chat_line.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/trace.h"
#include "shell/direct_input.h"
#include "shell/flight_wnd.h"
#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell/shell_services.h"
#include "shell/window_messages.h"
using kov::platform::equalsNoCase;
using kov::platform::startsWithNoCase;

namespace {

constexpr std::size_t kRootLength = 259;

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
    : _options(std::move(options)), _instanceLock(_options.instanceLockName) {
  if (!_options.runProgram) _options.runProgram = kov::platform::runProcessAndWait;
  if (!_options.makeLink) _options.makeLink = createKernelLink;
  // The world's routing reaches the windows, force feedback and the game settings through these.
  UpLink<ShellServices>::install(&_shellServices);
}

CKOVApp::~CKOVApp() {
  _mainFrame.reset();
  UpLink<ShellServices>::remove(&_shellServices);
  _instanceLock.release();
}

bool CKOVApp::InitInstance() {
  // 1. - 2. One copy of the program at a time.
  if (_instanceLock.heldElsewhere()) {
    kov::platform::traceMessage("KOV is already running\n");
    return false;
  }
  if (!_instanceLock.acquire()) {
    kov::platform::traceMessage("Couldn't create mutex\n");
    return false;
  }
  // 3. - 4. The configuration files of the root folder and the data roots.
  ShellPaths& paths = shellPaths();
  paths.brixIni = kov::platform::resolvePath("brix.ini");
  paths.kovIbx = kov::platform::resolvePath("KOV.ibx");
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
  kov::platform::writeProfileString("Zized", "FileName", _mapPath, paths.brixIni);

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
  CMainWindow* main = _mainFrame.get() ? _mainFrame.get() : mainWindowPtr;
  SimulationLink* link = main ? &main->link() : nullptr;
  auto takeName = [&](const std::string& token) {
    _playerName = token.substr(2, kPlayerNameLength);
    gameSettings().setPlayerName(_playerName);
    if (link) link->setLocalPlayerName(_playerName);
  };
  if (equalsNoCase(t[0], "/H")) {
    if (t.size() < 3 || !equalsNoCase(t[1], "TCP") || !startsWithNoCase(t[2], "/N")) return 0;
    _playerName = t[2].substr(2, kPlayerNameLength);
    if (link) link->hostTcpGame(_playerName);
    takeName(t[2]);
    return -1;
  }
  if (equalsNoCase(t[0], "/J")) {
    if (t.size() < 4 || !equalsNoCase(t[1], "TCP") || !startsWithNoCase(t[3], "/N")) return 0;
    _hostAddress = t[2].substr(0, kHostAddressLength);
    if (link) link->joinTcpGame(_hostAddress);
    takeName(t[3]);
    return -1;
  }
  // "/G<number>": load that mission (a positive id).
  if (t.size() == 1 && startsWithNoCase(t[0], "/G") && t[0].size() > 2 && t[0].size() <= 11) {
    long long id = 0;
    for (std::size_t i = 2; i < t[0].size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(t[0][i]))) return 0;
      id = id * 10 + (t[0][i] - '0');
    }
    return id > 0 && id <= 0x7FFFFFFF ? static_cast<int>(id) : 0;
  }
  return 0;
}

bool CKOVApp::OnIdle(long count) {
  kov::platform::Application::OnIdle(count);
  if (!mainWindowPtr || !_mainFrame || !_mainFrame->exists()) return false;
  SimulationLink& link = _mainFrame->link();
  if (inputMngrPtr) inputMngrPtr->update();
  if (link.netManagerExists() && link.sessionRefreshOn()) link.tickSessionRefresh();
  if (link.sessionExists()) {
    link.pollDisconnect();
    if (link.sessionExists() && link.networked()) link.pumpPeers();
  }
  if (link.simUnitExists()) link.stepSimulation();
  if (menuWndPtr && menuWndPtr->exists()) menuWndPtr->onIdle();
  if (renderWndPtr && renderWndPtr->exists()) renderWndPtr->render(1);
  if (chatLinePtr && chatLinePtr->exists()) chatLinePtr->keepFocus();
  ++_idlePasses;
  if (_options.frameLimit >= 0 && _idlePasses >= _options.frameLimit && !_shutdownRequested) {
    // The end of a counted run: the answer "yes" to the quit question.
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
