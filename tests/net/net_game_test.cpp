#include "net/net_game.h"

#include <gtest/gtest.h>

#include <string>

#include "net/comm_halnet.h"

namespace {

using kov::platform::ipv4;

// A port free for TCP and UDP on 127.0.0.1.
std::uint16_t freeLoopbackPort() {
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
  ~NetGameTest() override {
    multiplayerSessionPtr = nullptr;
    netGameActive = 0;
    netHostFlag = 0;
    localPlayerNumber = 0;
  }
};

TEST_F(NetGameTest, HostingAndJoiningOpenTheSessionAndSetTheProgramState) {
  MultiplayerSession session;
  multiplayerSessionPtr = &session;
  EXPECT_FALSE(isNetworkSession());

  kov::net::CommSettings settings;
  settings.tcpPort = freeLoopbackPort();
  NetGameManager host;
  host.configureTransport(settings, ipv4(127, 0, 0, 1));
  ASSERT_TRUE(host.hostTcpGame("Maverick"));
  EXPECT_TRUE(host.commThreadRunning());
  EXPECT_EQ(host.sessionName().rfind("Session", 0), 0u);
  EXPECT_TRUE(isNetworkSession());
  EXPECT_TRUE(session.isHost());
  EXPECT_EQ(session.localPlayerName(), "Maverick");
  EXPECT_EQ(netGameActive, 1);
  EXPECT_EQ(netHostFlag, 1);
  EXPECT_EQ(localPlayerNumber, 0);

  session.leaveSession();
  EXPECT_FALSE(isNetworkSession());
  EXPECT_EQ(netGameActive, 0);

  NetGameManager client;
  client.configureTransport(settings, ipv4(127, 0, 0, 2));
  ASSERT_TRUE(client.joinTcpGame(std::string(300, '1')));
  EXPECT_EQ(client.hostAddress().size(), 255u);  // the address field holds 255 characters
  EXPECT_FALSE(session.isHost());
  EXPECT_EQ(netHostFlag, 0);
  EXPECT_EQ(localPlayerNumber, 1);
  client.stopCommThread();
  EXPECT_FALSE(client.commThreadRunning());
}

TEST_F(NetGameTest, TwoManagersOnLoopbackCarryGameMessages) {
  kov::net::CommSettings settings;
  settings.tcpPort = freeLoopbackPort();
  ASSERT_NE(settings.tcpPort, 0);
  NetGameManager host, client;
  host.configureTransport(settings, ipv4(127, 0, 0, 1));
  client.configureTransport(settings, ipv4(127, 0, 0, 2));
  ASSERT_TRUE(host.hostTcpGame("Host"));
  ASSERT_TRUE(client.joinTcpGame("127.0.0.1"));
  const auto pumpUntil = [&](auto done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      host.peerGroup().pump();
      client.peerGroup().pump();
    }
    return done();
  };
  ASSERT_TRUE(pumpUntil([&] { return host.transport()->playerCount() == 2; }));
  EXPECT_FALSE(client.hostTcpGame("Again")) << "hosting while joined";
  EXPECT_FALSE(client.transport()->hosting());
  host.transport()->beginGame();
  ASSERT_TRUE(pumpUntil([&] { return client.transport() && client.transport()->started() && host.transport()->started(); }));
  EXPECT_TRUE(host.controlLinks().hasLink(2));
  EXPECT_TRUE(client.controlLinks().hasLink(1));
  // A game message from player 2 reaches the host; one posing as the host is dropped.
  const std::uint8_t fromTwo[] = {0x02 | 0x60, 1, 2, 3};
  const std::uint8_t posing[] = {0x01 | 0x60, 1, 2, 3};
  client.peerGroup().sendToPeer(1, posing, 1);
  client.peerGroup().sendToPeer(1, fromTwo, 1);
  ASSERT_TRUE(pumpUntil([&] { return host.gameMessages() >= 1; }));
  for (int i = 0; i < 50; ++i) host.peerGroup().pump();
  EXPECT_EQ(host.gameMessages(), 1);
  host.stopCommThread();
  EXPECT_EQ(host.transport(), nullptr);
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
