/*
 * Plays network games inside one process, over real loopback sockets, and checks what each side
 * ends up knowing. A Peer holds one side's manager, session and communicator, wired to each other
 * by hand, so a host and a client can live side by side at their own 127.0.0.x addresses. The
 * longer tests alternate both sides' idle passes until a condition holds or ten seconds pass.
 * Timeouts are instead tested by handing invented times to the transport.
 */
#include "net/net_game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "kernel/uplink.h"
#include "net/comm_halnet.h"
#include "platform/time.h"
#include "session_net.h"

namespace {

using kov::platform::ipv4;

// A port free for TCP and UDP on 127.0.0.1.
std::uint16_t freeLoopbackPort() {
  // Port 0 lets the system choose a free TCP port. TCP and UDP ports are numbered separately, so
  // the choice must then be tried for UDP too. A result of 0 means that 20 tries found no port
  // free for both.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int error = 0;
    kov::platform::Socket probe = kov::platform::Socket::listenTcp(ipv4(127, 0, 0, 1), 0, &error);
    if (!probe.valid()) continue;
    const std::uint16_t port = probe.localPort();
    probe.close();
    if (kov::platform::Socket::openUdp(ipv4(127, 0, 0, 1), port, &error).valid()) return port;
  }
  return 0;
}

// Resets the program-wide network state a test changed.
class NetGameTest : public ::testing::Test {
 protected:
  // The fixture is destroyed after the test body's locals, so by now a session the pointer named
  // would be gone.
  ~NetGameTest() override {
    multiplayerSessionPtr = nullptr;
    netGameActive = 0;
    netHostFlag = 0;
    localPlayerNumber = 0;
  }
};

// One copy of the program's network objects, at its own loopback address.
struct Peer {
  NetGameManager manager;
  NetCommunicator communicator;
  MultiplayerSession session;
  EventRecorder events;
  FakeSessionWorld world;
  // The objects are given each other's addresses, so a Peer has to stay where it was built;
  // copying or moving one would leave links to the old members.
  Peer(const kov::net::CommSettings& settings, unsigned lastByte) {
    manager.configureTransport(settings, ipv4(127, 0, 0, lastByte));
    manager.setSession(&session);
    manager.setCommunicator(&communicator);
    communicator.setPeerSender(&manager.peerGroup());
    communicator.setSession(&session);
    session.setCommunicator(&communicator);
    session.setManager(&manager);
    session.setEvents(&events);
    session.setWorld(&world);
  }
  // One idle pass of the program.
  void idle() {
    manager.tickSessionRefresh();
    session.pollDisconnect();
    manager.peerGroup().pump();
  }
};

