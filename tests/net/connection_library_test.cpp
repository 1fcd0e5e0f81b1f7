/*
 * Runs several ConnectionLibrary objects against each other in one process, over real loopback
 * sockets. The copies in a test share one port and differ by their 127.0.0.x address, with the
 * host at .1. They advance when a test drives them, mostly through runUntil, which steps each copy
 * in turn until a condition holds, while onEvent gathers what each copy reports into its Peer. A
 * session is built in a fixed order: host, clients, a wait for the joins, then distributeRoster,
 * which connects the players to each other and starts the game. Some tests replace a copy with a
 * raw socket to send or read packets directly.
 */
#include "net/connection_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/net_names.h"

namespace {

using namespace kov::net;
using kov::platform::ipv4;
using kov::platform::Ipv4;

constexpr Ipv4 kHost = ipv4(127, 0, 0, 1);

// A port free for TCP and UDP on the host's address (the kernel picks it).
std::uint16_t freePort() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    int error = 0;
    // Port 0 lets the kernel choose a TCP port. UDP has its own port space, so the same number
    // must then be tried there as well, and a clash leads to another attempt.
    kov::platform::Socket probe = kov::platform::Socket::listenTcp(kHost, 0, &error);
    if (!probe.valid()) continue;
    const std::uint16_t port = probe.localPort();
    probe.close();
    kov::platform::Socket udp = kov::platform::Socket::openUdp(kHost, port, &error);
    if (udp.valid()) return port;
  }
  return 0;
}

// Copies of the program on 127.0.0.1 (the host), .2, .3 ... on one port, each with the
// events it reported.
struct Peer {
  std::unique_ptr<ConnectionLibrary> library;
  std::vector<LibraryEvent> events;
  // An arg of 0xFFFFFFFF matches any event with the code. The events are never cleared, so this
  // searches everything since the peer was added, not just what came after the last wait.
  bool heard(int code, std::uint32_t arg = 0xFFFFFFFFu) const {
    for (const LibraryEvent& event : events) {
      if (event.code == code && (arg == 0xFFFFFFFFu || event.arg == arg)) return true;
    }
    return false;
  }
};

// The framework builds a new fixture for each test, so every test gets its own port and starts
// with no peers.
class ConnectionLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _port = freePort();
    ASSERT_NE(_port, 0);
  }

  Peer& add(unsigned lastByte) {
    // Each Peer lives on the heap because the callback keeps a pointer to it and tests keep
    // references to it. Both must stay valid when _peers grows and moves its elements.
    auto peer = std::make_unique<Peer>();
    peer->library = std::make_unique<ConnectionLibrary>(ipv4(127, 0, 0, lastByte), _port);
    Peer* raw = peer.get();
    raw->library->onEvent = [raw](const LibraryEvent& event) { raw->events.push_back(event); };
    _peers.push_back(std::move(peer));
    return *raw;
  }

  Peer& host(std::string_view gameId = kNetGameId) {
    Peer& peer = add(1);
    EXPECT_TRUE(peer.library->startHosting("Dogfight", gameId, "Host"));
    return peer;
  }

  Peer& client(unsigned lastByte) {
    Peer& peer = add(lastByte);
    EXPECT_TRUE(peer.library->startClient(kHost, "Dogfight", "Pilot" + std::to_string(lastByte)));
    return peer;
  }

  // Steps every copy until `done` holds or five seconds pass.
  template <typename Done>
  bool runUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before each round of steps, so nothing moves once it holds. Several
    // tests rely on it being called every round and do work in it, such as accepting a connection
    // or collecting received bytes.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      for (const auto& peer : _peers) peer->library->step(2);
    }
    return true;
  }

  std::uint16_t _port = 0;
  std::vector<std::unique_ptr<Peer>> _peers;
};

