// kov_net_world_peer: one copy of the program (its application, main window and menus on a
// memory display, ManageUnit with its network objects, the demo mission, real time) in a
// process of its own, on open ground, driven through a networked flight. The network test
// starts a host and joiners, each at its own loopback address:
//
//   kov_net_world_peer host <address> <port> <players> <seconds> <folder> <content>
//   kov_net_world_peer join <address> <port> <players> <seconds> <folder> <content> <host>
//
// The program hosts or joins from its command line ("/H TCP /NP1", "/J TCP <host> /NW<n>")
// and opens the session screen. Every player says hello in the lobby's chat, waits for
// everybody's hello and takes a side; the host starts mission 1, written with a flight
// "Player<p>" for every player p; every machine loads it, binds player p's leader seat
// 2(p - 1) to that aircraft and places the aircraft abreast in the air over the field; every
// player chooses its aircraft type, takes its seat's aircraft over from the host and, once
// everybody is ready, the menu gives way to the flight window (which draws nothing here) and
// flies it: it decides for it and sends its flight, and every other machine follows it,
// while the pilot's scripted stick rolls it right and back left. The peer plays the session
// screens' part in these steps itself, so until the flight their session events reach only
// the peer; from the flight on they reach the main window as well. Once everybody flies,
// each machine writes every aircraft's pose four times a simulated second for <seconds>
// seconds to <folder>/poses-<player>.txt ("time key x y z local"). A quarter of the way in,
// the last player sends malformed and forbidden messages about the session and the host's
// aircraft; half way it is killed without warning, and the others fly on without it. At the
// end the host leaves: every client must hear that the host left (session events 46 and then
// 31) and nothing more from the closed streams, its flight window must show box 16 "The host
// ended the game." over the flight, and once the player presses Enter the program must leave
// the game for the menus' state 38. Every peer then quits through the program's own
// shutdown.
// The exit status is 0 when every step came, 1 with the step that did not.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cockpit/mcockpit.h"
#include "entity/effect_terrain.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/net_receiver.h"
#include "entity/status.h"
#include "flight/aircraft_motion.h"
#include "flightwriters/flight_writers.h"
#include "kernel/game_events.h"
#include "kernel/settings.h"
#include "kernel/sim_unit.h"
#include "kernel/uplink.h"
#include "menu/menu_wnd.h"
#include "menuwriters/menu_writers.h"
#include "motion/mmotion.h"
#include "net/multiplayer_session.h"
#include "net/net_game.h"
#include "platform/app_loop.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/net_socket.h"
#include "platform/paths.h"
#include "shell/flight_wnd.h"
#include "shell/kov_app.h"
#include "shell/main_window.h"
#include "shell/message_box.h"
#include "shell/shell_globals.h"
#include "terrain/brix_api.h"
#include "terrain/null_engine.h"
#include "demo_mission_files.h"
#include "open_ground.h"
#include "peer_driver.h"
#include "world/manage_unit.h"

namespace {

using peer::Clock;
// The demo world's free flight from Alder, written from the demo mission sources.
constexpr int kDemoMission = 1;

void post(int code, int data0 = 0, int data1 = 0) {
  const std::int32_t data[2] = {data0, data1};
  ManageUnit::handleGameEvent(code, data);
}

// The terrain engine of a world without a map: it starts, and answers like the null engine.
class MaplessEngine final : public NullTerrainEngine {
 public:
  int Init(kov::platform::Display*, kov::platform::Surface*, const std::string&, int) override {
    initialised = 1;
    return 1;
  }
};

// The menus' state once a client has left the game from the flight.
constexpr int kLeftGameState = 38;
constexpr int kHostLeftBox = 16;

class WorldPeer final : public peer::PeerDriver {
 public:
  WorldPeer(int players, const std::filesystem::path& folder) : _players(players), _folder(folder) {
    kov::platform::setActiveDisplay(&_display);
    BrixAPI::setEngineFactory([] { return std::make_unique<MaplessEngine>(); });
  }
  ~WorldPeer() {
    if (_app) {
      UpLink<NetSessionEvents>::install(_windowEvents);
      UpLink<EffectTerrain>::install(_windowTerrain);
      _app->ExitInstance();
      _app.reset();
    }
    BrixAPI::setEngineFactory({});
    kov::platform::setActiveDisplay(nullptr);
  }

