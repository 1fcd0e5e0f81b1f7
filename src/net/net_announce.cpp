/*
 * Turns session announcements into bytes and back for two transports. A session name and game id
 * become one fixed 48-byte name, which travels either behind a packet header in a 66-byte datagram
 * or inside a SAP server entry. Both parsers lead back to the same Announcement form, so a caller
 * can treat queries, announcements and final announcements alike whichever way they came. The
 * functions share no state, and received lengths are checked before the bytes they cover are read.
 */
#include "net/net_announce.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/net_names.h"
#include "net/net_packet.h"

namespace kov::net {

namespace {

// Copies name bytes from `at` up to a ".", a NUL, the end or 29 characters.
std::size_t copyField(std::span<const std::uint8_t> name, std::size_t at, std::string* out) {
  // The callers pass an `at` no greater than the name's size, so limit is never below it. The
  // returned position is that of the stopping character, which is not copied.
  const std::size_t limit = std::min(name.size(), at + 29);
  while (at < limit && name[at] != '.' && name[at] != 0) out->push_back(char(name[at++]));
  return at;
}

// High byte first whatever the host's byte order: 0x87EC is stored as 0x87, 0xEC.
void putBe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = std::uint8_t(value >> 8);
  at[1] = std::uint8_t(value);
}
std::uint16_t getBe16(const std::uint8_t* at) { return std::uint16_t((at[0] << 8) | at[1]); }

constexpr std::uint16_t kSapGeneralQuery = 1;
constexpr std::uint16_t kSapResponse = 2;
constexpr std::uint16_t kSapNearestQuery = 3;
constexpr std::uint16_t kSapFinalHops = 16;

}  // namespace

AnnouncementName makeAnnouncementName(std::string_view sessionName, std::string_view gameId) {
  std::string text(kAnnouncementPrefix);
  text.append(gameId.substr(0, 29));
  text.push_back('.');
  text.append(sessionName.substr(0, kSessionNameChars));
  text.push_back('.');
  // The zero fill and the copy limit of 47 bytes together guarantee a closing NUL. A long game id
  // therefore costs the end of the session name, and possibly the last ".".
  AnnouncementName name{};
  std::memcpy(name.data(), text.data(), std::min(text.size(), name.size() - 1));
  return name;
}

std::optional<ParsedAnnouncementName> parseAnnouncementName(std::span<const std::uint8_t> name) {
  // Bytes after the 48th are not part of the name and are ignored.
  name = name.first(std::min(name.size(), kAnnouncementNameBytes));
  const std::size_t prefix = kAnnouncementPrefix.size();
  if (name.size() < prefix || std::memcmp(name.data(), kAnnouncementPrefix.data(), prefix) != 0) return std::nullopt;
  ParsedAnnouncementName parsed;
  std::size_t at = copyField(name, prefix, &parsed.gameId);
  // The game id must end at a "."; a NUL, the end of the bytes or a 30th character in its place
  // refuses the name.
  if (at >= name.size() || name[at] != '.') return std::nullopt;
  copyField(name, at + 1, &parsed.sessionName);
  return parsed;
}

std::array<std::uint8_t, kAnnouncementDatagramBytes> buildAnnouncementDatagram(const Announcement& announcement) {
  std::array<std::uint8_t, kAnnouncementDatagramBytes> datagram{};
  writePacketHeader(PacketHeader{announcement.type, std::uint16_t(kAnnouncementDatagramBytes)}, datagram.data());
  // A query keeps 48 zero bytes here but has the same length. The copy fits only while the packet
  // header takes at most 18 of the 66 bytes.
  if (announcement.type != kDatagramQuery)
    std::memcpy(datagram.data() + kPacketHeaderBytes, announcement.name.data(), kAnnouncementNameBytes);
  return datagram;
}

std::optional<Announcement> parseAnnouncementDatagram(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < kPacketHeaderBytes) return std::nullopt;
  const PacketHeader header = readPacketHeader(datagram.data());
  // The length field must cover its own header and stay within the bytes received; extra bytes
  // after that length are tolerated.
  if (header.length < kPacketHeaderBytes || header.length > datagram.size()) return std::nullopt;
  Announcement announcement;
  announcement.type = header.type;
  // Accepted before the name's length check, so a query may consist of the header alone.
  if (header.type == kDatagramQuery) return announcement;
  if (header.type != kDatagramAnnouncement && header.type != kDatagramFinalAnnouncement) return std::nullopt;
  if (header.length < kPacketHeaderBytes + kAnnouncementNameBytes) return std::nullopt;
  std::memcpy(announcement.name.data(), datagram.data() + kPacketHeaderBytes, kAnnouncementNameBytes);
  return announcement;
}

std::vector<std::uint8_t> buildSapAnnouncement(const AnnouncementName& name, const IpxAddress& address, bool final) {
  // Two bytes of operation, then one entry: type at 0, name at 2, network at 50, node at 54,
  // socket at 60 and hops at 62, 64 bytes in all.
  std::vector<std::uint8_t> packet(2 + kSapEntryBytes, 0);
  putBe16(packet.data(), kSapResponse);
  std::uint8_t* entry = packet.data() + 2;
  putBe16(entry, std::uint16_t(kSapServerType));
  std::memcpy(entry + 2, name.data(), kAnnouncementNameBytes);
  std::memcpy(entry + 50, address.network.data(), 4);
  std::memcpy(entry + 54, address.node.data(), 6);
  putBe16(entry + 60, kSpxSocket);
  // SAP uses a hop count of 16 for a service that is going away; parseSapDatagram turns it back
  // into a final announcement.
  putBe16(entry + 62, final ? kSapFinalHops : 1);
  return packet;
}

std::vector<std::uint8_t> buildSapQuery() {
  std::vector<std::uint8_t> packet(4, 0);
  putBe16(packet.data(), kSapGeneralQuery);
  putBe16(packet.data() + 2, std::uint16_t(kSapServerType));
  return packet;
}

std::optional<SapDatagram> parseSapDatagram(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < 2) return std::nullopt;
  const std::uint16_t operation = getBe16(datagram.data());
  SapDatagram result;
  // The server type asked for is not examined, and the address stays zero.
  if (operation == kSapGeneralQuery || operation == kSapNearestQuery) {
    result.announcement.type = kDatagramQuery;
    return result;
  }
  if (operation != kSapResponse) return std::nullopt;
  // A 130-byte response holds entries at 2 and 66. An incomplete entry at the end fails the bound
  // and is not read.
  for (std::size_t at = 2; at + kSapEntryBytes <= datagram.size(); at += kSapEntryBytes) {
    const std::uint8_t* entry = datagram.data() + at;
    if (getBe16(entry) != kSapServerType) continue;
    std::memcpy(result.announcement.name.data(), entry + 2, kAnnouncementNameBytes);
    std::memcpy(result.address.network.data(), entry + 50, 4);
    std::memcpy(result.address.node.data(), entry + 54, 6);
    result.announcement.type = getBe16(entry + 62) == kSapFinalHops ? kDatagramFinalAnnouncement : kDatagramAnnouncement;
    return result;
  }
  return std::nullopt;
}

std::string transportUnavailableText(std::string_view transportName) {
  char text[160];
  // The precision is needed because a string_view need not end in a NUL; snprintf cuts a long name
  // to fit the buffer.
  std::snprintf(text, sizeof text, "The %.*s transport is not available on this system.", int(transportName.size()),
                transportName.data());
  return text;
}

}  // namespace kov::net