TEST_F(ConnectionLibraryTest, AHostAndThreeClientsStartWithAFullMesh) {
  Peer& server = host();
  Peer& a = client(2);
  Peer& b = client(3);
  Peer& c = client(4);
  ASSERT_TRUE(runUntil([&] { return server.library->playerCount() == 4 && c.heard(kEventPlayerConnected); }));
  // Joined but without the roster: connected to the host only, not ready.
  for (Peer* peer : {&a, &b, &c}) {
    EXPECT_EQ(peer->library->hostIndex(), 0);
    EXPECT_EQ(peer->library->localIndex(), -1);
    EXPECT_FALSE(peer->library->started());
    EXPECT_EQ(peer->library->streamCount(), 1);
  }
  // Until this call the clients know only the host. The roster gives each client its own index and
  // the addresses of the others, which turns one stream per client into three.
  server.library->distributeRoster();
  ASSERT_TRUE(runUntil([&] {
    return server.heard(kEventPlayGame) && a.library->started() && b.library->started() && c.library->started();
  }));
  EXPECT_EQ(server.library->streamCount(), 3);
  for (Peer* peer : {&a, &b, &c}) {
    EXPECT_EQ(peer->library->streamCount(), 3);
    EXPECT_TRUE(peer->heard(kEventPlayGame));
  }
  EXPECT_EQ(a.library->localIndex(), 1);
  EXPECT_EQ(b.library->localIndex(), 2);
  EXPECT_EQ(c.library->localIndex(), 3);
  EXPECT_EQ(a.library->playerName(3), "Pilot4");

  // Game bytes travel host to client and client to client.
  EXPECT_EQ(server.library->write(1, "from host", 9), 9);
  EXPECT_TRUE(server.library->flush(1));
  EXPECT_EQ(b.library->write(3, "b to c", 6), 6);
  EXPECT_TRUE(b.library->flush(3));
  // Bit i of the mask stands for bytes waiting from player i. Bytes from the host (0) give 1 at a,
  // and bytes from b (2) give 4 at c.
  ASSERT_TRUE(runUntil([&] { return a.library->dataAvailableMask() == 1u && c.library->dataAvailableMask() == 4u; }));
  char bytes[16] = {};
  EXPECT_EQ(a.library->read(0, bytes, sizeof bytes), 9);
  EXPECT_EQ(std::string(bytes, 9), "from host");
  // peek leaves the byte in place, so the read that follows still returns all six.
  EXPECT_EQ(c.library->peek(2), 'b');
  EXPECT_EQ(c.library->read(2, bytes, sizeof bytes), 6);
  EXPECT_EQ(c.library->read(7, bytes, sizeof bytes), -1) << "no such connection";
  EXPECT_EQ(a.library->dataAvailableMask(), 0u);

  // A player lost after the start: the others get the host's text.
  c.library->stop();
  ASSERT_TRUE(runUntil([&] { return server.heard(kEventPlayerLost) && a.heard(kEventText) && b.heard(kEventText); }));
  // The text names the session, "Dogfight", and not the host's player name, which is "Host".
  const std::string expected = "'Dogfight' lost connection with 'Pilot4'. All connections closed";
  for (Peer* peer : {&a, &b}) {
    bool found = false;
    for (const LibraryEvent& event : peer->events) found = found || (event.code == kEventText && event.text == expected);
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(server.library->playerCount(), 3);
}

TEST_F(ConnectionLibraryTest, JoinRequestsAreRefusedWithTheirCodes) {
  Peer& server = host();
  std::vector<Peer*> clients;
  // Addresses .2 to .8 make seven clients, which with the host fill all eight places.
  for (unsigned i = 2; i <= 8; ++i) clients.push_back(&client(i));
  ASSERT_TRUE(runUntil([&] { return server.library->playerCount() == 8; }));
  Peer& ninth = client(9);
  // Waiting for any reply code and checking its value afterwards makes a wrong code fail at once
  // instead of running into the time limit.
  ASSERT_TRUE(runUntil([&] { return ninth.heard(kEventReplyCode); }));
  EXPECT_TRUE(ninth.heard(kEventReplyCode, kReplySessionFull));
  EXPECT_EQ(server.library->playerCount(), 8);

  // Joining is locked while the roster chain runs.
  clients.back()->library->stop();
  ASSERT_TRUE(runUntil([&] { return server.library->playerCount() == 7; }));
  server.library->distributeRoster();
  Peer& late = client(10);
  ASSERT_TRUE(runUntil([&] { return late.heard(kEventReplyCode); }));
  EXPECT_TRUE(late.heard(kEventReplyCode, kReplyJoiningLocked));
}

TEST_F(ConnectionLibraryTest, AnotherGameIsRefusedAndReportedOnce) {
  Peer& server = host("OTHER");
  Peer& joiner = client(2);
  ASSERT_TRUE(runUntil([&] { return joiner.heard(kEventReplyCode); }));
  EXPECT_TRUE(joiner.heard(kEventReplyCode, kReplyOtherGame));

  Peer& looker = add(5);
  ASSERT_TRUE(looker.library->sendQuery(kHost));
  // The second query is what tests the "once": the host is asked twice, but the looker may report
  // the foreign session a single time.
  ASSERT_TRUE(looker.library->sendQuery(kHost));
  ASSERT_TRUE(runUntil([&] { return looker.heard(kEventForeignSession); }));
  // The wait above ends at the first report. These extra rounds give the second answer time to
  // arrive, so that a repeated report would be counted.
  for (int i = 0; i < 20; ++i) looker.library->step(2);
  int reports = 0;
  for (const LibraryEvent& event : looker.events) reports += event.code == kEventForeignSession ? 1 : 0;
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(looker.heard(kEventSessionHeard));
  (void)server;
}

TEST_F(ConnectionLibraryTest, AQueryFindsTheHostsSession) {
  host();
  Peer& looker = add(5);
  ASSERT_TRUE(looker.library->sendQuery(kHost));
  ASSERT_TRUE(runUntil([&] { return looker.heard(kEventSessionHeard); }));
  for (const LibraryEvent& event : looker.events) {
    // The wait above guarantees at least one such event, so the checks below cannot be skipped by
    // an empty loop.
    if (event.code != kEventSessionHeard) continue;
    EXPECT_EQ(event.text, "Dogfight");
    EXPECT_EQ(event.address.ip, kHost);
    EXPECT_EQ(event.arg, 12500u);
  }
}

TEST_F(ConnectionLibraryTest, StartingTwiceOrWithALongGameIdFails) {
  Peer& server = host();
  EXPECT_FALSE(server.library->startHosting("Again", kNetGameId, "Host"));
  EXPECT_FALSE(server.library->startClient(kHost, "Again", "Me"));
  Peer& other = add(6);
  // Seven characters are too many for a game id, while the five of "OTHER" are accepted in the
  // test above.
  EXPECT_FALSE(other.library->startHosting("Long", "SEVENCH", "Host"));
}

// A host and a player of our own making that send what no copy of the program sends.
TEST_F(ConnectionLibraryTest, RosterCountsAndPeerIndicesFromAPeerAreBounded) {
  using kov::platform::Socket;
  int error = 0;
  // A bare listening socket takes the host's address and port, so this test must not call host().
  Socket fakeHost = Socket::listenTcp(kHost, _port, &error);
  ASSERT_TRUE(fakeHost.valid());
  Peer& joiner = client(2);
  Socket accepted;
  ASSERT_TRUE(runUntil([&] { return (accepted = fakeHost.accept(nullptr, &error)).valid(); }));
  std::vector<std::uint8_t> join(124);
  std::size_t have = 0;
  // TCP may deliver the 124 bytes of the join request in several pieces, so they are gathered
  // across rounds.
  ASSERT_TRUE(runUntil([&] {
    const long got = accepted.receive(join.data() + have, join.size() - have);
    if (got > 0) have += std::size_t(got);
    return have == join.size();
  }));
  EXPECT_EQ(getU16(join.data()), 29);

  std::vector<std::uint8_t> welcome(packetPayloadSize(28), 0);
  const auto accept = buildPacket(28, welcome);
  // A roster claiming 200 players in the room of one entry, the host's: the joiner finds
  // itself nowhere.
  std::vector<std::uint8_t> roster(4 + 48, 0);
  putU32(roster.data(), 200);
  putAddress(roster.data() + 8, NetAddress{1, _port, kHost});
  const auto rosterPacket = buildPacket(35, roster);
  ASSERT_EQ(accepted.send(accept.data(), accept.size()), long(accept.size()));
  ASSERT_EQ(accepted.send(rosterPacket.data(), rosterPacket.size()), long(rosterPacket.size()));
  ASSERT_TRUE(runUntil([&] { return joiner.heard(kEventPlayerConnected); }));
  // A rejected roster gives no event to wait for, so a fixed number of rounds lets the joiner
  // handle it before the check that it still has no index.
  for (int i = 0; i < 20; ++i) joiner.library->step(2);
  EXPECT_EQ(joiner.library->localIndex(), -1) << "not in the roster: never ready";

  // An introduction with a player index past the table closes that connection.
  Socket intruder = Socket::connectTcp(ipv4(127, 0, 0, 2), _port, ipv4(127, 0, 0, 3), &error);
  ASSERT_TRUE(intruder.valid());
  std::vector<std::uint8_t> intro(packetPayloadSize(34), 0);
  putU16(intro.data(), 200);
  putAddress(intro.data() + 2, NetAddress{1, _port, ipv4(127, 0, 0, 3)});
  const auto introPacket = buildPacket(34, intro);
  bool sent = false, closed = false;
  ASSERT_TRUE(runUntil([&] {
    // The connection may still be in progress, so sending is retried each round until the whole
    // packet is taken. After that the flag keeps it from being sent again.
    if (!sent) sent = intruder.send(introPacket.data(), introPacket.size()) == long(introPacket.size());
    char byte = 0;
    const long got = intruder.receive(&byte, 1);
    // A would-block result means the connection is still open. Zero is an orderly end and any
    // other negative value an error, and both count as closed, but not before the packet is out.
    closed = sent && got != -kov::platform::kSocketWouldBlock && got <= 0;
    return closed;
  }));
  EXPECT_EQ(joiner.library->playerCount(), 1) << "only the host";
}


TEST(TransportProviders, OnlyTcpIsAvailable) {
  EXPECT_TRUE(isTransportAvailable(kTransportTcp));
  EXPECT_FALSE(isTransportAvailable(kTransportIpx));
  EXPECT_FALSE(isTransportAvailable(7));
  // Being known and being available are separate: IPX can be looked up with its details and has a
  // text explaining its absence, although it cannot be used.
  ASSERT_NE(findTransport(kTransportIpx), nullptr);
  EXPECT_EQ(findTransport(kTransportIpx)->announcementSeconds, 15);
  EXPECT_EQ(findTransport(kTransportTcp)->announcementSeconds, 10);
  EXPECT_EQ(transportMissingText(kTransportIpx), "The IPX/SPX transport is not available on this system.");
  EXPECT_EQ(transportMissingText(3), "");
}

TEST(SessionSettingsPayload, RoundTripsAndBoundsItsTexts) {
  SessionSettings settings;
  settings.flags = 0x80000005u;
  // Every word gets a different value above 255, so a swapped word, a shifted word or a lost high
  // byte would show in the round trip.
  for (std::size_t i = 0; i < SessionSettings::kWords; ++i) settings.words[i] = std::uint16_t(1000 + i);
  settings.title = "Dogfight over the hills";
  settings.text = "Rules: guns only";
  const std::vector<std::uint8_t> payload = settingsPayload(settings);
  // Flags take 4 bytes, the words 40 and the title a fixed 80, while the text takes its length and
  // an end byte. Its 16 characters make 141 bytes in all.
  EXPECT_EQ(payload.size(), 4u + 40u + 80u + settings.text.size() + 1u);
  EXPECT_EQ(parseSettingsPayload(payload), settings);

  // Over-long texts are cut to their fields; a peer's field without its end stops there.
  settings.title = std::string(200, 't');
  settings.text = std::string(500, 'x');
  std::vector<std::uint8_t> longPayload = settingsPayload(settings);
  EXPECT_EQ(longPayload.size(), 4u + 40u + 80u + 320u);
  // Offset 44 is where the title starts, after the flags and words. Filling from there removes the
  // end byte of both fields, so the parser has to stop by size, at 79 and 319 characters.
  std::fill(longPayload.begin() + 44, longPayload.end(), std::uint8_t('y'));
  const auto parsed = parseSettingsPayload(longPayload);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->title, std::string(79, 'y'));
  EXPECT_EQ(parsed->text, std::string(319, 'y'));
  // The fixed part is 4 + 40 + 80 = 124 bytes, so 123 is one too few.
  EXPECT_FALSE(parseSettingsPayload(std::span(longPayload.data(), 123)));
}

