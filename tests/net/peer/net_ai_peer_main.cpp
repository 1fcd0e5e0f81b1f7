// kov_net_ai_peer: one copy of the simulation in a process of its own, host or client of a
// two-player networked flight of the demo mission, written to compare the machines' copies
// of the computer-flown aircraft. The network test starts a host and a joiner, each at its
// own loopback address:
//
//   kov_net_ai_peer host <address> <port> <seconds> <scale> <folder> <content>
//   kov_net_ai_peer join <address> <port> <seconds> <scale> <folder> <content> <host>
//
// The two players take sides and the host starts demo mission 1: its fighter, its two-ship
// on a route and its striker are flown by their brains on the host, which decides for
// them; the client keeps copies that fly the commands, loop phases and loop ends the host
// relays. The host's player flies "Player1", placed in the air over the field on both
// machines, and the client follows it. Each machine's platform clock runs <scale> times
// faster than the wall clock (the whole process: the simulation's clocks and the session's
// timers alike), so a minute of flight takes a fraction of one. Once both fly, each machine
// writes every aircraft's position ten times a simulated second for <seconds> simulated
// seconds to <folder>/ai-poses-<player>.txt ("time name x y z local"). Then the host
// leaves and both stop. The exit status is 0 when every step came, 1 with the step that did
// not.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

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
#include "platform/time.h"
#include "demo_mission_files.h"
#include "open_ground.h"
#include "peer_driver.h"
#include "world/manage_unit.h"

namespace {

using peer::Clock;
constexpr int kDemoMission = 1;
constexpr int kPlayers = 2;
// Every aircraft of the demo mission: the players' and the four its brains fly.
constexpr const char* kAircraft[] = {"Player1", "Bandit 1", "Raven 1", "Raven 2", "Striker 1"};

// The machine's steady clock, sped up by a whole factor from the moment it is installed.
class FastTimeSource final : public kov::platform::TimeSource {
 public:
  explicit FastTimeSource(int scale) : _scale(scale), _start(_system.nowMicroseconds()) {}
  std::uint64_t nowMicroseconds() override {
    return _start + (_system.nowMicroseconds() - _start) * static_cast<std::uint64_t>(_scale);
  }
  void sleepMilliseconds(std::uint32_t ms) override {
    _system.sleepMilliseconds(ms / static_cast<std::uint32_t>(_scale));
  }

 private:
  kov::platform::SystemTimeSource _system;
  int _scale;
  std::uint64_t _start;
};

void post(int code, int data0 = 0, int data1 = 0) {
  const std::int32_t data[2] = {data0, data1};
  ManageUnit::handleGameEvent(code, data);
}

class AiPeer final : public peer::PeerDriver {
 public:
  AiPeer(kov::platform::Ipv4 local, int port, const std::filesystem::path& folder)
      : _name("A" + std::to_string(local & 0xFF)), _folder(folder) {
    _unit = std::make_unique<ManageUnit>();
    kov::net::CommSettings settings;
    settings.tcpPort = port;
    netGameManagerPtr->configureTransport(settings, local);
    UpLink<NetSessionEvents>::install(&events);
    cockpitMessageListPtr = &_messages;
  }
  ~AiPeer() override {
    if (netGameManagerPtr) netGameManagerPtr->stopCommThread();
    UpLink<NetSessionEvents>::remove(&events);
    _unit.reset();
    cockpitMessageListPtr = nullptr;
  }
  AiPeer(const AiPeer&) = delete;
  AiPeer& operator=(const AiPeer&) = delete;

  int run(bool host, const std::string& hostAddress, double seconds) {
    MultiplayerSession& s = *multiplayerSessionPtr;
    NetGameManager& manager = *netGameManagerPtr;
    if (host) {
      if (!manager.hostTcpGame("P1")) return fail("hosting");
      if (!until("the client joined", [&] { return s.playerCount() == kPlayers; })) return 1;
      s.beginGame();
    } else {
      if (!manager.joinTcpGame(hostAddress)) return fail("joining");
      s.setLocalPlayerName(_name);
      if (!until("the number", [&] { return s.localPlayer() != 0; })) return 1;
    }
    _me = s.localPlayer();
    s.requestSide(_me % 2 == 1 ? MultiplayerSession::kSideBlue : MultiplayerSession::kSideRed);
    if (host) {
      if (!until("both sides accepted", [&] { return events.count(kEventSidesAccepted) == 1; })) return 1;
      s.broadcastStartMission(kDemoMission);
    } else if (!until("the mission", [&] { return events.count(kEventStartMission) == 1; })) {
      return 1;
    }

    // Frozen at the start, as the front end launches it; the host's player flies Player1.
    post(GEV_LOADMISSION, kDemoMission);
    post(SIM_START, kDemoMission, 1);
    CEntity* player = EntityDirectory::findByName(kAircraft[0]);
    if (!player) return fail("the player's aircraft");
    s.bindSeatEntity(0, player->id().pack());
    placeInTheAir(*player);
    s.reportMissionLoaded();
    s.requestAircraftType(_me);
    if (!until("both aircraft types", [&] { return events.count(kEventAircraftType) == kPlayers; })) return 1;
    if (host) {
      s.acquireLocalAircraft();
      if (!until("the aircraft", [&] { return events.count(kEventSeat, 1) == 1; })) return 1;
      s.setLocalAircraftControl(PLAYER_CONTROLLED);
    }
    idleFor(300);  // the client hears who flies Player1
    s.reportReadyToFly();
    if (!until("both flying", [&] { return events.count(kEventAllFlying) == 1; })) return 1;
    post(SIM_RESUME);
    if (!fly(seconds)) return 1;

    if (host) {
      idleFor(300);  // the client ends its flight
      s.leaveSession();
      idleFor(100);  // the leaving message goes out
    } else if (!until("the host leaving", [&] { return events.count(kEventHostLeft) == 1; })) {
      return 1;
    }
    post(SIM_STOP);
    return 0;
  }

