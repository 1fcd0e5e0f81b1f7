// Window messages relayed by network peers (message type 2): the bits of a relay read and
// handed to the main window of a started program, which delivers only the messages of the
// network game with parameters in their ranges.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "fuzz_target.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "platform/window.h"
#include "shell/kov_app.h"
#include "shell/simulation_link.h"
#include "shell/window_message_relay.h"
#include "shell/window_messages.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"

namespace {

// An engine whose start-up succeeds; everything else answers like the null engine.
class ReadyEngine final : public NullTerrainEngine {
 public:
  // Success shows both in the return value and in the inherited initialised field, so a caller
  // that tests either one sees a started engine. The display and surface are left untouched.
  int Init(kov::platform::Display*, kov::platform::Surface*, const std::string&, int) override {
    initialised = 1;
    return 1;
  }
};

// A networked client's simulation that does nothing.
class QuietLink final : public SimulationLink {
 public:
  // One flag stands for the manage unit, the simulation unit, the net manager and the session. All
  // four appear with createManageUnit and vanish with destroyManageUnit, so the program never sees
  // one without the others.
  void createManageUnit() override { _exists = true; }
  void destroyManageUnit() override { _exists = false; }
  bool manageUnitExists() const override { return _exists; }
  int handleGameEvent(int, const std::int32_t[2]) override { return 0; }
  bool simUnitExists() const override { return _exists; }
  void stepSimulation() override {}
  bool simulationStopped() const override { return true; }
  bool netManagerExists() const override { return _exists; }
  bool sessionRefreshOn() const override { return false; }
  void tickSessionRefresh() override {}
  bool sessionExists() const override { return _exists; }
  void pollDisconnect() override {}
  bool networked() const override { return true; }
  bool hosting() const override { return false; }
  void pumpPeers() override {}
  bool hostTcpGame(const std::string&) override { return true; }
  bool joinTcpGame(const std::string&) override { return true; }
  void setLocalPlayerName(const std::string&) override {}
  void leaveSession() override {}
  void onSocketMessage(kov::platform::WindowHandle, unsigned, kov::platform::WPARAM, kov::platform::LPARAM) override {}
  // A message the program passes on to its peers ends here, so handling one input sends nothing
  // out.
  void relayWindowMessage(unsigned, kov::platform::WPARAM, kov::platform::LPARAM) override {}
  void setCategoryVolume(int, int) override {}
  void setMuted(bool) override {}
  void resetCockpitMessageList() override {}

 private:
  bool _exists = false;
};

// The started program: a small world in the scratch folder, a headless display.
struct Program {
  // The settings files, root folder, display, engine factory and clock are all in place before the
  // application object is built and InitInstance runs.
  Program() {
    const auto& root = fuzz::scratchFolder();
    std::filesystem::create_directories(root / "Menu" / "Txt");
    kov::platform::writeFileBytes(root / "brix.ini", std::string("[Resource]\nResource=Resource\n[MENU]\nDataPath=Menu\n"
                                                                 "JumpToMission =0\n[RENDER]\nFullScreen=0\n"));
    kov::platform::writeFileBytes(root / "KOV.ibx", std::string("[Config]\nDone=1\n"));
    kov::platform::PathService::instance().setRoot(root);
    kov::platform::windowSystem().reset();
    kov::platform::setActiveDisplay(&display);
    BrixAPI::setEngineFactory([] { return std::make_unique<ReadyEngine>(); });
    kov::platform::setTimeSource(&clock);
    StartupOptions options;
    options.commandLine = "/G12";
    // The process id keeps the lock names of fuzz processes running side by side apart, so one
    // does not take another for a running instance.
    options.instanceLockName = "kov-fuzz-relay-" + std::to_string(::getpid());
    options.minimumStartupMs = 0;
    options.makeLink = [] { return std::make_unique<QuietLink>(); };
    // Reports exit code 0 without starting anything.
    options.runProgram = [](const std::string&, const std::vector<std::string>&) { return 0; };
    app = std::make_unique<CKOVApp>(std::move(options));
    // A failed start stops the fuzzer at once; carrying on would feed relays to a program that
    // never came up.
    if (!app->InitInstance()) std::abort();
  }
  // The display and the clock are handed out by address, so they are declared before app: members
  // are destroyed in reverse order, and the application goes first while both still exist.
  kov::platform::HeadlessDisplay display;
  kov::platform::ManualTimeSource clock{1000000};
  std::unique_ptr<CKOVApp> app;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Started on the first call, even for an empty input, and kept for the life of the process.
  // State that one relay changes is therefore still there for the next.
  static Program program;
  if (size < 1) return 0;
  const std::size_t bytes = size - 1;
  // The first byte, modulo 8, says how many bits of the last byte are unused. With 3 payload bytes
  // and a first byte of 3 the stream holds 24 - 3 = 21 bits. The comparison guards the unsigned
  // subtraction: with no payload it gives 0 where 0 - 3 would wrap.
  const std::size_t bits = bytes * 8 >= data[0] % 8 ? bytes * 8 - data[0] % 8 : 0;
  NetBitStream stream(data + 1, bytes, bits);
  receiveWindowMessageRelay(stream);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  auto seed = [&](const std::string& name, const WindowMessageRelay& relay) {
    NetBitStream bits;
    relay.pack(bits);
    // The inverse of the length rule above: 21 packed bits give 8 - 5 = 3 unused ones. The outer
    // modulo turns the 8 of a full last byte into 0.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>((8 - bits.bitLength() % 8) % 8)};
    bytes.insert(bytes.end(), bits.bytes().begin(), bits.bytes().end());
    seeds.add(name, bytes);
  };
  // The first parameter packs three numbers: 3 in the low byte, 2 in the next and 565 in the upper
  // half, together 0x02350203.
  seed("loadout", WindowMessageRelay(MSG_LOADOUT_CHANGE, 3u | 2u << 8 | 565u << 16, 4));
  seed("host_ended_flight", WindowMessageRelay(MSG_HOST_ENDED_FLIGHT, 0, 0));
  // WM_CLOSE is a general window message and not one of the network game, so this seed leads to
  // the path where a relay is not delivered.
  seed("close", WindowMessageRelay(kov::platform::WM_CLOSE, 0, 0));
}
