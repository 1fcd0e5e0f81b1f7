// Session announcements: the 48-byte announcement name, the UDP datagrams that carry it
// (announcement, final announcement, query) and the SAP form of the IPX transport.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kov::net {

inline constexpr std::size_t kAnnouncementNameBytes = 48;
inline constexpr std::size_t kSessionNameChars = 30;
inline constexpr std::size_t kAnnouncementDatagramBytes = 66;
inline constexpr std::uint16_t kDatagramQuery = 2;
inline constexpr std::uint16_t kDatagramAnnouncement = 20;
inline constexpr std::uint16_t kDatagramFinalAnnouncement = 24;
inline constexpr unsigned kIpxAnnouncementInterval = 15;
inline constexpr unsigned kTcpAnnouncementInterval = 10;

using AnnouncementName = std::array<char, kAnnouncementNameBytes>;

// prefix + game id + "." + session name (cut to 30 characters) + ".", NUL-terminated.
AnnouncementName makeAnnouncementName(std::string_view sessionName, std::string_view gameId);

struct ParsedAnnouncementName {
  std::string gameId;
  std::string sessionName;
};
// Reads a received name within its bytes (it may lack a terminator): the prefix, the game
// id up to a ".", the end or 29 characters, a ".", then the session name the same way.
std::optional<ParsedAnnouncementName> parseAnnouncementName(std::span<const std::uint8_t> name);

// A datagram in the internal form of both transports.
struct Announcement {
  std::uint16_t type = 0;  // query, announcement or final announcement
  AnnouncementName name{};
};

std::array<std::uint8_t, kAnnouncementDatagramBytes> buildAnnouncementDatagram(const Announcement& announcement);
// A received UDP datagram; nothing for a short, unknown or inconsistent one.
std::optional<Announcement> parseAnnouncementDatagram(std::span<const std::uint8_t> datagram);

// SAP (network byte order). An IPX address: 4-byte network, 6-byte node.
struct IpxAddress {
  std::array<std::uint8_t, 4> network{};
  std::array<std::uint8_t, 6> node{};
};
inline constexpr std::uint16_t kSapSocket = 0x0452;
inline constexpr std::uint16_t kSpxSocket = 0x87EC;
inline constexpr std::size_t kSapEntryBytes = 64;

std::vector<std::uint8_t> buildSapAnnouncement(const AnnouncementName& name, const IpxAddress& address, bool final);
std::vector<std::uint8_t> buildSapQuery();
struct SapDatagram {
  Announcement announcement;
  IpxAddress address;  // the entry's address for announcements
};
// Queries (operations 1 and 3) and the first of our entries of a response (operation 2).
std::optional<SapDatagram> parseSapDatagram(std::span<const std::uint8_t> datagram);

// The IPX/SPX transport does not exist on this system.
inline constexpr bool kIpxTransportAvailable = false;
std::string transportUnavailableText(std::string_view transportName);

}  // namespace kov::net
