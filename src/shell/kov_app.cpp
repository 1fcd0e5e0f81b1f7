#include "shell/kov_app.h"

#include <cctype>
#include <cstdio>
#include <fstream>

#include "entity/kernel_services.h"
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

namespace plat = kov::platform;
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
    : options_(std::move(options)), instanceLock_(options_.instanceLockName) {
  if (!options_.runProgram) options_.runProgram = plat::runProcessAndWait;
  if (!options_.makeLink) options_.makeLink = createKernelLink;
  setShellServices(&shellServices_);
  // The kernel reaches the entities (revivals, weapon announcements, cheats) through these.
  installEntityKernelServices();
}

CKOVApp::~CKOVApp() {
  mainFrame_.reset();
  if (shellServices() == &shellServices_) setShellServices(nullptr);
  removeEntityKernelServices();
  instanceLock_.release();
}

bool CKOVApp::InitInstance() {
  // 1. - 2. One copy of the program at a time.
  if (instanceLock_.heldElsewhere()) {
    plat::traceMessage("KOV is already running\n");
    return false;
  }
  if (!instanceLock_.acquire()) {
    plat::traceMessage("Couldn't create mutex\n");
    return false;
  }
  // 3. - 4. The configuration files of the root folder and the data roots.
  ShellPaths& paths = shellPaths();
  paths.brixIni = plat::resolvePath("brix.ini");
  paths.kovIbx = plat::resolvePath("KOV.ibx");
  paths.resourceRoot = plat::profileString("Resource", "Resource", "", paths.brixIni, kRootLength);
  paths.menuRoot = plat::profileString("MENU", "DataPath", "", paths.brixIni, kRootLength);
  paths.briefingRoot = plat::profileString("MENU", "BriefingPath", "", paths.brixIni, kRootLength);
  paths.objectsDir = plat::profileString("RENDER", "3DObjectsDir", "", paths.brixIni, kRootLength);
  const std::string drive = plat::profileString("Resource", "SecondDrive", "D", paths.brixIni, 1);
  paths.secondDrive = !drive.empty() && std::isalpha(static_cast<unsigned char>(drive[0])) ? drive[0] : 'D';

  // 5. The configuration tool on the first run.
  if (plat::profileInt("Config", "Done", 0, paths.kovIbx) == 0) {
    if (options_.runProgram(plat::resolvePath("KOVConfig"), {"1"}) < 0)
      plat::traceMessage("Couldn't start KOVConfig.exe\n");
  }

  // 6. - 7. A window of ours that already exists comes to the front.
  if (plat::Window* running = plat::windowSystem().findWindow(CMainWindow::kClassName, CMainWindow::kTitle)) {
    plat::traceMessage("KOV window found\n");
    running->setFocus();
    if (plat::Display* display = plat::activeDisplay()) display->raiseWindow();
    return false;
  }

  // 9. The start of the start-up.
  const std::uint32_t startedAt = plat::timeGetTime();

  // 10. Where the terrain stream finds the map.
  mapPath_ = paths.resourceRoot + "\\Terrain\\MAP.PTT";
  if (!fileOpens(plat::resolvePath(mapPath_))) {
    char second[64];
    std::snprintf(second, sizeof second, "%c:\\Resource\\Terrain\\MAP.PTT", paths.secondDrive);
    mapPath_ = second;
  }
  plat::writeProfileString("Zized", "FileName", mapPath_, paths.brixIni);

  // 11. Movies and credits only for a plain start.
  const bool plainStart = commandLineTokens(options_.commandLine).empty();
  paths.playMovies = plainStart;
  paths.runCredits = plainStart;

  // 12. The main window.
  mainFrame_ = std::make_unique<CMainWindow>(options_.makeLink(), [this] { return parseCommandLine(); });
  setMainWindow(mainFrame_.get());

  // 13. At least the minimum start-up time.
  const std::uint32_t elapsed = plat::timeGetTime() - startedAt;
  if (elapsed < options_.minimumStartupMs) plat::sleepMilliseconds(options_.minimumStartupMs - elapsed);
  return true;
}

int CKOVApp::parseCommandLine() {
  const std::vector<std::string> t = commandLineTokens(options_.commandLine);
  if (t.empty()) return 0;
  CMainWindow* main = mainFrame_.get() ? mainFrame_.get() : mainWindowPtr;
  SimulationLink* link = main ? &main->link() : nullptr;
  auto takeName = [&](const std::string& token) {
    playerName_ = token.substr(2, kPlayerNameLength);
    gameSettings().setPlayerName(playerName_);
    if (link) link->setLocalPlayerName(playerName_);
  };
  if (equalsNoCase(t[0], "/H")) {
    if (t.size() < 3 || !equalsNoCase(t[1], "TCP") || !startsWithNoCase(t[2], "/N")) return 0;
    playerName_ = t[2].substr(2, kPlayerNameLength);
    if (link) link->hostTcpGame(playerName_);
    takeName(t[2]);
    return -1;
  }
  if (equalsNoCase(t[0], "/J")) {
    if (t.size() < 4 || !equalsNoCase(t[1], "TCP") || !startsWithNoCase(t[3], "/N")) return 0;
    hostAddress_ = t[2].substr(0, kHostAddressLength);
    if (link) link->joinTcpGame(hostAddress_);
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
  plat::Application::OnIdle(count);
  if (!mainWindowPtr || !mainFrame_ || !mainFrame_->exists()) return false;
  SimulationLink& link = mainFrame_->link();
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
  ++idlePasses_;
  if (options_.frameLimit >= 0 && idlePasses_ >= options_.frameLimit && !shutdownRequested_) {
    // The end of a counted run: the answer "yes" to the quit question.
    shutdownRequested_ = true;
    mainFrame_->sendMessage(shellmsg::kQuitAnswer, 0, 6);
  }
  return mainFrame_ && mainFrame_->exists();
}

int CKOVApp::ExitInstance() {
  // The framework deletes the main window object once the loop has ended.
  setMainWindow(nullptr);
  mainFrame_.reset();
  return exitCode_;
}