TEST_F(ConnectionLibraryTest, ARosterQueryIsAnsweredWithTheSettingsAndTheRoster) {
  Peer& server = host();
  SessionSettings settings;
  settings.title = "Evening raid";
  settings.words[3] = 77;
  server.library->setSettings(settings);
  Peer& a = client(2);
  ASSERT_TRUE(runUntil([&] { return server.library->playerCount() == 2; }));

  int error = 0;
  // The query comes from an address that no copy uses and never asks to join, which is why the
  // roster below still counts two players, the host and a.
  kov::platform::Socket query = kov::platform::Socket::connectTcp(kHost, _port, ipv4(127, 0, 0, 9), &error);
  ASSERT_TRUE(query.valid());
  std::vector<std::uint16_t> types;
  std::optional<SessionSettings> heard;
  std::size_t rosterCount = 0;
  PlayerStream stream([&](const std::uint8_t* bytes, std::size_t n) { return query.send(bytes, n); });
  bool asked = false;
  ASSERT_TRUE(runUntil([&] {
    // The flag takes sendPacket's result, so a refused attempt is repeated in the next round and
    // an accepted one is not.
    if (!asked && query.pendingError() == 0) asked = stream.sendPacket(buildPacket(25, {}));
    // Bytes are received straight into the stream's own buffer. commitReceived then says how many
    // arrived, and parse hands over the packets they complete.
    const std::span<std::uint8_t> space = stream.receiveSpace();
    const long got = query.receive(space.data(), space.size());
    if (got > 0) stream.commitReceived(std::size_t(got));
    stream.parse([&](const PacketHeader& header, std::span<const std::uint8_t> payload) {
      types.push_back(header.type);
      if (header.type == 38) heard = parseSettingsPayload(payload);
      if (header.type == 31 && payload.size() >= 4) rosterCount = getU32(payload.data());
    });
    return types.size() >= 2;
  }));
  // The order matters as well as the content: the settings come before the roster.
  EXPECT_EQ(types, (std::vector<std::uint16_t>{38, 31}));
  ASSERT_TRUE(heard);
  EXPECT_EQ(*heard, settings);
  EXPECT_EQ(rosterCount, 2u);
  (void)a;
}

