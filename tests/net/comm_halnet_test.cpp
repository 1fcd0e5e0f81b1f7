/*
 * Runs several CommHalnet endpoints in one process over real loopback sockets, each at its own
 * 127.0.0.x address and all on one port. Nothing moves by itself in most tests: runUntil() steps
 * every machine in turn until a condition holds, and each step drains that machine's queue into
 * its list of received messages. Joins, game starts and deliveries therefore have to be waited for
 * through runUntil() before they are checked. The session timing is driven separately, by passing
 * chosen times to sessionStep(), and one test starts the communication thread instead.
 */
#include "net/comm_halnet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/time.h"

namespace {

using namespace kov::net;
using kov::platform::ipv4;

// Listening on port 0 lets the system pick a free TCP port; the same number is then tried for UDP,
// and another is picked if that fails. Returns 0 after 20 failed attempts, which SetUp() turns
// into a test failure.
std::uint16_t freePort() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    int error = 0;
    kov::platform::Socket probe = kov::platform::Socket::listenTcp(ipv4(127, 0, 0, 1), 0, &error);
    if (!probe.valid()) continue;
    const std::uint16_t port = probe.localPort();
    probe.close();
    kov::platform::Socket udp = kov::platform::Socket::openUdp(ipv4(127, 0, 0, 1), port, &error);
    if (udp.valid()) return port;
  }
  return 0;
}

struct Machine {
  // Declared before comm, which fills it, so that it is destroyed after it.
  NetMessageQueue queue;
  std::unique_ptr<CommHalnet> comm;
  std::vector<int> added, lost;
  std::vector<std::pair<int, std::vector<std::uint8_t>>> received;
  Machine(unsigned lastByte, const CommSettings& settings) {
    comm = std::make_unique<CommHalnet>(ipv4(127, 0, 0, lastByte), settings, queue);
    // The callbacks hold this, so a Machine must stay where it was built; the fixture keeps each
    // one behind a unique_ptr.
    comm->onPlayerAdded = [this](int p) { added.push_back(p); };
    comm->onPlayerLost = [this](int p) { lost.push_back(p); };
  }
  void step() {
    comm->step(1);
    queue.drain([this](const QueuedMessage& m) {
      const auto bytes = m.stream.bytes();
      // Only the first m.length bytes belong to the message; the stream's buffer may hold more.
      received.emplace_back(m.sender, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + long(m.length)));
    });
  }
};

// A game message of `sender` (its header's first four bits) and a few bytes.
std::vector<std::uint8_t> message(int sender, std::uint8_t fill) { return {std::uint8_t(sender | 0x60), fill, fill, 7}; }

class CommHalnetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _settings.tcpPort = freePort();
    ASSERT_NE(_settings.tcpPort, 0);
  }
  Machine& add(unsigned lastByte) {
    // The machine gets the settings as they are now, so a test changes _settings before calling
    // add(). The returned reference stays good when the vector grows, since only the pointers
    // move.
    _machines.push_back(std::make_unique<Machine>(lastByte, _settings));
    return *_machines.back();
  }
  template <typename Done>
  bool runUntil(Done done) {
    // The limit turns a condition that never comes true into a failed assertion instead of a hang.
    // All machines are stepped in each round, because an exchange needs both of its ends to make
    // progress.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      for (const auto& m : _machines) m->step();
    }
    return true;
  }
  CommSettings _settings;
  std::vector<std::unique_ptr<Machine>> _machines;
};

TEST_F(CommHalnetTest, FramedMessagesTravelWithTheSenderOfTheirStream) {
  Machine& host = add(1);
  Machine& a = add(2);
  Machine& b = add(3);
  ASSERT_TRUE(host.comm->hostSession("Dogfight", "Host"));
  ASSERT_TRUE(a.comm->joinDirect(ipv4(127, 0, 0, 1), "Dogfight", "A"));
  ASSERT_TRUE(b.comm->joinDirect(ipv4(127, 0, 0, 1), "Dogfight", "B"));
  // The host counts itself, so two joins make three. The later checks rely on a having joined
  // before b, which gives them the numbers 2 and 3.
  ASSERT_TRUE(runUntil([&] { return host.comm->playerCount() == 3; }));
  host.comm->beginGame();
  ASSERT_TRUE(runUntil([&] { return a.comm->started() && b.comm->started() && host.comm->started(); }));
  EXPECT_EQ(host.comm->localPlayer(), 1);
  EXPECT_EQ(a.comm->localPlayer(), 2);
  EXPECT_EQ(b.comm->localPlayer(), 3);
  EXPECT_EQ(host.added, (std::vector<int>{2, 3}));

  EXPECT_TRUE(a.comm->send(message(2, 0x11), 1));
  EXPECT_TRUE(a.comm->send(message(2, 0x22), 3));
  // A message claiming to come from the host, or from b, is dropped on arrival.
  EXPECT_TRUE(a.comm->send(message(1, 0x33), 3));
  // send() reports success even for a wrong sender number, so the check can only be made on what
  // the receivers got.
  EXPECT_TRUE(a.comm->send(message(3, 0x44), 1));
  EXPECT_TRUE(host.comm->send(message(1, 0x55), 3));
  EXPECT_FALSE(a.comm->send(message(2, 0), 2)) << "not to itself";
  // All 65 bytes have the value 2, so the sender bits are right for a and the length alone is the
  // reason for the refusal.
  EXPECT_FALSE(a.comm->send(std::vector<std::uint8_t>(65, 2), 1)) << "longer than a frame";
  ASSERT_TRUE(runUntil([&] { return host.received.size() >= 1 && b.received.size() >= 2; }));
  // The wait above can end before the messages to be dropped have arrived. These extra rounds give
  // them time to show up, so that the exact counts below mean something.
  for (int i = 0; i < 20; ++i)
    for (const auto& m : _machines) m->step();
  ASSERT_EQ(host.received.size(), 1u);
  EXPECT_EQ(host.received[0], (std::pair<int, std::vector<std::uint8_t>>{2, message(2, 0x11)}));
  // The two streams into b arrive in either order.
  std::sort(b.received.begin(), b.received.end());
  EXPECT_EQ(b.received, (std::vector<std::pair<int, std::vector<std::uint8_t>>>{{1, message(1, 0x55)}, {2, message(2, 0x22)}}));

  // Bytes that are no frame (a length above 64) end that player's stream.
  const std::uint8_t garbage[] = {200, 1, 2, 3};
  // Written straight to b's library, past the checks in send(): the first byte, 200, is read as a
  // length and exceeds 64. The host then loses player 3 and keeps a.
  ASSERT_EQ(b.comm->library().write(0, garbage, sizeof garbage), int(sizeof garbage));
  ASSERT_TRUE(b.comm->library().flush(0));
  ASSERT_TRUE(runUntil([&] { return !host.lost.empty(); }));
  EXPECT_EQ(host.lost, (std::vector<int>{3}));
  EXPECT_EQ(host.comm->playerCount(), 2);
}

