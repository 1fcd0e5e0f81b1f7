/*
 * Checks the parts of a player link without sockets or real time: the queue of received messages,
 * the packing of control messages, the delay and clock sums, and NetControlLinks, which runs
 * pings, clock setting and bandwidth estimates. Times are plain millisecond arguments.
 * LinksFixture records what the links send through their callbacks, and replies are passed to
 * receive() by hand, so a reply can be late, repeated or missing.
 */
#include "net/net_peer_link.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kov::net;

std::vector<std::uint8_t> bytesOf(const NetBitStream& stream) {
  return std::vector<std::uint8_t>(stream.buffer().begin(), stream.buffer().begin() + long(stream.byteLength()));
}

TEST(NetMessageQueueTest, DropsForeignSendersAndTheRecordsPastTheLimit) {
  NetMessageQueue queue;
  const NetControl ping{kControlPing, 0, {5, 0, 0, 0}};
  EXPECT_FALSE(queue.push(bytesOf(packControl(2, ping)), 2, 100)) << "not networked";
  queue.setNetworked(true);
  // A sender outside 1..8, or another player than the stream's, is dropped.
  for (const auto& [sender, stream] : std::vector<std::pair<int, int>>{{0, 0}, {9, 9}, {1, 3}, {4, 3}}) {
    // 0 and 9 match their stream but are no player numbers; 1 and 4 are valid numbers, but on
    // player 3's stream.
    EXPECT_FALSE(queue.push(bytesOf(packControl(sender, ping)), stream, 100)) << sender << " on " << stream;
  }
  EXPECT_FALSE(queue.push({}, 3, 100));
  EXPECT_FALSE(queue.push(std::vector<std::uint8_t>(65, 0x13), 3, 100));
  for (std::size_t i = 0; i < NetMessageQueue::kMaxRecords; ++i) ASSERT_TRUE(queue.push(bytesOf(packControl(3, ping)), 3, 777));
  EXPECT_FALSE(queue.push(bytesOf(packControl(3, ping)), 3, 777)) << "the 501st";
  std::size_t seen = 0;
  // The sender packed t[3] as 0; the record comes out with the arrival time given to push(), 777,
  // while the sender's t[0] stays as it was.
  EXPECT_EQ(queue.drain([&](const QueuedMessage& record) {
              ++seen;
              EXPECT_EQ(record.sender, 3);
              const auto control = unpackControl(record.stream);
              ASSERT_TRUE(control);
              EXPECT_EQ(control->t[3], 777u) << "the arrival time";
              EXPECT_EQ(control->t[0], 5u);
            }),
            NetMessageQueue::kMaxRecords);
  EXPECT_EQ(seen, NetMessageQueue::kMaxRecords);
  EXPECT_TRUE(queue.push(bytesOf(packControl(3, ping)), 3, 1)) << "accepts again once drained";
}

TEST(NetControl, PacksAndUnpacksEveryLayout) {
  for (const NetControl& control : {NetControl{kControlBandwidth, 1234, {}}, NetControl{kControlClockReply, 0, {1, 2, 3, 0x7FFFFFFF}}}) {
    const auto back = unpackControl(packControl(6, control));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, control);
  }
  NetBitStream notControl;
  notControl.startPacking();
  notControl.putBits(2, 4);
  notControl.putBits(0, 1);
  notControl.putBits(3, 6);
  EXPECT_FALSE(unpackControl(notControl));
}

TEST(NetLinkArithmetic, PingSamplesAndClockErrors) {
  // Half of the round trip without the other end's wait: (1050 - 1000 - 10) / 2 = 20.
  EXPECT_EQ(pingSample(1000, 10, 1050), 20);
  // 0.3 x 40 + 0.7 x 20 = 26; with no earlier delay the sample is taken as it is.
  EXPECT_EQ(smoothDelay(40, 20), 26);
  EXPECT_EQ(smoothDelay(std::nullopt, 20), 20);
  // 0x10 lies 32 ms after 0x7FFFFFF0 when times wrap at 31 bits, and half of 32 is 16.
  EXPECT_EQ(pingSample(0x7FFFFFF0u, 0, 0x10), 16) << "across the 31-bit wrap";
  EXPECT_EQ(clockError(10000, 9000, 600, 100), 100);
  // (1000 - 598) / 2 - 100 = 101, one more than the error of 100 that still ends a clock pass.
  EXPECT_EQ(clockError(10000, 9000, 598, 100), 101);
}

struct Sent {
  int player;
  NetControl control;
};

struct LinksFixture {
  NetControlLinks links;
  std::vector<Sent> sent;
  std::vector<std::uint32_t> clockSets;
  std::int64_t master = 0;
  LinksFixture(int local, bool host) {
    links.send = [this](int player, const NetControl& control) { sent.push_back(Sent{player, control}); };
    links.setSlaveTime = [this](std::uint32_t ms) { clockSets.push_back(ms); };
    links.readMasterTime = [this] { return master; };
    links.setLocal(local, host);
    // The local player gets a link too, yet a broadcast must skip it: host 1 sends two messages,
    // to 2 and 3.
    for (int p = 1; p <= 3; ++p) links.addLink(p);
  }
};

