/*
 * Turns a settings file, session names, player byte streams and session announcements into checked
 * values, with no socket or clock of its own. frameMessage and splitFramedMessages are the two
 * ends of one format. SessionList holds a fixed table of records: heard() fills a record,
 * announced() then updates its player count, and expire() empties records that have gone quiet.
 * Callers pass in the time, and heard() and expire() must be given the same clock.
 */
#include "net/comm_session.h"

#include <algorithm>
#include <cstdio>

#include "platform/ini.h"

namespace kov::net {

CommSettings readCommSettings(const std::string& file) {
  CommSettings settings;
  // The current value goes in as the fallback, and a value out of range is dropped instead of
  // clamped: TcpPort=70000 leaves tcpPort at 0.
  const auto read = [&](std::string_view key, int& value, int low, int high) {
    const int got = platform::profileInt("Communication", key, value, file);
    if (got >= low && got <= high) value = got;
  };
  constexpr int kMaxMs = 600000;
  read("PlayerListSwitchTimeMsec", settings.playerListSwitchTimeMsec, 0, kMaxMs);
  read("TimeToDelSessionMsec", settings.timeToDelSessionMsec, 0, kMaxMs);
  read("DefaultSessionJoinState", settings.defaultSessionJoinState, 0, 1);
  read("JoinRemoteIpTimeout", settings.joinRemoteIpTimeout, 0, kMaxMs);
  read("JoinFailedTimeout", settings.joinFailedTimeout, 0, kMaxMs);
  read("JoinDirectAutoJoinDelayMsec", settings.joinDirectAutoJoinDelayMsec, 0, kMaxMs);
  read("CommThreadPriorityIsHigh", settings.commThreadPriorityIsHigh, 0, 1);
  read("CommEventsByThread", settings.commEventsByThread, 0, 1);
  read("JoinDirectWait", settings.joinDirectWait, 0, kMaxMs);
  read("TcpPort", settings.tcpPort, 0, 65535);
  settings.localAddress = platform::profileString("Communication", "LocalAddress", "", file).substr(0, 15);
  return settings;
}

std::string announcedSessionName(std::string_view text, std::uint32_t tickMs) {
  if (text.empty()) {
    char name[16];
    // Tick 123456 gives 123456 % 999 = 579, so "Session579": 10 characters and the terminator fit
    // the 16 bytes.
    std::snprintf(name, sizeof name, "Session%03u", unsigned(tickMs % 999u));
    return name;
  }
  std::string name(text.substr(0, 29));
  std::replace(name.begin(), name.end(), '.', ':');
  return name;
}

std::vector<std::uint8_t> frameMessage(std::span<const std::uint8_t> message) {
  if (message.empty() || message.size() > kMaxFramedMessage) return {};
  std::vector<std::uint8_t> frame;
  frame.reserve(message.size() + 1);
  frame.push_back(std::uint8_t(message.size()));
  frame.insert(frame.end(), message.begin(), message.end());
  return frame;
}

// With 02 aa bb 03 cc the first message is handed on and 3 is returned, so the caller must keep 03
// cc and add the next bytes to it. On nullopt, messages before the bad length have already been
// handed on.
std::optional<std::size_t> splitFramedMessages(std::span<const std::uint8_t> bytes,
                                               const std::function<void(std::span<const std::uint8_t>)>& message) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t n = bytes[at];
    if (n == 0 || n > kMaxFramedMessage) return std::nullopt;
    if (bytes.size() - at - 1 < n) break;  // the rest of this frame has not arrived
    message(bytes.subspan(at + 1, n));
    at += 1 + n;
  }
  return at;
}

// IPX sessions are kept 8/5 as long: 10000 ms becomes 16000. A negative time counts as 0.
SessionList::SessionList(int timeToDeleteMs, int defaultOpen, bool ipx)
    : _deleteMs(std::uint32_t(std::max(timeToDeleteMs, 0)) * (ipx ? 8u : 5u) / 5u),
      _defaultOpen(defaultOpen != 0 ? 1u : 0u) {
  for (std::size_t i = 0; i < kRecords; ++i) {
    _records[i].index = std::uint32_t(i);
    _records[i].open = _defaultOpen;
  }
}

int SessionList::find(std::string_view name) const {
  for (std::size_t i = 0; i < kRecords; ++i) {
    if (_records[i].lastSeenMs != 0 && _records[i].name == name) return int(i);
  }
  return -1;
}

int SessionList::heard(std::string_view name, const NetAddress& address, std::uint32_t nowMs) {
  if (name.empty() || name.starts_with(kPlaceholderPrefix)) return -1;
  int index = find(name);
  if (index < 0) {
    index = int(kRecords) - 1;  // all taken: the last is reused
    for (std::size_t i = 0; i < kRecords; ++i) {
      if (_records[i].lastSeenMs == 0) {
        index = int(i);
        break;
      }
    }
    _records[std::size_t(index)] = SessionRecord{std::string(name.substr(0, 29)), std::uint32_t(index), 0, _defaultOpen, 0, {}};
  }
  SessionRecord& record = _records[std::size_t(index)];
  record.address = address;
  // 0 marks a free record, so a tick of 0 is stored as 1.
  record.lastSeenMs = std::max<std::uint32_t>(nowMs, 1);
  return index;
}

void SessionList::announced(std::string_view name, std::uint32_t count) {
  if (name.starts_with(kPlaceholderPrefix)) return;
  const int index = find(name);
  if (index < 0) return;
  SessionRecord& record = _records[std::size_t(index)];
  // 103 means closed with 3 players, 5 means open with 5, and 8 is full and so not open.
  const bool closed = count > 100;
  record.playerCount = closed ? std::min<std::uint32_t>(count - 100, 8) : std::min<std::uint32_t>(count, 8);
  record.open = !closed && count < 8 ? 1u : 0u;
}

void SessionList::expire(std::uint32_t nowMs, int keep) {
  for (std::size_t i = 0; i < kRecords; ++i) {
    SessionRecord& record = _records[i];
    if (record.lastSeenMs == 0 || int(i) == keep) continue;
    // Unsigned subtraction gives the right age even when the tick has wrapped past 0 since the
    // record was seen.
    if (nowMs - record.lastSeenMs >= _deleteMs) record = SessionRecord{{}, std::uint32_t(i), 0, _defaultOpen, 0, {}};
  }
}

std::vector<SessionRecord> SessionList::listed() const {
  std::vector<SessionRecord> out;
  for (const SessionRecord& record : _records) {
    if (record.lastSeenMs != 0) out.push_back(record);
  }
  return out;
}

}  // namespace kov::net
