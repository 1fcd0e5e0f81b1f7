// kov_net_peer: one copy of the program's network objects (the network manager with its
// transport and communication thread, the communicator and the multiplayer session, each
// at its program pointer) in a process of its own, driven through a whole session as the
// front end's screens drive it. The network test starts a host and seven joiners, each at
// its own loopback address, and a ninth process that sends the host garbage.
//
//   kov_net_peer host  <address> <port> <players>
//   kov_net_peer join  <address> <port> <players> <host address>
//   kov_net_peer noise <address> <port> <host address>
//
// Every player: joins; when all are named, takes a side (odd players blue, even red) and,
// once the host has started the mission, reports it loaded, chooses an aircraft type (its
// number) and reports ready when every player has chosen; once everybody flies, says
// hello to all and waits for every other player's hello. Then the highest player is killed
// without warning and the others go on (a second round of lines among them); they leave
// one by one from the top, each when every player above it has left, down to three
// players; then the host leaves, which ends the game for the last two. The exit status is
// 0 when every step came, 1 with the step that did not.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kernel/uplink.h"
#include "net/multiplayer_session.h"
#include "net/net_communicator.h"
#include "net/net_game.h"
#include "net/session_messages.h"
#include "peer_driver.h"
#include "platform/net_socket.h"

namespace {

using peer::Clock;

// The chat history; no aircraft exist here.
struct ChatWorld final : SessionWorld {
  std::vector<std::string> lines;
  bool aircraftExists(std::uint32_t) override { return false; }
  bool hasLocalAuthority(std::uint32_t) override { return true; }
  int authorityPeer(std::uint32_t) override { return 0; }
  void enableAuthority(std::uint32_t) override {}
  void disableAuthority(std::uint32_t, int) override {}
  void setMotionControlSource(std::uint32_t) override {}
  void switchControlStatus(std::uint32_t, int) override {}
  std::uint32_t chatTarget(std::uint32_t) override { return 0; }
  bool describeTarget(std::uint32_t, std::string&, int&, int&) override { return false; }
  void addChatEntry(std::string_view line) override { lines.emplace_back(line); }
  void addChatWrapped(std::string_view text, int) override {
    if (!lines.empty()) lines.back() += text;
  }
};

class Peer final : public peer::PeerDriver {
 public:
  Peer(kov::platform::Ipv4 local, int port, int players) : _players(players), _local(local) {
    netGameManagerPtr = &_manager;
    kov::net::CommSettings settings;
    settings.tcpPort = port;
    _manager.configureTransport(settings, local);
    _communicator = std::make_unique<NetCommunicator>();
    netCommunicatorPtr = _communicator.get();
    _session = std::make_unique<MultiplayerSession>();
    multiplayerSessionPtr = _session.get();
    UpLink<NetSessionEvents>::install(&events);
    UpLink<SessionWorld>::install(&_world);
  }
  ~Peer() {
    _manager.stopCommThread();
    UpLink<NetSessionEvents>::remove(&events);
    UpLink<SessionWorld>::remove(&_world);
  }

