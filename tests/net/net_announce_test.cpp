/*
 * Checks how a session's name is built into a fixed 48-byte announcement, wrapped in a datagram or
 * an IPX SAP packet, and read back. The tests go from the name alone to the two packet forms that
 * carry it. Each parser returns an optional, and damaged, cut or foreign input must give an empty
 * one.
 */
#include "net/net_announce.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/net_names.h"

namespace {

using namespace kov::net;

// Hands over the whole fixed array, terminator and fill bytes included, as a received packet
// would.
std::span<const std::uint8_t> bytesOf(const AnnouncementName& name) {
  return std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(NetAnnounceTest, NamesAreBuiltAndReadBack) {
  const AnnouncementName name = makeAnnouncementName("A", kNetGameId);
  EXPECT_EQ(std::string(name.data()), std::string(kAnnouncementPrefix) + std::string(kNetGameId) + ".A.");
  const auto parsed = parseAnnouncementName(bytesOf(name));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->gameId, kNetGameId);
  EXPECT_EQ(parsed->sessionName, "A");

  const std::string forty(40, 's');
  const AnnouncementName longName = makeAnnouncementName(forty, kNetGameId);
  // The name keeps 30 of the 40 characters, set between two dots after the game id. Reading
  // returns at most 29 of them, so a session name longer than 29 does not survive the round trip.
  EXPECT_EQ(std::string(longName.data()).size(), kAnnouncementPrefix.size() + kNetGameId.size() + 1 + 30 + 1);
  const auto longParsed = parseAnnouncementName(bytesOf(longName));
  ASSERT_TRUE(longParsed);
  EXPECT_EQ(longParsed->sessionName, std::string(29, 's'));
}

TEST(NetAnnounceTest, ForeignAndDamagedNames) {
  EXPECT_FALSE(parseAnnouncementName(bytesOf(std::string_view("OTHER.KVJ26.A."))));
  // Without a dot after the game id there is no complete id, so the name is refused.
  EXPECT_FALSE(parseAnnouncementName(bytesOf(std::string(kAnnouncementPrefix) + "KVJ26")));
  const auto other = parseAnnouncementName(bytesOf(std::string(kAnnouncementPrefix) + "ELSE.B."));
  ASSERT_TRUE(other);
  // Another game's id is no error for the parser; it is returned, and telling the games apart is
  // left to the caller.
  EXPECT_EQ(other->gameId, "ELSE");
  // 48 bytes without a terminator are read within themselves.
  std::string unterminated = std::string(kAnnouncementPrefix) + "G.";
  unterminated.resize(kAnnouncementNameBytes, 'x');
  const auto cut = parseAnnouncementName(bytesOf(unterminated));
  ASSERT_TRUE(cut);
  // The text fills all 48 bytes without an end mark; the limit of 29 characters stops the reading
  // inside them.
  EXPECT_EQ(cut->sessionName, std::string(29, 'x'));
}

TEST(NetAnnounceTest, DatagramsRoundTripAndBadOnesAreDropped) {
  Announcement sent{kDatagramAnnouncement, makeAnnouncementName("Dogfight", kNetGameId)};
  const auto datagram = buildAnnouncementDatagram(sent);
  EXPECT_EQ(datagram.size(), 66u);
  // Byte 0 holds the type and byte 2 the length, which covers the whole datagram: 66 bytes, of
  // which the name takes 48.
  EXPECT_EQ(datagram[2], 66);
  const auto received = parseAnnouncementDatagram(datagram);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->type, kDatagramAnnouncement);
  EXPECT_EQ(received->name, sent.name);
  // A query names no session, so an empty name must pass.
  const auto query = parseAnnouncementDatagram(buildAnnouncementDatagram(Announcement{kDatagramQuery, {}}));
  ASSERT_TRUE(query);
  EXPECT_EQ(query->type, kDatagramQuery);

  EXPECT_FALSE(parseAnnouncementDatagram(std::span(datagram).first(3)));
  EXPECT_FALSE(parseAnnouncementDatagram(std::span(datagram).first(40))) << "length beyond the bytes";
  auto wrongType = datagram;
  wrongType[0] = 5;
  EXPECT_FALSE(parseAnnouncementDatagram(wrongType));
  auto shortLength = datagram;
  // A stated length of 20 is too short for an announcement, even though all 66 bytes are there.
  shortLength[2] = 20;
  EXPECT_FALSE(parseAnnouncementDatagram(shortLength));
}

TEST(NetAnnounceTest, SapFormsAndOnlyOurEntriesCount) {
  IpxAddress address;
  address.network = {1, 2, 3, 4};
  address.node = {5, 6, 7, 8, 9, 10};
  const AnnouncementName name = makeAnnouncementName("A", kNetGameId);
  for (const bool final : {false, true}) {
    const auto packet = buildSapAnnouncement(name, address, final);
    EXPECT_EQ(packet.size(), 66u);
    const auto parsed = parseSapDatagram(packet);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->announcement.type, final ? kDatagramFinalAnnouncement : kDatagramAnnouncement);
    EXPECT_EQ(parsed->announcement.name, name);
    EXPECT_EQ(parsed->address.node, address.node);
  }
  const auto query = parseSapDatagram(buildSapQuery());
  ASSERT_TRUE(query);
  EXPECT_EQ(query->announcement.type, kDatagramQuery);

  // A response of another server type, then ours: the first of ours is taken.
  auto foreign = buildSapAnnouncement(makeAnnouncementName("B", kNetGameId), address, false);
  // Bytes 2 and 3 are the entry's server type, high byte first; changing them makes the entry
  // another service's.
  foreign[2] = 0x00;
  foreign[3] = 0x04;
  EXPECT_FALSE(parseSapDatagram(foreign));
  auto both = foreign;
  const auto ours = buildSapAnnouncement(name, address, false);
  // The two operation bytes stand once at the front of a response, so ours is appended from byte
  // 2: 2 + 64 + 64 = 130 bytes with two entries.
  both.insert(both.end(), ours.begin() + 2, ours.end());
  const auto picked = parseSapDatagram(both);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->announcement.name, name);
  // After the two operation bytes 58 remain, less than the 64 of one entry.
  EXPECT_FALSE(parseSapDatagram(std::span(ours).first(60))) << "a cut entry";
}

TEST(NetAnnounceTest, IpxIsReportedUnavailable) {
  EXPECT_FALSE(kIpxTransportAvailable);
  EXPECT_EQ(transportUnavailableText("IPX/SPX"), "The IPX/SPX transport is not available on this system.");
}

}  // namespace