TEST_F(NetGameTest, AClientJoinsByAddressTakesItsNumberAndLeaves) {
  kov::net::CommSettings settings;
  settings.tcpPort = freeLoopbackPort();
  ASSERT_NE(settings.tcpPort, 0);
  // joinTcpGame gets an address without a port, so both sides must share one port number; the last
  // address byte keeps their sockets apart.
  Peer host(settings, 1), client(settings, 2);
  ASSERT_TRUE(host.manager.hostTcpGame("Maverick"));
  EXPECT_TRUE(host.manager.commThreadRunning());
  EXPECT_EQ(host.manager.sessionName().rfind("Session", 0), 0u);
  EXPECT_TRUE(host.session.isHost());
  EXPECT_TRUE(host.session.isNetworked());
  EXPECT_EQ(host.session.localPlayer(), 1);
  EXPECT_EQ(host.session.getPlayerName(1), "Maverick");

  client.session.setLocalPlayerName("Goose");
  ASSERT_TRUE(client.manager.joinTcpGame("127.0.0.1"));
  // Reading the flag clears it, which is why the same call gives true and then false.
  EXPECT_TRUE(client.manager.takeDirectJoinPending());
  EXPECT_FALSE(client.manager.takeDirectJoinPending());
  // One thread plays both sides, so neither can be waited for alone. done() is asked again after
  // the loop, so a condition met by the last pass counts and a timeout gives false.
  const auto idleUntil = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
      host.idle();
      client.idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(idleUntil([&] { return client.session.isNetworked() && host.session.playerCount() == 2; }));
  EXPECT_FALSE(client.session.isHost());
  EXPECT_EQ(client.session.playerCount(), 2);
  EXPECT_EQ(client.session.localPlayer(), 0) << "a client learns its number when the game begins";
  EXPECT_FALSE(client.manager.hostTcpGame("Again")) << "hosting while joined";

  host.session.beginGame();
  ASSERT_TRUE(idleUntil(
      [&] { return host.session.getPlayerName(2) == "Goose" && client.session.getPlayerName(1) == "Maverick"; }));
  EXPECT_EQ(client.session.localPlayer(), 2);
  EXPECT_TRUE(host.manager.controlLinks().hasLink(2));
  EXPECT_TRUE(client.manager.controlLinks().hasLink(1));

  // The host's master clock sets the client's clock over the link, and the client's answer
  // ends the pass.
  std::int64_t slaveMs = -1;
  // Each side gets just the hook its role needs: the client a setter, the host a reader fixed at
  // 5000. The start value of -1 marks a clock not yet set.
  client.manager.setClockHooks([&](std::uint32_t ms) { slaveMs = ms; }, nullptr);
  host.manager.setClockHooks(nullptr, [] { return std::int64_t(5000); });
  host.manager.peerGroup().broadcastClockSync(5000);
  EXPECT_TRUE(host.manager.controlLinks().clockPassRunning());
  ASSERT_TRUE(idleUntil([&] { return slaveMs >= 0 && !host.manager.controlLinks().clockPassRunning(); }));
  EXPECT_GE(slaveMs, 5000);
  EXPECT_LT(slaveMs, 5000 + 1000) << "the time the message waited, and nothing more";

  // The client leaves a started game of two: the host ends it.
  client.session.leaveSession();
  ASSERT_TRUE(idleUntil([&] { return !host.session.isNetworked(); }));
  EXPECT_EQ(host.events.events.back(), (std::pair<int, std::uint32_t>{kEventGameTooSmall, 0}));
  host.manager.stopCommThread();
  EXPECT_FALSE(host.manager.commThreadRunning());
  // Stopping also drops the transport, so a reference taken from transport() must not be used
  // afterwards.
  EXPECT_EQ(host.manager.transport(), nullptr);
}

TEST_F(NetGameTest, ADirectJoinWithoutAnswerRetriesOnceThenTimesOut) {
  kov::net::CommSettings settings;
  settings.tcpPort = freeLoopbackPort();
  Peer client(settings, 3);
  ASSERT_TRUE(client.manager.joinTcpGame("127.0.0.9"));
  kov::net::CommHalnet& comm = *client.manager.transport();
  const std::uint32_t start = 1000;
  // Starts the join at a chosen time, so the waits below are counted from 1000 and no real time
  // need pass.
  comm.joinSessionDirect(ipv4(127, 0, 0, 9), start);
  struct Step {
    std::uint32_t at;
    bool pending;
    bool timedOut;
  };
  // The offsets stand on both sides of two deadlines: at 2500 and 4999 the join is still pending,
  // and at 5000 it is given up. The steps share one transport, so they must run in rising order.
  for (const Step s :
       {Step{2499, true, false}, Step{2500, true, false}, Step{4999, true, false}, Step{5000, false, true}}) {
    comm.sessionStep(start + s.at);
    EXPECT_EQ(comm.joinPending(), s.pending) << s.at;
    EXPECT_EQ(client.manager.takeJoinTimedOut(), s.timedOut) << s.at;
  }
  EXPECT_FALSE(client.manager.takeJoinTimedOut()) << "read once";
  EXPECT_FALSE(comm.connected());
}

