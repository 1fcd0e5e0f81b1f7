// The names by which copies of this program know each other on the network: the game id
// carried in announcements and join requests, and the prefix of every announcement name.
#pragma once

#include <string_view>

namespace kov::net {

inline constexpr std::string_view kNetGameId = "KVJ26";
inline constexpr std::string_view kAnnouncementPrefix = "KOVNET.";
// Server type of our entries in SAP packets.
inline constexpr unsigned kSapServerType = 0x4B56;

}  // namespace kov::net