TEST_F(ConnectionLibraryTest, AKickedPlayerIsRefusedAndTheOthersToldItLeft) {
  Peer& server = host();
  Peer& a = client(2);
  Peer& b = client(3);
  ASSERT_TRUE(runUntil([&] { return server.library->playerCount() == 3 && b.heard(kEventPlayerConnected); }));
  EXPECT_FALSE(server.library->kickPlayer(NetAddress{1, 0, ipv4(127, 0, 0, 7)}));
  EXPECT_FALSE(server.library->kickPlayer(NetAddress{1, 0, kHost})) << "the host never kicks itself";
  EXPECT_FALSE(a.library->kickPlayer(NetAddress{1, 0, kHost})) << "only a host kicks";
  // The address carries port 0 and still finds the player at .3.
  ASSERT_TRUE(server.library->kickPlayer(NetAddress{1, 0, ipv4(127, 0, 0, 3)}));
  // The host drops the player within the call, as no step has run since. The two clients learn of
  // it only in the rounds that follow.
  EXPECT_EQ(server.library->playerCount(), 2);
  ASSERT_TRUE(runUntil([&] { return b.heard(kEventReplyCode) && a.heard(kEventPlayerJoinedOrLeft, 1); }));
  EXPECT_TRUE(b.heard(kEventReplyCode, kReplyRefused));
}

