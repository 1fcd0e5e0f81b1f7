// The session layer's pure parts: the [Communication] settings, the framing of game
// messages on a player stream (a length byte and that many bytes) and the list of
// announced sessions the front end shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/connection_library.h"

namespace kov::net {

struct CommSettings {
  int playerListSwitchTimeMsec = 1000;
  int timeToDelSessionMsec = 10000;
  int defaultSessionJoinState = 1;
  int joinRemoteIpTimeout = 2500;
  int joinFailedTimeout = 2500;
  int joinDirectAutoJoinDelayMsec = 400;
  int commThreadPriorityIsHigh = 1;
  int commEventsByThread = 0;
  int joinDirectWait = 400;
  int tcpPort = 0;  // 0: the default port
  // The local address to use ("a.b.c.d"); empty: the host's first address. Several copies
  // run on one machine as 127.0.0.1, 127.0.0.2 ...
  std::string localAddress;
};
// Reads [Communication] of a settings file; times outside 0..600000 ms take their default.
CommSettings readCommSettings(const std::string& file);

// A session name as announced: at most 29 characters, every "." a ":" (the full stop
// separates an announcement's fields), an empty name "Session" and the tick modulo 999.
std::string announcedSessionName(std::string_view text, std::uint32_t tickMs);

// The largest game message a frame carries; a longer length byte is a broken peer.
inline constexpr std::size_t kMaxFramedMessage = 64;
// The frame of one message, empty when it is empty or longer than kMaxFramedMessage.
std::vector<std::uint8_t> frameMessage(std::span<const std::uint8_t> message);
// Hands on every whole frame of `bytes`. Returns the bytes used (a frame that runs past
// the end waits for more), or nullopt when a length is 0 or above kMaxFramedMessage:
// the stream is out of step and its connection is closed.
std::optional<std::size_t> splitFramedMessages(std::span<const std::uint8_t> bytes,
                                               const std::function<void(std::span<const std::uint8_t>)>& message);

// One announced session as the front end lists it.
struct SessionRecord {
  std::string name;  // at most 29 characters
  std::uint32_t index = 0;
  std::uint32_t playerCount = 0;
  std::uint32_t open = 0;
  std::uint32_t lastSeenMs = 0;  // 0: the record is free
  NetAddress address;
};

class SessionList {
 public:
  static constexpr std::size_t kRecords = 8;
  // Local player names start with this; sessions named so are never listed.
  static constexpr std::string_view kPlaceholderPrefix = "_gH0pP";

  SessionList(int timeToDeleteMs, int defaultOpen, bool ipx = false);
  // A session heard at an address (event 11): its record, else the first free one, else the
  // last. Returns the record's index, -1 for an ignored name.
  int heard(std::string_view name, const NetAddress& address, std::uint32_t nowMs);
  // An announced player count (event 16): above 100 closed with count - 100 players, 8 or
  // more full, else open.
  void announced(std::string_view name, std::uint32_t count);
  // Clears every record not seen for the deletion time (`keep` is the host's own record).
  void expire(std::uint32_t nowMs, int keep = -1);
  const std::array<SessionRecord, kRecords>& records() const { return _records; }
  // The listed records in index order.
  std::vector<SessionRecord> listed() const;

 private:
  int find(std::string_view name) const;
  std::array<SessionRecord, kRecords> _records;
  std::uint32_t _deleteMs;
  std::uint32_t _defaultOpen;
};

}  // namespace kov::net