TEST(NetControlLinksTest, PingsResumeAfterALostReplyAndIgnoreUnaskedReplies) {
  LinksFixture client(2, false);
  client.links.poll(20000);
  EXPECT_TRUE(client.sent.empty()) << "no pings before the game begins";
  client.links.beginKeepAliveAll();
  client.links.poll(20000);
  ASSERT_EQ(client.sent.size(), 1u);
  EXPECT_EQ(client.sent[0].player, 1) << "clients ping only the host";
  // A reply nobody asked for changes nothing.
  client.links.receive(3, NetControl{kControlPingReply, 0, {20000, 0, 0, 20040}}, 20040);
  EXPECT_FALSE(client.links.stats(3).delay);
  client.links.receive(1, NetControl{kControlPingReply, 0, {20000, 10, 0, 20050}}, 20050);
  EXPECT_EQ(client.links.stats(1).delay, 20);
  // The first reply used up the ping. Taking this one would add a sample of (29000 - 20000) / 2 =
  // 4500.
  client.links.receive(1, NetControl{kControlPingReply, 0, {20000, 0, 0, 29000}}, 29000);
  EXPECT_EQ(client.links.stats(1).delay, 20) << "a second reply to one ping";
  client.sent.clear();
  client.links.poll(30001);
  ASSERT_EQ(client.sent.size(), 1u);
  // That ping's reply is lost: 5 s later it no longer holds the link back.
  client.sent.clear();
  // These two polls must send one ping between them; 40002 is 10,001 ms after the unanswered one,
  // the same gap as between the first two pings.
  client.links.poll(35000);
  client.links.poll(40002);
  EXPECT_EQ(client.sent.size(), 1u);
}

TEST(NetControlLinksTest, OnlyTheHostSetsTheClockAndItsPassEndsWithin100Ms) {
  LinksFixture client(2, false);
  client.links.receive(3, NetControl{kControlClockSet, 0, {5000, 0, 30, 1000}}, 1010);
  EXPECT_TRUE(client.clockSets.empty()) << "another client may not set the clock";
  client.links.receive(1, NetControl{kControlClockSet, 0, {5000, 0, 30, 1000}}, 1010);
  ASSERT_EQ(client.clockSets.size(), 1u);
  // Master time 5000, plus the 30 in t[2], plus the 10 ms from arrival at 1000 to handling at
  // 1010.
  EXPECT_EQ(client.clockSets[0], 5040u);
  ASSERT_EQ(client.sent.size(), 1u);
  EXPECT_EQ(client.sent[0].control.kind, kControlClockReply);

  LinksFixture host(1, true);
  host.links.broadcastClockSync(9000, 100);
  EXPECT_EQ(host.sent.size(), 2u);
  host.links.broadcastClockSync(9100, 200);
  EXPECT_EQ(host.sent.size(), 2u) << "a pass runs already";
  host.links.receive(1, NetControl{kControlClockReply, 0, {9000, 0, 0, 0}}, 300);
  EXPECT_TRUE(host.links.clockPassRunning()) << "a reply from itself";
  // Master 10000, echoed 9000, waits 598 + 2: error |(1000 - 600) / 2 - 0| = 200: again.
  host.master = 10000;
  host.links.receive(2, NetControl{kControlClockReply, 0, {9000, 598, 0, 298}}, 300);
  ASSERT_EQ(host.sent.size(), 3u);
  EXPECT_EQ(host.sent.back().control.kind, kControlClockSet);
  EXPECT_EQ(host.sent.back().control.t[0], 10000u);
  // Waits 800: error 100 ends the pass.
  host.links.receive(3, NetControl{kControlClockReply, 0, {9000, 798, 0, 298}}, 300);
  EXPECT_FALSE(host.links.clockPassRunning());
  EXPECT_EQ(host.sent.size(), 3u);
}

TEST(NetControlLinksTest, BandwidthReportsMoveTheEstimate) {
  LinksFixture host(1, true);
  host.links.receive(2, NetControl{kControlBandwidth, 3000, {}}, 0);
  EXPECT_EQ(host.links.stats(2).bandwidth, 3300u) << "rising: 1.1 x max";
  host.links.receive(2, NetControl{kControlBandwidth, 1000, {}}, 0);
  // 1000 is under 0.9 x 3000 = 2700, so the estimate becomes (3300 + 1000) / 2 = 2150 rather than
  // dropping to the report at once.
  EXPECT_EQ(host.links.stats(2).bandwidth, 2150u) << "falling below 0.9 of the last: the mean";
}

}  // namespace