 private:
  // Level and fast over the field, the same on both machines.
  static void placeInTheAir(CEntity& aircraft) {
    MMotion* unit = aircraft.motion();
    auto* flight = unit ? dynamic_cast<AircraftMotion*>(unit->currentMotion()) : nullptr;
    if (!flight) return;
    const SimTime t = currentSimTime();
    SixDegFreedom pose = unit->location(t);
    pose.linVec.z += 1500.0f;
    pose.angVec = Orientation(0.0f, 0.0f, pose.angVec.yaw.value());
    const float yaw = pose.angVec.yaw.value();
    flight->placeAircraft(t, pose, Vector3(200.0f * std::sin(yaw), 200.0f * std::cos(yaw), 0.0f));
  }

  // Steps the simulation and writes every aircraft's position for `seconds` of flight.
  bool fly(double seconds) {
    std::ofstream out(_folder / ("ai-poses-" + std::to_string(_me) + ".txt"));
    if (!out) {
      fail("the pose file");
      return false;
    }
    // Simulated time, but a wall-clock limit for a clock that stands still.
    const auto limit = Clock::now() + std::chrono::seconds(long(seconds) + 120);
    const SimTime start = currentSimTime();
    SimTime nextSample = start;
    while (currentSimTime() < start + seconds) {
      if (Clock::now() > limit) {
        fail("the flight's end");
        return false;
      }
      idle();
      const SimTime t = currentSimTime();
      if (t < nextSample) continue;
      nextSample = t + 0.1;
      for (const char* name : kAircraft) {
        CEntity* entity = EntityDirectory::findByName(name);
        if (!entity || !entity->motion()) continue;
        const Vector3 p = entity->motion()->position(t);
        const bool local = entity->netReceiver() && entity->netReceiver()->localAuthority();
        auto* flight = dynamic_cast<AircraftMotion*>(entity->motion()->currentMotion());
        char line[160];
        std::snprintf(line, sizeof line, "%.4f %s %.3f %.3f %.3f %d %d\n", double(t), name, double(p.x), double(p.y),
                      double(p.z), local ? 1 : 0, flight && flight->autopilot() ? flight->autopilot()->currentCommand() : -1);
        out << line;
      }
    }
    return true;
  }

  void idle() override {
    netGameManagerPtr->peerGroup().pump();
    netGameManagerPtr->tickSessionRefresh();
    multiplayerSessionPtr->pollDisconnect();
    if (simUnitPtr) simUnitPtr->step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::string describe() const override { return "kov_net_ai_peer " + std::to_string(_me); }

  std::string _name;
  int _me = 0;
  std::filesystem::path _folder;
  CockpitMessageList _messages;
  OpenGround _ground;
  UpLink<EffectTerrain>::Scope _groundLink{&_ground};
  std::unique_ptr<ManageUnit> _unit;
};

// A world root of its own: the committed main settings, the aircraft database they name and
// the demo mission's file.
bool makeRoot(const std::filesystem::path& root, const std::filesystem::path& content) {
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  const auto text = kov::platform::readFileText((content / "KOV.ibx").string());
  if (!text || !kov::platform::writeFileBytes(root / "KOV.ibx", *text)) return false;
  if (!flightwriters::writeAircraftData((content / "sources" / "aircraft.ini").string(), root / "MotionData"))
    return false;
  if (!writeDemoMissionFiles(root, {kDemoMission}, std::filesystem::path("Resource") / "missions")) return false;
  kov::platform::PathService::instance().setRoot(root);
  releaseProfileTable();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: kov_net_ai_peer host|join <address> <port> <seconds> <scale> <folder> <content> [host]\n");
    return 2;
  }
  const std::string role = argv[1];
  const auto local = kov::platform::parseIpv4(argv[2]);
  const int port = std::atoi(argv[3]);
  const double seconds = std::atof(argv[4]);
  const int scale = std::atoi(argv[5]);
  const std::filesystem::path folder = argv[6];
  if (!local || port <= 0 || port > 65535 || !(seconds > 0.0 && seconds < 600.0) || scale < 1 || scale > 10) return 2;
  if (role != "host" && !(role == "join" && argc > 8)) return 2;
  if (!makeRoot(folder / ("root-" + std::string(argv[2])), argv[7])) {
    std::fprintf(stderr, "kov_net_ai_peer: cannot make the world root\n");
    return 1;
  }
  FastTimeSource fast(scale);
  kov::platform::ScopedTimeSource fastClock(fast);
  AiPeer peer(*local, port, folder);
  return peer.run(role == "host", role == "host" ? std::string() : std::string(argv[8]), seconds);
}