TEST_F(CommHalnetTest, TheHostsStepAnnouncesItsPlayerCountOpenThenClosed) {
  Machine& host = add(1);
  Machine& a = add(2);
  ASSERT_TRUE(host.comm->hostSession("Dogfight", "Host"));
  const std::uint32_t now = kov::platform::timeGetTime();
  // Puts the session into a's list by hand, so that there is an entry for the host's announcements
  // to update.
  a.comm->sessions().heard("Dogfight", NetAddress{1, std::uint16_t(_settings.tcpPort), ipv4(127, 0, 0, 1)}, now);
  ASSERT_TRUE(a.comm->joinDirect(ipv4(127, 0, 0, 1), "Dogfight", "A"));
  ASSERT_TRUE(runUntil([&] { return host.comm->playerCount() == 2; }));
  const auto record = [](Machine& m) {
    const auto listed = m.comm->sessions().listed();
    // An empty list gives a blank record, so a check fails or keeps waiting instead of reading a
    // missing element.
    return listed.empty() ? SessionRecord{} : listed.front();
  };
  host.comm->sessionStep(now);
  EXPECT_EQ(record(host).name, "Dogfight") << "the host lists its own session";
  EXPECT_EQ(record(host).playerCount, 2u);
  ASSERT_TRUE(runUntil([&] { return record(a).playerCount == 2; }));
  EXPECT_EQ(record(a).open, 1u);

  // Once the game has begun the count goes out as 102: closed, with two players.
  host.comm->beginGame();
  ASSERT_TRUE(runUntil([&] { return a.comm->started() && host.comm->started(); }));
  host.comm->sessionStep(now);
  ASSERT_TRUE(runUntil([&] { return record(a).open == 0; }));
  EXPECT_EQ(record(a).playerCount, 2u);
  EXPECT_EQ(record(host).open, 0u);
}

TEST_F(CommHalnetTest, ADirectJoinJoinsAfterItsDelayAndThenPausesForTheJoinWait) {
  Machine& host = add(1);
  Machine& a = add(2);
  std::vector<std::uint32_t> pauses;
  // Records the pause instead of sleeping, so the test can check its length without waiting.
  a.comm->pause = [&](std::uint32_t ms) { pauses.push_back(ms); };
  ASSERT_TRUE(host.comm->hostSession("Dogfight", "Host"));
  const std::uint32_t start = kov::platform::timeGetTime();
  ASSERT_TRUE(a.comm->joinSessionDirect(ipv4(127, 0, 0, 1), start));
  // The host answers the question; the session is heard and waits to be joined.
  ASSERT_TRUE(runUntil([&] { return !a.comm->sessions().listed().empty(); }));
  // runUntil() does not call sessionStep(), so the delay is measured by the times given here: 399
  // ms after the start is one too early, 400 ms joins.
  a.comm->sessionStep(start + 399);
  EXPECT_FALSE(a.comm->connected());
  EXPECT_TRUE(pauses.empty());
  a.comm->sessionStep(start + 400);
  EXPECT_TRUE(a.comm->connected());
  // The pause comes with the join and is also 400 ms long; it is asked for once.
  EXPECT_EQ(pauses, (std::vector<std::uint32_t>{400}));
  ASSERT_TRUE(runUntil([&] { return host.comm->playerCount() == 2; }));
}

TEST_F(CommHalnetTest, TheCommunicationThreadAsksForAHigherPriorityWhenSet) {
  for (const auto& [setting, priority] :
       {std::pair{1, kov::platform::kPriorityAboveNormal}, std::pair{0, kov::platform::kPriorityNormal}}) {
    _settings.commThreadPriorityIsHigh = setting;
    Machine& m = add(std::uint8_t(3 + setting));
    m.comm->startThread();
    EXPECT_TRUE(m.comm->threadRunning());
    EXPECT_EQ(m.comm->threadPriority(), priority) << setting;
    m.comm->stopThread();
    EXPECT_FALSE(m.comm->threadRunning());
  }
}

}  // namespace
