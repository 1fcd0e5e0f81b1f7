/*
 * Runs two or three multiplayer sessions joined by a SessionNet and checks that they agree on
 * barriers, sides, seats, departures and flight start, with player 1 as the host. A call on one
 * session leaves messages waiting; net.deliver() carries them over, after which the tests compare
 * session state, recorded events and the aircraft of each node. A lost connection takes two steps:
 * a noteLost call records it and pollDisconnect() acts on it. Injected messages stand for peers
 * that skip the checks in the request methods. Session flags are mirrored in globals that all
 * tests of the process share.
 */
#include "net/multiplayer_session.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "session_net.h"

namespace {

using Events = std::vector<std::pair<int, std::uint32_t>>;

// The globals the sessions mirror their flags in.
class SessionTest : public ::testing::Test {
 protected:
  // The sessions of one test leave their flags in these globals, so they are put back here or the
  // next test would start with them.
  ~SessionTest() override {
    netGameActive = 0;
    netHostFlag = 0;
    localPlayerNumber = 0;
    defaultAuthorityPeer = NetMsg::kHostPlayer;
  }
  // Looks for one (from, to, opcode) triple among the state messages sent so far. Tests clear
  // net.sent first when an earlier message could match.
  static bool sentOpcode(const SessionNet& net, int from, int to, std::uint32_t opcode) {
    const auto all = net.stateOpcodes();
    return std::find(all.begin(), all.end(), std::make_tuple(from, to, opcode)) != all.end();
  }
};

// The barrier counts players, not reports: 1, 2 and 2 again give a count of 2, and the event fires
// when player 3 brings it to 3.
TEST_F(SessionTest, MissionLoadedBarrierCountsEachPlayerOnce) {
  SessionNet net(3);
  net.session(1).reportMissionLoaded();
  net.session(2).reportMissionLoaded();
  net.session(2).reportMissionLoaded();
  net.deliver();
  EXPECT_EQ(net.node(1).events.count(kEventMissionLoaded), 0) << "a second report does not stand in for player 3";
  EXPECT_EQ(net.session(1).barrier(kBarrierMissionLoaded).count, 2);
  net.session(3).reportMissionLoaded();
  net.deliver();
  EXPECT_EQ(net.node(1).events.count(kEventMissionLoaded), 1);
  EXPECT_EQ(net.node(2).events.count(kEventMissionLoaded), 0) << "only the host learns it";
}

// A side request passes two checks, first against the asking client's own counts and limits, then
// against the host's. The host's decision is what reaches the players, so they all end with the
// same side and counts.
TEST_F(SessionTest, SidesAreDecidedByTheHostAndAppliedEverywhere) {
  SessionNet net(3);
  for (auto& n : net.nodes) n->world.chat.clear();
  net.session(1).setPredefinedText(MultiplayerSession::kTextJoinedRed, "joined red");
  net.session(2).setPredefinedText(MultiplayerSession::kTextJoinedRed, "joined red");
  ASSERT_TRUE(net.session(3).requestSide(MultiplayerSession::kSideRed));
  net.deliver();
  for (int p = 1; p <= 3; ++p) {
    // The event's value packs two halves: 65539 is 1 * 65536 + 3, side 1 in the upper half and
    // player 3 in the lower.
    EXPECT_EQ(net.node(p).events.events.back(), (std::pair<int, std::uint32_t>{kEventSideApplied, 65539})) << p;
    EXPECT_EQ(net.session(p).getPlayerSide(3), MultiplayerSession::kSideRed);
    EXPECT_EQ(net.session(p).redCount, 1);
  }
  EXPECT_EQ(net.node(2).world.chat.back(), "Pilot3 : joined red");
  EXPECT_EQ(net.session(1).barrier(kBarrierSideAccepted).count, 1);

  // Side 2 (none) is always accepted and counts on neither side.
  ASSERT_TRUE(net.session(2).requestSide(MultiplayerSession::kSideNone));
  net.deliver();
  EXPECT_EQ(net.session(1).getPlayerSide(2), MultiplayerSession::kSideNone);
  // Player 3 on red is the one player counted; player 2's choice of no side leaves the sum at 1.
  EXPECT_EQ(net.session(1).blueCount + net.session(1).redCount, 1);

  // A full side is refused before anything is sent.
  net.session(2).blueCount = 4;
  // Player 2's blue count was just set to 4, the default limit, so its own check must refuse.
  // Clearing the sent list first lets the empty list prove that nothing went out.
  net.sent.clear();
  EXPECT_FALSE(net.session(2).requestSide(MultiplayerSession::kSideBlue));
  EXPECT_TRUE(net.sent.empty());
  // The host refuses what its own counts do not allow.
  net.session(1).setRedLimit(1);
  net.deliver();
  EXPECT_EQ(net.session(2).redLimit, 1);
  // With 0 of 1 the client's own check passes and the request goes out, but the host counts player
  // 3 on red, 1 of 1, and answers with a refusal.
  net.session(2).redCount = 0;  // a client whose counts lag behind asks anyway
  ASSERT_TRUE(net.session(2).requestSide(MultiplayerSession::kSideRed));
  net.deliver();
  EXPECT_EQ(net.node(2).events.events.back(), (std::pair<int, std::uint32_t>{kEventSideRefused, 1}));
}

// The choice is made by player 2, yet all three machines must show it as owner of seat 2. The
// event packs the type above the player: 458754 is 7 * 65536 + 2.
TEST_F(SessionTest, AnAircraftTypeGivesThePlayerItsSeatEverywhere) {
  SessionNet net(3);
  net.session(2).requestAircraftType(7);
  net.deliver();
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(net.session(p).seat(2).owner, 2) << p;
    EXPECT_EQ(net.node(p).events.events.back(), (std::pair<int, std::uint32_t>{kEventAircraftType, 458754})) << p;
  }
  EXPECT_EQ(net.session(1).barrier(kBarrierAircraftChosen).count, 1);
}

