/*
 * Runs chat between several sessions held in one process by SessionNet: typed lines, predefined
 * texts and player names. A test has a session send something, then reads the packets recorded in
 * net.sent or calls net.deliver() and reads the lines that reached each node's world.chat.
 * Delivering leaves net.sent in place, so its packets can still be decoded afterwards, and tests
 * clear it first to count only their own traffic. Other tests inject built messages to see what a
 * receiver accepts, and the last reads the predefined texts from files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "net/multiplayer_session.h"
#include "net/session_messages.h"
#include "session_net.h"
#include "test_folder.h"

namespace {

class ChatTest : public ::testing::Test {
 protected:
  // The session code works through these globals, so they are put back after each test. The test
  // body's SessionNet is already gone when this runs.
  ~ChatTest() override {
    netGameActive = 0;
    netHostFlag = 0;
    localPlayerNumber = 0;
    defaultAuthorityPeer = NetMsg::kHostPlayer;
  }
  // The chat text messages sent since the last clear, as (to, opcode, text, value).
  static std::vector<std::tuple<int, std::uint32_t, std::string, std::uint32_t>> chatSent(const SessionNet& net) {
    std::vector<std::tuple<int, std::uint32_t, std::string, std::uint32_t>> out;
    for (const auto& p : net.sent) {
      NetBitStream stream;
      stream.load(p.bytes.data(), p.bytes.size());
      ChatTextMessage m;
      // unpack() must succeed before the type and fields mean anything; packets of other kinds are
      // skipped, and the rest keep their sending order.
      if (m.unpack(stream) && m.type() == NetMsg::kChatText) out.emplace_back(p.to, m.opcode, m.text, m.value);
    }
    return out;
  }
};

TEST_F(ChatTest, ALongTypedLineIsCutTo55Characters) {
  SessionNet net(2);
  net.sent.clear();
  const std::string line(60, 'x');
  net.session(2).sendChatText(line, MultiplayerSession::kChatAll);
  // With two players the line goes out once, to player 1; the sender gets no packet of its own.
  ASSERT_EQ(net.sent.size(), 1u);
  EXPECT_EQ(net.sent[0].bytes.size(), 64u) << "55 characters and the terminator, 8 bytes of fields";
  net.deliver();
  // Names are kept as given ("pilot2"); the first letter becomes a capital only in the displayed
  // line.
  EXPECT_EQ(net.node(1).world.chat.back(), "Pilot2 : " + line.substr(0, 55));
  const auto sent = chatSent(net);
  EXPECT_EQ(std::get<2>(sent[0]), line.substr(0, 55));
}

TEST_F(ChatTest, AddresseeModesChooseTheReceivers) {
  SessionNet net(4);
  // Players 1 and 2 end up blue, player 3 red, and player 4 stays without a side. The requests are
  // delivered before any mode is tried.
  net.session(1).requestSide(MultiplayerSession::kSideBlue);
  net.session(2).requestSide(MultiplayerSession::kSideBlue);
  net.session(3).requestSide(MultiplayerSession::kSideRed);
  net.deliver();
  struct Case {
    int mode;
    std::vector<int> to;
  };
  // Player 4 is reached by kChatAll alone, because having no side puts it on neither the own nor
  // the other side. The values 12 and 8 select no receivers.
  for (const Case& c : {Case{MultiplayerSession::kChatAll, {2, 3, 4}}, Case{MultiplayerSession::kChatOwnSide, {2}},
                        Case{MultiplayerSession::kChatOtherSide, {3}}, Case{12, {}}, Case{8, {}}}) {
    net.sent.clear();
    net.session(1).sendChatText("hello", c.mode);
    std::vector<int> to;
    for (const auto& p : net.sent) to.push_back(p.to);
    EXPECT_EQ(to, c.to) << c.mode;
  }
  // Without a side of its own a player reaches no side.
  net.sent.clear();
  net.session(4).sendChatText("hello", MultiplayerSession::kChatOwnSide);
  net.session(4).sendPredefinedChat(0, MultiplayerSession::kChatOtherSide);
  EXPECT_TRUE(net.sent.empty());
}

TEST_F(ChatTest, TheTargetReportNeedsATargetAndCarriesItsDescription) {
  SessionNet net(2);
  // Every node gets the templates, since each one fills in the % marks for the line it shows, in
  // order: the target's word, bearing and distance.
  for (auto& n : net.nodes) {
    n->session.setPredefinedText(MultiplayerSession::kTextTargetReport, "target % bearing % at % nm");
    n->session.setPredefinedText(MultiplayerSession::kTextNoTarget, "no target");
  }
  net.sent.clear();
  net.session(2).sendPredefinedChat(MultiplayerSession::kTextTargetReport, MultiplayerSession::kChatAll);
  // Without a target the report is replaced by a line for the sender alone, and no packet goes
  // out.
  EXPECT_TRUE(net.sent.empty());
  EXPECT_EQ(net.node(2).world.chat.back(), "No target");

  const std::uint32_t own = 0x1C000002, target = 0x1C000077;
  net.session(2).requestAircraftType(1);  // player 2 takes seat 2
  net.deliver();
  // The seat has to be taken and the request delivered before the entity is bound to it; the
  // aircraft is then added to player 2's world under the same id.
  net.session(2).bindSeatEntity(2, own);
  net.node(2).world.aircraft[own] = {};
  net.node(2).world.target = target;
  net.node(1).world.target = target;
  // Only player 1's word for the target is changed. The two lines expected below therefore differ
  // in that word, which shows that the receiver describes the target from its own world.
  net.node(1).world.word = "flanker";
  net.session(2).sendPredefinedChat(MultiplayerSession::kTextTargetReport, MultiplayerSession::kChatAll);
  net.deliver();
  EXPECT_EQ(net.node(1).world.chat.back(), "Pilot2 : target flanker bearing 270 at 12 nm");
  EXPECT_EQ(net.node(2).world.chat.back(), "Target bandit bearing 270 at 12 nm") << "shown on the sender too";
}

TEST_F(ChatTest, LinesStartWithTheSpeakersNameAndWrapAt40) {
  SessionNet net(2, false);
  for (auto& n : net.nodes) n->session.setPredefinedText(0, "on my way");
  net.session(2).setLocalPlayerName("goose");
  net.deliver();
  // Drops whatever the setup left in the chat, because the whole list is compared below.
  net.node(1).world.chat.clear();
  net.session(2).sendPredefinedChat(0, MultiplayerSession::kChatAll);
  net.deliver();
  EXPECT_EQ(net.node(1).world.chat, (std::vector<std::string>{"Goose : on my way"}));

  FakeSessionWorld& world = net.node(1).world;
  world.entries.clear();
  // 50 characters with blanks: the first entry ends with the last blank at or before 40.
  const std::string line = "alpha bravo charlie delta echo foxtrot golf hotel.";
  ASSERT_EQ(line.size(), 50u);
  net.session(1).addChatLine(line, 1);
  // The blank after "foxtrot" is character 39 and the next one would be character 44, so the first
  // entry takes 39 characters, its blank included, and the second the other 11. Only the start of
  // the line gets a capital, not the continuation.
  EXPECT_EQ(world.entries, (std::vector<std::string>{"Alpha bravo charlie delta echo foxtrot ", "golf hotel."}));
  world.entries.clear();
  net.session(1).addChatLine(std::string(45, 'z'), 1);
  // With no blank to break at, the line is cut hard at 40 characters, leaving 5 for the second
  // entry.
  EXPECT_EQ(world.entries, (std::vector<std::string>{"Z" + std::string(39, 'z'), "zzzzz"}));
}

TEST_F(ChatTest, ANewcomerLearnsEveryNameAndAnUnchangedNameAddsNoLine) {
  SessionNet net(3);
  for (auto& n : net.nodes) n->session.setPredefinedText(MultiplayerSession::kTextJoin, "joined");
  net.sent.clear();
  for (auto& n : net.nodes) n->world.chat.clear();
  net.session(3).announceLocalName();
  net.deliver();
  std::vector<std::tuple<int, std::uint32_t, std::string, std::uint32_t>> toThree;
  for (const auto& m : chatSent(net))
    if (std::get<0>(m) == 3 && std::get<1>(m) == kChatPlayerName) toThree.push_back(m);
  // The last number is the player being named. Player 3 gets its own name back first, then those
  // of players 1 and 2.
  EXPECT_EQ(toThree, (std::vector<std::tuple<int, std::uint32_t, std::string, std::uint32_t>>{
                         {3, kChatPlayerName, "pilot3", 3}, {3, kChatPlayerName, "pilot1", 1}, {3, kChatPlayerName, "pilot2", 2}}));
  for (auto& n : net.nodes) EXPECT_TRUE(n->world.chat.empty()) << "every name was known already";

  net.session(3).setLocalPlayerName("iceman");
  net.deliver();
  EXPECT_EQ(net.session(2).getPlayerName(3), "iceman");
  // A name that did change is stored as given and adds the join line under the new name.
  EXPECT_EQ(net.node(2).world.chat.back(), "Iceman : joined");
}

TEST_F(ChatTest, ReceivedTextsEndAtTheirFieldsAndOnlyTheHostNamesPlayers) {
  SessionNet net(3);
  // Text blocks without a terminator.
  class RawChat : public NetMessageBase {
   public:
    RawChat(std::uint32_t opcode, std::size_t n, std::uint32_t value)
        : NetMessageBase(NetMsg::kChatText, 2), _opcode(opcode), _n(n), _value(value) {}

   protected:
    void packFields(NetBitStream& s) const override {
      NetByteBlock block;
      // The count covers the letters alone and no zero byte follows them, so the receiver has to
      // end the text by the field's length. _n must not exceed the size of block.data, as the fill
      // below does not check it.
      block.count = std::uint32_t(_n);
      std::fill(block.data.begin(), block.data.begin() + long(_n), std::uint8_t('q'));
      s.put16(_opcode).putBytes(block).put16(_value);
    }

   private:
    std::uint32_t _opcode;
    std::size_t _n;
    std::uint32_t _value;
  };
  RawChat name(kChatPlayerName, 40, 3);
  net.inject(1, 2, name);
  // 40 letters arrive and 31 are kept as the name.
  EXPECT_EQ(net.session(2).getPlayerName(3), std::string(31, 'q'));
  RawChat typed(kChatTyped, 56, 0);  // as long as a message allows
  net.inject(3, 2, typed);
  // Of the 56 letters 55 are shown, after the 31-letter name that player 3 was given above.
  EXPECT_EQ(net.node(2).world.chat.back(), "Q" + std::string(30, 'q') + " : " + std::string(55, 'q'));
  ChatTextMessage spoof(2, kChatPlayerName, "mallory", 1);
  // Player 3, not the host, sends a new name for player 1, and player 2 keeps the old one.
  net.inject(3, 2, spoof);
  EXPECT_EQ(net.session(2).getPlayerName(1), "pilot1");
  ChatTextMessage nameOutOfRange(2, kChatPlayerName, "nobody", 9);
  net.inject(1, 2, nameOutOfRange);
  // Player number 9 lies outside 1 to 8; looking at every slot shows that the name was not stored
  // under some other player either.
  for (int p = 1; p <= 8; ++p) EXPECT_NE(net.session(2).getPlayerName(p), "nobody");
}

TEST_F(ChatTest, ThePredefinedTextsComeFromTheChatFile) {
  TestFolder folder;
  const std::string ibx = (folder.path() / "KOV.ibx").string();
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // it is loaded. The chat file is named without a folder and is found beside this one.
  std::ofstream(ibx) << "[Communication]\nChatMsgsFile=chat.ini\n";
  std::ofstream(folder.path() / "chat.ini") << "[pre def msgs]\nPRE_DEF_CODE_F1=Engaging\nPRE_DEF_NO_TARGET_MSG="
                                            << std::string(80, 'n') << "\n";
  MultiplayerSession session;
  session.loadPredefinedMessages(ibx);
  EXPECT_EQ(session.predefinedText(0), "Engaging");
  // 80 characters in the file, 63 kept.
  EXPECT_EQ(session.predefinedText(MultiplayerSession::kTextNoTarget), std::string(63, 'n'));
  // A text that the file does not give reads as an empty string.
  EXPECT_EQ(session.predefinedText(5), "");
  EXPECT_EQ(session.predefinedText(21), "");
}

}  // namespace