  // Starts the program with its command line; false when it did not come up in the session.
  bool start(const std::string& commandLine, const std::filesystem::path& root) {
    StartupOptions options;
    options.commandLine = commandLine;
    options.minimumStartupMs = 0;
    options.instanceLockName = "kov-net-world-peer";
    options.instanceLockFolder = root.string();
    // No 3D: the flight is read from the simulation.
    options.drawPass = [](long) { return false; };
    _app = std::make_unique<CKOVApp>(std::move(options));
    if (!_app->InitInstance() || !multiplayerSessionPtr || !menuWndPtr || !menuWndPtr->isOpen()) return false;
    _windowEvents = UpLink<NetSessionEvents>::get();
    UpLink<NetSessionEvents>::install(&events);
    // The effects see open ground, as on every machine of the test alike.
    _windowTerrain = UpLink<EffectTerrain>::get();
    UpLink<EffectTerrain>::install(&_ground);
    return true;
  }

  int run(bool host, double seconds) {
    MultiplayerSession& s = *multiplayerSessionPtr;
    if (host) {
      if (!s.isHost()) return fail("hosting");
      if (!until("every player joined", [&] { return s.playerCount() == _players; })) return 1;
      s.beginGame();
    } else if (!until("the number", [&] { return s.localPlayer() != 0; })) {
      return 1;
    }
    _me = s.localPlayer();
    if (!until("every name", [&] {
          for (int p = 1; p <= _players; ++p)
            if (s.getPlayerName(p).empty()) return false;
          return true;
        }))
      return 1;
    // The lobby's chat: the lines land in the chat history, as the lobby's window shows it.
    s.sendChatText("hello from " + s.getPlayerName(_me), MultiplayerSession::kChatAll);
    if (!until("every other player's hello", [&] { return othersSaidHello(s); })) return 1;
    s.requestSide(_me % 2 == 1 ? MultiplayerSession::kSideBlue : MultiplayerSession::kSideRed);
    if (host) {
      if (!until("every side accepted", [&] { return events.count(kEventSidesAccepted) == 1; })) return 1;
      s.broadcastStartMission(kDemoMission);
    } else if (!until("the mission", [&] { return events.count(kEventStartMission) == 1; })) {
      return 1;
    }

    // The mission starts frozen, as the front end launches it.
    post(GEV_LOADMISSION, kDemoMission);
    post(SIM_START, kDemoMission, 1);
    bindSeats(s);
    placeInTheAir();
    s.reportMissionLoaded();
    s.requestAircraftType(_me);
    if (!until("every aircraft", [&] { return events.count(kEventAircraftType) == _players; })) return 1;
    if (_keys.size() != std::size_t(_players)) return fail("the players' aircraft");
    s.acquireLocalAircraft();
    if (!until("the aircraft handed over", [&] { return events.count(kEventSeat, 1) == 1; })) return 1;
    s.setLocalAircraftControl(PLAYER_CONTROLLED);
    idleFor(500);  // every machine hears who flies what
    s.reportReadyToFly();
    if (!until("everybody flying", [&] { return events.count(kEventAllFlying) == 1; })) return 1;
    // The menu gives way to the flight as it does when the player goes back to a running
    // flight: the main window opens the flight window and resumes the simulation.
    events.forward = _windowEvents;
    menuWndPtr->exitCode = 4;
    menuWndPtr->close();
    if (!until("the flight window", [] { return renderWndPtr->isOpen() && !menuWndPtr->exists(); })) return 1;
    if (!fly(seconds)) return 1;
    if (s.playerCount() != _players - 1) return fail("the killed player's drop from the game");

    if (host) {
      idleFor(1000);  // every client ends its flight
      s.leaveSession();
      idleFor(300);  // the leaving message goes out
      return quit();
    }
    if (!until("the host leaving", [&] { return events.count(kEventHostLeft) == 1; })) return 1;
    if (!hostLeftShown()) return 1;
    // The host's streams close after its leaving message: that tells this machine nothing new.
    idleFor(1500);
    if (const int told = hostLeftTold(s)) return told;
    if (!leaveForTheMenus()) return 1;
    return quit();
  }