TEST_F(SessionTest, LeavingAStartedGameOfTwoEndsItOnTheHost) {
  SessionNet net(2);
  net.session(1).beginGame();
  net.deliver();
  net.session(2).leaveSession();
  // The leaving side is reset within leaveSession(), before anything is delivered; the host learns
  // of it from the deliver() further down.
  EXPECT_FALSE(net.session(2).isNetworked());
  EXPECT_EQ(net.node(2).events.events.back().first, kEventSessionReset);
  net.node(1).events.events.clear();
  net.deliver();
  // The order matters: the reset is reported first, then the reason, here that one player is too
  // few for a started game.
  EXPECT_EQ(net.node(1).events.events, (Events{{kEventSessionReset, 0}, {kEventGameTooSmall, 0}}));
  EXPECT_FALSE(net.session(1).isNetworked());
}

TEST_F(SessionTest, APlayerLeavingAGameOfThreeIsDroppedAndItsAircraftReturnsToTheHost) {
  SessionNet net(3);
  net.session(1).beginGame();
  net.deliver();
  const std::uint32_t key = 0x1C000005;
  for (auto& n : net.nodes) {
    n->session.bindSeatEntity(4, key);
    // Each machine starts with the same picture: the aircraft is local on the host, its peer is
    // player 1 and its control status is 2.
    n->world.aircraft[key] = {n->player == 1, 1, 2, -1};
  }
  ASSERT_TRUE(net.session(3).requestSeat(4));
  net.deliver();
  EXPECT_TRUE(net.node(3).world.aircraft[key].local);
  EXPECT_EQ(net.node(1).world.aircraft[key].peer, 3);
  // A value of 1 with the seat event means granted; a refused request brings the same event with
  // 0.
  EXPECT_EQ(net.node(3).events.events.back(), (std::pair<int, std::uint32_t>{kEventSeat, 1}));

  net.session(1).setPredefinedText(MultiplayerSession::kTextLeave, "left");
  net.session(2).setPredefinedText(MultiplayerSession::kTextLeave, "left");
  net.sent.clear();
  net.session(3).leaveSession();
  // The leave message reaches the host, which drops player 3 and sends opcode 29 to player 2; the
  // remaining checks look at both machines after that.
  net.deliver();
  EXPECT_TRUE(sentOpcode(net, 1, 2, 29)) << "the host tells the others";
  EXPECT_EQ(net.session(1).playerCount(), 2);
  EXPECT_EQ(net.session(2).playerCount(), 2);
  // An id of 0 marks a player slot as empty.
  EXPECT_EQ(net.session(2).player(3).id, 0);
  EXPECT_EQ(net.node(2).world.chat.back(), "Pilot3 : left");
  EXPECT_EQ(net.session(1).seat(4).owner, 0);
  EXPECT_TRUE(net.node(1).world.aircraft[key].local) << "the host takes the aircraft back";
  EXPECT_EQ(net.node(1).world.aircraft[key].controlStatus, 1) << "for its computer pilot";
  EXPECT_EQ(net.node(2).world.aircraft[key].peer, 1);
  // The departure also has to reach the communicator, or broadcasts would still be addressed to
  // player 3.
  EXPECT_FALSE(net.communicator(2).isRemotePeer(3));
}

