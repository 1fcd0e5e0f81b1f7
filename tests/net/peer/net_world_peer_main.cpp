// kov_net_world_peer: one copy of the simulation (ManageUnit with its network objects, the
// demo mission, real time) in a process of its own, on open ground, driven through a
// networked flight as the front end's screens drive it. The network test starts a host and
// joiners, each at its own loopback address:
//
//   kov_net_world_peer host <address> <port> <players> <seconds> <folder> <content>
//   kov_net_world_peer join <address> <port> <players> <seconds> <folder> <content> <host>
//
// Every player joins and says hello in the lobby's chat, waits for everybody's hello and
// takes a side; the host starts mission 1, written with a flight "Player<p>" for every
// player p; every machine loads it, binds player p's leader seat 2(p - 1) to that aircraft
// and places the aircraft abreast in the air over the field; every player chooses its
// aircraft type, takes its seat's aircraft over from the host and flies it: it decides for
// it and sends its flight, and every other machine follows it, while the pilot's scripted
// stick rolls it right and back left. Once everybody flies, each machine writes every
// aircraft's pose four times a simulated second for <seconds> seconds to
// <folder>/poses-<player>.txt ("time key x y z local"). A quarter of the way in, the last
// player sends malformed and forbidden messages about the session and the host's aircraft;
// half way it is killed without warning, and the others fly on without it. At the end the
// host leaves: every client must hear that the host left (session events 46 and then 31,
// the ones its main window turns into the host-left box) and nothing more from the closed
// streams.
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
#include "motion/mmotion.h"
#include "net/multiplayer_session.h"
#include "net/net_game.h"
#include "platform/file_io.h"
#include "platform/net_socket.h"
#include "platform/paths.h"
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

class WorldPeer final : public peer::PeerDriver {
 public:
  WorldPeer(kov::platform::Ipv4 local, int port, int players, const std::filesystem::path& folder)
      : _players(players), _name("W" + std::to_string(local & 0xFF)), _folder(folder) {
    _unit = std::make_unique<ManageUnit>();
    kov::net::CommSettings settings;
    settings.tcpPort = port;
    netGameManagerPtr->configureTransport(settings, local);
    UpLink<NetSessionEvents>::install(&events);
    cockpitMessageListPtr = &_messages;
  }
  ~WorldPeer() {
    if (netGameManagerPtr) netGameManagerPtr->stopCommThread();
    UpLink<NetSessionEvents>::remove(&events);
    _unit.reset();
    cockpitMessageListPtr = nullptr;
  }

  int run(bool host, const std::string& hostAddress, double seconds) {
    MultiplayerSession& s = *multiplayerSessionPtr;
    NetGameManager& manager = *netGameManagerPtr;
    if (host) {
      if (!manager.hostTcpGame("P1")) return fail("hosting");
      if (!until("every player joined", [&] { return s.playerCount() == _players; })) return 1;
      s.beginGame();
    } else {
      if (!manager.joinTcpGame(hostAddress)) return fail("joining");
      s.setLocalPlayerName(_name);
      if (!until("the number", [&] { return s.localPlayer() != 0; })) return 1;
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
    post(SIM_RESUME);
    if (!fly(seconds)) return 1;
    if (s.playerCount() != _players - 1) return fail("the killed player's drop from the game");

    if (host) {
      idleFor(1000);  // every client ends its flight
      s.leaveSession();
      idleFor(300);  // the leaving message goes out
      post(SIM_STOP);
      return 0;
    }
    if (!until("the host leaving", [&] { return events.count(kEventHostLeft) == 1; })) return 1;
    // The host's streams close after its leaving message: that tells this machine nothing new.
    idleFor(1500);
    post(SIM_STOP);
    return hostLeftTold(s);
  }

 private:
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
      for (int i = 0; i < CockpitMessageList::kLines && !found; ++i)
        found = _messages.line(i) == name + " : hello from " + name;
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

  void idle() override {
    netGameManagerPtr->peerGroup().pump();
    netGameManagerPtr->tickSessionRefresh();
    multiplayerSessionPtr->pollDisconnect();
    if (simUnitPtr) simUnitPtr->step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string describe() const override {
    return "kov_net_world_peer " + std::to_string(_me) + " (players " +
           std::to_string(multiplayerSessionPtr ? multiplayerSessionPtr->playerCount() : -1) + ")";
  }

  int _players;
  std::string _name;
  int _me = 0;
  std::filesystem::path _folder;
  std::vector<std::uint32_t> _keys;
  SimTime _flightStart = 0.0;
  std::size_t _nextStick = 0;
  bool _sentMalformed = false;
  // The chat history and cockpit message list, which the program's shell holds.
  CockpitMessageList _messages;
  OpenGround _ground;
  UpLink<EffectTerrain>::Scope _groundLink{&_ground};
  std::unique_ptr<ManageUnit> _unit;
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

// A world root of its own: the committed main settings, the aircraft database they name and
// the demo mission's file with a flight for every player.
bool makeRoot(const std::filesystem::path& root, const std::filesystem::path& content, int players) {
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  const auto text = kov::platform::readFileText((content / "KOV.ibx").string());
  if (!text || !kov::platform::writeFileBytes(root / "KOV.ibx", *text)) return false;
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
  if (role != "host" && !(role == "join" && argc > 8)) return 2;
  if (!makeRoot(folder / ("root-" + std::string(argv[2])), argv[7], players)) {
    std::fprintf(stderr, "kov_net_world_peer: cannot make the world root\n");
    return 1;
  }
  WorldPeer peer(*local, port, players, folder);
  return peer.run(role == "host", role == "host" ? std::string() : std::string(argv[8]), seconds);
}