TEST_F(NetGameTest, WithEventsByThreadOnlyTheCommunicationThreadHandlesSockets) {
  for (const int byThread : {0, 1}) {
    kov::net::CommSettings settings;
    settings.tcpPort = freeLoopbackPort();
    settings.commEventsByThread = byThread;
    Peer host(settings, 1);
    ASSERT_TRUE(host.manager.hostTcpGame("Host"));
    // Twenty passes 5 ms apart give the communication thread at least 100 ms to run, while this
    // thread calls the same idle() in both modes.
    for (int i = 0; i < 20; ++i) {
      host.idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kov::net::CommHalnet& comm = *host.manager.transport();
    if (byThread) {
      EXPECT_EQ(comm.socketPassesInline(), 0);
      EXPECT_GT(comm.socketPassesOnThread(), 0);
    } else {
      EXPECT_GT(comm.socketPassesInline(), 0);
      EXPECT_EQ(comm.socketPassesOnThread(), 0);
    }
    host.manager.stopCommThread();
  }
}

TEST_F(NetGameTest, PlayerNamesAreCutToTheirField) {
  MultiplayerSession session;
  session.setLocalPlayerName(std::string(40, 'n'));
  EXPECT_EQ(session.localPlayerName().size(), MultiplayerSession::kMaxPlayerName);
  session.setLocalPlayerName("Goose");
  EXPECT_EQ(session.localPlayerName(), "Goose");
}

TEST_F(NetGameTest, ObjectsUnregisterTheirProgramPointersAsTheyGo) {
  {
    NetGameManager manager;
    NetCommunicator communicator;
    MultiplayerSession session;
    // The scope's end destroys the session, then the communicator, then the manager. Each must
    // clear its own pointer, or later code would reach a dead object.
    netGameManagerPtr = &manager;
    netCommunicatorPtr = &communicator;
    multiplayerSessionPtr = &session;
    EXPECT_EQ(communicator.send(nullptr, nullptr), 0);
    EXPECT_EQ(communicator.sentCount(), 0);  // nothing to send
  }
  EXPECT_EQ(netGameManagerPtr, nullptr);
  EXPECT_EQ(netCommunicatorPtr, nullptr);
  EXPECT_EQ(multiplayerSessionPtr, nullptr);
}

}  // namespace

// What the session screens do with the manager: open TCP (IPX does not exist), name the
// session, host it, see it listed on another copy with its name as typed, join its row.
TEST_F(NetGameTest, TheSessionScreensOperationsHostListAndJoinARow) {
  kov::net::CommSettings settings;
  settings.tcpPort = freeLoopbackPort();
  ASSERT_NE(settings.tcpPort, 0);
  Peer host(settings, 1), client(settings, 2);
  EXPECT_FALSE(host.manager.openTransport(NetGameManager::kTransportIpx));
  EXPECT_FALSE(host.manager.setSessionName("no transport"));
  ASSERT_TRUE(host.manager.openTransport(NetGameManager::kTransportTcp));
  EXPECT_EQ(host.manager.getTransportKind(), NetGameManager::kTransportTcp);
  EXPECT_EQ(host.manager.getLocalAddressText(), "127.0.0.1");
  ASSERT_TRUE(host.manager.setSessionName("v1.2 game"));
  // A dot is stored as a colon, and the client's list below turns it back: v1.2 becomes v1:2 and
  // is listed as v1.2.
  EXPECT_EQ(host.manager.getSessionName(), "v1:2 game");
  ASSERT_TRUE(host.manager.hostSession("Maverick"));
  EXPECT_FALSE(host.manager.hostSession("Again")) << "hosting while hosting";
  EXPECT_TRUE(host.session.isHost());

  ASSERT_TRUE(client.manager.openTransport(NetGameManager::kTransportTcp));
  // Loopback carries no broadcast: the client asks the host's address for its session.
  ASSERT_TRUE(client.manager.transport()->library().sendQuery(ipv4(127, 0, 0, 1)));
  const auto idleUntil = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
      host.idle();
      client.idle();
      client.manager.refreshSessions(kov::platform::timeGetTime());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(idleUntil([&] { return !client.manager.getSessionList().empty(); }));
  EXPECT_EQ(client.manager.getSessionList()[0].name, "v1.2 game");
  // A second session under a listed name is refused with event 44.
  {
    UpLink<NetSessionEvents>::Scope events(&client.events);
    EXPECT_FALSE(client.manager.setSessionName("v1.2 game"));
  }
  EXPECT_EQ(client.events.count(kEventSessionNameTaken), 1);
  // Rows count from 0. With one host listed, row 1 is past the end, and the refusal must leave the
  // client able to join row 0.
  EXPECT_FALSE(client.manager.joinSession(1));
  ASSERT_TRUE(client.manager.joinSession(0));
  ASSERT_TRUE(idleUntil([&] { return client.session.isNetworked() && host.session.playerCount() == 2; }));
  EXPECT_EQ(client.manager.getPlayerCount(), 2);
  EXPECT_FALSE(client.manager.hostSession("Goose")) << "hosting while joined";
  EXPECT_FALSE(host.manager.joinSession(0)) << "joining while hosting";
  host.manager.stopCommThread();
  client.manager.stopCommThread();
}