 private:
  // The flight window tells the player over the flight, in a box with only OK.
  bool hostLeftShown() {
    const CKOVMsgBoxDlg* box = msgBoxHolder().openBox();
    if (!box || box->params().boxId != kHostLeftBox || !box->isDrawnBox() || box->params().type != BoxType::kOk) {
      const std::string shown = std::to_string(msgBoxHolder().openBoxId());
      fail(std::string("the host-left box over the flight (box ").append(shown).append(" shows)"));
      return false;
    }
    if (box->text() != "The host ended the game.") {
      fail(std::string("the host-left box saying \"").append(box->text()).append("\""));
      return false;
    }
    _hostLeftBox = box;
    return true;
  }
  // The player reads the box and presses Enter: the program leaves the game, the flight
  // window closes and the menus open in the state of a game left.
  bool leaveForTheMenus() {
    if (msgBoxHolder().openBox() != _hostLeftBox) {
      fail("the host-left box going before it was answered");
      return false;
    }
    kov::platform::sendMessage(_hostLeftBox->handle(), kov::platform::WM_KEYDOWN, kov::platform::kVkReturn, 0);
    _hostLeftBox = nullptr;
    if (!until("the menus", [] {
          return !renderWndPtr->isOpen() && menuWndPtr->isOpen() && menuWndPtr->getState() == kLeftGameState;
        }))
      return false;
    if (msgBoxHolder().isShowing()) {
      fail("a box still showing over the menus");
      return false;
    }
    return true;
  }
  // Ends through the program's own shutdown: the idle pass takes the request to end and
  // answers the quit question yes.
  int quit() {
    kov::platform::requestTermination();
    idle();
    if (_app->mainFrame() && _app->mainFrame()->exists()) return fail("the main window still standing after the quit");
    return 0;
  }

  // What the client's main window hears once the host left: the session reset (46) and
  // then the host's leaving (31), once each, and no lost connection after them.
  int hostLeftTold(const MultiplayerSession& s) {
    if (s.isNetworked()) return fail("still networked after the host left");
    std::vector<int> codes;
    for (const auto& [code, argument] : events.events)
      if (code == kEventSessionReset || code == kEventHostLeft || code == kEventHostLost) codes.push_back(code);
    if (codes != std::vector<int>{kEventSessionReset, kEventHostLeft}) {
      std::string told;
      for (int code : codes) told.append(" ").append(std::to_string(code));
      return fail(std::string("told of the host's leaving by").append(told));
    }
    return 0;
  }
  // Every other player's line "<name> : hello from <name>" stands in the chat history.
  bool othersSaidHello(const MultiplayerSession& s) const {
    for (int p = 1; p <= _players; ++p) {
      if (p == _me) continue;
      const std::string name(s.getPlayerName(p));
      bool found = false;
      for (int i = 0; i < CockpitMessageList::kLines && !found && cockpitMessageListPtr; ++i)
        found = cockpitMessageListPtr->line(i) == name + " : hello from " + name;
      if (!found) return false;
    }
    return true;
  }

  // The players' aircraft: player p's is "Player<p>", the leader seat 2(p - 1)'s, as the
  // mission's flights give them.
  void bindSeats(MultiplayerSession& s) {
    _keys.clear();
    for (int p = 1; p <= _players; ++p) {
      CEntity* aircraft = EntityDirectory::findByName(("Player" + std::to_string(p)).c_str());
      if (!aircraft) return;
      _keys.push_back(aircraft->id().pack());
      s.bindSeatEntity(2 * (p - 1), _keys.back());
    }
  }
  std::uint32_t myAircraft() const { return _keys[std::size_t(_me - 1)]; }
  // The flight starts in the air over the field, level and fast, on every machine alike
  // (as a mission that starts in the air would place it): the aircraft abreast, each
  // higher than the last.
  void placeInTheAir() {
    for (std::size_t i = 0; i < _keys.size(); ++i) {
      CEntity* entity = EntityDirectory::findByPackedId(_keys[i]);
      MMotion* unit = entity ? entity->motion() : nullptr;
      auto* flight = unit ? dynamic_cast<AircraftMotion*>(unit->currentMotion()) : nullptr;
      if (!flight) continue;
      const SimTime t = currentSimTime();
      SixDegFreedom pose = unit->location(t);
      pose.linVec.z += 1500.0f + 150.0f * float(i);
      pose.angVec = Orientation(0.0f, 0.0f, pose.angVec.yaw.value());
      const float yaw = pose.angVec.yaw.value();
      flight->placeAircraft(t, pose, Vector3(200.0f * std::sin(yaw), 200.0f * std::cos(yaw), 0.0f));
    }
  }