// Noting the loss raises no event and leaves the reset to the next poll. That poll reports the
// reset and then the reason, and a second poll finds nothing left to do.
TEST_F(SessionTest, LosingTheHostEndsTheSessionWithItsReason) {
  struct Case {
    bool joinFailed;
    int reason;
  };
  for (const Case c : {Case{true, kEventJoinFailed}, Case{false, kEventHostLost}}) {
    SessionNet net(2);
    net.node(2).events.events.clear();
    net.session(2).noteLostHost(c.joinFailed);
    EXPECT_TRUE(net.node(2).events.events.empty()) << "only noted";
    net.session(2).pollDisconnect();
    EXPECT_EQ(net.node(2).events.events, (Events{{kEventSessionReset, 0}, {c.reason, 0}}));
    EXPECT_FALSE(net.session(2).isNetworked());
    net.session(2).pollDisconnect();
    EXPECT_EQ(net.node(2).events.events.size(), 2u) << "acted on once";
  }
}

// A host that says goodbye also closes its streams, which looks like a lost connection. The
// sessions already ended by its message must ignore that, or the players would get a second, wrong
// reason.
TEST_F(SessionTest, TheStreamsOfAHostThatLeftClosingAreNoLostConnection) {
  SessionNet net(3);
  for (int p = 2; p <= 3; ++p) net.node(p).events.events.clear();
  net.session(1).leaveSession();
  net.deliver();
  for (int p = 2; p <= 3; ++p) {
    SCOPED_TRACE(p);
    // The host's process ends and its streams close after its message.
    net.session(p).noteLostHost(false);
    // The loss was noted after the session had ended, so this poll must add nothing to the two
    // events from the host's message.
    net.session(p).pollDisconnect();
    EXPECT_EQ(net.node(p).events.events, (Events{{kEventSessionReset, 0}, {kEventHostLeft, 0}}));
  }
  // In the next network game a lost host is news again, as a failed join is at once.
  net.session(3).noteLostHost(true);
  net.session(3).pollDisconnect();
  EXPECT_EQ(net.node(3).events.events.back(), std::pair(int(kEventJoinFailed), 0u));
  // Being networked again is what makes a lost host count once more; player 3's failed join above
  // was reported without this.
  net.session(2).setNetworked(true);
  net.session(2).noteLostHost(false);
  net.session(2).pollDisconnect();
  EXPECT_EQ(net.node(2).events.events.back(), std::pair(int(kEventHostLost), 0u));
}