  int run(bool host, const std::string& hostAddress) {
    MultiplayerSession& s = *_session;
    if (host) {
      if (!_manager.hostTcpGame("P1")) return fail("hosting");
      if (!until("every player joined", [&] { return s.playerCount() == _players; })) return 1;
      s.beginGame();
    } else {
      if (!_manager.joinTcpGame(hostAddress)) return fail("joining");
      // The command line names the player after the join starts.
      _name = "j" + std::to_string(_local & 0xFF);
      s.setLocalPlayerName(_name);
      if (!until("the number", [&] { return s.localPlayer() != 0; })) return 1;
    }
    if (!until("every name", [&] { return namesKnown(); })) return 1;
    const int me = s.localPlayer();
    if (!s.requestSide(me % 2 == 1 ? MultiplayerSession::kSideBlue : MultiplayerSession::kSideRed))
      return fail("a side");
    if (host) {
      if (!until("every side accepted", [&] { return events.count(kEventSidesAccepted) == 1; })) return 1;
      s.broadcastStartMission(1);
    } else if (!until("the mission", [&] { return events.count(kEventStartMission) == 1; })) {
      return 1;
    }
    s.reportMissionLoaded();
    s.requestAircraftType(me);
    if (host && !until("every mission loaded", [&] { return events.count(kEventMissionLoaded) == 1; })) return 1;
    if (!until("every aircraft", [&] { return events.count(kEventAircraftType) == _players; })) return 1;
    for (int p = 1; p <= _players; ++p)
      if (s.seat(2 * (p - 1)).owner != p) return fail("the seat of player " + std::to_string(p));
    if (s.blueCount != _players / 2 || s.redCount != _players - _players / 2) return fail("the sides' counts");
    s.reportReadyToFly();
    if (!until("everybody flying", [&] { return events.count(kEventAllFlying) == 1; })) return 1;
    if (events.count(kEventFlightStarts) != 1 || events.count(kEventFlightStartsFirst) != 1)
      return fail("one flight start");
    if (me == _players) peer::sendMalformed(_manager.peerGroup(), me, _players);
    s.sendChatText("hello from " + _name, MultiplayerSession::kChatAll);
    if (!until("every hello", [&] { return hellos() == _players - 1; })) return 1;
    if (!namesKnown() || s.getPlayerName(1) != "P1") return fail("names after the malformed messages");
    // Every hello reaches everybody before anyone leaves.
    idleFor(1000);

    // The last player dies without a word: its streams just close.
    if (me == _players) {
      std::fflush(nullptr);
      std::raise(SIGKILL);
    }
    if (!until("the killed player dropped", [&] { return s.playerCount() == _players - 1; })) return 1;
    s.sendChatText("still here from " + _name, MultiplayerSession::kChatAll);
    if (!until("every other survivor", [&] { return lines(" : still here from ") == _players - 2; })) return 1;
    idleFor(1000);

    // The others leave one by one from the top down to three players; then the host leaves
    // and that ends the game for the last two.
    if (host) {
      if (!until("three players left", [&] { return s.playerCount() == 3; })) return 1;
      idleFor(500);
      s.leaveSession();
      idleFor(300);  // the leaving message goes out
      return events.count(kEventGameTooSmall) == 0 ? 0 : fail("the game ended too early");
    }
    if (me <= 3) {
      if (!until("the host leaving", [&] { return events.count(kEventHostLeft) == 1; })) return 1;
      return s.isNetworked() ? fail("still networked after the host left") : 0;
    }
    if (!until("the players above leaving", [&] { return s.playerCount() == me; })) return 1;
    s.leaveSession();
    idleFor(300);  // the leaving message goes out
    return 0;
  }

 private:
  void idle() override {
    _manager.peerGroup().pump();
    _manager.tickSessionRefresh();
    _session->pollDisconnect();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string describe() const override {
    return "kov_net_peer " + _name + " (players " + std::to_string(_session->playerCount()) + ")";
  }
  bool namesKnown() const {
    for (int p = 1; p <= _players; ++p)
      if (_session->getPlayerName(p).empty()) return false;
    return true;
  }
  int hellos() const { return lines(" : hello from "); }
  int lines(std::string_view part) const {
    int n = 0;
    for (const std::string& line : _world.lines) n += line.find(part) != std::string::npos;
    return n;
  }
  int _players;
  kov::platform::Ipv4 _local;
  std::string _name = "?";
  NetGameManager _manager;
  std::unique_ptr<NetCommunicator> _communicator;
  std::unique_ptr<MultiplayerSession> _session;
  ChatWorld _world;
};

// Garbage to the host's TCP port and its announcement port for a few seconds.
int noise(kov::platform::Ipv4 local, int port, kov::platform::Ipv4 host) {
  std::mt19937 random(11);
  int error = 0;
  kov::platform::Socket udp = kov::platform::Socket::openUdp(local, std::uint16_t(port), &error);
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < end) {
    std::vector<std::uint8_t> bytes(1 + random() % 600);
    for (auto& b : bytes) b = std::uint8_t(random());
    if (udp.valid()) (void)udp.sendTo(bytes.data(), bytes.size(), host, std::uint16_t(port));
    kov::platform::Socket tcp = kov::platform::Socket::connectTcp(host, std::uint16_t(port), local, &error);
    if (tcp.valid()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      (void)tcp.send(bytes.data(), bytes.size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kov_net_peer host|join|noise <address> <port> ...\n");
    return 2;
  }
  const std::string role = argv[1];
  const auto local = kov::platform::parseIpv4(argv[2]);
  const int port = std::atoi(argv[3]);
  if (!local || port <= 0 || port > 65535) return 2;
  if (role == "noise") {
    const auto host = argc > 4 ? kov::platform::parseIpv4(argv[4]) : std::nullopt;
    return host ? noise(*local, port, *host) : 2;
  }
  const int players = argc > 4 ? std::atoi(argv[4]) : 0;
  if (players < 2 || players > 8) return 2;
  Peer peer(*local, port, players);
  if (role == "host") return peer.run(true, {});
  if (role == "join" && argc > 5) return peer.run(false, argv[5]);
  return 2;
}
