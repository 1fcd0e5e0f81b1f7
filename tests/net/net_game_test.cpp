#include "net/net_game.h"

#include <gtest/gtest.h>

#include <string>

#include "net/chat_line.h"

namespace {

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

  NetGameManager host;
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
  ASSERT_TRUE(client.joinTcpGame(std::string(300, '1')));
  EXPECT_EQ(client.hostAddress().size(), 255u);  // the address field holds 255 characters
  EXPECT_FALSE(session.isHost());
  EXPECT_EQ(netHostFlag, 0);
  EXPECT_EQ(localPlayerNumber, 1);
  client.stopCommThread();
  EXPECT_FALSE(client.commThreadRunning());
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

TEST(ChatLineTest, TypedCharactersEditTheOpenLineOnly) {
  CChatInputEdit chat;
  auto type = [&](char c) { chat.windowProc(kov::platform::WM_CHAR, static_cast<unsigned char>(c), 0); };
  type('x');  // closed: the key is not taken
  EXPECT_EQ(chat.text(), "");

  chat.open(4);  // modes run from 0 to 3
  EXPECT_FALSE(chat.isOpen());
  chat.open(2);
  ASSERT_TRUE(chat.isOpen());
  EXPECT_EQ(chat.mode(), 2);
  for (char c : std::string("hi!")) type(c);
  type('\t');  // control characters are not text
  type('\b');
  EXPECT_EQ(chat.text(), "hi");
  for (int i = 0; i < 200; ++i) type('a');
  EXPECT_EQ(chat.text().size(), 127u);  // the line holds 127 characters
  type(27);                             // Esc closes the line and drops its text
  EXPECT_FALSE(chat.isOpen());
  EXPECT_EQ(chat.text(), "");
}

}  // namespace