TEST_F(ConnectionLibraryTest, AJoinNotInTheGameByItsLimitEnds) {
  Peer& server = host();
  Peer& joiner = add(2);
  // The last argument is the joiner's time limit, which must run out within the five seconds that
  // runUntil allows.
  ASSERT_TRUE(joiner.library->startClient(kHost, "Dogfight", "Slow", 1));
  // The host accepts but never hands out the roster.
  ASSERT_TRUE(runUntil([&] { return joiner.heard(kEventPlayerLost); }));
  EXPECT_TRUE(joiner.heard(kEventPlayerConnected));
  EXPECT_FALSE(joiner.library->started());
  EXPECT_EQ(joiner.library->playerCount(), 0);
  ASSERT_TRUE(runUntil([&] { return server.library->playerCount() == 1; }));
  // No stop() is needed first: reaching the limit has already ended the session. A library with a
  // session still running refuses to start, as the test above shows.
  EXPECT_TRUE(joiner.library->startClient(kHost, "Dogfight", "Again")) << "the library is free again";
}

TEST_F(ConnectionLibraryTest, PostedSocketMessagesAndTheTimerRunASession) {
  // Every copy runs on its posted messages: socket events as message 1225 and the
  // library's timer (id 1) every 100 ms, as a window's message loop hands them on.
  struct Posted {
    unsigned message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  Peer& server = host();
  Peer& a = client(2);
  Peer& b = client(3);
  // One queue for each copy, matched to _peers by index, so every peer must be added before this
  // line.
  std::vector<std::vector<Posted>> queues(_peers.size());
  auto nextTimer = std::chrono::steady_clock::now();
  int foreign = 0;
  const auto pump = [&] {
    const bool tick = std::chrono::steady_clock::now() >= nextTimer;
    // Adding the interval to the planned time, not to the current time, keeps the average rate
    // when a round runs late.
    if (tick) nextTimer += std::chrono::milliseconds(ConnectionLibrary::kTimerMs);
    for (std::size_t i = 0; i < _peers.size(); ++i) {
      ConnectionLibrary& library = *_peers[i]->library;
      library.pollSockets(1, [&](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        queues[i].push_back(Posted{message, wParam, lParam});
      });
      if (tick) queues[i].push_back(Posted{kTimerMessage, kLibraryTimerId, 0});
      std::vector<Posted> now;
      // The swap empties the queue before its messages are handled, so each message is handed on
      // once.
      now.swap(queues[i]);
      for (const Posted& posted : now) EXPECT_TRUE(library.processSocketEvent(posted.message, posted.wParam, posted.lParam));
      // Timer id 2 must be turned down with false, so that the window can handle its own timers.
      // Each one wrongly taken is counted.
      foreign += library.processSocketEvent(kTimerMessage, 2, 0) ? 1 : 0;
    }
  };
  // This stands in for runUntil, which would call step and so bypass the posted messages being
  // tested. The condition is tested once more after the time limit, so a success in the last round
  // still counts.
  const auto until = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end) pump();
    return done();
  };
  ASSERT_TRUE(until([&] { return server.library->playerCount() == 3 && b.heard(kEventPlayerConnected); }));
  server.library->distributeRoster();
  ASSERT_TRUE(until([&] { return a.library->started() && b.library->started() && server.heard(kEventPlayGame); }));
  EXPECT_EQ(a.library->streamCount(), 2);
  // Game bytes leave on the timer's flush.
  ASSERT_EQ(a.library->write(2, "hello", 5), 5);
  // The mask 2 is bit 1, the index of a, seen from b. No flush was called after the write.
  ASSERT_TRUE(until([&] { return b.library->dataAvailableMask() == 2u; }));
  EXPECT_EQ(foreign, 0) << "another timer id is not the library's";
  // An event for a socket that has gone since it was posted does nothing.
  EXPECT_TRUE(server.library->processSocketEvent(kSocketMessage, 4000, kov::platform::kSocketClose));
  // The event for socket 4000 was accepted as the library's message but matched no connection, so
  // no player was dropped.
  EXPECT_EQ(server.library->playerCount(), 3);
}

}  // namespace
