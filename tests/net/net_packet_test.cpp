/*
 * Checks PlayerStream, which turns a byte stream into packets and back. Going out, write() gathers
 * bytes into data packets, flush() sends a part-filled one, and what the send callback does not
 * take waits for sendPending(). Coming in, bytes are copied into a ring through receiveSpace() and
 * commitReceived(), parse() takes whole packets out of it, and read() returns the data payloads.
 * The callback and feed() take the place of a socket, so splits and refusals happen where a test
 * puts them.
 */
#include "net/net_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "platform/net_socket.h"

namespace {

using namespace kov::net;

// Hands bytes to the stream the way a socket read does: into the free part of the ring.
std::size_t feed(PlayerStream& stream, std::span<const std::uint8_t> bytes) {
  // Free space is handed out in one piece that stops at the ring's end, so a long input can take
  // several rounds. A full ring ends the loop early, and the result is then less than the input.
  std::size_t given = 0;
  while (given < bytes.size()) {
    const std::span<std::uint8_t> space = stream.receiveSpace();
    if (space.empty()) break;
    const std::size_t take = std::min(space.size(), bytes.size() - given);
    std::memcpy(space.data(), bytes.data() + given, take);
    stream.commitReceived(take);
    given += take;
  }
  return given;
}

std::vector<std::uint8_t> pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), seed);
  return bytes;
}

TEST(NetPacketTest, HeaderLengthsFollowThePayloadTable) {
  std::uint8_t header[4] = {};
  initPacketHeader(13, header);
  EXPECT_EQ(readPacketHeader(header).length, 4);
  initPacketHeader(29, header);
  EXPECT_EQ(readPacketHeader(header).type, 29);
  // The length counts the 4-byte header: 124 leaves 120 bytes of payload. Both fields stand low
  // byte first, the type at 0 and the length at 2.
  EXPECT_EQ(readPacketHeader(header).length, 124);
  EXPECT_EQ(header[0], 29);
  EXPECT_EQ(header[2], 124);
  initPacketHeader(20, header);
  EXPECT_EQ(readPacketHeader(header).length, 66);
  EXPECT_EQ(packetLargestLength(kPacketData), 1028u);
  EXPECT_EQ(packetLargestLength(39), 0u);
}

TEST(NetPacketTest, WritingFillsDataPacketsOfAtMostTheSendBuffer) {
  std::vector<std::vector<std::uint8_t>> sent;
  PlayerStream stream([&](const std::uint8_t* bytes, std::size_t n) {
    sent.emplace_back(bytes, bytes + n);
    return long(n);
  });
  const std::vector<std::uint8_t> bytes = pattern(1500, 1);
  EXPECT_EQ(stream.write(bytes.data(), bytes.size()), 1500);
  ASSERT_EQ(sent.size(), 1u);
  // 1,024 payload bytes and the header make 1,028. The other 476 stay buffered until flush() sends
  // them as a 480-byte packet.
  EXPECT_EQ(sent[0].size(), 1028u);
  EXPECT_EQ(readPacketHeader(sent[0].data()).type, kPacketData);
  EXPECT_EQ(readPacketHeader(sent[0].data()).length, 1028);
  EXPECT_EQ(stream.bufferedBytes(), 476u);
  EXPECT_TRUE(stream.flush());
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].size(), 480u);
  EXPECT_TRUE(stream.flush());
  EXPECT_EQ(sent.size(), 2u) << "an empty buffer sends nothing";

  // What one end sends the other reads back in order.
  PlayerStream receiver;
  for (const auto& packet : sent) feed(receiver, packet);
  ASSERT_TRUE(receiver.parse({}));
  EXPECT_EQ(receiver.peek(), 1);
  std::vector<std::uint8_t> back(1600);
  EXPECT_EQ(receiver.read(back.data(), back.size()), 1500u);
  back.resize(1500);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(receiver.peek(), -1);
}