// Players 1 and 2 are ready and player 3 is not, so two of three hold the flight back. Dropping
// player 3 lowers the number needed to two, and the barrier completes without a further report.
TEST_F(SessionTest, AFlightWaitingOnlyForALeavingPlayerStarts) {
  SessionNet net(3);
  net.session(1).reportReadyToFly();
  net.session(2).reportReadyToFly();
  net.deliver();
  EXPECT_EQ(net.node(1).events.count(kEventFlightStarts), 0);
  net.sent.clear();
  net.session(1).noteLostPlayer(3);
  net.session(1).pollDisconnect();
  net.deliver();
  EXPECT_TRUE(sentOpcode(net, 1, 2, 25));
  for (int p = 1; p <= 2; ++p) {
    const Events& e = net.node(p).events.events;
    const auto first = std::find(e.begin(), e.end(), std::pair<int, std::uint32_t>{kEventFlightStartsFirst, 1});
    // Asserted, not just expected, because the lines below read the entry after this one.
    ASSERT_NE(first, e.end()) << p;
    ASSERT_NE(first + 1, e.end());
    EXPECT_EQ(first[1], (std::pair<int, std::uint32_t>{kEventFlightStarts, 1}));
  }
  // Both report flying: the host completes barrier 28 and tells the client.
  EXPECT_EQ(net.node(1).events.count(kEventAllFlying), 1);
  EXPECT_EQ(net.node(2).events.count(kEventAllFlying), 1);
}

// Follows a seat's aircraft from the host to player 2. The new owner waits for one acknowledgement
// from each of the other two machines, so the count ends at 2.
TEST_F(SessionTest, AHandOverAmongThreeEndsAfterTwoAcknowledgements) {
  SessionNet net(3);
  const std::uint32_t key = 0x1C000009;
  for (auto& n : net.nodes) {
    n->session.bindSeatEntity(6, key);
    n->world.aircraft[key] = {n->player == 1, 1, 3, -1};
  }
  ASSERT_TRUE(net.session(2).requestSeat(6));
  // Seat numbers run from 0 to 15, so 16 is turned down before a message is made.
  EXPECT_FALSE(net.session(2).requestSeat(16));
  net.deliver();
  EXPECT_EQ(net.session(2).seat(6).acknowledgements, 2);
  EXPECT_TRUE(net.node(2).world.aircraft[key].local);
  EXPECT_EQ(net.node(2).world.aircraft[key].source, 0) << "the player steers it here";
  EXPECT_EQ(net.node(1).world.aircraft[key].source, 1);
  EXPECT_EQ(net.node(3).world.aircraft[key].peer, 2);
  EXPECT_EQ(net.node(2).events.count(kEventSeat), 1);
  // A repeated acknowledgement does not count again.
  SessionStateMessage ack(2, 21, 6);
  // Player 3 has already acknowledged seat 6, so the same message from it must leave the count at
  // 2.
  net.inject(3, 2, ack);
  EXPECT_EQ(net.session(2).seat(6).acknowledgements, 2);
  // A taken seat is refused at once, and by the host for a client whose view lags.
  EXPECT_FALSE(net.session(3).requestSeat(6));
  net.session(3).bindSeatEntity(6, key);
  // Sent directly because requestSeat() on player 3 would refuse it first. The values are the
  // asking player, 3, and the seat, 6; the host knows player 2 as owner and answers with a seat
  // event of value 0.
  SessionStateMessage lagging(1, 11, 3, 6);
  net.inject(3, 1, lagging);
  net.deliver();
  EXPECT_EQ(net.node(3).events.events.back(), (std::pair<int, std::uint32_t>{kEventSeat, 0}));
}

