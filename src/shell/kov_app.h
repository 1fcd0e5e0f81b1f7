// CKOVApp, the application object: keeps a second copy of the program out, finds the
// configuration files and data roots, runs the configuration tool on the first run, tells
// the terrain stream where the map lies, creates the main window, holds the start-up for
// at least five seconds, and runs the idle pass whenever the message queue is empty.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app_loop.h"
#include "platform/sync.h"
#include "shell/shell_services.h"
#include "shell/simulation_link.h"

class CMainWindow;

struct StartupOptions {
  // The program's own command line (host, join and mission forms), without the launcher's
  // -- options.
  std::string commandLine;
  // Idle passes after which the program ends through its normal shutdown (-1: never).
  long frameLimit = -1;
  // Called at the end of every idle pass with the number of passes so far (a fixed-step
  // clock moves here; a test looks at the flight here).
  std::function<void(long)> afterIdlePass;
  // Whether the flight window draws in the idle pass of this number (the first is 1); empty:
  // in every pass. Drawing is most of a pass's time: a run that looks at the flight and not
  // at its frames draws only the passes it looks at.
  std::function<bool(long)> drawPass;
  std::string instanceLockName = "KOVRunningMutex";
  // Where the lock file lies; empty for the user's own place (see SingleInstanceLock).
  std::string instanceLockFolder;
  std::uint32_t minimumStartupMs = 5000;
  // Runs a program and waits for it; -1 when it cannot be started.
  std::function<int(const std::string&, const std::vector<std::string>&)> runProgram;
  std::function<std::unique_ptr<SimulationLink>()> makeLink;
  // Writes one brix.ini value; false when the file cannot take it.
  std::function<bool(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& file)>
      writeProfile;
};

class CKOVApp : public kov::platform::Application {
 public:
  // Field sizes of the command line's texts.
  static constexpr std::size_t kPlayerNameLength = 28;
  static constexpr std::size_t kHostAddressLength = 63;

  explicit CKOVApp(StartupOptions options);
  ~CKOVApp() override;

  bool InitInstance() override;
  bool OnIdle(long count) override;
  int ExitInstance() override;
  int parseCommandLine();

  CMainWindow* mainFrame() const { return _mainFrame.get(); }
  long idlePasses() const { return _idlePasses; }
  const std::string& mapPath() const { return _mapPath; }
  // False when brix.ini could not take the map path and the terrain gets it in memory.
  bool mapPathWritten() const { return _mapPathWritten; }
  // The host address and player name the command line gave (cut to their field sizes).
  const std::string& hostAddress() const { return _hostAddress; }
  const std::string& commandLinePlayerName() const { return _playerName; }

 private:
  void warnWhenMissionIsNotListed(int id) const;

  StartupOptions _options;
  kov::platform::SingleInstanceLock _instanceLock;
  KernelShellServices _shellServices;
  std::unique_ptr<CMainWindow> _mainFrame;
  long _idlePasses = 0;
  bool _shutdownRequested = false;
  std::string _mapPath;
  bool _mapPathWritten = false;
  std::string _hostAddress;
  std::string _playerName;
};

// Cuts a command line into tokens at runs of blanks, commas, tabs and newlines.
std::vector<std::string> commandLineTokens(const std::string& commandLine);