TEST(NetPacketTest, PartialSendsKeepTheRestInOrderAndErrorsFail) {
  std::vector<std::uint8_t> wire;
  long allowance = 10;
  PlayerStream stream([&](const std::uint8_t* bytes, std::size_t n) {
    // A would-block result only postpones the bytes; the other negative result makes the stream
    // fail.
    if (allowance == 0) return -long(kov::platform::kSocketWouldBlock);
    if (allowance < 0) return -10054L;
    const std::size_t take = std::min<std::size_t>(n, std::size_t(allowance));
    wire.insert(wire.end(), bytes, bytes + take);
    allowance = 0;
    return long(take);
  });
  const std::vector<std::uint8_t> first = buildPacket(11, pattern(4, 9));
  const std::vector<std::uint8_t> second = buildPacket(12, {});
  EXPECT_TRUE(stream.sendPacket(first));
  EXPECT_TRUE(stream.sendPacket(second));
  // The 8-byte first packet passes within the allowance of 10, which then drops to 0. The 4-byte
  // second one waits, though sendPacket() returned true.
  EXPECT_EQ(wire.size(), 8u);
  EXPECT_EQ(stream.pendingOutputBytes(), 4u);
  allowance = 100;
  EXPECT_TRUE(stream.sendPending());
  std::vector<std::uint8_t> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(wire, expected);

  allowance = -1;
  EXPECT_FALSE(stream.sendPacket(second));
  EXPECT_TRUE(stream.failed());
  EXPECT_EQ(stream.write("x", 1), -1);
}

TEST(NetPacketTest, APacketSplitAcrossTheRingsEndIsReadWhole) {
  PlayerStream stream;
  // Ten 1,000-byte packets move the ring's start to 10,000 of 10,240.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(feed(stream, buildPacket(kPacketData, pattern(996, 0))), 1000u);
  ASSERT_TRUE(stream.parse({}));
  std::vector<std::uint8_t> sink(10000);
  EXPECT_EQ(stream.read(sink.data(), sink.size()), 9960u);

  const std::vector<std::uint8_t> payload = pattern(1024, 50);
  const std::vector<std::uint8_t> packet = buildPacket(kPacketData, payload);
  // The first part ends three bytes into the header, so the header itself is split too.
  ASSERT_EQ(stream.receiveSpace().size(), 240u);
  // These 240 bytes are the header and 236 of the 1,024 payload bytes. parse() must keep them and
  // still return true, as an incomplete packet is no error.
  feed(stream, std::span(packet).first(240));
  ASSERT_TRUE(stream.parse({}));
  EXPECT_EQ(stream.readableBytes(), 0u);
  feed(stream, std::span(packet).subspan(240));
  ASSERT_TRUE(stream.parse({}));
  std::vector<std::uint8_t> back(2000);
  back.resize(stream.read(back.data(), back.size()));
  EXPECT_EQ(back, payload);

  // A protocol packet whose header straddles the end goes to the handler whole.
  std::vector<std::uint8_t> seen;
  // The start stands at 10,000 + 1,028 - 10,240 = 788. Nine packets of 1,024 bytes and one of 234
  // move it to 10,238, leaving two bytes of the next header before the end and two after it.
  for (int i = 0; i < 9; ++i) feed(stream, buildPacket(kPacketData, pattern(1020, 0)));
  feed(stream, buildPacket(kPacketData, pattern(230, 0)));  // the start is now 10,238
  ASSERT_TRUE(stream.parse({}));
  stream.read(sink.data(), sink.size());
  feed(stream, buildPacket(11, pattern(4, 7)));
  ASSERT_TRUE(stream.parse([&](const PacketHeader& header, std::span<const std::uint8_t> body) {
    EXPECT_EQ(header.type, 11);
    seen.assign(body.begin(), body.end());
  }));
  EXPECT_EQ(seen, pattern(4, 7));
}

TEST(NetPacketTest, HeadersNoPeerMaySendCloseTheConnection) {
  struct Case {
    std::uint16_t type, length;
    bool accepted;
  };
  // Type 5 is tried at both ends of its range, 4 to 1,028; type 11 takes 8 but not 9. A length
  // below 4 could not even cover the header.
  for (const Case& c : {Case{5, 0, false}, Case{5, 3, false}, Case{5, 4, true}, Case{5, 1028, true},
                        Case{5, 1029, false}, Case{13, 5, false}, Case{11, 8, true}, Case{11, 9, false},
                        Case{39, 4, false}, Case{0xFFFF, 8, false}, Case{35, 392, true}, Case{35, 393, false}}) {
    PlayerStream stream;
    std::uint8_t header[kLargestPacketBytes + 8] = {};
    writePacketHeader(PacketHeader{c.type, c.length}, header);
    // At least four bytes go in, so even a length of 0 reaches parse() as a complete header.
    feed(stream, std::span<const std::uint8_t>(header, std::max<std::size_t>(c.length, 4)));
    EXPECT_EQ(stream.parse({}), c.accepted) << c.type << " " << c.length;
  }
}

}  // namespace