TEST_F(SessionTest, AClientMakesTheHostTheAuthorityOfNewEntities) {
  // Starts from a value that is no player, so the 1 found below must have been written by the
  // session.
  defaultAuthorityPeer = -1;
  MultiplayerSession session;
  session.setNetworked(true);
  session.setHost(false);
  EXPECT_EQ(defaultAuthorityPeer, 1);
  EXPECT_EQ(netGameActive, 1);
  EXPECT_EQ(netHostFlag, 0);
  // The local player counts, even with nobody else added.
  EXPECT_EQ(session.playerCount(), 1);
  session.setNetworked(false);
  EXPECT_EQ(netGameActive, 0);
}

// What a peer may not send: each message from `from` to `to` must change nothing.
TEST_F(SessionTest, MessagesAPeerMayNotSendChangeNothing) {
  struct Case {
    const char* what;
    int from, to;
    std::uint32_t opcode, a, b;
  };
  // Each row breaks one rule: a message only the host may send comes from a client, one meant for
  // the host goes to a client, a sender speaks for another player, or a number is out of range. In
  // a seat request, a is the player and b the seat, so {2, 1, 11, 3, 5} is player 2 asking for
  // player 3.
  const Case cases[] = {
      {"a client ends the session for another", 2, 3, 31, 0, 0},
      {"a client drops a player", 2, 3, 29, 3, 0},
      {"a client grants itself a seat", 2, 3, 13, 2, 5},
      {"a client applies its own side", 2, 3, 8, 2, 1},
      {"a client sets a side limit", 3, 2, 37, 1, 0},
      {"a client restarts the selection", 2, 1, 4, 0, 0},
      {"a barrier mark sent to a client", 2, 3, 2, 0, 0},
      {"a seat request on a client", 2, 3, 11, 2, 5},
      {"a seat asked for another player", 2, 1, 11, 3, 5},
      {"a seat out of range", 2, 1, 11, 2, 16},
      {"an aircraft type for player 9", 1, 2, 34, 7, 9},
      {"the control of a seat the sender is not in", 3, 2, 16, 5, 0},
      {"a hand-over by a machine that is not the authority", 3, 2, 20, 3, 5},
      {"a side beyond none", 2, 1, 6, 7, 0},
  };
  // A fresh net for each row keeps an effect of one message from hiding or causing that of the
  // next.
  for (const Case& c : cases) {
    SessionNet net(3);
    const std::uint32_t key = 0x1C000001;
    for (auto& n : net.nodes) {
      n->session.bindSeatEntity(5, key);
      n->world.aircraft[key] = {n->player == 1, 1, 2, -1};
    }
    // Gives the host's barrier one mark, so a message that adds or clears marks would show: the
    // count must still be 1 on the host and 0 on a client.
    net.session(1).reportMissionLoaded();
    net.deliver();
    // Drops the events of the setup, so that an empty list at the end speaks for the injected
    // message alone.
    for (auto& n : net.nodes) n->events.events.clear();
    SessionStateMessage message(c.to, c.opcode, c.a, c.b);
    net.inject(c.from, c.to, message);
    net.deliver();
    MultiplayerSession& target = net.session(c.to);
    EXPECT_TRUE(target.isNetworked()) << c.what;
    EXPECT_EQ(target.playerCount(), 3) << c.what;
    EXPECT_EQ(target.getLocalSeat(), -1) << c.what;
    EXPECT_EQ(target.seat(2 * 8 - 2).owner, 0) << c.what;
    for (int p = 1; p <= 3; ++p) EXPECT_EQ(target.getPlayerSide(p), MultiplayerSession::kSideNone) << c.what;
    EXPECT_EQ(target.blueLimit, 4) << c.what;
    EXPECT_EQ(target.seat(5).owner, 0) << c.what;
    EXPECT_EQ(target.barrier(kBarrierMissionLoaded).count, c.to == 1 ? 1 : 0) << c.what;
    EXPECT_EQ(net.node(c.to).world.aircraft[key].controlStatus, 2) << c.what;
    EXPECT_EQ(net.node(c.to).world.aircraft[key].peer, 1) << c.what;
    EXPECT_TRUE(net.node(c.to).events.events.empty()) << c.what;
  }
}

}  // namespace