  // Steps the simulation in real time and writes every aircraft's pose.
  bool fly(double seconds) {
    std::ofstream out(_folder / ("poses-" + std::to_string(_me) + ".txt"));
    if (!out) {
      fail("the pose file");
      return false;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(long(seconds * 1000.0));
    _flightStart = currentSimTime();
    double nextSample = 0.0;
    int localCount = 0;
    while (Clock::now() < end) {
      idle();
      const SimTime t = currentSimTime();
      steer(t);
      if (_me == _players) {
        if (!_sentMalformed && t >= _flightStart + seconds / 4.0) {
          _sentMalformed = true;
          peer::sendMalformed(netGameManagerPtr->peerGroup(), _me, _players, _keys.front());
        }
        if (t >= _flightStart + seconds / 2.0) {
          out.flush();
          std::fflush(nullptr);
          std::raise(SIGKILL);
        }
      }
      if (t < nextSample) continue;
      nextSample = t + 0.25;
      for (std::uint32_t key : _keys) {
        CEntity* entity = EntityDirectory::findByPackedId(key);
        if (!entity || !entity->motion()) continue;
        const Vector3 p = entity->motion()->position(t);
        const bool local = entity->netReceiver() && entity->netReceiver()->localAuthority();
        localCount += local && key == myAircraft();
        char line[160];
        std::snprintf(line, sizeof line, "%.4f %u %.3f %.3f %.3f %d\n", double(t), key, double(p.x), double(p.y),
                      double(p.z), local ? 1 : 0);
        out << line;
      }
    }
    if (localCount == 0) {
      fail("never deciding for its own aircraft");
      return false;
    }
    return true;
  }

  // The pilot's scripted stick, each from its time of the flight on (s): a roll to the
  // right, a touch of pitch, a roll back to the left, another touch, the stick centred; after
  // the kill the same the other way round.
  void steer(SimTime t) {
    struct Stick {
      double at;
      float pitch, roll;
    };
    static constexpr Stick kScript[] = {{4.0, 0.0f, 0.4f},   {5.0, 0.2f, 0.0f},   {9.0, 0.0f, -0.4f},
                                        {10.0, 0.1f, 0.0f},  {13.0, 0.0f, 0.0f},  {35.0, 0.0f, -0.4f},
                                        {36.0, 0.2f, 0.0f},  {40.0, 0.0f, 0.4f},  {41.0, 0.1f, 0.0f},
                                        {44.0, 0.0f, 0.0f}};
    CEntity* entity = EntityDirectory::findByPackedId(myAircraft());
    while (_nextStick < std::size(kScript) && t >= _flightStart + kScript[_nextStick].at) {
      MotionInput input;
      input.type = MI_JOYSTICK;
      input.time = t;
      input.value1 = kScript[_nextStick].pitch;
      input.value2 = kScript[_nextStick].roll;
      if (entity && entity->motion()) entity->motion()->onMotionInput(input);
      ++_nextStick;
    }
  }

  // The program's message loop: the waiting window messages, then the idle pass (input, the
  // session's network work, the simulation's step, the menu's frame). The menus draw their
  // whole picture every pass: while they are up, a pass takes the frame time of a display.
  void idle() override {
    const kov::platform::WindowHandle main = mainWindowPtr ? mainWindowPtr->handle() : 0;
    kov::platform::runModalLoop([] { return !kov::platform::windowSystem().hasPendingMessage(); }, main);
    const bool running = _app->mainFrame() && _app->mainFrame()->exists();
    if (running) _app->OnIdle(_passes++);
    const bool menus = running && menuWndPtr && menuWndPtr->exists();
    std::this_thread::sleep_for(std::chrono::milliseconds(menus ? 20 : 5));
  }
  std::string describe() const override {
    return "kov_net_world_peer " + std::to_string(_me) + " (players " +
           std::to_string(multiplayerSessionPtr ? multiplayerSessionPtr->playerCount() : -1) + ")";
  }

  int _players;
  int _me = 0;
  std::filesystem::path _folder;
  std::vector<std::uint32_t> _keys;
  SimTime _flightStart = 0.0;
  std::size_t _nextStick = 0;
  bool _sentMalformed = false;
  kov::platform::HeadlessDisplay _display;
  OpenGround _ground;
  std::unique_ptr<CKOVApp> _app;
  long _passes = 0;
  // The main window's own receivers, which the peer stands in front of.
  NetSessionEvents* _windowEvents = nullptr;
  EffectTerrain* _windowTerrain = nullptr;
  const CKOVMsgBoxDlg* _hostLeftBox = nullptr;
};

// The demo mission with a flight for every player: "Player2" to "Player<players>" beside
// the mission's "Player1", 400 m apart across the runway.
bool writeTeamMission(const std::filesystem::path& folder, int players) {
  auto demo = missionwriters::demoMission(kDemoMission);
  if (!demo) return false;
  auto& entities = demo->mission.parts[missionwriters::Part::kEntities].elements;
  const auto first = std::find_if(entities.begin(), entities.end(), [](const auto& e) {
    const auto name = e.texts.find({700, 0});
    return name != e.texts.end() && name->second == "Player1";
  });
  if (first == entities.end()) return false;
  std::int32_t nextId = 0;
  for (const auto& e : entities) nextId = std::max(nextId, e.id + 1);
  const missionwriters::Object player = *first;
  const float yaw = float(player.ints.at({770, 0})) * 3.14159265f / 180.0f;
  for (int p = 2; p <= players; ++p) {
    missionwriters::Object other = player;
    other.id = nextId++;
    other.texts[{700, 0}] = "Player" + std::to_string(p);
    // Across the runway: to the right of its heading.
    const float across = 400.0f * float(p - 1);
    other.ints[{740, 0}] += std::int32_t(std::lround(across * std::cos(yaw)));
    other.ints[{750, 0}] -= std::int32_t(std::lround(across * std::sin(yaw)));
    entities.push_back(other);
  }
  return missionwriters::writeMission(folder, missionwriters::demoMissionFile(kDemoMission), demo->mission,
                                      demo->database);
}

// A world root of its own: the committed main settings with this peer's address and the
// session's port, the aircraft database they name, the demo mission's file with a flight for
// every player, the menus (their states and the committed message tables) and sound
// settings that keep the sound off.
bool makeRoot(const std::filesystem::path& root, const std::filesystem::path& content, int players,
              const std::string& address, int port) {
  std::error_code ec;
  std::filesystem::create_directories(root / "Menu" / "Txt", ec);
  const auto text = kov::platform::readFileText((content / "KOV.ibx").string());
  if (!text || !kov::platform::writeFileBytes(root / "KOV.ibx", *text)) return false;
  const std::string ibx = (root / "KOV.ibx").string();
  if (!kov::platform::writeProfileString("Communication", "LocalAddress", address, ibx) ||
      !kov::platform::writeProfileString("Communication", "TcpPort", std::to_string(port), ibx))
    return false;
  if (!kov::platform::writeFileBytes(root / "brix.ini",
                                     std::string("[Resource]\nResource=Resource\n[MENU]\nDataPath=Menu\n[RENDER]\nFullScreen=0\n")))
    return false;
  // These machines have no sound: the mixer stays off.
  if (!kov::platform::writeFileBytes(root / "Sounds.ibx", std::string("[Primary]\nInit=0\n"))) return false;
  if (!menuwriters::writeMenuStateFiles(root / "Menu")) return false;
  for (const char* table : {"msgs.trx", "keys.trx"}) {
    std::filesystem::copy_file(content / "Menu" / "Txt" / table, root / "Menu" / "Txt" / table,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  if (!flightwriters::writeAircraftData((content / "sources" / "aircraft.ini").string(), root / "MotionData"))
    return false;
  const std::filesystem::path missions = std::filesystem::path("Resource") / "missions";
  if (!writeDemoMissionFiles(root, {kDemoMission}, missions) || !writeTeamMission(root / missions, players))
    return false;
  kov::platform::PathService::instance().setRoot(root);
  releaseProfileTable();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: kov_net_world_peer host|join <address> <port> <players> <seconds> <folder> <content> [host]\n");
    return 2;
  }
  const std::string role = argv[1];
  const auto local = kov::platform::parseIpv4(argv[2]);
  const int port = std::atoi(argv[3]);
  const int players = std::atoi(argv[4]);
  const double seconds = std::atof(argv[5]);
  const std::filesystem::path folder = argv[6];
  if (!local || port <= 0 || port > 65535 || players < 2 || players > 8 || !(seconds > 0.0 && seconds < 600.0)) return 2;
  const bool host = role == "host";
  if (!host && !(role == "join" && argc > 8 && kov::platform::parseIpv4(argv[8]))) return 2;
  const std::filesystem::path root = folder / ("root-" + std::string(argv[2]));
  if (!makeRoot(root, argv[7], players, argv[2], port)) {
    std::fprintf(stderr, "kov_net_world_peer: cannot make the world root\n");
    return 1;
  }
  WorldPeer peer(players, folder);
  const std::string commandLine = host ? std::string("/H TCP /NP1")
                                        : std::string("/J TCP ").append(argv[8]).append(" /NW").append(
                                              std::to_string(*local & 0xFF));
  if (!peer.start(commandLine, root)) {
    std::fprintf(stderr, "kov_net_world_peer %s: the program did not start in the session\n", argv[2]);
    return 1;
  }
  return peer.run(host, seconds);
}
