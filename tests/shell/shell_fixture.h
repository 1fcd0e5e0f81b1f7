// A small world on disk, a headless display, an engine that starts, and a recording link
// to the simulation, for tests of the application and its main window.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "menuwriters/menu_writers.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "platform/trace.h"
#include "platform/window.h"
#include "shell/kov_app.h"
#include "shell/simulation_link.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"

namespace shelltest {

// An engine whose start-up succeeds; everything else answers like the null engine.
class ReadyEngine final : public NullTerrainEngine {
 public:
  int Init(kov::platform::Display*, kov::platform::Surface*, const std::string&, int) override {
    // Marks the engine as initialised as well as returning success, so both ways of asking agree.
    initialised = 1;
    return 1;
  }
};

// Writes every call of the shell into a shared log.
class RecordingLink final : public SimulationLink {
 public:
  // The log is borrowed and must outlive the link; the fixture passes its own member.
  explicit RecordingLink(std::vector<std::string>* log) : _log(log) {}
  void createManageUnit() override { add("create ManageUnit"), _exists = true; }
  void destroyManageUnit() override {
    // Only a unit that exists is logged as deleted, so a second destroy leaves no line, while each
    // create leaves one.
    if (_exists) add("delete ManageUnit");
    _exists = false;
  }
  // The same flag also answers for the simulation unit, the net manager and the session: all four
  // appear with createManageUnit and vanish with destroyManageUnit.
  bool manageUnitExists() const override { return _exists; }
  int handleGameEvent(int code, const std::int32_t data[2]) override {
    // Gives the form the tests compare with: code 117 with data {0, 0} becomes "event 117 0 0".
    add("event " + std::to_string(code) + " " + std::to_string(data[0]) + " " + std::to_string(data[1]));
    return 0;
  }
  bool simUnitExists() const override { return _exists; }
  void stepSimulation() override {
    add("step");
    // Called after "step" is logged, so whatever the callback causes appears behind it in the log.
    if (onStep) onStep();
  }
  std::function<void()> onStep;
  bool simulationStopped() const override { return stopped; }
  bool simulationRunning() const override { return running; }
  bool netManagerExists() const override { return _exists; }
  bool sessionRefreshOn() const override { return refresh; }
  void tickSessionRefresh() override { add("session refresh"); }
  bool sessionExists() const override { return _exists; }
  void pollDisconnect() override { add("poll disconnect"); }
  bool networked() const override { return isNetworked; }
  bool hosting() const override { return isHost; }
  void pumpPeers() override { add("pump peers"); }
  // The comma operator logs first and then yields true: hosting and joining succeed for whatever
  // name or address is given.
  bool hostTcpGame(const std::string& name) override { return add("host " + name), true; }
  bool joinTcpGame(const std::string& address) override { return add("join " + address), true; }
  void setLocalPlayerName(const std::string& name) override { add("name " + name); }
  void leaveSession() override { add("leave session"); }
  void onSocketMessage(kov::platform::WindowHandle, unsigned, kov::platform::WPARAM, kov::platform::LPARAM) override {}
  void relayWindowMessage(unsigned message, kov::platform::WPARAM, kov::platform::LPARAM) override {
    add("relay " + std::to_string(message));
  }
  // The level itself is not recorded, only the category.
  void setCategoryVolume(int category, int) override { add("volume " + std::to_string(category)); }
  void setMuted(bool muted) override { add(muted ? "muted" : "unmuted"); }
  void resetCockpitMessageList() override { add("message list"); }

  bool refresh = false;
  bool isNetworked = false;
  bool isHost = false;
  // stopped and running are independent switches; setting running to true leaves stopped true
  // unless the test changes it too.
  bool stopped = true;
  bool running = false;

 private:
  void add(const std::string& s) const { _log->push_back(s); }
  std::vector<std::string>* _log;
  bool _exists = false;
};

// Each test gets a fresh folder and its own display, clock and trace list, installed into
// process-wide services. SetUp prepares all this but starts no application; a test does that with
// options(), and must destroy the application before this TearDown runs.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // Process id and test name together keep test processes running at the same time out of each
    // other's folders.
    root = fs::temp_directory_path() /
           ("kov-shell-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "Menu" / "Txt");
    write("brix.ini", "[Resource]\nResource=Resource\n[MENU]\nDataPath=Menu\nJumpToMission =0\n[RENDER]\nFullScreen=0\n");
    write("KOV.ibx", "[Config]\nDone=1\n");
    // Every menu state can be entered.
    menuwriters::writeMenuStateFiles(root / "Menu");
    kov::platform::PathService::instance().setRoot(root);
    kov::platform::windowSystem().reset();
    kov::platform::setActiveDisplay(&display);
    BrixAPI::setEngineFactory([] { return std::make_unique<ReadyEngine>(); });
    kov::platform::setTraceSink([this](std::string_view t) { traced.emplace_back(t); });
    kov::platform::setTimeSource(&clock);
  }
  void TearDown() override {
    // The services hold pointers to members of this fixture, and the trace sink captures this, so
    // each is detached before the fixture dies; the next test is a new object.
    kov::platform::setTimeSource(nullptr);
    kov::platform::setTraceSink({});
    BrixAPI::setEngineFactory({});
    kov::platform::setActiveDisplay(nullptr);
    kov::platform::windowSystem().reset();
    std::filesystem::remove_all(root);
  }
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((root / name).parent_path());
    // Binary mode keeps line ends as given, so "\r\n" in the message table reaches the disk
    // unchanged. An existing file is replaced.
    std::ofstream(root / name, std::ios::binary) << text;
  }
  // Options whose link records into `log`, with a lock name of this test.
  StartupOptions options(const std::string& commandLine = "/G12") {
    StartupOptions o;
    o.commandLine = commandLine;
    // The lock name is the same for every test; it is the folder on the next line that keeps their
    // locks apart.
    o.instanceLockName = "kov-shell-test";
    o.instanceLockFolder = root.string();  // removed with the test's folder
    o.makeLink = [this] {
      auto link = std::make_unique<RecordingLink>(&log);
      // Ownership passes to the caller of makeLink, and this pointer merely observes. It is null
      // until the link has been made and must not be used once its owner has destroyed it.
      recording = link.get();
      return link;
    };
    o.runProgram = [this](const std::string& program, const std::vector<std::string>& args) {
      // Logs the bare file name and the first argument only. Without arguments the line still ends
      // in a space.
      log.push_back("run " + std::filesystem::path(program).filename().string() + " " + (args.empty() ? "" : args[0]));
      // Pretends the program took programMs milliseconds by moving the manual clock, without any
      // real waiting.
      clock.advanceMilliseconds(programMs);
      return programResult;
    };
    return o;
  }
  // What reached the simulation, without the look-direction reset that letting go of the
  // held keys sends.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    // Only the exact reset line is left out, and the order is kept. Other entries such as "step"
    // or "volume 1" do come through, so tests clear the log before the action they check.
    for (const std::string& line : log)
      if (line != "event 22 -1 -5") out.push_back(line);
    return out;
  }
  bool traceHas(const std::string& text) const {
    // Matches any part of a trace line, so a fragment of the expected text is enough.
    for (const auto& t : traced)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }

  std::filesystem::path root;
  kov::platform::HeadlessDisplay display{{1280, 1024, 32}};
  kov::platform::ManualTimeSource clock{1000000};
  std::vector<std::string> log;
  std::vector<std::string> traced;
  RecordingLink* recording = nullptr;
  std::uint32_t programMs = 0;
  int programResult = 0;
};

}  // namespace shelltest
